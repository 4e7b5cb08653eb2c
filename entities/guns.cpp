/*
 * Gun tiles fire through do_fire from their own square along dir(). The Missile and PGun items
 * fire from their user's square along its facing, and the bullet takes a Player user's phase. A
 * null result from do_fire counts as a misfire. A static initialiser registers eight gun tiles,
 * one repeating and one single-shot kind per direction, and both items.
 */
#include "entities/guns.hpp"

#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/item.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"
#include "entities/timer.hpp"

namespace qar::ent {

Archetype* Missile_a = nullptr;
Archetype* PGun_a = nullptr;

void Gun::fire() {
    Map* map = get_map();
    if (do_fire(map, position, dir())) {
        gun_fired.raise(*this);
    } else {
        misfired.raise(*this);
        gun_misfired.raise(*this);
    }
    // The change to Floor follows the signals, which carry this gun.
    if (single()) become(Floor_a);
}

void Gun::e_enter(Bullet&) { set_timer(get_map(), position, 6, 0); }

namespace {

// The user's facing and phase: the player's, or up and unphased for a
// user that is no grid mover.
Direction facing(Entity* user) {
    const GridMover* m = user->e_as_gm();
    return m ? m->orientation : Direction::up;
}

bool phased(Entity* user) {
    const Player* p = dynamic_cast<const Player*>(user);
    return p && p->is_phased();
}

Bullet* fire_from(Map* map, Entity* user) {
    Bullet* b = do_fire(map, user->get_position().square(), facing(user));
    if (b) b->set_phased(phased(user));
    return b;
}

}  // namespace

void Missile::use(Map* map, Entity* user) {
    MapScope scope(map);
    // missile_fired is raised before the shot, so it comes even on a misfire.
    missile_fired.raise(*user);
    if (!fire_from(map, user)) misfired.raise(*user);
    // Only a Player user has its inventory cleared; other users keep theirs.
    if (auto* p = dynamic_cast<Player*>(user)) p->clear_inventory();
}

void PGun::use(Map* map, Entity* user) {
    MapScope scope(map);
    // Unlike Missile, missile_fired is raised only when a bullet left.
    if (fire_from(map, user))
        missile_fired.raise(*user);
    else
        misfired.raise(*user);
}

namespace {

template <int Angle, bool Single>
class GunKind : public Gun {
public:
    // The registrations below pair 0 with GunU, 1 with GunL, 2 with GunD and 3 with GunR.
    Direction dir() const override { return Direction(Angle); }
    bool single() const override { return Single; }
};

struct Registration {
    Registration() {
        register_plain_tile<GunKind<0, false>, "GunU">("Guns");
        register_plain_tile<GunKind<2, false>, "GunD">("Guns");
        register_plain_tile<GunKind<1, false>, "GunL">("Guns");
        register_plain_tile<GunKind<3, false>, "GunR">("Guns");
        register_plain_tile<GunKind<0, true>, "Gun1U">("Guns");
        register_plain_tile<GunKind<2, true>, "Gun1D">("Guns");
        register_plain_tile<GunKind<1, true>, "Gun1L">("Guns");
        register_plain_tile<GunKind<3, true>, "Gun1R">("Guns");
        Missile_a = register_item<Missile>("Missile", "Guns", &Missile::use);
        PGun_a = register_item<PGun>("PGun", "Guns", &PGun::use);
    }
} registration;

}  // namespace
}  // namespace qar::ent
