// The editor page: entering and leaving, strokes with their undo groups and
// the delayed save, the toolbar, the palette overlay, the mouse buttons and
// play-testing.
#include "audio/audio.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "page_fixture.hpp"
#include "shell/system.hpp"
#include "tests/ui/legibility.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_stand_in<0>};
const PageStandIn reg_hub{"hub", make_stand_in<1>};
const PageStandIn reg_playing{"playing", make_stand_in<2>};

using Calls = std::vector<std::string>;

TEST_F(EditorPageTest, EnteringEditsTheStoredLevelWithEffectsOffAndLeavingRestores) {
    // A save point holding a block that the file does not have.
    root().pop();
    host.game.set_level(level, false);
    host.editor.place({5, 2}, Archetype::get("Block"));
    ASSERT_TRUE(level.get_save_state().append(host.game.get_map(), Replay()));
    host.game.set_level(level, true);
    ASSERT_EQ(cell(5, 2), "Floor Block");
    audio::sound_on = true;
    host.view.calls.clear();

    root().push("editor");
    EXPECT_EQ(host.view.calls, (Calls{"fade_in 0.5", "set_edit_mode 1", "disable_tracking", "set_swatch_visible 1",
                                      "show_game", "set_palette 0", "scroll_palette 0"}));
    EXPECT_FALSE(audio::sound_on);
    EXPECT_EQ(map(), host.game.get_map());
    EXPECT_EQ(cell(5, 2), "Floor") << "the level as stored, not its save point";
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Floor"));
    EXPECT_EQ(page().active_tool, ToolIndex::Draw);
    EXPECT_EQ(page().autosave_countdown, 0.0f);
    EXPECT_TRUE(page().wants_pause());

    host.view.calls.clear();
    root().pop();
    EXPECT_EQ(host.view.calls, (Calls{"set_edit_mode 0", "set_swatch_visible 0", "enable_tracking"}));
    EXPECT_TRUE(audio::sound_on);
}

TEST_F(EditorPageTest, AStrokeIsOneUndoGroupAndIsSavedOneSecondAfterTheLastChange) {
    const std::string stored = saved();
    ASSERT_TRUE(down(KeyCodes::G));  // "Block"
    press(px(2), px(1));
    drag(px(2) + 5, px(1) + 3);  // within the cell: one more record of it
    drag(px(3), px(1));
    release(px(3), px(1));
    EXPECT_EQ(cell(2, 1), "Floor Block");
    EXPECT_EQ(cell(3, 1), "Floor Block");
    EXPECT_EQ(records(), 3u);
    EXPECT_FLOAT_EQ(page().autosave_countdown, 1.0f);

    frame(0.6f);
    EXPECT_EQ(saved(), stored) << "not yet";
    click(px(5), px(2));  // a second stroke within the second starts it again
    frame(0.6f);
    EXPECT_EQ(saved(), stored);
    frame(0.5f);
    const std::string after = saved();
    EXPECT_NE(after, stored);
    EXPECT_EQ(page().autosave_countdown, 0.0f);

    // Undo takes back the last stroke only, then the first one whole.
    ASSERT_TRUE(down(KeyCodes::Z, Key::Ctrl));
    EXPECT_EQ(cell(5, 2), "Floor");
    EXPECT_EQ(cell(2, 1), "Floor Block");
    EXPECT_FLOAT_EQ(page().autosave_countdown, 1.0f);
    ASSERT_TRUE(down(KeyCodes::Z, Key::Super));
    EXPECT_EQ(cell(2, 1), "Floor");
    EXPECT_EQ(cell(3, 1), "Floor");
    EXPECT_EQ(records(), 0u);
    frame(1.0f);
    EXPECT_NE(saved(), after);
    std::ifstream in(level.get_path(), std::ios::binary);
    std::unique_ptr<Map> reread = load_map(in);
    EXPECT_FALSE(reread->get_cell({2, 1}).entities.front()) << "the saved file has the block undone";
}

