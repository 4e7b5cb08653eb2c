/*
 * Keeps the table of tile prototypes and the references that copy them. init registers a kind the
 * first time it is placed: it clones the tile into the next st_mem slot and stores that slot in
 * the archetype's tile_index. It then writes the index into the cell, killing any tile already
 * there. get_ref and TileBinding read the table. An EntityRef holds either a pointer to a list
 * entity or its own clone of a tile in inline storage; copying it clones again and reset destroys
 * the clone.
 */
#include "engine/SimpleTile.hpp"

#include <stdexcept>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"

namespace qar {

TileStorage st_mem[max_tile_kinds];
int next_index = 0;

namespace {
// The prototypes built into st_mem, by index; get_ref refuses a null slot.
SimpleTile* st_ptr[max_tile_kinds] = {};
}

SimpleTile* SimpleTile::get_ref(unsigned char index) {
    if (index >= next_index || !st_ptr[index]) throw std::logic_error("Unreachable code reached");
    return st_ptr[index];
}

void reset_tile_table() {
    for (int i = 0; i < next_index; ++i) {
        // The prototypes were placement-built in raw bytes, so they are destroyed explicitly.
        if (st_ptr[i]) st_ptr[i]->~SimpleTile();
        st_ptr[i] = nullptr;
    }
    next_index = 0;
    for (Archetype* a : Archetype::get_all()) a->tile_index = 255;
}

EntityRef SimpleTile::ref() { return EntityRef(this); }

void SimpleTile::init(Map* map, GridRef g) {
    position = g;
    const Archetype* a = get_archetype();
    if (a->tile_index == 255) {
        // The table is a byte index with 255 meaning "no tile": refuse a
        // 256th kind rather than write past the table.
        if (next_index >= max_tile_kinds) throw std::length_error("Too many tile kinds");
        // The prototype is a copy of this tile made in the slot's raw storage.
        st_ptr[next_index] = clone_into(st_mem[next_index].bytes);
        a->tile_index = static_cast<unsigned char>(next_index);
        ++next_index;
    }
    Map::Cell& cell = map->get_cell(g);
    // The old tile dies while bound to this cell, so its on_die clears this cell's byte before the
    // new index is written.
    if (cell.tile != 255) {
        TileBinding old(cell.tile, g);
        old->die();
    }
    cell.tile = a->tile_index;
}

void SimpleTile::become(const Archetype* archetype) {
    ent::became.raise(*this, archetype);
    Entity::become(archetype);
}

void SimpleTile::become_floor() {
    static const Archetype* floor = Archetype::get("Floor");
    become(floor);
}

void SimpleTile::on_die() {
    Map* map = get_map();
    // A tile that has no map has no cell to clear, so nothing happens.
    if (!map) return;
    map->get_cell(position).tile = 255;
    Entity::on_die();
}

EntityRef::EntityRef(const SimpleTile* tile) : kind_(Tile) { tile_ = tile->clone_into(storage_.bytes); }

EntityRef::EntityRef(ListEntity* entity) : kind_(List), list_(entity) {}

EntityRef::EntityRef(const EntityRef& o) : kind_(o.kind_), list_(o.list_) {
    if (kind_ == Tile) tile_ = o.tile_->clone_into(storage_.bytes);
}

EntityRef& EntityRef::operator=(const EntityRef& o) {
    // Without this check, reset would destroy the source's clone before it is copied.
    if (this == &o) return *this;
    reset();
    kind_ = o.kind_;
    list_ = o.list_;
    if (kind_ == Tile) tile_ = o.tile_->clone_into(storage_.bytes);
    return *this;
}

EntityRef::~EntityRef() { reset(); }

void EntityRef::reset() {
    // Only the clone held in storage_ is destroyed; a list entity is not owned here.
    if (kind_ == Tile && tile_) tile_->~SimpleTile();
    tile_ = nullptr;
    list_ = nullptr;
    kind_ = Empty;
}

Entity* EntityRef::get_entity_pointer() const {
    switch (kind_) {
    case Tile: return tile_;
    case List: return list_;
    default: return nullptr;
    }
}

}  // namespace qar
