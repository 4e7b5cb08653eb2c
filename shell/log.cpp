#include "shell/log.hpp"

#include <iomanip>
#include <sstream>

#include "shell/system.hpp"

namespace qar {

namespace {
std::ofstream g_log_file;
}

LogStream log{&g_log_file};

void init_log(const std::filesystem::path& file) {
    if (g_log_file.is_open()) g_log_file.close();
    g_log_file.open(file, std::ios::out | std::ios::trunc);
    g_log_file << std::unitbuf;
    std::cout << std::unitbuf;
}

void init_log() { init_log(system::get_log_dir() / "Game Log.txt"); }

LogStream& operator<<(LogStream& s, const std::filesystem::path& p) {
    std::ostringstream quoted;
    quoted << std::quoted(p.string(), '"', '&');
    return s << quoted.str();
}

}  // namespace qar
