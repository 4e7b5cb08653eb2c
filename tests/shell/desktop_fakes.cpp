/*
 * Supplies the user interface, audio and desktop functions the shell links against, so tests can
 * watch what the shell routes to them. Interface calls append a text line to test::calls.gui,
 * audio::configure appends its two flags to test::calls.audio, and Desktop::get_game returns
 * test::calls.game. inject_key_down answers with calls.consume_keys, which lets a test choose
 * whether the interface takes a key. Mouse and controller button downs always report that the
 * press was not taken.
 */
#include "desktop_fakes.hpp"

#include <sstream>

#include "audio/audio.hpp"
#include "desktop/Desktop.hpp"
#include "ui/GUI.hpp"

namespace qar::test {
// This is the single record shared by every function below. Tests clear it by assigning {}.
Calls calls;

namespace {
// The label comes first, then each value after a space through a fold expression, so note("wheel",
// 1.5f, -2.0f) records "wheel 1.5 -2".
template <typename... T>
void note(const char* what, T... values) {
    std::ostringstream s;
    s << what;
    ((s << " " << values), ...);
    calls.gui.push_back(s.str());
}
}  // namespace
}  // namespace qar::test

namespace qar::GUI {
using test::note;
// Calls that no test inspects record nothing.
void init() {}
void exit() {}
void process(float) {}
void set_initial(const std::string&) {}
void navigate(const std::string& target) { note("navigate", target); }
void resize(int, int) {}
bool inject_key_down(Key k) {
    note("key_down", k.code, k.modifiers);
    // This return value decides whether the shell treats the key as taken by the interface.
    return test::calls.consume_keys;
}
void inject_key_up(Key k) { note("key_up", k.code, k.modifiers); }
void inject_text(const char* t) { note("text", t); }
void inject_text_editing(const char* t, int start, int length) { note("editing", t, start, length); }
void inject_text_utf16(const wchar_t*) {}
void inject_mouse_move(Mouse m) { note("move", m.x, m.y, m.button); }
bool inject_mouse_down(Mouse m) {
    note("mouse_down", m.x, m.y, m.button);
    return false;
}
void inject_mouse_up(Mouse m) { note("mouse_up", m.x, m.y, m.button); }
void inject_mouse_wheel(float dx, float dy) { note("wheel", dx, dy); }
bool inject_button_down(int b) {
    note("button_down", b);
    return false;
}
void inject_button_up(int b) { note("button_up", b); }
void inject_gain_focus() {}
void inject_lose_focus() {}
}  // namespace qar::GUI

namespace qar::audio {
// Each call records the pair (effects, music) in call order.
void configure(bool effects, bool music) { test::calls.audio.emplace_back(effects, music); }
}  // namespace qar::audio

namespace qar::Desktop {
// The desktop drives whatever Game the test stored here.
Game* get_game() { return test::calls.game; }
}  // namespace qar::Desktop
