// The scenery the view drives: the menu background, the unlocked-piece
// turntable, the editor's swatch and level thumbnails, in a headless view
// with the renderer's own scene parts installed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "render/DrawPreview.hpp"
#include "render/Material.hpp"
#include "render/Texture.hpp"
#include "render/fx.hpp"
#include "render/MenuBG.hpp"
#include "render/Swatch.hpp"
#include "render/UnlockedView.hpp"
#include "render/draw.hpp"
#include "render/scene_parts.hpp"
#include "render/surface.hpp"
#include "tests/render/view_fixture.hpp"

namespace qar::test {
namespace {

constexpr float frame_time = 1.0f / 60;

std::map<int, std::uint32_t> draws_per_view() {
    std::map<int, std::uint32_t> out;
    const gfx::Stats* st = gfx::get_stats();
    for (int i = 0; i < st->num_views; ++i)
        if (st->view_stats[i].num_draw) out[st->view_stats[i].view] = st->view_stats[i].num_draw;
    return out;
}

// Routines for every kind that note where they draw: the kind and the top
// transform's translation, the entity's own position added.
struct Drawn {
    std::string kind;
    float x, y;
    std::array<float, 16> top;
};

class NotingVisuals {
public:
    std::vector<Drawn> drawn;
    void install() {
        for (Archetype* a : Archetype::get_all()) {
            delete a->compiled;
            a->compiled = new Archetype::Compiled([this, a](const Entity* e) {
                const float* m = s_transform_stack.top();
                Drawn d{a->name, m[12], m[13], {}};
                std::copy(m, m + 16, d.top.begin());
                if (e) {
                    d.x += float(e->get_position().x) / 4096;
                    d.y += float(e->get_position().y) / 4096;
                }
                drawn.push_back(d);
            });
        }
    }
};

// A map from rows of characters, top row first: '#' wall, '.' floor, 'P'
// the player on a floor, ' ' empty.
struct Level {
    Map map;
    explicit Level(const std::vector<std::string>& rows) : map(GridRef{int(rows[0].size()), int(rows.size())}, {0, 0}) {
        MapScope scope(&map);
        const int h = int(rows.size());
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < int(rows[std::size_t(r)].size()); ++x) {
                const char c = rows[std::size_t(r)][std::size_t(x)];
                const GridRef cell{x, h - 1 - r};
                if (c == '#') Archetype::get("Wall")->spawn(&map, cell);
                if (c == '.' || c == 'P') Archetype::get("Floor")->spawn(&map, cell);
                if (c == 'P') Archetype::get("Player")->spawn(&map, cell);
            }
    }
};

class SceneryTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        install_scene_parts();
        BgfxSurface::init();
        // The effects draw from rand(), and so does the menu field the first
        // time it is made: made first, then the same numbers in every case.
        menu_bg();
        std::srand(1);
    }
    // The terrain is program-wide: none of it is left for the next case.
    void TearDown() override {
        BgfxSurface::cleanup();
        ViewTest::TearDown();
    }
};

// ------------------------------------------------------------ menu background

TEST_F(SceneryTest, TheMenuFieldHasNoLonelyWallsAndScrollsFiveRowsASecond) {
    MenuBG bg;
    int walls = 0, floors = 0, pits = 0;
    for (int x = 0; x < MenuBG::width; ++x)
        for (int y = 0; y < MenuBG::rows; ++y) {
            const GridRef c{x, y};
            const bool wall = MapUtils::has(&bg.map, c, Archetype::get("Wall"));
            walls += wall;
            floors += MapUtils::has(&bg.map, c, Archetype::get("Floor"));
            pits += MapUtils::has(&bg.map, c, Archetype::get("Pit"));
            if (!wall) continue;
            bool joined = false;
            for (const GridRef n : {GridRef{x - 1, y}, GridRef{x + 1, y}, GridRef{x, y - 1}, GridRef{x, y + 1}})
                joined |= bg.map.is_in_bounds(n) && MapUtils::has(&bg.map, n, Archetype::get("Wall"));
            EXPECT_TRUE(joined) << x << "," << y;
        }
    EXPECT_EQ(walls + floors + pits, 65 * 26);
    EXPECT_GT(walls, 100);
    EXPECT_GT(floors, pits);

    bg.enter();
    EXPECT_EQ(g_default_headlight_pos[1], 10);
    bg.process(0.1f);
    EXPECT_FLOAT_EQ(bg.scroll, 0.5f);
    bg.process(0.1f);  // exactly 1 waits for the next step
    EXPECT_EQ(bg.row_offset, 0);
    bg.process(0.02f);
    EXPECT_EQ(bg.row_offset, 1);
    EXPECT_NEAR(bg.scroll, 0.1f, 1e-5);
    EXPECT_NEAR(g_default_headlight_pos[1], 10.1f, 1e-5);  // the light travels with the view
    float eye[3];
    bg.camera.get_pos(eye);
    EXPECT_FLOAT_EQ(eye[0], 32);
    EXPECT_NEAR(eye[1], bg.scroll, 1e-5);
    EXPECT_FLOAT_EQ(eye[2], 6);
}

