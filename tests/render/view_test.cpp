// The view: its frame, scene states, level drawing and queries.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "engine/Map.hpp"
#include "render/Material.hpp"
#include "render/TrackingCamera.hpp"
#include "render/ambience.hpp"
#include <cstring>
#include "render/options.hpp"
#include "shell/system.hpp"
#include "tests/render/view_fixture.hpp"

namespace qar::test {
namespace {

// One 60 Hz frame in seconds, used as the step of every frame below.
constexpr float frame_time = 1.0f / 60;

// Maps each view id that issued draws in the last frame to its draw count, leaving out views with
// none.
std::map<int, std::uint32_t> draws_per_view() {
    std::map<int, std::uint32_t> out;
    const gfx::Stats* st = gfx::get_stats();
    for (int i = 0; i < st->num_views; ++i)
        if (st->view_stats[i].num_draw) out[st->view_stats[i].view] = st->view_stats[i].num_draw;
    return out;
}

TEST_F(ViewTest, TheLevelShowsOnlyAfterTheFirstFadeIn) {
    give_every_kind_a_routine();
    view->show_game();
    game->unpause();
    // The first frame is drawn under black: the routines ran, but the centre pixel is opaque
    // black.
    view->do_frame(frame_time);
    EXPECT_FALSE(parts->visuals.drawn.empty()) << "the scene is drawn under the black";
    EXPECT_EQ(pixel(32, 24), (std::vector<std::uint8_t>{0, 0, 0, 255}));

    view->fade_in(0.25f);
    // Twenty frames of 1/60 s run a third of a second past the fade_in(0.25f) call.
    for (int i = 0; i < 20; ++i) view->do_frame(frame_time);
    const std::vector<std::uint8_t> centre = pixel(32, 24);  // the player's cell, under the camera
    ASSERT_EQ(centre.size(), 4u);
    EXPECT_EQ(centre[0], 0);
    EXPECT_GT(centre[1], 250);
    EXPECT_EQ(pixel(0, 0)[1], 0);  // the rest of the window is the clear colour
}

TEST_F(ViewTest, AFramesPassesRunInTheirOrder) {
    view->show_game();
    view->do_frame(frame_time);
    // Each listed pass issues exactly one draw in a plain game frame; any other pass with a draw,
    // or a missing one, fails the comparison.
    const std::map<int, std::uint32_t> expected{{Pass::CompToGlow, 1},   {Pass::ShadowBuffer, 1}, {Pass::GlowToComp, 1},
                                                {Pass::GlowToBlur, 1},   {Pass::Utility, 1},      {Pass::CompToBackBuf, 1},
                                                {Pass::Wipe, 1}};
    EXPECT_EQ(draws_per_view(), expected);
    const gfx::Stats* st = gfx::get_stats();
    ASSERT_GT(st->num_views, 0);
    EXPECT_EQ(st->view_stats[0].view, Pass::Objects) << "the level's pass is cleared even with nothing drawn";
    // View statistics come in ascending view id, which is the order the passes ran.
    for (int i = 1; i < st->num_views; ++i) EXPECT_LT(st->view_stats[i - 1].view, st->view_stats[i].view);
    EXPECT_EQ(g_frame_number, 1);
}

TEST_F(ViewTest, SceneStatesFollowTheMenuNames) {
    struct Case {
        const char* name;
        int state;
    };
    // Empty, main-menu and a bare "u." give state 2, other names give 0, and "u." followed by a
    // kind's name gives 3 and shows that kind unlocked.
    for (const Case& c : {Case{"", 2}, Case{"main-menu", 2}, Case{"u.", 2}, Case{"unlocked", 0}, Case{"gorvale", 0},
                          Case{"downloading", 0}, Case{"u.Block", 3}}) {
        view->show_game();
        view->show_menu(c.name);
        EXPECT_EQ(g_state, c.state) << c.name;
        EXPECT_TRUE(g_menu);
        EXPECT_FALSE(g_overworld);
    }
    EXPECT_EQ(parts->offscreen.unlocked, Archetype::get("Block"));
    // An unknown kind throws Archetype::Missing and leaves the state at 3.
    EXPECT_THROW(view->show_menu("u.NoSuchKind"), Archetype::Missing);
    EXPECT_EQ(g_state, 3);

    view->show_overworld();
    // A second show_overworld while already there does not call enter; coming from a menu does.
    view->show_overworld();
    EXPECT_EQ(parts->hub.enters, 1) << "returning to the hub from its own pages does not enter it again";
    EXPECT_EQ(g_state, 4);
    EXPECT_FALSE(g_menu);
    view->show_menu("main-menu");
    view->show_overworld();
    EXPECT_EQ(parts->hub.enters, 2);
    view->show_game();
    EXPECT_EQ(g_state, 1);
    EXPECT_FALSE(g_menu || g_overworld);
}

TEST_F(ViewTest, AMenuOverThePausedGameHidesTheLevel) {
    give_every_kind_a_routine();
    view->show_game();
    // Over a paused game the level is not drawn at all; unpausing brings it back under the same
    // menu.
    view->show_menu("gorvale");
    game->pause();
    view->do_frame(frame_time);
    EXPECT_TRUE(parts->visuals.drawn.empty());
    game->unpause();
    view->do_frame(frame_time);
    EXPECT_FALSE(parts->visuals.drawn.empty());
}

TEST_F(ViewTest, TheLevelIsDrawnCellByCellTileFirst) {
    give_every_kind_a_routine();
    Map* map = game->get_map();
    view->show_game();
    view->do_frame(frame_time);
    std::vector<std::string> at_player;
    for (const auto& [cell, name] : parts->visuals.drawn)
        if (cell == GridRef{0, 0}) at_player.push_back(name);
    ASSERT_GE(at_player.size(), 2u);
    EXPECT_EQ(at_player.front(), Archetype::get("Floor")->name);
    EXPECT_EQ(at_player.back(), "Player");
    for (const auto& drawn : parts->visuals.drawn) EXPECT_FALSE(map->is_outside(map->get_cell(drawn.first)));
}

TEST_F(ViewTest, TheEditorDrawsAGridSquareOnEveryEmptyCellOfItsWindow) {
    // The grid's materials are stubbed with the unlit program so that its draws can be counted;
    // both names are erased afterwards.
    Material* grid = mkmat();
    grid->program = g_unlit_program;
    grid->state = gfx::STATE_WRITE_RGB;
    materials["EditGrid64"] = grid;
    materials["white"] = grid;  // every other name the grid's mesh gives
    view->show_game();
    view->set_edit_mode(true);
    view->do_frame(frame_time);
    // 33 rows of 49 cells around the eye, one of them (the player's) occupied.
    EXPECT_EQ(draws_per_view()[Pass::Objects], 33u * 49u - 1u);
    materials.erase("EditGrid64");
    materials.erase("white");
}

// The first frame settles the size, and the change is taken up by one reset, so two frames print
// the message once.
TEST_F(ViewTest, AResizedWindowResetsTheRendererOnce) {
    view->do_frame(frame_time);
    g_window_width = 80;
    g_window_height = 40;
    g_window_aspect_ratio = 2;
    testing::internal::CaptureStdout();
    view->do_frame(frame_time);
    view->do_frame(frame_time);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reset. Size is 80x40\nRatio is 2\n");
    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gfx::read_back_buffer(px, w, h));
    EXPECT_EQ(w, 80u);
    EXPECT_EQ(h, 40u);

