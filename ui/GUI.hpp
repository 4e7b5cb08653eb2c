#pragma once
// The user interface's facade: start, stop, frame and the input entry points
// that the shell calls first for every event.
// Stand-in until the user interface lands: it has no pages, so it consumes
// nothing and draws nothing.
#include <string>

#include "shell/Key.hpp"

namespace qar::GUI {

// Pushes the first page: "login" when translocated or started with
// "--no-update", otherwise the initial page ("update").
void init();
void exit();
void process(float dt);
void set_initial(const std::string& page);
void navigate(const std::string& target);
void resize(int width, int height);

bool inject_key_down(Key key);
void inject_key_up(Key key);
void inject_text(const char* utf8);
void inject_text_editing(const char* utf8, int start, int length);
void inject_text_utf16(const wchar_t* text);
void inject_mouse_move(Mouse m);
bool inject_mouse_down(Mouse m);
void inject_mouse_up(Mouse m);
void inject_mouse_wheel(float dx, float dy);
bool inject_button_down(int button);
void inject_button_up(int button);
void inject_gain_focus();
void inject_lose_focus();

}  // namespace qar::GUI
