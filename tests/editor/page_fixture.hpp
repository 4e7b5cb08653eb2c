/*
 * Sets up the editor page on a recording host for tests. EditorHost owns a real Game, a
 * CameraEditor whose camera and palette follow fixed rules, and an EditorView; the editor and the
 * view each log every call they get as a string. EditorPageTest gives the host to GUI before
 * GUI::init, writes the room as an own level, loads it and pushes "editor" above "hub", so each
 * test starts with the editor page current and an empty view log. Tests then drive input only
 * through GUI's inject calls and read results from cells, the undo record count and the level
 * file's bytes.
 */
#pragma once
// The editor page on a recording host: a view and an editor that write down
// what the page asks of them, a real game on an own level in the test's
// user folder, and stand-in pages around "editor". The editor's camera maps
// window pixels to cells 32 pixels square: cell (x, y) covers pixels
// 32x..32x+31 across and 32y..32y+31 down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/Editor.hpp"
#include "editor/EditorPage.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/Map.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/files.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"
#include "tests/engine/quiet_view.hpp"

namespace qar::test {

// Formats through std::to_string, which gives six decimals, then drops trailing zeros and a bare
// point: 0.5f gives "0.500000" and then "0.5", and 2.0f gives "2." and then "2". Zeros left of the
// point stay, because the loop stops at the point.
inline std::string num(float v) {
    std::string t = std::to_string(v);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}

// Logs each call in order as its name and arguments, so a test can compare whole sequences; bool
// arguments go through std::to_string as integers, so true reads "1".
class EditorView final : public QuietView {
public:
    std::vector<std::string> calls;

    void show_menu(const std::string& name) override { calls.push_back("show_menu " + name); }
    void show_overworld() override { calls.push_back("show_overworld"); }

    void fade_in(float s) override { calls.push_back("fade_in " + num(s)); }
    void show_game() override { calls.push_back("show_game"); }
    void enable_tracking() override { calls.push_back("enable_tracking"); }
    void disable_tracking() override { calls.push_back("disable_tracking"); }
    void set_edit_mode(bool on) override { calls.push_back("set_edit_mode " + std::to_string(on)); }
    void set_palette(bool on) override { calls.push_back("set_palette " + std::to_string(on)); }
    void scroll_palette(float s) override { calls.push_back("scroll_palette " + num(s)); }
    void set_swatch_visible(bool on) override { calls.push_back("set_swatch_visible " + std::to_string(on)); }
    void set_swatch_rect(int x, int y, int w, int h) override {
        swatch = {x, y, w, h};  // every frame: kept, not listed
    }
    std::vector<int> swatch;
};

class CameraEditor final : public Editor {
public:
    using Editor::Editor;
    std::vector<std::string> calls;  // pans, zooms and palette calls
    const Archetype* palette_pick = nullptr;  // what the palette has under the mouse

    // Integer division truncates toward zero, so pixels -31..31 across all land in column 0. A
    // point always projects: (112, 80) gives cell (3, 2).
    bool project(int x, int y, GridRef& cell) override {
        cell = GridRef{x / 32, y / 32};
        return true;
    }
    void pan(int dx, int dy) override { calls.push_back("pan " + std::to_string(dx) + " " + std::to_string(dy)); }
    void zoom_in() override { calls.push_back("zoom_in"); }
    void zoom_out() override { calls.push_back("zoom_out"); }
    void track_palette(int x, int y) override {
        calls.push_back("track " + std::to_string(x) + " " + std::to_string(y));
    }
    // Logs the pick, then fails and leaves out untouched while palette_pick is null.
    bool pick_palette(int x, int y, const Archetype*& out) override {
        calls.push_back("pick " + std::to_string(x) + " " + std::to_string(y));
        if (!palette_pick) return false;
        out = palette_pick;
        return true;
    }
};

// game is declared before editor, so editor is built with the address of an already built Game.
class EditorHost final : public UIHost {
public:
    Game game;
    CameraEditor editor{&game};
    EditorView view;
    ControlScheme controls;
    int width = 800, height = 450;

