#pragma once
// The entity protocol: every game object is an Entity, and the rules of the
// kinds talk to each other only through these virtual handlers. Two storage
// strategies derive from it: the flyweight SimpleTile (SimpleTile.hpp) and the
// individually allocated ListEntity family below, whose members live in their
// cell's list and may act every tick through the Actor mixin.
#include <iosfwd>
#include <memory>

#include "engine/List.hpp"
#include "engine/SlotList.hpp"
#include "engine/grid.hpp"

namespace qar {

class Archetype;
class EntityRef;
class GridMover;
class ListEntity;
class Map;

namespace ent {
class Block;
class Bullet;
class Diag;
class LaserBeam;
class Player;
}  // namespace ent

// Tags of the intrusive hooks embedded in entities.
namespace hooks {
struct Dead;      // the map's dead list
struct Cell;      // the entity list of a cell
struct Active;    // the map's active actor list
struct Mover;     // the map's active mover list
struct Incoming;  // the incoming list of the cell a mover is heading into
}  // namespace hooks

class Entity {
public:
    Entity() = default;
    Entity(const Entity&) = default;
    Entity& operator=(const Entity&) = default;
    virtual ~Entity() = default;

    virtual EntityRef ref() = 0;
    virtual bool is_dead() const { return false; }
    virtual const Archetype* get_archetype() const = 0;
    virtual void save(std::ostream& os) const = 0;
    virtual void load(std::istream& is, GridRef square) = 0;
    virtual void on_load() {}
    virtual Coord get_position() const = 0;
    virtual GridRef get_last_location() const = 0;
    virtual void become(const Archetype* archetype);

    virtual void e_place() {}
    virtual void e_replace_with(Entity& replacement) {}
    virtual bool e_is_immutable() const { return false; }
    virtual bool e_is_floor() const { return false; }
    virtual void e_cellmate_placed(Entity&) {}
    virtual void e_cellmate_died(Entity&) {}
    virtual bool e_will_accept_cellmate(const Archetype*) const { return false; }
    virtual const Archetype* e_combine_with(const Archetype*) const { return nullptr; }
    virtual void e_variegate() {}
    virtual bool e_can_push(const ent::Block&) const { return true; }
    virtual bool e_can_detonate() const { return false; }
    virtual void e_detonate() {}
    virtual bool e_can_enter(const ent::Bullet&) const { return true; }
    virtual void e_enter(ent::Bullet&) {}
    virtual void e_leave(ent::Bullet&) {}
    virtual bool e_can_enter(const ent::Diag&) const { return true; }
    virtual void e_diag_inv_size(int& w, int& h) const { w = h = 1; }
    virtual bool e_can_explode() const { return true; }
    virtual void e_explode() {}
    virtual void e_clone(GridRef target);
    virtual bool e_can_clone(GridRef target) const { return false; }
    virtual void e_over_pit() {}
    virtual bool e_can_enter(const GridMover&) const { return true; }
    virtual bool e_is_floor(const GridMover&) const { return false; }
    virtual void e_enter(GridMover&) {}
    virtual void e_leave(GridMover&) {}
    virtual void e_cross_into(GridMover&) {}
    virtual void e_cross_out_of(GridMover&) {}
    virtual void e_arrive(GridMover&) {}
    virtual void e_after_arrive(GridMover&) {}
    // A mover that wanted the entity's cell was refused entry. True when the
    // handler changed the map, so that the motion resolver asks again what
    // it had asked the movers before.
    virtual bool e_bumped_by(GridMover&) { return false; }
    // The entity as a list entity (null for a tile), without a type query.
    virtual ListEntity* as_list_entity() { return nullptr; }
    virtual GridMover* e_as_gm() { return nullptr; }
    virtual const GridMover* e_as_gm() const { return nullptr; }
    virtual bool e_is_item() const { return false; }
    virtual bool e_can_pickup() const { return false; }
    virtual void e_drop() {}
    virtual void e_dropped_onto(Entity&) {}
    virtual void e_picked_up_from(Entity&) {}
    virtual bool e_will_accept_item() const { return false; }
    virtual bool e_blocks_item() const { return false; }
    virtual bool e_is_transparent() const { return true; }
    virtual bool e_laser_abrupt() const { return false; }
    virtual void e_enter(ent::LaserBeam&) {}
    virtual bool e_is_deadly() const { return false; }
    virtual void e_player_approach(ent::Player&) {}
    virtual void e_player_near() {}
    virtual void e_player_not_near() {}
    virtual void e_set_player_intent(Direction) {}
    virtual void e_pickup_drop() {}
    virtual void e_use_item() {}
    virtual void e_timer() {}
    virtual void e_cellmate_transformed(Entity& new_entity) {}
    virtual bool e_is_tile() const { return false; }
    virtual void e_excite() {}
    // What the game and the enemy steering read of kinds they cannot name:
    // the kind of the item the entity carries (the player's inventory), and
    // the fine units per tick of a free-moving entity (a bullet).
    virtual const Archetype* e_get_inventory() const { return nullptr; }
    virtual Coord e_get_velocity() const { return {0, 0}; }

