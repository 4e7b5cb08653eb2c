// qartool's stand-ins for the verbs that draw: each runs qartool-draw, found
// beside this program, with the same command line.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/qartool/draw_verbs.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

namespace fs = std::filesystem;

// The verb is captured by value, so the returned command outlives the string it was made from. The
// command replaces this process with qartool-draw, passing the verb first and then the remaining
// arguments.
qartool::Command forward(std::string verb) {
    return [verb](const std::vector<std::string>& args) {
        std::error_code ec;
        // If /proc/self/exe cannot be read, the bare program name is used. execv does not search
        // PATH, so that name is taken relative to the current directory.
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        const fs::path program = (ec ? fs::path() : self.parent_path()) / qartool::draw_verbs::program;
        std::vector<std::string> words{program.string(), verb};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of `words`, which must stay alive until execv. The trailing
        // null ends the list.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // Output still buffered here would be lost once exec replaces the process.
        std::cout.flush();
        ::execv(argv[0], argv.data());
        // This is reached only when execv failed. 127 is the shell's status for a command that
        // could not be run.
        std::cerr << "qartool " << verb << ": cannot run " << program.string() << ": " << std::strerror(errno) << "\n";
        return 127;
    };
}

const qartool::Registration render{"render", qartool::draw_verbs::render_usage, forward("render")};
const qartool::Registration selftest{"render-selftest", qartool::draw_verbs::selftest_usage,
                                     forward("render-selftest")};

}  // namespace
