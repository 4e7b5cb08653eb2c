#pragma once
// The page "editor", where the player edits a level: it turns mouse and
// keyboard input into operations of the editor model. The left button runs a
// tool (editor/EditorTools.hpp), the right one cycles a cell's variants, the
// middle button and the wheel pan; a toolbar holds the tools and six
// actions; keys choose the brush (editor/KeyTable.hpp) or lend a tool while
// held; Tab shows the palette, which the view draws. A change is saved one
// second after it was made. The page draws in window pixels.
#include <string>

#include "editor/EditorTools.hpp"
#include "ui/Page.hpp"

namespace qar {

class EditorPage : public Page {
public:
    struct Action {
        const char* label;
        const char* tooltip;  // null for none
        void (EditorPage::*operation)();
        int key_code;  // 0: answers to a key without a program code
    };

    bool saved_sound_on = true;
    bool dragging = false;
    int last_x = 0, last_y = 0;
    int selected_tool = ToolIndex::Draw;
    int active_tool = ToolIndex::Draw;
    bool palette_shown = false;
    float palette_scroll = 0;
    float autosave_countdown = 0;  // seconds; 0: nothing pending
    float toolbar_height = 24;
    int action_count = 6;
    // Toolbar buttons, centred on the toolbar: tools from the left, actions
    // to the right edge.
    static constexpr float first_tool_x = 50, tool_spacing = 70, tool_width = 60;
    static constexpr float action_spacing = 50, action_width = 40;
    static const Action actions[6];

    using Page::enter;
    void enter() override;
    void leave() override;
    void process(float dt) override;
    bool key_down(Key key) override;
    bool key_up(Key key) override;
    bool mouse_down(Mouse m) override;
    void mouse_move(Mouse m) override;
    void mouse_up(Mouse m) override;
    void mouse_wheel(float dx, float dy) override;
    std::string debug_command(std::string command) override;
    void ui() override;

    void do_zoom_in();
    void do_zoom_out();
    void do_undo();
    void do_play();
    void do_clear();
    void do_quit();

private:
    // Writes a pending change now.
    void save_if_pending();
    // Saves a pending change, starts the level afresh from its file with its
    // scripts and, for the player's own levels, switches to "playing".
    void play_test();
    void show_palette();
    void hide_palette();
    void run_tool(const Mouse& m, int dx, int dy);
    // The step of the action buttons in a window `width` wide.
    float action_step(float width) const;
    bool focused() const { return focus != -1; }
};

}  // namespace qar