TEST_F(SceneryTest, TheMenuRowsAreDrawnInRotatingOrderUnderFourSprites) {
    NotingVisuals noting;
    noting.install();
    MenuBG bg;
    bg.row_offset = 30;  // screen row 0 shows map row 4
    delete Archetype::get("Pit")->compiled;  // a kind without a routine is skipped
    Archetype::get("Pit")->compiled = nullptr;
    gfx::frame();
    compositor.begin_frame();
    bg.draw();
    std::set<float> rows_seen;
    for (const Drawn& d : noting.drawn) rows_seen.insert(d.y);
    EXPECT_EQ(*rows_seen.begin(), 6);
    EXPECT_EQ(*rows_seen.rbegin(), 31);
    EXPECT_EQ(rows_seen.size(), 26u);
    // The first cell drawn is (0, 4) at y 6; map row 25 is followed by row 0.
    ASSERT_FALSE(noting.drawn.empty());
    EXPECT_EQ(noting.drawn.front().x, 0);
    EXPECT_EQ(noting.drawn.front().y, 6);
    for (const Drawn& d : noting.drawn) EXPECT_NE(d.kind, "Pit");
    gfx::frame();
    const auto draws = draws_per_view();
    EXPECT_EQ(draws.count(9) ? draws.at(9) : 0u, 4u);  // the sprites on the overlay pass
    RecordingVisuals::uninstall();
}

TEST_F(SceneryTest, TheViewShowsTheMenuBackgroundOverThePausedGame) {
    view->show_menu("main-menu");
    game->pause();
    ASSERT_EQ(g_state, 2);
    for (int i = 0; i < 3; ++i) view->do_frame(frame_time);
    EXPECT_EQ(draws_per_view()[9], 4u);
    EXPECT_GT(menu_bg().scroll + float(menu_bg().row_offset), 0);
}

// ------------------------------------------------------------ turntable

TEST_F(SceneryTest, TheTurntableSwingsIntoPlaceAndLeansTheSpecialPieces) {
    UnlockedView v;
    v.set_arch(Archetype::get("Wall"));
    EXPECT_FALSE(v.special);
    EXPECT_FLOAT_EQ(v.lean(), 0.33069369f);
    EXPECT_FLOAT_EQ(v.swing(), 0);
    v.process(0.5f);
    EXPECT_NE(v.swing(), 0);
    v.process(0.5f);
    const float rest = -0.7631579f * 3.14159f;
    EXPECT_NEAR(v.swing(), rest, 1e-5);
    v.process(3);
    EXPECT_NEAR(v.swing(), rest, 1e-5);
    v.trigger();
    EXPECT_FLOAT_EQ(v.swing(), 0);
    v.set_arch(Archetype::get("Safety"));
    EXPECT_TRUE(v.special);
    EXPECT_FLOAT_EQ(v.lean(), -0.03f * 3.14159f);

    // The eye stands apart from the tracked point: the matrices are numbers.
    v.update_matrices();
    for (float f : v.view) EXPECT_TRUE(std::isfinite(f));
    EXPECT_FLOAT_EQ(v.track[1], -10.0f / 19);
}

