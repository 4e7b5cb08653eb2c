// The palette on a headless renderer: resolving the layout table, picking
// and hovering through the palette camera, and what it draws for unlocked,
// locked, hidden and hovered kinds.
#include <cmath>

#include "editor/BgfxEditor.hpp"
#include "editor/Palette.hpp"
#include "render/view_parts.hpp"
#include "shell/system.hpp"
#include "visuals/visuals_fixture.hpp"

namespace qar::test {
namespace {

class PaletteTest : public VisualsTest {
protected:
    // Adds a qmark material if the visuals set lacks one, fixes the window at 800 x 450, and
    // clears scroll and hover before reloading, so each test starts at the top of the table.
    void SetUp() override {
        VisualsTest::SetUp();
        if (!materials.count("qmark")) materials["qmark"] = mkmat();
        g_window_width = 800;
        g_window_height = 450;
        g_window_aspect_ratio = 800.0f / 450.0f;
        g_palette_scroll = 0;
        hover = nullptr;
        reload_palette();
    }
    void TearDown() override {
        for (auto& [kind, state] : saved_states) kind->lock_state = state;
    }
    // Keeps the kind's previous lock state so that TearDown can put it back.
    void set_lock(const char* name, int state) {
        Archetype* a = Archetype::get(name);
        saved_states.emplace_back(a, a->lock_state);
        a->lock_state = state;
    }

    // The window pixel over a ground point of the palette at the current
    // scroll: picking is affine in the pixel for a camera looking straight down.
    static void pixel_over(float gx, float gy, int& x, int& y) {
        // Picks the ground under pixels (0, 0) and (400, 400); the ground step per pixel is their
        // difference over 400. The wanted pixel is the offset from (0, 0) divided by that step,
        // rounded. If a pick fails, the ASSERT returns early and x and y keep their values.
        float a[2], b[2];
        ASSERT_TRUE(pick(get_palette_camera(), 0, 0, a));
        ASSERT_TRUE(pick(get_palette_camera(), 400, 400, b));
        x = int(std::lround((gx - a[0]) / ((b[0] - a[0]) / 400)));
        y = int(std::lround((gy - a[1]) / ((b[1] - a[1]) / 400)));
    }
    static const Archetype* picked_at(float gx, float gy) {
        int x = 0, y = 0;
        pixel_over(gx, gy, x, y);
        const Archetype* out = nullptr;
        return pick_palette(x, y, out) ? out : nullptr;
    }