    // Turning vsync off forces one more reset at the same size.
    g_vsync = false;
    testing::internal::CaptureStdout();
    view->do_frame(frame_time);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reset. Size is 80x40\nRatio is 2\n");
    g_vsync = true;
}

TEST_F(ViewTest, QueriesAnswerInTheirFormats) {
    EXPECT_EQ(view->get_name(), "bgfx");
    // vf answers w followed by the wipe value, and an unknown command answers v?.
    EXPECT_EQ(view->debug_command("vf"), "w0");
    EXPECT_EQ(view->debug_command("x"), "v?");
    bgfx_wipe_out(0.5f, &Wipe::linear);
    // Fifteen steps of 1/60 s make a quarter second, after which the expected reading is 0.5.
    for (int i = 0; i < 15; ++i) view->do_step(frame_time);
    EXPECT_EQ(view->debug_command("vf"), "w0.5");

    const std::string caps = view->get_caps();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(caps, m,
                                 std::regex(R"(\{"renderer": "OpenGL", "platform": "linux", "platform-ver": "[^"]*", )"
                                            R"("supported": (\d+), "instancing": (true|false), "maxTexSize": \d+, )"
                                            R"("max-fb-attach": \d+\})")))
        << caps;
    // The instancing flag must agree with bit 0x2000 of the supported number.
    EXPECT_EQ(m[2] == "true", (std::stoull(m[1]) & 0x2000) != 0);
}

