#pragma once
// The map file "QARDQM": built-in levels, the player's own levels, edits,
// downloads and the snapshot inside a save point. Every kind is named by its
// archetype name; each kind writes and reads its own record.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Map.hpp"
#include "engine/grid.hpp"

namespace qar {

struct CorruptFile : std::runtime_error {
    CorruptFile() : std::runtime_error("Corrupt file") {}
};

struct FileTooNew : std::runtime_error {
    FileTooNew() : std::runtime_error("File too new") {}
};

constexpr int current_map_version = 17;

// Writes the whole file. The file is built in memory first: a map that the
// format cannot hold (more than 255 entries in a cell, more than 65535
// kinds, oversized metadata) throws std::length_error and nothing reaches
// the stream.
void save_map(std::ostream& os, Map* map);
std::string save_map_bytes(Map* map);
// Writes the whole map to a file beside `path` and renames it over `path`,
// so a failure never leaves half a map; a failure is logged, told to the
// player (these are their own levels and edits) and gives false.
bool write_map_file(const std::filesystem::path& path, Map* map);

// A new map read from the stream; throws CorruptFile or FileTooNew and never
// leaves a partly loaded map behind.
std::unique_ptr<Map> load_map(std::istream& is);

// Only the metadata: empty for versions above 17; throws CorruptFile.
KeyVal load_map_keyval(std::istream& is);

// The blank map: 1 x 1, origin (0, 0), one "Floor", version 17.
std::unique_ptr<Map> load_map();

// The part of the file before the cell records, for tools that show a map
// without loading its kinds.
struct MapHeader {
    int version = 0;
    KeyVal keyval;
    GridRef size;
    GridRef origin;
    std::vector<std::string> names;  // the name table as stored, duplicates included
};
MapHeader read_map_header(std::istream& is);  // throws CorruptFile or FileTooNew

}  // namespace qar
