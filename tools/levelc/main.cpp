// qar_levelc ASSETS/levels OUT: compiles the built-in levels for the pack
// builder. Level n is "NNN.txt" when that file exists, otherwise the shared
// "placeholder.txt" (each copy gets identities of its own); the map of level
// n is written to OUT/NNN.qardqm.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "entities/levels/TextLevel.hpp"
#include "shell/files.hpp"

namespace {

namespace fs = std::filesystem;

bool read_text(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string number_name(int level) {
    char name[8];
    std::snprintf(name, sizeof name, "%03d", level);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qar_levelc ASSETS/levels OUT\n");
        return 2;
    }
    const fs::path in_dir = argv[1], out_dir = argv[2];
    std::string placeholder;
    if (!read_text(in_dir / "placeholder.txt", placeholder)) {
        std::cerr << "cannot read " << (in_dir / "placeholder.txt") << "\n";
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    // Built-in levels 1-108, then 200-214.
    for (int entry = 1; entry <= 123; ++entry) {
        const int level = entry <= 108 ? entry : entry + 91;
        const fs::path own = in_dir / (number_name(level) + ".txt");
        std::string text;
        if (!read_text(own, text)) text = "; built-in level " + std::to_string(level) + "\n" + placeholder;
        try {
            const std::string bytes = qar::levels::compile_level_bytes(text);
            if (!qar::write_file_whole(out_dir / (number_name(level) + ".qardqm"), bytes)) return 1;
        } catch (const std::exception& e) {
            std::cerr << (fs::exists(own) ? own : in_dir / "placeholder.txt").string() << ": " << e.what() << "\n";
            return 1;
        }
    }
    return 0;
}