TEST_F(EditorPageTest, FillStrokesCloseAGroupAndPickupAndPanDoNot) {
    ASSERT_TRUE(down(KeyCodes::G));
    ASSERT_TRUE(down(KeyCodes::Shift, Key::Shift));  // Fill lent while held
    click(px(1), px(1));
    EXPECT_EQ(cell(6, 3), "Floor Block") << "the whole floor region";
    EXPECT_FLOAT_EQ(page().autosave_countdown, 1.0f);
    up(KeyCodes::Shift);
    EXPECT_EQ(page().active_tool, ToolIndex::Draw);

    page().autosave_countdown = 0;
    host.editor.select(Archetype::get("Wall"));
    ASSERT_TRUE(down(KeyCodes::Alt, Key::Alt));  // Pickup
    click(px(2), px(2));
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Block"));
    EXPECT_EQ(page().autosave_countdown, 0.0f);
    up(KeyCodes::Alt);

    ASSERT_TRUE(down(KeyCodes::Space));  // Pan: the drag moves the view
    press(px(2), px(2));
    drag(px(2) + 10, px(2) - 4);
    release(px(2) + 10, px(2) - 4);
    EXPECT_EQ(host.editor.calls, (Calls{"pan 0 0", "pan 10 -4"}));
    EXPECT_EQ(page().autosave_countdown, 0.0f);
    up(KeyCodes::Space);
    EXPECT_EQ(page().active_tool, ToolIndex::Draw);
}

TEST_F(EditorPageTest, TheOtherButtonsVariegateAndPan) {
    host.editor.select(Archetype::get("ForceL"));
    click(px(4), px(2));
    const std::size_t stroke = records();
    click(px(4), px(2), 3);  // right: the next variant, not undoable
    EXPECT_EQ(cell(4, 2), "ForceU");
    EXPECT_EQ(records(), stroke + 0) << "a variant writes no record";

    host.editor.calls.clear();
    press(px(1), px(2), 2);
    drag(px(1) - 7, px(2) + 9, 2);
    release(px(1) - 7, px(2) + 9, 2);
    page().mouse_wheel(3.9f, -2.5f);
    EXPECT_EQ(host.editor.calls, (Calls{"pan 0 0", "pan -7 9", "pan 3 2"}));
}

TEST_F(EditorPageTest, ToolbarButtonsActOnReleaseWithoutPainting) {
    EXPECT_EQ(page().count_buttons(), 11) << "palette, four tools, six actions";
    // Fill at x 50 + 70 * 3.
    click(260, 20);
    EXPECT_EQ(page().selected_tool, ToolIndex::Fill);
    EXPECT_EQ(page().active_tool, ToolIndex::Fill);
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(page().autosave_countdown, 0.0f);

    // Z- at width - 300 + 50, below the strip but on the button.
    press(550, 24);
    EXPECT_TRUE(host.editor.calls.empty()) << "nothing before the release";
    release(550, 24);
    EXPECT_EQ(host.editor.calls, (Calls{"zoom_out"}));
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(page().autosave_countdown, 0.0f);
}

// Where the mouse finds each toolbar button: the first and last column of
// the toolbar's middle row at which button n (1 to 10: the tools, then the
// actions; 0 is the palette button) takes the focus, in the order met from
// left to right. A button another one covers in part answers over fewer
// columns, or in two places.
struct ButtonRun {
    int button, first, last;
};

class EditorToolbarTest : public EditorPageTest {
protected:
    std::vector<ButtonRun> runs_along_toolbar() {
        std::vector<ButtonRun> runs;
        for (int x = 0; x < host.width; ++x) {
            GUI::inject_mouse_move(Mouse{x, 12, 0});
            const int n = page().focus;
            if (n == -1) continue;
            if (!runs.empty() && runs.back().button == n && runs.back().last == x - 1)
                runs.back().last = x;
            else
                runs.push_back({n, x, x});
        }
        GUI::inject_mouse_move(Mouse{host.width / 2, 200, 0});  // off the toolbar again
        return runs;
    }
};

