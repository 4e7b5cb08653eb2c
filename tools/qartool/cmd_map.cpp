// qartool map dump FILE: a map file's version, metadata, size, origin, name
// table, generator state and every non-empty cell's kinds, as text.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/MapFile.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

// Returns 0 after printing, or 1 when the file cannot be opened or any parse step throws; lines
// printed before a throw stay on standard output.
int dump(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "cannot open " << path << "\n";
        return 1;
    }
    // The bytes are held once so that they can be parsed twice below.
    std::stringstream bytes;
    bytes << file.rdbuf();
    try {
        std::istringstream in(bytes.str());
        const qar::MapHeader h = qar::read_map_header(in);
        std::cout << "version " << h.version << "\n";
        for (const auto& [k, v] : h.keyval) std::cout << "meta " << k << " \"" << v << "\"\n";
        std::cout << "size " << h.size.x << " " << h.size.y << "\n";
        std::cout << "origin " << h.origin.x << " " << h.origin.y << "\n";
        std::cout << "names " << h.names.size() << ":";
        for (const auto& n : h.names) std::cout << " " << n;
        std::cout << "\n";

        // A fresh stream over the same bytes, since reading the header advanced the first one;
        // load_map then reads the file from its start.
        std::istringstream again(bytes.str());
        auto map = qar::load_map(again);
        std::cout << "generator " << map->rng << "\n";
        // Cells are walked by flat index, and each is turned back into a grid position for
        // printing.
        for (int i = 0; i < map->cell_count(); ++i) {
            qar::Map::Cell& cell = map->cell_at_index(i);
            // Cells with neither a tile nor entities are skipped, so only occupied cells get a
            // line.
            if (!cell.has_tile() && cell.entities.empty()) continue;
            const qar::GridRef at = map->get_cell_pos(cell);
            std::cout << at;
            // Each entity in the cell appends its archetype name to that cell's line.
            map->for_entities_at(at, [](qar::Entity& e) { std::cout << " " << e.get_archetype()->name; });
            std::cout << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

qartool::Registration reg{"map dump", "map dump FILE", [](const std::vector<std::string>& args) {
    // Anything other than one file path is a usage error with status 2.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: qartool map dump FILE\n");
        return 2;
    }
    return dump(args[0]);
}};

}  // namespace
