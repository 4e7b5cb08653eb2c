#pragma once
// Whole-map measures: whether the empty outside of a level and its tunnels
// meet the playing area only through walls and entrances (the drawing uses
// its background surface only for sealed maps), and how much of the map is
// used.
namespace qar {

class Map;

class MapAnalysis {
public:
    MapAnalysis() = delete;

    // Logs "NOT SEALED [x y]" and the occupants of every cell that breaks
    // the seal.
    static bool is_sealed(Map* map);
    // Cells holding a floor.
    static int floor_space(Map* map);
    // Cells that are not empty.
    static int used_space(Map* map);
    // Non-empty cells per cell of the map.
    static float density(Map* map);
};

}  // namespace qar
