#pragma once
// Named game event signals. Entity rules raise them for whatever is worth
// showing or hearing; only the view and audio listen, so play is the same
// with or without them. The two rule signals below drive the door family.
#include "engine/Signal.hpp"
#include "engine/grid.hpp"

namespace qar {

class Archetype;
class Entity;
class Map;

namespace ent {

class Bullet;
class Copier;
class Goal;
class Gun;
class Player;
class Save;

extern Signal<const Bullet&> bullet_deflected;
extern Signal<const Bullet&> bullet_phased;
extern Signal<const Bullet&> bullet_died;
extern Signal<const Bullet&> bullet_blocked;
extern Signal<const Entity&> misfired;
extern Signal<> diamond_doors_opened;
extern Signal<> pegs_swapped;
extern Signal<> doors_locked;
extern Signal<> colour_doors_opened;
extern Signal<const Entity&> happy_door_transformed;
extern Signal<const Entity&> enemy_died;
extern Signal<> enemy_doors_opened;
extern Signal<> possessed;
extern Signal<GridRef, int> exploded;  // the cell and the explosion kind
extern Signal<const Save&> saved;
extern Signal<const Copier&> copier_copied;
extern Signal<const Entity&> entity_copied;
extern Signal<const Goal&> goal_exploded;
extern Signal<> player_grilled;
extern Signal<const Entity&> fell;
extern Signal<> force_floors_switched;
extern Signal<const Gun&> gun_fired;
extern Signal<const Gun&> gun_misfired;
extern Signal<const Entity&> missile_fired;  // the user
extern Signal<GridRef> pmanip_fired;
extern Signal<const Entity&> one_way_opened;
extern Signal<const Entity&> one_way_closed;
extern Signal<const Entity&> one_way_closed_smoothly;
extern Signal<const Bullet&> bullet_bounced;
extern Signal<> item_swapped;
extern Signal<> item_dropped;
extern Signal<> item_picked_up;
extern Signal<> player_died;
extern Signal<> player_squashed;
extern Signal<> player_phased;
extern Signal<> teams_flipped;
extern Signal<> team1_opened;
extern Signal<> team1_closed;
extern Signal<> team2_opened;
extern Signal<> team2_closed;
extern Signal<const Entity&, GridRef, GridRef> teleported;  // mover, destination, source
extern Signal<const Entity&, const Archetype*> became;
extern Signal<const Entity&> warped;  // the warp tile

// Made on first use. Raised with true when a map gets its first bullet and
// with false when its last bullet goes.
Signal<Map*, bool>& get_bullet_safety_signal();
// Raised when a player's inventory may have changed.
Signal<Player&>& get_inventory_changed_signal();

// Forgets every listener of every signal but the rules' own (the entity
// families' start-up listeners): views and tests start from a clean state.
void clear_all_signals();

}  // namespace ent
}  // namespace qar
