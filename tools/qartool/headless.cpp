/*
 * Turns a level file into map bytes, compiling a text level, and reports any failure on standard
 * error. Separately, QuietLog points std::cout at a buffer that discards everything while keeping
 * its own stream on the real standard output. On destruction it restores the original buffer.
 */
#include "tools/qartool/headless.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "entities/levels/TextLevel.hpp"

namespace qartool {

bool read_level_bytes(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "cannot open " << path << "\n";
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    try {
        // Only a ".txt" extension is compiled. A compile error is caught and reported with the
        // path, and the function returns false.
        const bool text = std::filesystem::path(path).extension() == ".txt";
        bytes = text ? qar::levels::compile_level_bytes(content.str()) : content.str();
    } catch (const std::exception& e) {
        std::cerr << path << ": " << e.what() << "\n";
        return false;
    }
    return true;
}

// Members initialise in declaration order (null_, real_, out_). The real buffer is therefore
// saved, and out_ bound to it, before std::cout is redirected.
QuietLog::QuietLog() : real_(std::cout.rdbuf()), out_(real_) { std::cout.rdbuf(&null_); }

QuietLog::~QuietLog() {
    std::cout.flush();
    std::cout.rdbuf(real_);
}

}  // namespace qartool
