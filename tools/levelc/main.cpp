// qar_levelc ASSETS/levels OUT: compiles the built-in levels for the pack
// builder. Level n is "NNN.txt" when that file exists, otherwise the shared
// "placeholder.txt" (each copy gets identities of its own); the map of level
// n is written to OUT/NNN.qardqm.
#include <filesystem>
#include <iostream>
#include <string>

#include "entities/levels/TextLevel.hpp"
#include "shell/files.hpp"
#include "tools/levelc/builtin_levels.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace qar::levels;
    if (argc != 3) {
        std::cerr << "usage: qar_levelc ASSETS/levels OUT\n";
        return 2;
    }
    const fs::path in_dir = argv[1], out_dir = argv[2];
    std::string placeholder;
    if (!read_level_text(in_dir / "placeholder.txt", placeholder)) {
        std::cerr << "cannot read " << (in_dir / "placeholder.txt") << "\n";
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    for (const int level : builtin_level_numbers()) {
        bool own = false;
        const std::string text = builtin_level_text(in_dir, level, placeholder, &own);
        const fs::path source = own ? in_dir / (builtin_level_name(level) + ".txt") : in_dir / "placeholder.txt";
        try {
            const std::string bytes = compile_level_bytes(text);
            if (!qar::write_file_whole(out_dir / (builtin_level_name(level) + ".qardqm"), bytes)) {
                std::cerr << "cannot write " << (out_dir / (builtin_level_name(level) + ".qardqm")) << "\n";
                return 1;
            }
        } catch (const std::exception& e) {
            std::cerr << source.string() << ": " << e.what() << "\n";
            return 1;
        }
    }
    return 0;
}
