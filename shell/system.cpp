#include "shell/system.hpp"

#include "shell/files.hpp"
#include "shell/log.hpp"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <cstdlib>
#include <string_view>
#include <system_error>

int g_argc = 0;
char** g_argv = nullptr;
unsigned char g_quit_flag = 0;
unsigned char g_translocated = 0;

namespace qar {

// Defined here so that the renderer's cameras read them without the window
// library.
int g_window_width = 800;
int g_window_height = 450;
float g_window_aspect_ratio = 16.0f / 9.0f;

std::string get_version() { return QAR_VERSION; }
std::wstring get_version_w() { return L"" QAR_VERSION; }

}  // namespace qar

namespace qar::system {

namespace fs = std::filesystem;

namespace {

fs::path env_dir(const char* var, const char* fallback_below_home) {
    if (const char* v = std::getenv(var); v && *v) return fs::path(v);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / fallback_below_home;
}

// False (the player told) when the folder cannot be made.
bool make_private_dir(const fs::path& dir) {
    if (!make_user_folder(dir)) return false;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

// The folder, made private when it can be (see make_private_dir).
fs::path private_dir(const fs::path& dir) {
    make_private_dir(dir);
    return dir;
}

fs::path user_dir_path() { return env_dir("XDG_DATA_HOME", ".local/share") / "Dromquilex"; }

// A folder that cannot be made is told to the player (the user folder's
// failure alone when that is the cause); its path is still returned, and
// what is written there fails (logged) without ending the run.
fs::path subfolder(const char* name) {
    const fs::path user = user_dir_path();
    if (make_private_dir(user)) make_user_folder(user / name);
    return user / name;
}

fs::path executable_dir() { return get_program_path().parent_path(); }

}  // namespace

fs::path get_program_path() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() / "dromquilex" : exe;
}

fs::path get_user_dir() { return private_dir(user_dir_path()); }
fs::path get_log_dir() { return subfolder("Logs"); }
fs::path get_save_states_dir() { return subfolder("Save States"); }
fs::path get_cache_dir() { return subfolder("Cache"); }
fs::path get_replay_path() { return get_user_dir() / "Replay"; }

fs::path get_downloads_dir() {
    return private_dir(env_dir("XDG_CACHE_HOME", ".cache") / "Dromquilex" / "Downloads");
}

fs::path get_programs_cache_dir() {
    return private_dir(env_dir("XDG_CACHE_HOME", ".cache") / "Dromquilex" / "Programs");
}

fs::path get_app_dir() {
    // An installed layout keeps its data in ../share/dromquilex beside bin/.
    const fs::path exe = executable_dir();
    const fs::path share = exe.parent_path() / "share" / "dromquilex";
    std::error_code ec;
    return fs::is_directory(share, ec) ? share : exe;
}

fs::path get_static_config_dir() { return get_app_dir(); }

fs::path get_level_path(int n) { return get_app_dir() / "Levels" / (std::to_string(n) + ".dromquilex"); }

void exit() { std::exit(0); }

void quit_later() { g_quit_flag = 1; }

void process() {}

int run_guarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        qar::log << "[ERROR] " << e.what() << "\n";
    } catch (...) {
        qar::log << "[ERROR] Unknown exception\n";
    }
    return 1;
}

bool has_argument(const char* option) {
    for (int i = 0; i < g_argc; ++i)
        if (g_argv[i] && std::string_view(g_argv[i]) == option) return true;
    return false;
}

double time() {
    // One reading of the clock: the first call's is the reference itself.
    const auto now = std::chrono::steady_clock::now();
    static const auto start = now;
    return std::chrono::duration<double>(now - start).count();
}

}  // namespace qar::system

namespace qar::BlackBox {
void set(const std::string&, const std::string&) {}
}  // namespace qar::BlackBox
