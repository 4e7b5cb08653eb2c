#pragma once
// What the program needs from the operating system. On Linux the user folder
// is $XDG_DATA_HOME/Dromquilex and the install folder stands in for the
// application bundle's resource folder.
#include <filesystem>
#include <string>

namespace qar {

class Packfile;

namespace system {

std::filesystem::path get_user_dir();        // created (mode 0700) on every call
std::filesystem::path get_log_dir();         // user folder / "Logs", created
std::filesystem::path get_save_states_dir(); // user folder / "Save States", created
std::filesystem::path get_cache_dir();       // user folder / "Cache", created
std::filesystem::path get_replay_path();     // user folder / "Replay", not created
std::filesystem::path get_downloads_dir();   // private folder under $XDG_CACHE_HOME/Dromquilex
std::filesystem::path get_app_dir();         // the install folder
std::filesystem::path get_static_config_dir();
std::filesystem::path get_level_path(int n); // install folder / "Levels" / "<n>.dromquilex"

// Seconds since the first call, from the monotonic clock; the first call returns 0.
double time();

// The asset pack compiled into the executable (defined by the qar_pack library).
const Packfile& get_packfile();

}  // namespace system
}  // namespace qar
