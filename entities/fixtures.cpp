/*
 * Holds the fixtures family's archetype pointers and categories, the bullet handling of shootable
 * walls and Safe's entry rule, and registers the family from the constructor of a file-local
 * static object. That constructor also sets the pointers of kinds declared in other headers and
 * calls the helpers for hidden walls, hit walls, copiers and marked floors at fixed places in its
 * sequence.
 */
#include "entities/fixtures.hpp"

#include "engine/Archetype.hpp"
#include "entities/bullet.hpp"
#include "entities/exits.hpp"
#include "entities/grills.hpp"
#include "entities/kinds.hpp"
#include "entities/pits.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* Floor_a = nullptr;
Archetype* Damage_a = nullptr;
Archetype* Wall_a = nullptr;
Archetype* AWall_a = nullptr;
Archetype* Frame_a = nullptr;
Archetype* Safe_a = nullptr;
Archetype* Grille_a = nullptr;
Archetype* Evom_a = nullptr;
const char* const Floor_cat = "Floors";
const char* const Damage_cat = "Hidden";
const char* const Wall_cat = "Fixtures";
const char* const AWall_cat = "Fixtures";
const char* const Frame_cat = "Fixtures";
const char* const Safe_cat = "Fixtures";
const char* const Grille_cat = "Floors";
const char* const Evom_cat = "Misc";

void ShootableWall::e_enter(Bullet& bullet) {
    // A bullet that is already dead when it enters is ignored.
    if (!bullet.is_dead()) on_shot(bullet);
}

void ShootableWall::on_shot(Bullet& bullet) {
    // The bullet dies first; e_excite reaches the same argumentless hook without any bullet.
    bullet.die();
    on_shot();
}

// Only the player enters; every other grid mover is refused.
bool Safe::e_can_enter(const GridMover& m) const { return is_kind(m, Player_a); }

namespace {

struct Registration {
    Registration() {
        // Each get_archetype returns one of these pointers, so it stays null until this
        // constructor has run.
        Floor_a = register_tile<Floor>("Floor", Floor_cat);
        Floor1_a = register_tile<Floor1>("Floor1", "Fixtures");
        Damage_a = register_tile<Damage>("Damage", Damage_cat);
        Wall_a = register_tile<Wall>("Wall", Wall_cat);
        AWall_a = register_tile<AWall>("AWall", AWall_cat);
        register_hidden_walls();
        Grill_a = register_tile<Grill>("Grill", "Fixtures");
        ExGrill_a = register_tile<ExGrill>("ExGrill", "Hidden");
        GrillM_a = register_tile<GrillM>("GrillM", "Fixtures");
        Exit_a = register_tile<Exit>("Exit", "Fixtures");
        Safe_a = register_tile<Safe>("Safe", Safe_cat);
        Pit_a = register_tile<Pit>("Pit", "Fixtures");
        Bridge_a = register_tile<Bridge>("Bridge", "Fixtures");
        Suction_a = register_tile<Suction>("Suction", "Fixtures");
        Grille_a = register_tile<Grille>("Grille", Grille_cat);
        register_hit_walls();
        Goal_a = register_tile<Goal>("Goal", "Fixtures");
        Frame_a = register_tile<Frame>("Frame", Frame_cat);
        Save_a = register_tile<Save>("Save", "Fixtures");
        UsedSave_a = register_tile<UsedSave>("UsedSave", "Hidden");
        register_copiers();
        Evom_a = register_tile<Evom>("Evom", Evom_cat);
        Entrance_a = register_tile<Entrance>("Entrance", "Hidden");
        Unsafe_a = register_tile<Unsafe>("Unsafe", "Hidden");
        Tunnel_a = register_tile<Tunnel>("Tunnel", "Hidden");
        register_marked_floors();
    }
} registration;

}  // namespace
}  // namespace qar::ent