TEST_F(SceneryTest, TheTurntableDrawsThePieceTurnedAtTheOrigin) {
    NotingVisuals noting;
    noting.install();
    view->show_menu("u.Wall");
    game->pause();
    ASSERT_EQ(g_state, 3);
    for (int i = 0; i < 70; ++i) view->do_step(frame_time);  // past the swing
    view->do_frame(frame_time);
    ASSERT_EQ(noting.drawn.size(), 1u);
    const Drawn& d = noting.drawn.front();
    EXPECT_EQ(d.kind, "Wall");
    EXPECT_NEAR(d.x, 0, 1e-6);
    // Leaned about x, then turned about z by the resting swing (-137.4
    // degrees): the x axis keeps the cosine of the swing.
    const float swing = -0.7631579f * 3.14159f, lean = 0.33069369f;
    EXPECT_NEAR(d.top[0], std::cos(swing), 1e-4);
    EXPECT_NEAR(d.top[1], std::sin(swing) * std::cos(lean), 1e-4);
    EXPECT_NEAR(d.top[2], std::sin(swing) * std::sin(lean), 1e-4);
    EXPECT_TRUE(g_enable_instancing);  // restored
    RecordingVisuals::uninstall();
}

// ------------------------------------------------------------ swatch

TEST_F(SceneryTest, TheSwatchShowsOnlyInTheEditorWithoutThePalette) {
    Swatch& s = swatch();
    view->set_swatch_rect(40, 400, 40, 40);
    view->set_swatch_rect(40, 400, 40, 40);
    view->set_swatch_visible(true);
    view->set_edit_mode(true);
    view->do_frame(frame_time);
    const gfx::FrameBufferHandle first = s.framebuffer;
    ASSERT_TRUE(gfx::is_valid(first));
    view->do_frame(frame_time);
    EXPECT_EQ(s.framebuffer, first);  // the same rectangle: made once
    EXPECT_EQ(draws_per_view()[12], 1u);

    view->set_palette(true);
    view->do_frame(frame_time);
    view->do_frame(frame_time);
    EXPECT_EQ(draws_per_view().count(12), 0u);
    view->set_palette(false);
    view->set_swatch_rect(40, 400, 48, 48);
    view->do_frame(frame_time);
    EXPECT_FALSE(s.framebuffer == first || !gfx::is_valid(s.framebuffer));
    view->set_edit_mode(false);
    view->do_frame(frame_time);
    EXPECT_EQ(draws_per_view().count(12), 0u);
    view->set_swatch_visible(false);
}

// ------------------------------------------------------------ thumbnails

TEST_F(SceneryTest, FindNiceViewPrefersTheFullestWindowNearThePlayer) {
    {
        Level empty({"   ", " . "});
        float out[3] = {9, 9, 9};
        FindNiceView(&empty.map, out);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 0);
    }
    // All nine windows alike (a huge filled map): the centre wins.
    std::vector<std::string> rows(40, std::string(60, '.'));
    rows[20][30] = 'P';  // cell (30, 19)
    {
        Level full(rows);
        float out[3];
        FindNiceView(&full.map, out);
        EXPECT_EQ(out[0], 30);
        EXPECT_EQ(out[1], 19);
        EXPECT_FLOAT_EQ(ScoreView(&full.map, GridRef{30, 19}), 0);
        EXPECT_FLOAT_EQ(ScoreView(&full.map, GridRef{-100, 0}), -91);
    }
    // The player at the left edge: the window to the right is fuller by more
    // than the step it costs.
    std::vector<std::string> edge(20, std::string(40, '.'));
    edge[10][0] = 'P';  // cell (0, 9)
    {
        Level l(edge);
        float out[3];
        FindNiceView(&l.map, out);
        EXPECT_EQ(out[0], 6);
        EXPECT_EQ(out[1], 9);
    }
    // Walls cost 0.2 each: three walls fewer outweigh a step; two do not.
    for (int walls : {2, 3}) {
        std::vector<std::string> w(30, std::string(60, '.'));
        w[15][30] = 'P';  // cell (30, 14)
        for (int i = 0; i < walls; ++i) w[15][25 + i] = '#';  // inside the player's window only
        Level l(w);
        float out[3];
        FindNiceView(&l.map, out);
        EXPECT_EQ(out[0], walls == 3 ? 36 : 30) << walls;
    }
}