TEST_F(ViewTest, CountersShowTwoDigitsCappedAt99) {
    Material* counter = mkmat();
    // Each value gives its tens and units digits as tenths: 7 gives (0, 0.7), 42 gives (0.4, 0.2),
    // and 123 is held at 99, giving (0.9, 0.9).
    for (auto [n, tens, units] : {std::tuple{7, 0.0f, 0.7f}, std::tuple{42, 0.4f, 0.2f}, std::tuple{123, 0.9f, 0.9f}}) {
        update_counter(counter, n);
        ASSERT_EQ(counter->uniforms.size(), 1u);
        EXPECT_FLOAT_EQ(counter->uniforms[0].value[0], tens) << n;
        EXPECT_FLOAT_EQ(counter->uniforms[0].value[1], units) << n;
    }
}

TEST_F(ViewTest, DebugResetSwitchesEverythingBackOn) {
    g_enable_glow = g_enable_shadows = g_enable_instancing = g_enable_morphing = false;
    view->debug_key_pressed(9);
    EXPECT_TRUE(g_enable_glow && g_enable_shadows && g_enable_instancing && g_enable_morphing);
}

TEST_F(ViewTest, DebugKeysTiltTheCameraAndUnboundKeysChangeNothing) {
    const float skew = g_skew;
    view->debug_key_pressed(5);
    // Key 5 raises the tilt by 0.05 and key 4 lowers it by the same, so two presses of 4 end 0.05
    // below the start.
    EXPECT_FLOAT_EQ(g_skew, skew + 0.05f);
    view->debug_key_pressed(4);
    view->debug_key_pressed(4);
    EXPECT_FLOAT_EQ(g_skew, skew - 0.05f);
    // The tilt reaches the camera's view matrix.
    g_camera.update_matrices();
    const float tilted = g_camera.view[9];
    g_skew = skew;
    g_camera.update_matrices();
    // Element 9 of the view matrix moves one for one with g_skew, so 0.05 less tilt reads 0.05
    // less.
    EXPECT_FLOAT_EQ(tilted - g_camera.view[9], -0.05f);

    view->debug_key_pressed(7);  // bound to nothing
    EXPECT_FLOAT_EQ(g_skew, skew);
    EXPECT_TRUE(g_enable_glow && g_enable_shadows && g_enable_instancing && g_enable_morphing);
}

TEST_F(ViewTest, EditModeBringsTheCameraToThePlayer) {
    const float far[3] = {30, 30, 0};
    g_camera.set_track_point(far);
    view->set_edit_mode(true);
    // Edit mode moves the track from (30,30) to the player at the origin and resets the height.
    EXPECT_EQ(g_camera.track[0], 0.0f);
    EXPECT_EQ(g_camera.track[1], 0.0f);
    EXPECT_FLOAT_EQ(g_camera.height, 7.61f);
}

TEST(CellNoise, WrapsNegativeCellsIntoTheTable) {
    // Filling the table with its own indices makes each result the index that was read. The
    // expectations fit x mod 8 plus 8 times y mod 8: (-1,0) gives 7, (9,-1) gives 1+56, and (3,2)
    // gives 19.
    for (int i = 0; i < 64; ++i) g_noisebuf[i] = i;
    EXPECT_EQ(cell_noise({-1, 0}), 7);
    EXPECT_EQ(cell_noise({9, -1}), 1 + 8 * 7);
    EXPECT_EQ(cell_noise({3, 2}), 19);
}

}  // namespace
}  // namespace qar::test

