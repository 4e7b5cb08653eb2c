#pragma once
// The desktop application: one-time start-up and shut-down, the four
// long-lived objects (game, view, editor, key bindings) and the input entry
// points through which the main loop hands over window events.
#include <filesystem>
#include <string>

#include "shell/Controls.hpp"
#include "shell/Key.hpp"

namespace qar {

class Game;
class Level;
class View;
class Editor;
class UIHost;

// The desktop application's host of the user interface: its game, view,
// editor and bindings, the window's values and the platform layer's text
// input.
UIHost& desktop_ui_host();

namespace Desktop {

// Runs once ("Desktop::init called twice" otherwise).
void init(int argc, char** argv);
// Stops the user interface, the view and audio, logs it and ends the process
// with status 0; does nothing before init or once stopping.
void stop();
void start();

Game* get_game();
View* get_view();
Editor* get_editor();
ControlScheme& get_controls();

// Writes the key bindings to "Controls" in the user folder.
void save_controls();
// Reads "Controls" into the bindings; writes them when the file does not
// exist or was damaged and kept aside (a step of init).
void load_controls();
// Plays the replay file on the game from the level's start and shows it on
// the playing page. A file without the replay magic throws "Corrupt replay",
// one of a version above 2 CorruptFile; the game is left as it was.
void replay(Level level, const std::filesystem::path& path);
// Ends the process with status 0 when started with "--quit".
void notify_successful_launch();

// A Ctrl+digit key stands for controller button 0-9; any other key goes to
// the user interface first and, unless consumed, to the held-direction input.
void inject_key_down(Key key);
void inject_key_up(Key key);
void inject_button_down(int button);
void inject_button_up(int button);
void inject_text(const char* utf8);
void inject_text_editing(const char* utf8, int start, int length);
void inject_text_utf16(const wchar_t* text);
void inject_mouse_move(Mouse m);
void inject_mouse_down(Mouse m);
void inject_mouse_up(Mouse m);
void inject_mouse_wheel(float dx, float dy);
void inject_gain_focus();
void inject_lose_focus();

}  // namespace Desktop
}  // namespace qar