// Tools: 60 wide, 70 apart from x 50. Actions: 40 wide, 50 apart, the last
// one 50 from the right edge. A window narrower than 560 has neither; from
// 610 on every button stands where that says. In between the actions close
// up so that none of them lands on the Fill tool.
TEST_F(EditorToolbarTest, EveryButtonAnswersAloneOverItsWholeWidthFrom560On) {
    const struct {
        int width;
        bool buttons;
        bool actions_50_apart;
    } cases[] = {{559, false, false}, {560, true, false}, {600, true, false},
                 {640, true, true},   {704, true, true},  {1280, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        host.width = c.width;
        const std::vector<ButtonRun> runs = runs_along_toolbar();
        if (!c.buttons) {
            EXPECT_EQ(page().count_buttons(), 1) << "only the palette button";
            EXPECT_TRUE(runs.empty());
            frame(0.01f);
            EXPECT_EQ(host.view.swatch, (std::vector<int>{40, 410, 40, 40}));
            const auto [left, right] =
                ink_extent(0, 0, c.width, 24, [](int r, int g, int b, int) { return std::min({r, g, b}) > 100; });
            EXPECT_NEAR((left + right) / 2.0, c.width / 2.0, 2) << "\"Window too small\" in the middle";
            continue;
        }
        EXPECT_EQ(page().count_buttons(), 11);
        ASSERT_EQ(runs.size(), 10u);
        for (int n = 1; n <= 10; ++n) {
            const ButtonRun& run = runs[std::size_t(n - 1)];
            SCOPED_TRACE(n);
            EXPECT_EQ(run.button, n) << "left to right, each in one piece";
            const bool tool = n <= 4;
            EXPECT_EQ(run.last - run.first, tool ? 58 : 38) << "the whole width answers";
            if (tool) EXPECT_EQ(run.first, 21 + 70 * (n - 1));
            if (!tool && c.actions_50_apart) EXPECT_EQ(run.first, c.width - 319 + 50 * (n - 5));
        }
        EXPECT_LT(runs.back().last, c.width) << "inside the window";

        // Fill and the first action, the pair that would meet, each act alone.
        click((runs[3].first + runs[3].last) / 2, 12);
        EXPECT_EQ(page().selected_tool, ToolIndex::Fill);
        EXPECT_TRUE(host.editor.calls.empty());
        click((runs[4].first + runs[4].last) / 2, 12);
        EXPECT_EQ(host.editor.calls, (Calls{"zoom_in"}));
        EXPECT_EQ(page().selected_tool, ToolIndex::Fill);
        host.editor.calls.clear();
        page().selected_tool = page().active_tool = ToolIndex::Draw;
    }
}

// The rows of the toolbar that hold any of a label's ink in the columns
// [x0, x1]: the box round the ink, whose strips just above and below are the
// bare toolbar. A box whose edge cut into the glyphs would measure ink
// against their own softened edges. {24, -1} when there is no ink.
std::pair<int, int> ink_rows(const vg::FrameImage& f, int x0, int x1) {
    int top = 24, bottom = -1;
    for (int y = 0; y < 24; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Rgb c = over(f, x, y, Rgb{0, 0, 0});
            if (std::max({c.r, c.g, c.b}) == 0) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return {top, bottom};
}

// The labels share one size (the narrow action buttons would otherwise set
// "Clear" much smaller than "Z+"), each stays inside its button, and each
// reads on the toolbar over any scene, unlit (dimmer) and lit, measured on
// the box round its own ink.
TEST_F(EditorToolbarTest, LabelsShareOneSizeFitTheirButtonsAndRead) {
    for (const int width : {560, 1280}) {
        SCOPED_TRACE(width);
        host.width = width;
        const std::vector<ButtonRun> runs = runs_along_toolbar();
        ASSERT_EQ(runs.size(), 10u);
        frame(0.01f);
        const vg::FrameImage f = GUI::frame_image();
        std::vector<int> tops;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const ButtonRun& run = runs[i];
            SCOPED_TRACE(run.button);
            // Ink is searched for halfway to the neighbouring buttons.
            const int x0 = i == 0 ? 0 : (runs[i - 1].last + run.first) / 2;
            const int x1 = i + 1 == runs.size() ? width : (run.last + runs[i + 1].first) / 2;
            int left = x1, right = x0, top = 24;
            for (int y = 0; y < 24; ++y)
                for (int x = x0; x < x1; ++x) {
                    const Rgb c = over(f, x, y, Rgb{0, 0, 0});
                    if (std::max({c.r, c.g, c.b}) < 64) continue;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                }
            ASSERT_LE(left, right) << "no label";
            EXPECT_GE(left, run.first);
            EXPECT_LE(right, run.last);
            tops.push_back(top);
        }
        // Every label starts with a capital: at one size, their tops align.
        EXPECT_LE(*std::max_element(tops.begin(), tops.end()) - *std::min_element(tops.begin(), tops.end()), 1);

        // Unlit, lit (under the mouse), and for the tools the one in use.
        enum { Unlit, Lit, InUse };
        for (const int state : {Unlit, Lit, InUse})
            for (const ButtonRun& run : runs) {
                const bool tool = run.button <= ToolIndex::Count;
                if (state == InUse && !tool) continue;
                SCOPED_TRACE(testing::Message() << "button " << run.button << " "
                                                << (state == Unlit ? "unlit" : state == Lit ? "lit" : "in use"));
                if (state == Lit) GUI::inject_mouse_move(Mouse{(run.first + run.last) / 2, 12, 0});
                page().selected_tool = page().active_tool = state == InUse ? run.button - 1 : ToolIndex::Draw;
                frame(0.01f);
                const auto [y0, y1] = ink_rows(GUI::frame_image(), run.first, run.last);
                ASSERT_LE(y0, y1) << "no label";
                for (const Rgb scene : {Rgb{255, 255, 255}, Rgb{0, 0, 0}})
                    EXPECT_GE(label_contrast(run.first, y0, run.last + 1, y1 + 1, [&](int, int) { return scene; }),
                              4.5);
                GUI::inject_mouse_move(Mouse{width / 2, 200, 0});
            }
        page().selected_tool = page().active_tool = ToolIndex::Draw;
    }
}

TEST_F(EditorPageTest, ThePaletteTakesTheMouseTheWheelAndEveryKey) {
    GUI::inject_mouse_move(Mouse{300, 200, 0});
    ASSERT_TRUE(down(KeyCodes::Tab));
    EXPECT_TRUE(page().palette_shown);
    EXPECT_EQ(host.view.calls, (Calls{"set_palette 1", "scroll_palette 0"}));
    EXPECT_EQ(host.editor.calls, (Calls{"track 300 200"}));
    EXPECT_EQ(page().count_buttons(), 0);

    host.view.calls.clear();
    page().mouse_wheel(0, 350);
    EXPECT_FLOAT_EQ(page().palette_scroll, 0.5f);
    page().mouse_wheel(0, 700);
    EXPECT_FLOAT_EQ(page().palette_scroll, 1.0f);
    page().mouse_wheel(0, -2000);
    EXPECT_FLOAT_EQ(page().palette_scroll, 0.0f);
    page().mouse_wheel(0, 140);
    EXPECT_EQ(host.view.calls, (Calls{"scroll_palette 0.5", "scroll_palette 1", "scroll_palette 0", "scroll_palette 0.2"}));

    EXPECT_TRUE(down(KeyCodes::Z));
    EXPECT_TRUE(down(KeyCodes::Q, Key::Ctrl));
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Floor"));

    host.editor.calls.clear();
    EXPECT_FALSE(GUI::inject_mouse_down(Mouse{310, 210, 1}));
    drag(320, 220, 0);
    release(320, 220);  // nothing there: the palette stays
    EXPECT_TRUE(page().palette_shown);
    host.editor.palette_pick = Archetype::get("Wall");
    release(330, 230);
    EXPECT_EQ(host.editor.calls, (Calls{"track 320 220", "pick 320 220", "pick 330 230"}));
    EXPECT_FALSE(page().palette_shown);
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Wall"));
    EXPECT_EQ(page().focus, -1);
    EXPECT_EQ(records(), 0u) << "the pick paints nothing";

    // Esc and Tab hide it again.
    for (KeyCode hide : {KeyCodes::Esc, KeyCodes::Tab}) {
        ASSERT_TRUE(down(KeyCodes::Tab));
        host.view.calls.clear();
        EXPECT_TRUE(down(hide));
        EXPECT_FALSE(page().palette_shown);
        EXPECT_EQ(host.view.calls, (Calls{"set_palette 0", "scroll_palette 0.2"}));
    }
    EXPECT_EQ(root().current, &page()) << "Esc with the palette up stays in the editor";
}

TEST_F(EditorPageTest, ALineWheelScrollsThePaletteToItsEndInAFewNotches) {
    ASSERT_TRUE(down(KeyCodes::Tab));
    int notches = 0;
    while (page().palette_scroll < 1.0f && notches < 30) {
        page().mouse_wheel(0, wheel_notch_points);
        ++notches;
    }
    EXPECT_FLOAT_EQ(page().palette_scroll, 1.0f) << "after " << notches << " notches";
    EXPECT_GE(notches, 5) << "one notch is not a page";
}

TEST_F(EditorPageTest, PlayTestingSavesAndStartsOwnLevelsOnly) {
    root().stack = {"hub", "playing", "editor"};
    ASSERT_TRUE(down(KeyCodes::G));
    click(px(5), px(1));
    const std::string stored = saved();
    ASSERT_TRUE(down(KeyCodes::E, Key::Ctrl));
    EXPECT_NE(saved(), stored) << "the pending change is written first";
    EXPECT_EQ(root().stack, (std::vector<std::string>{"hub", "playing"}));
    EXPECT_EQ(host.view.calls.back(), "enable_tracking") << "left";
    EXPECT_EQ(host.game.get_level(), level);
    EXPECT_NE(host.game.get_map()->get_cell({5, 1}).entities.front(), nullptr) << "played as saved";
}

TEST_F(EditorPageTest, PlayOnAServiceLevelReloadsAndStays) {
    const Level service = Level::make(Level::Service, 4711);
    ASSERT_TRUE(write_file_whole(service.get_path(), levels::compile_level_bytes(room)));
    host.game.set_level(service, false);
    root().pop();
    root().push("editor");
    ASSERT_TRUE(down(KeyCodes::G));
    click(px(5), px(1));
    Map* edited = map();
    ASSERT_TRUE(down(KeyCodes::P, Key::Super));
    EXPECT_EQ(root().current, &page());
    EXPECT_EQ(page().autosave_countdown, 0.0f);
    EXPECT_NE(map(), edited) << "a fresh map from the file";
    EXPECT_EQ(cell(5, 1), "Floor") << "a service level has no file to write";
}

TEST_F(EditorPageTest, QuitAndTheMenuKeyWriteAPendingChangeAndLeave) {
    for (const bool by_key : {false, true}) {
        SCOPED_TRACE(by_key);
        root().stack = {"hub"};
        root().push("editor");
        ASSERT_TRUE(down(KeyCodes::G));
        click(px(by_key ? 6 : 5), px(1));
        const std::string stored = saved();
        if (by_key)
            EXPECT_TRUE(down(KeyCodes::Esc));
        else
            page().do_quit();
        EXPECT_NE(saved(), stored);
        EXPECT_EQ(root().stack, (std::vector<std::string>{"hub"}));
    }
}

TEST_F(EditorPageTest, ClearIsOneUndoStep) {
    page().do_clear();
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_FLOAT_EQ(page().autosave_countdown, 1.0f);
    page().do_undo();
    EXPECT_EQ(cell(2, 1), "Floor");
    EXPECT_EQ(cell(0, 0), "Floor Player");
}

TEST_F(EditorPageTest, DebugCommandChoosesTheBrushByName) {
    EXPECT_EQ(page().debug_command("Wall"), "ok");
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Wall"));
    EXPECT_EQ(page().debug_command("NoSuchKind"), "?e");
    EXPECT_EQ(host.editor.get_brush(), Archetype::get("Wall"));
}

}  // namespace
}  // namespace qar::test
