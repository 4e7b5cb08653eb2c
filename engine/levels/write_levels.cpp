// Writes the built-in level files "Levels/<n>.dromquilex" from the asset
// pack embedded in this tool. They name each built-in level's save point
// (by their "IN") and are what a built-in level is saved back to.
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "engine/Level.hpp"
#include "shell/Packfile.hpp"
#include "shell/files.hpp"
#include "shell/system.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qar_write_levels FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s\n", dir.c_str());
        return 1;
    }
    const qar::Packfile& pack = qar::system::get_packfile();
    int written = 0;
    for (int n = 1; n <= 214; ++n) {
        if (!qar::Level::is_builtin_number(n)) continue;
        unsigned size = 0;
        const void* data = pack.read(qar::Level::pack_entry(n), size);
        if (size == 0) continue;
        const auto path = dir / (std::to_string(n) + ".dromquilex");
        if (!qar::write_file_whole(path, std::string_view(static_cast<const char*>(data), size))) return 1;
        ++written;
    }
    std::printf("%d level files in %s\n", written, dir.c_str());
    return 0;
}
