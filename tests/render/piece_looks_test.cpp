// Pieces a player must read at a glance, drawn alone through the game's own
// view and read back by pixel: which way a directed piece points, and that
// pieces of one shape but different rules do not look alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/grid.hpp"
#include "render/DrawPreview.hpp"
#include "render/options.hpp"
#include "tests/render/scene_fixture.hpp"

namespace qar::test {
namespace {

// A piece in the middle of an empty room, the player three cells below it,
// far enough for the sparks around the player to stay out of its cell.
const std::vector<std::string> alone = {"#########", "#.......#", "#.......#", "#...X...#",
                                        "#.......#", "#.......#", "#...P...#", "#########"};
// The same, walled in on every side: a piece that moves stays in its cell.
const std::vector<std::string> walled_in = {"#########", "#.......#", "#...#...#", "#..#X#..#",
                                            "#...#...#", "#.......#", "#...P...#", "#########"};

// A square of pixels around a point of the picture.
struct Box {
    int cx, cy, half;
};

// Hue in degrees of a bright, strongly coloured pixel, -1 for any other.
float strong_hue(const std::array<int, 4>& p) {
    const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    if (mx < 120 || mx - mn < 0.35f * float(mx)) return -1;
    return hue({float(p[0]), float(p[1]), float(p[2])});
}

// A mark of one colour in a picture: the pixels within 12 degrees of its hue.
struct Mark {
    const Image& image;
    float hue;
    bool operator()(int x, int y) const {
        const float h = strong_hue(image.at(x, y));
        return h >= 0 && hue_distance(h, hue) < 12;
    }
};

// Which way a mark in a box points, read as a player reads an arrow or a
// chevron: its outline sweeps back from its point. Along a swept-back
// edge, a step outward from the mark's middle line and back stays on the
// same side of the edge, a step outward and forward crosses it. The score of
// a way counts the steps that cross forward less those that cross back; the
// mark points the way with the highest score. Returns up, left, down or
// right (screen up is +y), or nowhere when no way stands out (twice the
// score across).
Direction pointing(const Mark& mark, Box box, std::string& scores) {
    // The middle lines pass through the mark's centre.
    long sx = 0, sy = 0, n = 0;
    for (int y = box.cy - box.half; y <= box.cy + box.half; ++y)
        for (int x = box.cx - box.half; x <= box.cx + box.half; ++x)
            if (mark(x, y)) sx += x, sy += y, ++n;
    if (n == 0) return Direction::nowhere;
    const int cx = int(sx / n), cy = int(sy / n);
    const int step = std::max(2, box.half / 6);
    // The score of pointing along (dx, dy) in picture rows (y down).
    auto score = [&](int dx, int dy) {
        int sum = 0;
        for (int y = box.cy - box.half; y <= box.cy + box.half; ++y)
            for (int x = box.cx - box.half; x <= box.cx + box.half; ++x) {
                const int across = dx != 0 ? y - cy : x - cx;
                if (across == 0) continue;
                const int s = across > 0 ? 1 : -1;  // outward, away from the middle line
                const int ox = dx != 0 ? 0 : s * step, oy = dx != 0 ? s * step : 0;
                const bool here = mark(x, y);
                sum += int(here != mark(x + ox + dx * step, y + oy + dy * step)) -
                       int(here != mark(x + ox - dx * step, y + oy - dy * step));
            }
        return sum;
    };
    const int up = score(0, -1), right = score(1, 0);
    scores = "up " + std::to_string(up) + " right " + std::to_string(right);
    if (std::abs(up) > 2 * std::abs(right)) return up > 0 ? Direction::up : Direction::down;
    if (std::abs(right) > 2 * std::abs(up)) return right > 0 ? Direction::right : Direction::left;
    return Direction::nowhere;
}

// Which way a beam leaves a cell: the neighbour with the most of the mark,
// nowhere unless it has twice as much as any other.
Direction beam_way(const Mark& mark, const std::array<Box, 4>& neighbours, std::string& scores) {
    std::array<int, 4> counts{};
    for (int k = 0; k < 4; ++k) {
        const Box& b = neighbours[std::size_t(k)];
        for (int y = b.cy - b.half; y <= b.cy + b.half; ++y)
            for (int x = b.cx - b.half; x <= b.cx + b.half; ++x) counts[std::size_t(k)] += mark(x, y);
    }
    scores.clear();
    for (int c : counts) scores += std::to_string(c) + " ";
    const int best = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    for (int k = 0; k < 4; ++k)
        if (k != best && 2 * counts[std::size_t(k)] >= counts[std::size_t(best)]) return Direction::nowhere;
    return Direction(best);
}

const char* name_of(Direction d) {
    if (d == Direction::up) return "up";
    if (d == Direction::left) return "left";
    if (d == Direction::down) return "down";
    if (d == Direction::right) return "right";
    return "nowhere";
}

class PieceLooksTest : public SceneTest {
protected:
    PieceLooksTest() {
        width = 1280;
        height = 720;
    }
    void TearDown() override {
        g_enable_glow = true;
        SceneTest::TearDown();
    }