TEST_F(SceneryTest, AThumbnailIsDrawnIntoANewTextureAroundThePlayer) {
    parts->visuals.install();  // green squares on every entity's cell
    Level level({"#######", "#.....#", "#..P..#", "#.....#", "#######"});
    void* out = nullptr;
    unsigned long size = 0;
    view->draw_preview(&level.map, 64, 36, &out, &size);
    // The handle goes into the first 16 bits at the address given.
    std::uint16_t texture = 0xffff;
    std::memcpy(&texture, &out, sizeof texture);
    EXPECT_EQ(size, 64u * 36 * 4);
    ASSERT_NE(texture, 0xffff);
    EXPECT_EQ(RenderContext::id, 0);
    float track[3];
    g_camera.get_track_point(track);
    EXPECT_EQ(track[0], 3);  // the player's cell
    EXPECT_EQ(track[1], 2);
    gfx::frame();
    std::vector<std::uint8_t> px(64 * 36 * 4);
    ASSERT_NE(gfx::read_texture(gfx::TextureHandle{texture}, px.data()), 0u);
    auto green = [&](int x, int y) {
        const std::uint8_t* p = &px[(std::size_t(y) * 64 + std::size_t(x)) * 4];
        return p[1] > 150 && p[0] < 80;
    };
    // 14.93 cells across 64 pixels: the map (7 x 5 cells) sits in the middle.
    EXPECT_TRUE(green(32, 18));
    EXPECT_TRUE(green(32 - 12, 18));
    EXPECT_FALSE(green(2, 2));
    EXPECT_FALSE(green(61, 33));

    // The preview cache passes no size; the next thumbnail leaves the last
    // one's texture to its owner.
    void* second = nullptr;
    view->draw_preview(&level.map, 64, 36, &second, nullptr);
    std::uint16_t texture2 = 0xffff;
    std::memcpy(&texture2, &second, sizeof texture2);
    EXPECT_NE(texture2, 0xffff);
    EXPECT_NE(texture2, texture);
    gfx::frame();
    EXPECT_NE(gfx::read_texture(gfx::TextureHandle{texture}, px.data()), 0u);
    EXPECT_TRUE(green(32, 18));
    gfx::destroy(gfx::TextureHandle{texture});
    gfx::destroy(gfx::TextureHandle{texture2});
}

// ------------------------------------------------------------ effects in the frame

TEST_F(SceneryTest, AnExplosionFlashesOverItsCellAndIsGoneAfterItsLife) {
    // Stand-in effect materials: the particle program adding a white texture.
    for (const char* name : {"white", "fire", "smoke", "shockwave", "blob", "tech1", "saved"}) {
        Material* m = mkmat();
        m->program = g_particles_program;
        m->texture1 = get_texture(501);
        m->state = gfx::STATE_WRITE_RGB | gfx::STATE_BLEND_ADD;
        m->stencil = 0;
        m->view = Pass::TransparentObjects;
        materials[name] = m;
    }
    init_fx();
    give_every_kind_a_routine();
    view->show_game();
    game->unpause();
    view->fade_in(0.1f);
    for (int i = 0; i < 10; ++i) view->do_frame(frame_time);
    ASSERT_EQ(pixel(32, 24)[0], 0);  // the player's green cell under the camera
    ASSERT_GT(pixel(32, 24)[1], 250);

    fx_explode(game->get_player()->get_position().square(), 4);  // the shockwave alone
    view->do_frame(frame_time);
    view->do_frame(frame_time);
    EXPECT_GT(pixel(32, 24)[0], 100) << "the ring adds its white over the cell";
    EXPECT_EQ(pixel(2, 2)[0], 0);  // far from the cell: untouched

    for (int i = 0; i < 30; ++i) view->do_frame(frame_time);  // its 0.4 s are over
    EXPECT_EQ(fx::explosion_shockwave.ps.count_particles(), 0);
    EXPECT_EQ(pixel(32, 24)[0], 0);
}

}  // namespace
}  // namespace qar::test
