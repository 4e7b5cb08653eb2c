#include "shell/log.hpp"

#include <iomanip>
#include <sstream>

#include "shell/system.hpp"

namespace qar {

namespace {
std::ofstream g_log_file;
std::ostringstream g_early_log;
}  // namespace

LogStream log{&g_log_file, &g_early_log};

void init_log(const std::filesystem::path& file) {
    if (g_log_file.is_open()) g_log_file.close();
    g_log_file.open(file, std::ios::out | std::ios::trunc);
    if (g_log_file.is_open()) {
        g_log_file << std::unitbuf << g_early_log.str();
        g_early_log.str({});
    }
    std::cout << std::unitbuf;
}

void init_log() {
    // The folder first: what making it logs belongs at the file's start.
    const std::filesystem::path dir = system::get_log_dir();
    init_log(dir / "Game Log.txt");
}

LogStream& operator<<(LogStream& s, const std::filesystem::path& p) {
    std::ostringstream quoted;
    quoted << std::quoted(p.string(), '"', '&');
    return s << quoted.str();
}

}  // namespace qar
