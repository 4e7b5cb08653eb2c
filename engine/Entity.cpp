/*
 * Gives entities their shared behaviour: reaching the current map, dying, turning into another
 * kind, cloning, and the nested activation count of actors. FatEntity chains death from Entity to
 * Actor, so the map hears of the death and an active actor leaves the map's active list.
 */
#include "engine/Entity.hpp"

#include <ostream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"

namespace qar {

Map* Entity::get_map() const { return Map::current(); }

void Entity::die() {
    if (!is_dead()) on_die();
}

void Entity::moved() {
    if (Map* map = get_map()) map->entity_moved(this);
}

void Entity::on_die() {
    if (Map* map = get_map()) map->entity_died(this);
}

// The square is read while the position is still valid, and the old entity dies before the new one
// is spawned there. Afterwards the cell's tile and each list entity in the cell are told of the
// change; this walk runs after the spawn.
void Entity::become(const Archetype* archetype) {
    Map* map = get_map();
    const GridRef square = get_position().square();
    if (!is_dead()) on_die();
    EntityRef made = archetype->spawn(map, square);
    Entity& fresh = *made;
    Map::Cell& cell = map->get_cell(square);
    if (cell.has_tile()) {
        TileBinding tile(cell.tile, square);
        tile->e_cellmate_transformed(fresh);
    }
    map->walk_entities(cell, [&](ListEntity& e) { e.e_cellmate_transformed(fresh); });
}

// Each occupant of the target cell is told it is being replaced before the new entity is spawned.
// The new entity is a fresh spawn of the same archetype, not a copy of this entity's state.
void Entity::e_clone(GridRef target) {
    Map* map = get_map();
    Map::Cell& cell = map->get_cell(target);
    if (cell.has_tile()) {
        TileBinding tile(cell.tile, target);
        tile->e_replace_with(*this);
    }
    map->walk_entities(cell, [&](ListEntity& e) { e.e_replace_with(*this); });
    get_archetype()->spawn(map, target);
}

std::ostream& operator<<(std::ostream& os, const Entity& e) {
    const Archetype* a = e.get_archetype();
    return os << (a ? a->name : std::string("?")) << " (" << static_cast<const void*>(&e)
              << ") @ " << e.get_position().square();
}

EntityRef ListEntity::ref() { return EntityRef(this); }

// Example: two activations give a count of 2. The first deactivation leaves 1 and the actor stays
// active; the second reaches 0, which takes it off the map's active list and calls on_deactivate.
void Actor::activate() {
    if (activation_count_ == dead_count) return;
    if (activation_count_ == 0) {
        if (Map* map = ac_get_map()) map->activate_actor(*this);
        on_activate();
    }
    ++activation_count_;
}

void Actor::deactivate() {
    if (activation_count_ == dead_count) return;
    if (activation_count_-- == 1) {
        if (Map* map = ac_get_map()) map->deactivate_actor(*this);
        on_deactivate();
    }
}

// Only an actor with a nonzero count leaves the active list and is marked dead_count, after which
// activate and deactivate do nothing. An actor that was never activated keeps a count of 0.
void Actor::on_die() {
    if (activation_count_ == 0) return;
    if (Map* map = ac_get_map()) map->deactivate_actor(*this);
    on_deactivate();
    activation_count_ = dead_count;
}

Map* FatEntity::ac_get_map() const { return get_map(); }

void FatEntity::on_die() {
    Entity::on_die();
    Actor::on_die();
}

}  // namespace qar
