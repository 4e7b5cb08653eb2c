#pragma once
// Stateless tiles as flyweights: one shared prototype per kind in a global
// table of at most 255, and in each cell only the one-byte index of its tile.
// Whoever runs a tile's handler binds the prototype to the cell for the call
// (TileBinding). Factories return an EntityRef: a copy of a tile prototype,
// or a pointer to an allocated list entity.
#include <new>

#include "engine/Entity.hpp"

namespace qar {

class SimpleTile : public Entity {
public:
    GridRef position{0, 0};

    EntityRef ref() override;
    Coord get_position() const override { return position.center(); }
    GridRef get_last_location() const override { return position; }
    void save(std::ostream&) const override {}
    void load(std::istream&, GridRef) override {}
    void become(const Archetype* archetype) override;  // raises ent::became first
    void become_floor();
    void on_die() override;  // clears the cell's tile byte, then tells the map

    // Places this kind's tile in the cell at g; a tile already there dies.
    void init(Map* map, GridRef g);

    // The prototype at a table index.
    static SimpleTile* get_ref(unsigned char index);

    // The factory of tile kinds: places a T at the square.
    template <class T>
    static EntityRef ctor(Map* map, GridRef square);

    // Copies this prototype (kind and position) into tile-sized storage.
    virtual SimpleTile* clone_into(void* where) const = 0;

    template <class T>
    class Kind;
};

// Every tile kind is made through SimpleTile::ctor, which wraps it so that
// its prototype can be copied into the table and into entity references.
template <class T>
class SimpleTile::Kind final : public T {
public:
    SimpleTile* clone_into(void* where) const override { return new (where) Kind(*this); }
};

struct alignas(SimpleTile) TileStorage {
    unsigned char bytes[sizeof(SimpleTile)];
};

// The prototype table and its next free index (only grows during a run).
constexpr int max_tile_kinds = 255;
extern TileStorage st_mem[max_tile_kinds];
extern int next_index;

// Forgets every placed tile kind: the table starts empty and every archetype's
// tile index is 255 again. For tests that need a fresh table.
void reset_tile_table();

class EntityRef {
public:
    enum Kind : unsigned char { Tile = 0, List = 1, Empty = 2 };

    EntityRef() = default;
    explicit EntityRef(const SimpleTile* tile);
    explicit EntityRef(ListEntity* entity);
    EntityRef(const EntityRef& o);
    EntityRef& operator=(const EntityRef& o);
    ~EntityRef();

    Kind kind() const { return kind_; }
    Entity* get_entity_pointer() const;
    Entity* operator->() const { return get_entity_pointer(); }
    Entity& operator*() const { return *get_entity_pointer(); }

private:
    void reset();

    Kind kind_ = Empty;
    ListEntity* list_ = nullptr;
    SimpleTile* tile_ = nullptr;  // points into storage_
    TileStorage storage_;
};

// Binds the tile prototype of a table index to a cell for its lifetime.
class TileBinding {
public:
    TileBinding(unsigned char index, GridRef cell) : tile_(SimpleTile::get_ref(index)), saved_(tile_->position) {
        tile_->position = cell;
    }
    ~TileBinding() { tile_->position = saved_; }
    TileBinding(const TileBinding&) = delete;
    TileBinding& operator=(const TileBinding&) = delete;

    SimpleTile& operator*() const { return *tile_; }
    SimpleTile* operator->() const { return tile_; }

private:
    SimpleTile* tile_;
    GridRef saved_;
};

template <class T>
EntityRef SimpleTile::ctor(Map* map, GridRef square) {
    static_assert(sizeof(Kind<T>) == sizeof(SimpleTile), "a tile kind adds no data");
    Kind<T> tile;
    tile.position = square;
    tile.init(map, square);
    return tile.ref();
}

template <class T>
EntityRef FatEntity::ctor(Map*, GridRef square) {
    std::unique_ptr<T> e(new T());
    e->init_location(square);
    EntityRef r = e->ref();
    e.release();
    return r;
}

}  // namespace qar
