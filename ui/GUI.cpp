#include "ui/GUI.hpp"

#include "engine/View.hpp"
#include "shell/Desktop.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar::GUI {

namespace {
bool g_started = false;
std::string g_initial = "update";
std::string g_current;
}  // namespace

void init() {
    if (g_started) return;
    g_started = true;
    if (g_translocated || system::has_argument("--no-update")) g_initial = "login";
    navigate(g_initial);
}

void exit() {}
void process(float) {}
void set_initial(const std::string& page) { g_initial = page; }

void navigate(const std::string& target) {
    g_current = target.substr(0, target.find('?'));
    log << "Nav '" << target << "' (" << g_current << ")\n";
    if (View* view = Desktop::get_view()) view->set_speed(1);
}

void resize(int, int) {}

bool inject_key_down(Key) { return false; }
void inject_key_up(Key) {}
void inject_text(const char*) {}
void inject_text_editing(const char*, int, int) {}
void inject_text_utf16(const wchar_t*) {}
void inject_mouse_move(Mouse) {}
bool inject_mouse_down(Mouse) { return false; }
void inject_mouse_up(Mouse) {}
void inject_mouse_wheel(float, float) {}
bool inject_button_down(int) { return false; }
void inject_button_up(int) {}
void inject_gain_focus() {}
void inject_lose_focus() {}

}  // namespace qar::GUI