    static constexpr int thumb_size = 512;  // as the level lists make them

    // The thumbnail of the level shown.
    Image thumbnail() { return scene->thumbnail(scene->game().get_map(), thumb_size, thumb_size); }

    // The box around a cell's centre in the thumbnail, which shows 14.93 x
    // 8.4 cells from straight above around the centre it picks.
    Box thumb_box(GridRef g, float reach) const {
        float c[3];
        FindNiceView(scene->game().get_map(), c);
        const float cell_w = thumb_size / 14.933333f, cell_h = thumb_size / 8.4f;
        return {int((float(g.x) - c[0]) * cell_w + thumb_size / 2.0f), int((c[1] - float(g.y)) * cell_h + thumb_size / 2.0f),
                int(std::min(cell_w, cell_h) * reach)};
    }

    // The thumbnail of the level shown as a level list draws it: by its
    // alpha, over a dark page.
    Image listed_thumbnail() {
        Image thumb = thumbnail();
        for (std::size_t i = 0; i < thumb.rgba.size(); i += 4) {
            for (std::size_t k = 0; k < 3; ++k) thumb.rgba[i + k] = std::uint8_t(thumb.rgba[i + k] * thumb.rgba[i + 3] / 255);
            thumb.rgba[i + 3] = 255;
        }
        return thumb;
    }

    // Mean absolute difference of the brightness of two pictures over a box:
    // how differently they are patterned, whatever their colours.
    static float difference(const Image& a, const Image& b, Box box) {
        double sum = 0;
        int n = 0;
        for (int y = box.cy - box.half; y <= box.cy + box.half; ++y)
            for (int x = box.cx - box.half; x <= box.cx + box.half; ++x) {
                const auto u = a.at(x, y), v = b.at(x, y);
                sum += std::abs((u[0] + u[1] + u[2]) - (v[0] + v[1] + v[2])) / 3.0;
                ++n;
            }
        return float(sum / n);
    }

