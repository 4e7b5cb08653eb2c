// qartool level compile IN.txt -o OUT: a text level to a "QARDQM" map file.
// qartool level decompile MAP: a map file as a text level that compiles back
// to the same bytes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/MapFile.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/files.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

// Reads the whole file in binary mode, so map bytes pass through unchanged; on failure it reports
// the path, returns false and leaves out as it was.
bool read_all(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "cannot open " << path << "\n";
        return false;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();
    out = bytes.str();
    return true;
}

// Returns the process status: 0 on success, 1 when reading, compiling or writing fails; nothing is
// written when the text does not compile, because the write comes only after compile_level_bytes
// returns.
int compile(const std::string& in, const std::string& out) {
    std::string text;
    if (!read_all(in, text)) return 1;
    std::string bytes;
    try {
        bytes = qar::levels::compile_level_bytes(text);
    } catch (const std::exception& e) {
        std::cerr << in << ": " << e.what() << "\n";
        return 1;
    }
    if (!qar::write_file_whole(out, bytes)) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

int decompile(const std::string& path) {
    std::string bytes;
    if (!read_all(path, bytes)) return 1;
    try {
        // The map is parsed from an in-memory stream over the bytes read above, not from the file
        // itself.
        std::istringstream in(bytes);
        auto map = qar::load_map(in);
        std::cout << qar::levels::decompile_level(map.get());
    } catch (const std::exception& e) {
        std::cerr << path << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

qartool::Registration compile_reg{
    "level compile", "level compile IN.txt -o OUT", [](const std::vector<std::string>& args) {
        // Exactly three arguments in the order IN -o OUT: "a.txt -o a.map" passes, "-o a.map
        // a.txt" does not; a usage error returns 2, unlike a failed run, which returns 1.
        if (args.size() != 3 || args[1] != "-o") {
            std::fprintf(stderr, "usage: qartool level compile IN.txt -o OUT\n");
            return 2;
        }
        return compile(args[0], args[2]);
    }};

qartool::Registration decompile_reg{
    "level decompile", "level decompile MAP", [](const std::vector<std::string>& args) {
        // Anything other than a single map path is a usage error with status 2.
        if (args.size() != 1) {
            std::fprintf(stderr, "usage: qartool level decompile MAP\n");
            return 2;
        }
        return decompile(args[0]);
    }};

}  // namespace
