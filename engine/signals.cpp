/*
 * Defines each signal the header declares: most as namespace-scope objects, and the bullet-safety
 * and inventory signals as function-local statics made on first call. clear_all_signals calls
 * clear on every one of them in turn, reaching the two function-local signals through their
 * getters. Listeners connect to these objects from elsewhere, and the signals live for the whole
 * program.
 */
#include "engine/signals.hpp"

namespace qar::ent {

Signal<const Bullet&> bullet_deflected;
Signal<const Bullet&> bullet_phased;
Signal<const Bullet&> bullet_died;
Signal<const Bullet&> bullet_blocked;
Signal<const Entity&> misfired;
Signal<> diamond_doors_opened;
Signal<> pegs_swapped;
Signal<> doors_locked;
Signal<> colour_doors_opened;
Signal<const Entity&> happy_door_transformed;
Signal<const Entity&> enemy_died;
Signal<> enemy_doors_opened;
Signal<> possessed;
Signal<GridRef, int> exploded;
Signal<const Save&> saved;
Signal<const Copier&> copier_copied;
Signal<const Entity&> entity_copied;
Signal<const Goal&> goal_exploded;
Signal<> player_grilled;
Signal<const Entity&> fell;
Signal<> force_floors_switched;
Signal<const Gun&> gun_fired;
Signal<const Gun&> gun_misfired;
Signal<const Entity&> missile_fired;
Signal<GridRef> pmanip_fired;
Signal<const Entity&> one_way_opened;
Signal<const Entity&> one_way_closed;
Signal<const Entity&> one_way_closed_smoothly;
Signal<const Bullet&> bullet_bounced;
Signal<> item_swapped;
Signal<> item_dropped;
Signal<> item_picked_up;
Signal<> player_died;
Signal<> player_squashed;
Signal<> player_phased;
Signal<> teams_flipped;
Signal<> team1_opened;
Signal<> team1_closed;
Signal<> team2_opened;
Signal<> team2_closed;
Signal<const Entity&, GridRef, GridRef> teleported;
Signal<const Entity&, const Archetype*> became;
Signal<const Entity&> warped;

// The signal is a function-local static, so it is built on the first call; code running during
// another file's static initialization therefore never reaches it unbuilt, which the
// namespace-scope signals above cannot promise.
Signal<Map*, bool>& get_bullet_safety_signal() {
    static Signal<Map*, bool> signal;
    return signal;
}

Signal<Player&>& get_inventory_changed_signal() {
    static Signal<Player&> signal;
    return signal;
}

// A signal added above must also be listed here; one left out of this list is never cleared by
// this call.
void clear_all_signals() {
    bullet_deflected.clear();
    bullet_phased.clear();
    bullet_died.clear();
    bullet_blocked.clear();
    misfired.clear();
    diamond_doors_opened.clear();
    pegs_swapped.clear();
    doors_locked.clear();
    colour_doors_opened.clear();
    happy_door_transformed.clear();
    enemy_died.clear();
    enemy_doors_opened.clear();
    possessed.clear();
    exploded.clear();
    saved.clear();
    copier_copied.clear();
    entity_copied.clear();
    goal_exploded.clear();
    player_grilled.clear();
    fell.clear();
    force_floors_switched.clear();
    gun_fired.clear();
    gun_misfired.clear();
    missile_fired.clear();
    pmanip_fired.clear();
    one_way_opened.clear();
    one_way_closed.clear();
    one_way_closed_smoothly.clear();
    bullet_bounced.clear();
    item_swapped.clear();
    item_dropped.clear();
    item_picked_up.clear();
    player_died.clear();
    player_squashed.clear();
    player_phased.clear();
    teams_flipped.clear();
    team1_opened.clear();
    team1_closed.clear();
    team2_opened.clear();
    team2_closed.clear();
    teleported.clear();
    became.clear();
    warped.clear();
    // Going through the getters makes these two signals now if nothing has used them yet, so
    // clearing them is never skipped.
    get_bullet_safety_signal().clear();
    get_inventory_changed_signal().clear();
}

}  // namespace qar::ent
