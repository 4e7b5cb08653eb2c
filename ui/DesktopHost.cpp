// The desktop application's host of the user interface. Only the desktop's
// start-up refers to it, so programs that bring their own host (tests) never
// link the desktop's objects through it.
#include "audio/audio.hpp"
#include "engine/View.hpp"
#include "shell/Desktop.hpp"
#include "shell/system.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

class DesktopHost final : public UIHost {
public:
    Game* get_game() override { return Desktop::get_game(); }
    View* get_view() override { return Desktop::get_view(); }
    Editor* get_editor() override { return Desktop::get_editor(); }
    const ControlScheme& get_controls() override { return Desktop::get_controls(); }
    int window_width() override { return g_window_width; }
    int window_height() override { return g_window_height; }
    void ui_event(const char* name) override { audio::ui_event(name); }
    void set_mouse_cursor_visible(bool visible) override { system::set_mouse_cursor_visible(visible); }
    void start_text_editing() override { system::start_text_editing(); }
    void stop_text_editing() override { system::stop_text_editing(); }
    void set_text_editing_rect(float x, float y, float w, float h) override {
        system::set_text_editing_rect(x, y, w, h);
    }
    void bind_key(int code, Control::Enum control) override { Desktop::get_controls().bind_key(code, control); }
    void bind_button(int button, Control::Enum control) override {
        Desktop::get_controls().bind_button(button, control);
    }
    void save_controls() override { Desktop::save_controls(); }
};

}  // namespace

UIHost& desktop_ui_host() {
    static DesktopHost host;
    return host;
}

}  // namespace qar
