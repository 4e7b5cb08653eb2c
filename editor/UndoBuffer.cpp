/*
 * Turns one map cell into a byte image and back, so that undo can put the cell's occupants back as
 * they were. append stores the image of a cell and push marks the newest record as the end of a
 * group. pop kills whatever now stands in each cell of the newest group and rebuilds the occupants
 * from their images, walking back from the newest record until it reaches the previous group's
 * mark.
 */
#include "editor/UndoBuffer.hpp"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"

namespace qar {

namespace {

// A name of 0 to 254 bytes takes one length byte. Lengths of 255 and above take the marker 0xFF
// and two more bytes, so a 255-byte name also goes the long way, since a single byte of 255 would
// read back as the marker. Example: a 300-byte name is written as 0xFF, then 300 as a uint16_t,
// then the 300 bytes.
void write_name(std::ostream& os, const std::string& name) {
    if (name.size() > 0xFFFF) throw std::length_error("Archetype name too long for an undo record");
    if (name.size() < 0xFF) {
        os.put(static_cast<char>(name.size()));
    } else {
        // Records never leave memory: the length keeps the machine's byte order.
        const std::uint16_t n = static_cast<std::uint16_t>(name.size());
        char raw[sizeof n];
        std::memcpy(raw, &n, sizeof n);
        os.put(static_cast<char>(0xFF));
        os.write(raw, sizeof raw);
    }
    os.write(name.data(), static_cast<std::streamsize>(name.size()));
}

std::string read_name(std::istream& is) {
    // Mirrors write_name: a first byte below 0xFF is the length itself, and 0xFF means the real
    // length follows in two bytes.
    std::size_t n = static_cast<unsigned char>(is.get());
    if (n == 0xFF) {
        std::uint16_t wide = 0;
        char raw[sizeof wide];
        is.read(raw, sizeof raw);
        std::memcpy(&wide, raw, sizeof wide);
        n = wide;
    }
    std::string name(n, '\0');
    is.read(name.data(), static_cast<std::streamsize>(n));
    return name;
}

}  // namespace

std::string UndoBuffer::encode(Map* map, GridRef cell) {
    Map::Cell& c = map->get_cell(cell);
    // The count is written first so that pop knows how many names and save records to read back.
    // The limit is checked before any byte is written.
    const std::size_t count = (c.has_tile() ? 1 : 0) + c.entities.size();
    if (count > 255) throw std::length_error("Too many occupants for an undo record");
    std::ostringstream os(std::ios::binary);
    os.put(static_cast<char>(count));
    map->for_entities_at(cell, [&](Entity& e) {
        write_name(os, e.get_archetype()->name);
        e.save(os);
    });
    return os.str();
}

void UndoBuffer::append(Map* map, GridRef cell) { records_.push_back({cell, encode(map, cell), false}); }

void UndoBuffer::push() {
    if (!records_.empty()) records_.back().group_end = true;
}

void UndoBuffer::pop(Map* map) {
    if (records_.empty()) return;
    // That mark closes the group being undone.
    records_.back().group_end = false;
    MapScope scope(map);
    while (!records_.empty() && !records_.back().group_end) {
        const Record record = std::move(records_.back());
        records_.pop_back();
        // Every present occupant dies before the saved ones load, so the cell ends up holding only
        // what the image lists.
        map->for_entities_at(record.cell, [](Entity& e) { e.die(); });
        std::istringstream is(record.bytes, std::ios::binary);
        // With exceptions on, a truncated image throws rather than feeding a short read to an
        // occupant's load.
        is.exceptions(std::ios::failbit | std::ios::badbit);
        const unsigned count = static_cast<unsigned char>(is.get());
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = read_name(is);
            Archetype::get(name)->load(is, map, record.cell);
        }
    }
}

}  // namespace qar