namespace qar::test {
namespace {

TEST_F(ViewTest, OpeningAndClosingAMenuChoosesTheLightingAgain) {
    view->show_menu("main-menu");
    view->do_step(1.0f / 60);
    // memcmp compares every byte of the lighting struct against the menu preset.
    EXPECT_EQ(std::memcmp(&lighting, &lights::menu, sizeof lighting), 0);
    parts->terrain.calls.clear();
    view->show_game();
    // Back in the game, the cavern preset is chosen and the terrain is rebuilt once; a further
    // step with nothing changed builds nothing.
    view->do_step(1.0f / 60);
    EXPECT_EQ(std::memcmp(&lighting, &lights::cavern, sizeof lighting), 0);
    EXPECT_EQ(parts->terrain.calls.size(), 1u);
    view->do_step(1.0f / 60);  // unchanged: nothing chosen again
    EXPECT_EQ(parts->terrain.calls.size(), 1u);

    view->set_edit_mode(true);  // the editor keeps its own camera height and light
    view->show_menu("main-menu");
    view->do_step(1.0f / 60);
    EXPECT_EQ(std::memcmp(&lighting, &lights::cavern, sizeof lighting), 0);
}

}  // namespace
}  // namespace qar::test

namespace qar::test {
namespace {

// A renderer that does not start is tried once more with the same settings,
// and a second failure leaves no view.
TEST_F(ViewTest, AFailedRendererStartIsRetriedOnce) {
    // The fixture's view is torn down, so each case builds its own view with the patched start
    // function.
    view->stop();
    view.reset();
    // Static so the lambda below can use them without capturing anything.
    static int failures;
    static std::vector<gfx::RendererType::Enum> tried;
    // Puts the real start function back when the test ends, however it ends.
    struct Restore {
        ~Restore() { render::renderer_start = gfx::init; }
    } restore;
    render::renderer_start = [](const gfx::Init& in) {
        tried.push_back(in.type);
        // Fails while failures is above zero, counting it down; otherwise starts the real
        // renderer.
        return failures-- > 0 ? false : gfx::init(in);
    };
    const std::string retry = "BGFX init failed. Trying OpenGL...\n";
    const struct {
        int failures;
        std::size_t starts;
        bool built;
    } cases[] = {{0, 1, true}, {1, 2, true}, {2, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        failures = c.failures;
        tried.clear();
        std::string error;
        testing::internal::CaptureStdout();
        try {
            view = std::make_unique<BgfxView>(game.get());
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const std::size_t at = out.find(retry);
        EXPECT_EQ(at != std::string::npos, c.failures > 0) << out;
        if (at != std::string::npos) EXPECT_EQ(out.find(retry, at + 1), std::string::npos) << out;
        // Every try, the retry included, asks for OpenGL.
        EXPECT_EQ(tried, std::vector<gfx::RendererType::Enum>(c.starts, gfx::RendererType::OpenGL));
        EXPECT_EQ(view != nullptr, c.built);
        EXPECT_EQ(error, c.built ? "" : "Could not create renderer");
        if (view) view->stop();
        view.reset();
    }
}

TEST_F(ViewTest, ARendererFailureEndsTheProgramAfterTheFrame) {
    g_quit_flag = false;
    testing::internal::CaptureStdout();
    // Four junk bytes cannot make a shader; the error is printed with the bgfx prefix and the quit
    // flag is raised.
    const gfx::ShaderHandle junk = gfx::create_shader(gfx::copy("junk", 4));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(gfx::is_valid(junk));
    EXPECT_NE(out.find("bgfx: err: "), std::string::npos) << out;
    EXPECT_TRUE(g_quit_flag);
    // Cleared again so later tests do not start with the program told to quit.
    g_quit_flag = false;
}

}  // namespace
}  // namespace qar::test
