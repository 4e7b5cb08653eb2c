#pragma once
// Items: entities that lie on a cell and that the player picks up, carries
// and drops. While carried an item exists only as its kind in the player's
// inventory; dropping it spawns a fresh entity of that kind, so items hold
// no state beyond their cell.
#include "engine/Entity.hpp"
#include "entities/kinds.hpp"

namespace qar {

class Item : public StaticEntity {
public:
    Coord position{0, 0};

    void save(std::ostream&) const override {}
    void load(std::istream&, GridRef square) override { set_location(square); }
    Coord get_position() const override { return position; }
    void e_replace_with(Entity&) override { die(); }
    void e_cellmate_placed(Entity& placed) override;
    bool e_will_accept_cellmate(const Archetype* a) const override;
    bool e_can_clone(GridRef target) const override;
    bool e_is_item() const override { return true; }
    bool e_can_pickup() const override { return true; }
    void on_add() override;
    void on_die() override;
    void set_location(GridRef g) override { position = g.center(); }
};

namespace ent {

extern Archetype* IWarg_a;
extern Archetype* PProtect_a;
extern Archetype* Pea_a;
extern const char* const IWarg_cat;
extern const char* const PProtect_cat;
extern const char* const Pea_cat;

// Registers an item kind: FatEntity::ctor<T>, remembered as an item kind.
template <class T>
Archetype* register_item(const char* name, const char* category, Archetype::UseFn use = nullptr,
                         int item_affectors = 0);

// True for the kinds registered as items: the only kinds that play puts into
// an inventory or an item block.
bool is_item_kind(const Archetype* a);
void add_item_kind(const Archetype* a);

template <class T>
Archetype* register_item(const char* name, const char* category, Archetype::UseFn use, int item_affectors) {
    Archetype* a = register_entity<T>(name, category, use, item_affectors);
    add_item_kind(a);
    return a;
}

// An item kind with no rules of its own.
template <KindName Name>
using PlainItem = Plain<Item, Name>;

template <KindName Name>
Archetype* register_plain_item(const char* category, Archetype::UseFn use = nullptr, int item_affectors = 0) {
    return PlainItem<Name>::archetype = register_item<PlainItem<Name>>(Name.text, category, use, item_affectors);
}

class IWarg : public Item {
public:
    const Archetype* get_archetype() const override { return IWarg_a; }
    // Hands control to the nearest "Warg"; the item stays carried.
    static void use(Map* map, Entity* user);
};

class PProtect : public Item {
public:
    const Archetype* get_archetype() const override { return PProtect_a; }
};

// Only the player may enter a pea's cell; it stops bullets, light and explosions.
class Pea : public Item {
public:
    const Archetype* get_archetype() const override { return Pea_a; }
    bool e_can_enter(const Bullet&) const override { return false; }
    bool e_can_explode() const override { return false; }
    bool e_can_enter(const GridMover& m) const override;
    bool e_is_transparent() const override { return false; }
    bool e_laser_abrupt() const override { return true; }
};

}  // namespace ent
}  // namespace qar