    std::vector<std::pair<Archetype*, int>> saved_states;
};

TEST_F(PaletteTest, ResolvesTheTableAndReportsUnplacedKindsOnEveryReload) {
    // The table holds 159 entries. Only entry 24 has no kind, and BBomb appears at both 101 and
    // 103.
    ASSERT_EQ(layout_programs.size(), 159u);
    EXPECT_EQ(layout_programs[24].kind, nullptr) << "the bounds setting";
    EXPECT_FLOAT_EQ(palette_scroll_multiplier, 26.71f);
    EXPECT_EQ(layout_programs[101].kind, layout_programs[103].kind);
    EXPECT_EQ(layout_programs[101].kind, Archetype::get("BBomb"));
    EXPECT_EQ(layout_programs[0].kind, Archetype::get("QComp"));
    EXPECT_FLOAT_EQ(layout_programs[158].x, -3.29f);
    EXPECT_FLOAT_EQ(layout_programs[158].y, -3.85f);
    for (std::size_t i = 0; i < layout_programs.size(); ++i)
        if (i != 24) EXPECT_NE(layout_programs[i].kind, nullptr) << i;

    // Each reload prints "? name" for a kind with no palette spot. That gives two lines for the
    // stray Blocks kind, none for the kind filed under Hidden, and none for Wall, which has a
    // spot. Both kinds are removed right after the capture so that no later reload sees them.
    Archetype::create("EdpageStray", "Blocks", {}, nullptr, 0);
    Archetype::create("EdpageUnseen", "Hidden", {}, nullptr, 0);
    ::testing::internal::CaptureStdout();
    reload_palette();
    reload_palette();
    const std::string out = ::testing::internal::GetCapturedStdout();
    Archetype::remove("EdpageStray");
    Archetype::remove("EdpageUnseen");
    std::size_t lines = 0;
    for (std::size_t p = out.find("? EdpageStray\n"); p != std::string::npos; p = out.find("? EdpageStray\n", p + 1))
        ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(out.find("EdpageUnseen"), std::string::npos);
    EXPECT_EQ(out.find("? Wall\n"), std::string::npos);
}

TEST_F(PaletteTest, PicksOnlyUnlockedKindsWithinHalfACell) {
    // "Wall" stands at (-4.3, 2.33), "Safe" at (-0.8, 2.32).
    EXPECT_EQ(picked_at(-4.3f + 0.4f, 2.33f - 0.4f), Archetype::get("Wall"));
    // The tracked point follows the ground under the mouse at a fixed height of 4, here about
    // (-3.9, 1.93).
    EXPECT_NEAR(track_pos[0], -3.9f, 0.03f);
    EXPECT_NEAR(track_pos[1], 1.93f, 0.03f);
    EXPECT_EQ(track_pos[2], 4.0f);
    EXPECT_EQ(picked_at(-4.3f - 0.6f, 2.33f), nullptr) << "beyond half a cell";
    EXPECT_NEAR(track_pos[0], -4.9f, 0.03f) << "a miss still moves the light";

    set_lock("Wall", Archetype::Locked);
    set_lock("Safe", Archetype::Hidden);
    // out starts as Ice so the test can see whether a refused pick writes to it.
    const Archetype* out = Archetype::get("Ice");
    int x = 0, y = 0;
    pixel_over(-4.3f, 2.33f, x, y);
    EXPECT_FALSE(pick_palette(x, y, out));
    EXPECT_EQ(out, Archetype::get("Ice")) << "untouched";
    EXPECT_EQ(picked_at(-0.8f, 2.32f), nullptr);

    // Hovering follows the pick; a point between entries clears it.
    pixel_over(-1.8f, 2.32f, x, y);  // "Floor"
    // track_palette stores the pixel in mouse_x and mouse_y and sets hover to what a pick there
    // would give, or to null for a locked kind.
    track_palette(x, y);
    EXPECT_EQ(hover, Archetype::get("Floor"));
    EXPECT_EQ(mouse_x, x);
    EXPECT_EQ(mouse_y, y);
    pixel_over(-4.3f, 2.33f, x, y);
    track_palette(x, y);
    EXPECT_EQ(hover, nullptr) << "locked";
    pixel_over(0, 0, x, y);
    track_palette(x, y);
    EXPECT_EQ(hover, nullptr);
}

TEST_F(PaletteTest, ScrollingTracksAgainAtTheStoredPointThroughTheView) {
    BgfxEditor editor(nullptr);  // installs the palette into the view
    int x = 0, y = 0;
    pixel_over(-4.3f, 2.33f, x, y);
    editor.track_palette(x, y);
    EXPECT_EQ(hover, Archetype::get("Wall"));

    // Scrolled by 7.68 the same pixel lies over "MirFS" at (-4.3, -5.35).
    g_palette_scroll = 7.68f / 26.71f;
    // track tracks again at the pixel kept from the last track_palette, so hover changes without a
    // new mouse call.
    g_view_parts.palette->track(g_palette_scroll);
    EXPECT_EQ(hover, Archetype::get("MirFS"));
    const Archetype* out = nullptr;
    EXPECT_TRUE(editor.pick_palette(x, y, out));
    EXPECT_EQ(out, Archetype::get("MirFS"));

    float light[3];
    g_view_parts.palette->player_pos(light);
    EXPECT_NEAR(light[1], -5.35f, 0.03f);
    EXPECT_EQ(light[2], 4.0f);
}

TEST_F(PaletteTest, DrawsEachKindAtItsSpotLockedOnesAsAQuestionMark) {
    set_lock("Wall", Archetype::Locked);
    set_lock("Pit", Archetype::Hidden);
    // A draw counts as being at a spot when both of its coordinates lie within 0.45 of that spot.
    const auto near_spot = [](const Draw& d, float x, float y) {
        return std::fabs(d.x() - x) < 0.45f && std::fabs(d.y() - y) < 0.45f;
    };
    const int level = s_transform_stack.level();

    Recorder plain;
    draw_palette();
    // draw_palette must leave the transform stack at its earlier depth and g_draw_map null.
    EXPECT_EQ(s_transform_stack.level(), level);
    EXPECT_EQ(g_draw_map, nullptr);
    std::vector<Draw> qmarks, pit, bombs;
    for (const Draw& d : plain.draws) {
        if (d.material == mat("qmark")) qmarks.push_back(d);
        if (near_spot(d, 1.6f, -0.73f)) pit.push_back(d);
        if (near_spot(d, 2.05f, -8.75f) || near_spot(d, 2.3f, -23.01f)) bombs.push_back(d);
    }
    // Only the locked Wall draws a question mark, at Wall's spot and on the ground; the hidden Pit
    // draws nothing at its spot.
    ASSERT_EQ(qmarks.size(), 1u);
    EXPECT_FLOAT_EQ(qmarks[0].x(), -4.3f);
    EXPECT_FLOAT_EQ(qmarks[0].y(), 2.33f);
    EXPECT_FLOAT_EQ(qmarks[0].z(), 0.0f);
    EXPECT_TRUE(pit.empty()) << "a hidden kind draws nothing";
    ASSERT_FALSE(bombs.empty());
    EXPECT_TRUE(std::any_of(plain.draws.begin(), plain.draws.end(),
                            [&](const Draw& d) { return near_spot(d, -4.3f, -5.35f); }))
        << "an unlocked kind draws itself";

    // Hovering lifts both "BBomb" entries, and nothing else.
    hover = Archetype::get("BBomb");
    Recorder lifted;
    draw_palette();
    // The same draws come in the same order, so they are compared index by index. Only draws at
    // the two BBomb spots rise, each by 0.1.
    ASSERT_EQ(lifted.draws.size(), plain.draws.size());
    std::size_t raised = 0;
    for (std::size_t i = 0; i < plain.draws.size(); ++i) {
        const float dz = lifted.draws[i].z() - plain.draws[i].z();
        if (std::fabs(dz) < 1e-5f) continue;
        EXPECT_NEAR(dz, 0.1f, 1e-5f);
        EXPECT_TRUE(near_spot(plain.draws[i], 2.05f, -8.75f) || near_spot(plain.draws[i], 2.3f, -23.01f));
        ++raised;
    }
    EXPECT_EQ(raised, bombs.size());
}

}  // namespace
}  // namespace qar::test