    virtual void on_add() {}
    virtual void on_die();  // tells the current map
    virtual void on_change_square(GridRef from, GridRef to) {}

    // The current map: entities hold no map pointer of their own.
    Map* get_map() const;
    // on_die() unless already dead.
    void die();
    // Tells the current map that the position changed (nothing without one).
    void moved();
};

// name " (" address ") @ [x y]"
std::ostream& operator<<(std::ostream& os, const Entity& e);

// An individually allocated entity, kept in its cell's list.
class ListEntity : public Entity, public ListHook<hooks::Dead>, public ListHook<hooks::Cell> {
public:
    EntityRef ref() override;
    ListEntity* as_list_entity() final { return this; }
    // True while the entity waits on the dead list for deletion.
    bool is_dead() const override { return static_cast<const ListHook<hooks::Dead>&>(*this).is_linked(); }
};

// Something that may act every tick while it is active. Activations nest;
// the count -100 marks an actor whose activity has ended for good.
class Actor : public SlotHook<hooks::Active> {
public:
    static constexpr int dead_count = -100;

    Actor() = default;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;
    virtual ~Actor() = default;

    virtual void on_activate() {}
    virtual void on_deactivate() {}
    virtual Map* ac_get_map() const = 0;
    virtual void process() {}

    void activate();
    void deactivate();
    void on_die();

    int activation_count() const { return activation_count_; }

private:
    int activation_count_ = 0;
};

class FatEntity : public ListEntity, public Actor {
public:
    virtual void set_location(GridRef g) = 0;
    virtual void init_location(GridRef g) { set_location(g); }
    Map* ac_get_map() const override;
    void on_die() override;  // Entity's, then Actor's

    // The factory of allocated kinds: a new T placed at the cell's centre.
    template <class T>
    static EntityRef ctor(Map* map, GridRef square);
};

class MovableEntity : public FatEntity {
public:
    GridRef get_last_location() const override { return last_location_; }
    void on_change_square(GridRef from, GridRef to) override { last_location_ = to; }
    void on_load() override { last_location_ = get_position().square(); }

protected:
    GridRef last_location_{0, 0};
};

class StaticEntity : public FatEntity {
public:
    GridRef get_last_location() const override { return get_position().square(); }
};

// A tile-like kind with state of its own (timers, turrets).
class FatTile : public StaticEntity {
public:
    void set_location(GridRef g) override {
        location_ = g;
        position_ = g.center();
    }
    Coord get_position() const override { return position_; }
    void save(std::ostream&) const override {}
    void load(std::istream&, GridRef square) override { set_location(square); }
    void e_replace_with(Entity&) override { die(); }

    GridRef get_location() const { return location_; }

protected:
    GridRef location_{0, 0};
    Coord position_{0, 0};
};

}  // namespace qar

// Tiles and entity references complete the protocol.
#include "engine/SimpleTile.hpp"
