#pragma once
// The editor's undo records: for every cell change, a byte image of the cell
// as it was just before, kept in memory until the editor follows another
// map. Records close into groups; undo restores the newest group.
#include <list>
#include <string>

#include "engine/grid.hpp"

namespace qar {

class Map;

class UndoBuffer {
public:
    struct Record {
        GridRef cell;
        // The count of occupants (one byte), then per occupant, tile first:
        // the archetype name (length in one byte, or 0xFF and a 16-bit length
        // in the machine's byte order) and the occupant's own save data.
        std::string bytes;
        bool group_end = false;
    };

    // Records the cell's present occupants. The caller has made `map` the
    // current map. A cell of more than 255 occupants, which no record can
    // hold, throws std::length_error and records nothing.
    void append(Map* map, GridRef cell);
    // Closes the group of the records appended since the last close.
    void push();
    // Restores the cells of the newest group, newest record first.
    void pop(Map* map);
    void clear() { records_.clear(); }

    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }
    const std::list<Record>& records() const { return records_; }

    // The byte image of a cell (what append records).
    static std::string encode(Map* map, GridRef cell);

private:
    std::list<Record> records_;  // oldest first
};

}  // namespace qar
