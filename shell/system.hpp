#pragma once
// What the program needs from the operating system. On Linux the user folder
// is $XDG_DATA_HOME/Dromquilex and the install folder stands in for the
// application bundle's resource folder.
#include <filesystem>
#include <functional>
#include <string>

// The command line as main received it, kept for later option tests.
extern int g_argc;
extern char** g_argv;
// Set by the window's quit request and by qar::system::quit_later; the main
// loop finishes its frame and stops.
extern unsigned char g_quit_flag;
// 1 when the player chose to play from a translocated location.
extern unsigned char g_translocated;

namespace qar {

// The window's size in pixels and width / height, kept up to date by the
// desktop's event translation; the renderer resets itself when they differ
// from its own.
extern int g_window_width;
extern int g_window_height;
extern float g_window_aspect_ratio;

// The program version, "2.2.5".
std::string get_version();
std::wstring get_version_w();

class Packfile;

namespace system {

// The folders are made at every call (see make_user_folder: a file in the
// place of one is kept aside; one that cannot be made is told to the player
// and its path returned all the same).
std::filesystem::path get_user_dir();        // made (mode 0700)
std::filesystem::path get_log_dir();         // user folder / "Logs"
std::filesystem::path get_save_states_dir(); // user folder / "Save States"
std::filesystem::path get_cache_dir();       // user folder / "Cache"
std::filesystem::path get_replay_path();     // user folder / "Replay", not created
std::filesystem::path get_downloads_dir();   // private folder under $XDG_CACHE_HOME/Dromquilex
std::filesystem::path get_programs_cache_dir(); // $XDG_CACHE_HOME/Dromquilex/Programs, private, created
std::filesystem::path get_program_path();  // the running executable
std::filesystem::path get_app_dir();         // the install folder
std::filesystem::path get_static_config_dir();
std::filesystem::path get_level_path(int n); // install folder / "Levels" / "<n>.dromquilex"

// Ends the process with status 0.
[[noreturn]] void exit();
// Asks the main loop to stop after the current frame.
void quit_later();
// Per-frame hook; nothing to do on this platform.
void process();
// Runs the program's body; an exception that escapes it is logged with
// "[ERROR] " and gives exit status 1.
int run_guarded(const std::function<int()>& body);
// True when any command-line argument equals `option` exactly.
bool has_argument(const char* option);

// Seconds since the first call, from the monotonic clock; the first call returns 0.
double time();

// The asset pack compiled into the executable (defined by the qar_pack library).
const Packfile& get_packfile();

// Defined by the platform library (they need the window library):
// the start-up checks with their alerts, which may end the process.
void init();
// A modal alert with one "OK" button; with no display the text goes to standard error.
void alert(const char* text);
void set_mouse_cursor_visible(bool visible);
void start_text_editing();
void stop_text_editing();
// Each value is truncated toward zero.
void set_text_editing_rect(float x, float y, float w, float h);
// Drawable pixels per window unit of the program's window.
float get_scale_factor();
std::string get_os_version();
// Writes the text to the system log.
void log(const std::string& text);

}  // namespace system

// Crash-report annotations; there is no crash reporter on this platform.
namespace BlackBox {
void set(const std::string& key, const std::string& value);
}

}  // namespace qar
