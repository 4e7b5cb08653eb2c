// The desktop's key bindings and input routing: the user interface sees
// every event first; keys it leaves go through the key bindings to the
// held-direction input.
#include <filesystem>
#include <sstream>

#include "engine/Input.hpp"
#include "desktop/Desktop.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"
#include "ui/GUI.hpp"

namespace qar::Desktop {

namespace {

namespace fs = std::filesystem;

ControlScheme g_controls;

fs::path controls_path() { return system::get_user_dir() / "Controls"; }

// Ctrl with a digit stands in for game-controller buttons 0-9.
int controller_button(const Key& key) {
    if ((key.modifiers & Key::Ctrl) && key.code >= KeyCodes::Num0 && key.code <= KeyCodes::Num9)
        return key.code - KeyCodes::Num0;
    return -1;
}

}  // namespace

ControlScheme& get_controls() { return g_controls; }

void save_controls() {
    std::ostringstream text;
    text << g_controls;
    write_players_file(controls_path(), text.str(), settings_lost);
}

void load_controls() {
    const fs::path path = controls_path();
    std::error_code ec;
    if (!fs::exists(path, ec) && !ec) {
        save_controls();
        return;
    }
    // A damaged file is kept aside with what could be read taken, and the
    // bindings written whole again, so one bad start never costs the player
    // the rest of the bindings.
    std::istringstream in(read_user_text(path));
    in >> g_controls;
    if (!fs::exists(path, ec)) save_controls();
}

void inject_key_down(Key key) {
    if (const int b = controller_button(key); b >= 0) {
        GUI::inject_button_down(b);
        return;
    }
    if (GUI::inject_key_down(key)) return;
    g_input.on_control_down(g_controls.key(key.code));
}

void inject_key_up(Key key) {
    if (const int b = controller_button(key); b >= 0) {
        GUI::inject_button_up(b);
        return;
    }
    g_input.on_control_up(g_controls.key(key.code));
    GUI::inject_key_up(key);
}

void inject_button_down(int button) { GUI::inject_button_down(button); }
void inject_button_up(int button) { GUI::inject_button_up(button); }
void inject_text(const char* utf8) { GUI::inject_text(utf8); }
void inject_text_editing(const char* utf8, int start, int length) { GUI::inject_text_editing(utf8, start, length); }
void inject_text_utf16(const wchar_t* text) { GUI::inject_text_utf16(text); }
void inject_mouse_move(Mouse m) { GUI::inject_mouse_move(m); }
void inject_mouse_down(Mouse m) { GUI::inject_mouse_down(m); }
void inject_mouse_up(Mouse m) { GUI::inject_mouse_up(m); }
void inject_mouse_wheel(float dx, float dy) { GUI::inject_mouse_wheel(dx, dy); }
void inject_gain_focus() { GUI::inject_gain_focus(); }
void inject_lose_focus() { GUI::inject_lose_focus(); }

}  // namespace qar::Desktop