    // The box around a cell's centre in the game's picture, `reach` cells
    // from it each way.
    Box cell_box(GridRef g, float reach) const {
        const auto a = pixel_of(float(g.x) - 0.5f, float(g.y) + 0.5f);
        const auto b = pixel_of(float(g.x) + 0.5f, float(g.y) - 0.5f);
        const auto c = pixel_of(float(g.x), float(g.y));
        return {c[0], c[1], int(float(std::min(b[0] - a[0], b[1] - a[1])) * reach)};
    }
};

// Each directed piece shows the way its rule moves things: a gate the way it
// lets a mover through, a copier the way it copies, a gun or turret the way
// it shoots, a force floor the way it pushes, a gravity block the way it falls.
TEST_F(PieceLooksTest, DirectedPiecesPointTheWayTheyMoveThings) {
    // The colours of the marks that show a way.
    constexpr float green = 130, yellow = 50, red = 5;
    struct Row {
        const char* legend;  // the kind last
        Direction way;
        float hue;
        bool beam = false;  // read from the beam it sends into the next cell
        const std::vector<std::string>* grid = &alone;
    };
    const Row rows[] = {
        {"OneWayCU", Direction::up, green},
        {"OneWayCL", Direction::left, green},
        {"OneWayCD", Direction::down, green},
        {"OneWayCR", Direction::right, green},
        {"OneWayOU", Direction::up, green},
        {"OneWayOL", Direction::left, green},
        {"OneWayOD", Direction::down, green},
        {"OneWayOR", Direction::right, green},
        // A copier copies from behind it to ahead of it: CopierU from its
        // upper neighbour onto its lower one.
        {"CopierU", Direction::down, green},
        {"CopierL", Direction::left, green},
        {"CopierD", Direction::up, green},
        {"CopierR", Direction::right, green},
        {"GunU", Direction::up, yellow},
        {"GunL", Direction::left, yellow},
        {"GunD", Direction::down, yellow},
        {"GunR", Direction::right, yellow},
        {"Gun1U", Direction::up, yellow},
        {"Gun1R", Direction::right, yellow},
        {"LasL", Direction::left, yellow},
        {"LasD", Direction::down, yellow},
        {"Floor TurU", Direction::up, red, true},
        {"Floor TurL", Direction::left, red, true},
        {"Floor TurD", Direction::down, red, true},
        {"Floor TurR", Direction::right, red, true},
        {"ForceU", Direction::up, yellow},
        {"ForceL", Direction::left, yellow},
        {"ForceD", Direction::down, yellow},
        {"ForceR", Direction::right, yellow},
        {"Floor BlockU", Direction::up, yellow, false, &walled_in},
        {"Floor BlockL", Direction::left, yellow, false, &walled_in},
        {"Floor BlockD", Direction::down, yellow, false, &walled_in},
        {"Floor BlockR", Direction::right, yellow, false, &walled_in},
    };
    for (const Row& r : rows) {
        const std::string legend = r.legend, kind = legend.substr(legend.rfind(' ') + 1);
        SCOPED_TRACE(kind);
        const Image image = show(level(*r.grid, "X " + legend + "\n"));
        const GridRef g = cell_of(kind.c_str());
        const Mark mark{image, r.hue};
        std::string scores;
        Direction seen;
        if (r.beam) {
            std::array<Box, 4> neighbours;
            for (int k = 0; k < 4; ++k) {
                const GridRef n = g + Direction(k).to_gridref();
                neighbours[std::size_t(k)] = cell_box(n, 0.45f);
            }
            seen = beam_way(mark, neighbours, scores);
        } else {
            seen = pointing(mark, cell_box(g, 0.7f), scores);  // a tall piece shows above its cell
        }
        EXPECT_EQ(name_of(seen), std::string(name_of(r.way))) << scores;
    }
}

// Guns read the way they shoot in a thumbnail too, where a barrel is a
// pixel or two.
TEST_F(PieceLooksTest, GunsShowTheirWayInAThumbnail) {
    for (const auto& [kind, way] : {std::pair{"GunL", Direction::left}, std::pair{"GunR", Direction::right}}) {
        SCOPED_TRACE(kind);
        show(level(alone, std::string("X ") + kind + "\n"));
        const Image thumb = thumbnail();
        std::string scores;
        const Direction seen = pointing(Mark{thumb, 50}, thumb_box(cell_of(kind), 0.7f), scores);
        EXPECT_EQ(name_of(seen), std::string(name_of(way))) << scores;
    }
}

// A teleport sender, its receiver and a team floor are told apart in their
// cell at a glance, by their pattern alone: in play without the glow effect
// (drawn at the same moment of their animation) and in a thumbnail as a
// level list shows it.
TEST_F(PieceLooksTest, PadsAndTeamFloorsDifferWithoutGlowAndInThumbnails) {
    const std::pair<const char*, const char*> pairs[] = {{"T1In", "T1Out"}, {"T1In", "Team1"}, {"T1Out", "Team1"}};
    g_enable_glow = false;
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        const Image play_a = show(level(alone, std::string("X ") + a + "\n"));
        const Image thumb_a = listed_thumbnail();
        const GridRef g = cell_of(a);
        const Image play_b = show(level(alone, std::string("X ") + b + "\n"));
        const Image thumb_b = listed_thumbnail();
        EXPECT_GT(difference(play_a, play_b, cell_box(g, 0.45f)), 20) << "in play";
        EXPECT_GT(difference(thumb_a, thumb_b, thumb_box(g, 0.45f)), 20) << "in a thumbnail";
    }
}

// The level lists draw a thumbnail with its alpha: it is opaque, or the
// parts that glow (the walls' light bars, pads, the player) let the page
// show through them as dark holes.
TEST_F(PieceLooksTest, ThumbnailsAreOpaque) {
    show(level(alone, "X T1In\n"));
    const Image thumb = thumbnail();
    ASSERT_FALSE(thumb.rgba.empty());
    int holes = 0;
    for (std::size_t i = 3; i < thumb.rgba.size(); i += 4) holes += thumb.rgba[i] != 255;
    EXPECT_EQ(holes, 0);
}

}  // namespace
}  // namespace qar::test
