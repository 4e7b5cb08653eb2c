#pragma once
// The level editor's model. It changes the game's current map in place, one
// cell at a time: it places a kind on a cell (or empties it), paints with
// surrounding walls, flood-fills, picks the brush up from a cell, cycles a
// cell's occupants through their variants, erases the whole map and saves
// the map to the level's file. Every cell change but a variant goes through
// place(), which records the cell for undo first.
//
// The camera and the palette belong to the drawing side: a derived class
// supplies them (project and pan are required).
#include <memory>

#include "editor/UndoBuffer.hpp"
#include "engine/grid.hpp"

namespace qar {

class Archetype;
class Game;
class Map;

class Editor {
public:
    // Edits the game's current map and follows every map the game adopts.
    // A null game leaves the editor without a map: every operation then does
    // nothing.
    explicit Editor(Game* game);
    virtual ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Window point to cell: true and the cell on a hit.
    virtual bool project(int x, int y, GridRef& cell) = 0;
    // Moves the editor camera by a mouse movement.
    virtual void pan(int dx, int dy) = 0;
    virtual void zoom_in() {}
    virtual void zoom_out() {}
    // Notification after clear().
    virtual void cleared() {}
    // Notification after a place() that changed the cell.
    virtual void painted(GridRef cell) {}
    virtual void track_palette(int x, int y) {}
    virtual bool pick_palette(int x, int y, const Archetype*& out) { return false; }

    // Follows another map: the undo records belong to the map they were made on.
    void set_map(Map* map);

    Game* get_game() const { return game_; }
    Map* get_map() const { return map_; }
    UndoBuffer* get_undo_buffer() { return &undo_buffer_; }

    // Takes the brush (null is the eraser) unless the kind is locked or hidden.
    void select(const Archetype* a);
    const Archetype* get_brush() const { return brush_; }

    // Puts the kind on the cell, growing the map to reach it, or empties the
    // cell for null. A map that cannot grow further (16384 cells) refuses.
    void place(GridRef cell, const Archetype* a);
    // place() with walls on every empty or outside cell of the 3 x 3 block
    // around the cell first (not for the eraser, "Wall" or "Entrance").
    void paint(GridRef cell, const Archetype* a);
    // The kind that stands for the cell: its last non-floor occupant, else
    // its last occupant, null when empty.
    const Archetype* get(GridRef cell);
    // get(), taken as the brush when it is not locked.
    const Archetype* pickup(GridRef cell);
    // Flood fill with the brush over the cells holding the same set of kinds
    // as this one. An empty region open to the map's edge is left alone.
    void fill(GridRef cell);
    // Erases every cell.
    void clear();
    // Turns every occupant of the cell into its next variant (no undo).
    void variegate(GridRef cell);
    // Writes the map to the current level's file with a fresh instance name;
    // false when the level has no file.
    bool save();

private:
    Game* game_;
    Map* map_ = nullptr;
    UndoBuffer undo_buffer_;
    const Archetype* brush_ = nullptr;
    // Cleared on destruction: the game's map-changed listener outlives it.
    std::shared_ptr<Editor*> self_;
};

}  // namespace qar