    Game* get_game() override { return &game; }
    View* get_view() override { return &view; }
    Editor* get_editor() override { return &editor; }
    const ControlScheme& get_controls() override { return controls; }
    int window_width() override { return width; }
    int window_height() override { return height; }
    void ui_event(const char*) override {}
    void set_mouse_cursor_visible(bool) override {}
    void start_text_editing() override {}
    void stop_text_editing() override {}
    void set_text_editing_rect(float, float, float, float) override {}
};

// A page that only stands in the stack.
class StandInPage final : public Page {};

// Each N gives its own function, and each one returns a new StandInPage on the heap.
template <int N>
Page* make_stand_in() {
    return new StandInPage;
}

inline Key key(KeyCode code, int modifiers = 0) { return Key{modifiers, 0, nullptr, code}; }

// The level every test edits: a floor room 7 x 4 with the player at (0, 0),
// rows from the top.
inline const char* const room = R"(version 16
anonymous
legend
. Floor
P Floor Player
grid
.......
.......
.......
P......
end
)";

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host must be set before GUI::init. A failed ASSERT here ends SetUp, and with it the
        // test.
        GUI::set_host(host);
        GUI::init();
        ASSERT_NE(g_static_nvgui.ctx, nullptr);
        level = own_level("PageTest", room);
        host.game.set_level(level, true);
        // Resetting the stack to "hub" alone leaves a known page under the editor, and the check
        // below proves that the push made the editor current.
        root().stack = {"hub"};
        root().push("editor");
        ASSERT_EQ(root().current, &page());
        // Drops what loading and the push logged, so a test sees only its own view calls.
        host.view.calls.clear();
    }
    void TearDown() override { GUI::reset(); }

    // Writes an own level's file and lists it.
    static Level own_level(const std::string& identity, const char* text) {
        // The new entry is last in the list, so its index is size minus one. A failed write is
        // only EXPECTed, so the test goes on.
        LocalLevel::list().push_back({identity, ""});
        const Level l = Level::make(Level::Own, int(LocalLevel::list().size()) - 1);
        std::filesystem::create_directories(l.get_path().parent_path());
        EXPECT_TRUE(write_file_whole(l.get_path(), levels::compile_level_bytes(text)));
        return l;
    }

    NVGUI& root() { return g_static_nvgui; }
    // at throws if no page is registered as "editor"; the cast takes that page to be an
    // EditorPage.
    EditorPage& page() { return static_cast<EditorPage&>(*root().pages.at("editor")); }
    Map* map() { return host.editor.get_map(); }
    // Joins the names of the cell's entities, in the map's order, with spaces: a floor holding a
    // block gives "Floor Block", and an empty cell gives "".
    std::string cell(int x, int y) {
        std::string out;
        map()->for_entities_at({x, y}, [&](Entity& e) {
            if (!out.empty()) out += ' ';
            out += e.get_archetype()->name;
        });
        return out;
    }
    std::size_t records() { return host.editor.get_undo_buffer()->size(); }
    std::string saved() { return file_bytes(level.get_path()); }

    // The window point in the middle of a cell.
    static int px(int x) { return 32 * x + 16; }

    // Moves the mouse to the point first, so the press lands where the pointer already is.
    void press(int x, int y, int button = 1) {
        GUI::inject_mouse_move(Mouse{x, y, 0});
        GUI::inject_mouse_down(Mouse{x, y, button});
    }
    void drag(int x, int y, int held = 1) { GUI::inject_mouse_move(Mouse{x, y, held}); }
    void release(int x, int y, int button = 1) { GUI::inject_mouse_up(Mouse{x, y, button}); }
    void click(int x, int y, int button = 1) {
        press(x, y, button);
        release(x, y, button);
    }
    // Returns whether the page took the key; the key tests read false as the key being left for
    // the game's bindings.
    bool down(KeyCode code, int modifiers = 0) { return GUI::inject_key_down(key(code, modifiers)); }
    void up(KeyCode code, int modifiers = 0) { GUI::inject_key_up(key(code, modifiers)); }
    void frame(float dt) { GUI::process(dt); }

    EditorHost host;
    Level level = Level::invalid;
};

}  // namespace qar::test
