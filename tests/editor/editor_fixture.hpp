#pragma once
// A game on a text level and an editor without a camera, which counts its
// notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/Editor.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "entities/levels/TextLevel.hpp"

namespace qar::test {

class CountingEditor : public Editor {
public:
    using Editor::Editor;
    bool project(int, int, GridRef&) override { return false; }
    void pan(int, int) override {}
    void painted(GridRef cell) override { painted_cells.push_back(cell); }
    void cleared() override { ++clears; }

    std::vector<GridRef> painted_cells;
    int clears = 0;
};

inline const Archetype* kind(const char* name) { return Archetype::get(name); }

// The kinds in a cell, tile first: "Floor Block"; "" for an empty cell.
inline std::string cell_of(Map* map, GridRef g) {
    std::string out;
    map->for_entities_at(g, [&](Entity& e) {
        if (!out.empty()) out += ' ';
        out += e.get_archetype()->name;
    });
    return out;
}

struct EditorTest : ::testing::Test {
    Game game;
    CountingEditor editor{&game};

    // Adopts a text level's map (the origin is the grid's bottom-left cell).
    void load(const std::string& text) {
        game.set_map(levels::compile_level(text).map.release(), false);
    }
    Map* map() const { return editor.get_map(); }
    std::string cell(int x, int y) const { return cell_of(map(), {x, y}); }
    std::size_t records() const { return const_cast<CountingEditor&>(editor).get_undo_buffer()->size(); }
};

}  // namespace qar::test
