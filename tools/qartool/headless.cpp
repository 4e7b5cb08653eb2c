#include "tools/qartool/headless.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "entities/levels/TextLevel.hpp"

namespace qartool {

PrivateHome::PrivateHome() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "qartool.XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data())) return;  // mkdtemp makes it mode 0700
    dir_ = pattern;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
}

PrivateHome::~PrivateHome() {
    if (dir_.empty()) return;
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

bool read_level_bytes(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "cannot open " << path << "\n";
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    try {
        const bool text = std::filesystem::path(path).extension() == ".txt";
        bytes = text ? qar::levels::compile_level_bytes(content.str()) : content.str();
    } catch (const std::exception& e) {
        std::cerr << path << ": " << e.what() << "\n";
        return false;
    }
    return true;
}

QuietLog::QuietLog() : real_(std::cout.rdbuf()), out_(real_) { std::cout.rdbuf(&null_); }

QuietLog::~QuietLog() {
    std::cout.flush();
    std::cout.rdbuf(real_);
}

}  // namespace qartool
