#pragma once
// The registration steps of the routine families, one file per family.
// register_compiled calls them in its fixed order; each step makes the
// statics it needs just before the names that need them and attaches its
// routines by archetype name.
namespace qar::families {

// Blocks (blocks.cpp).
void register_blocks();

// Floors, tiles and pits (floors.cpp).
void register_floor_tiles();
void register_plain_floors();
void register_named_floors();
void register_mirror_floors();
void register_explosive_floors();

// Walls and morph-tiled pieces (walls.cpp).
void register_half_walls();
void register_walls();
void register_force_floors();

// Doors, locks, keys and gems (doors.cpp).
void register_gems();
void register_locks_and_doors();
void register_gates();
void register_item_icons();
void register_team_locks();
void register_happy_doors();

// One-way gates, pegs, teleporters and team pieces (gates.cpp).
void register_one_ways();
void register_pegs();
void register_teleports();
void register_switcher();
void register_team_turner();
void register_warp();
void register_team_floors();

// The player and carried items (player.cpp).
void register_player();
void register_remote();
void register_portable_mirrors();
void register_manipulator();
void register_proximity_bomb();

// Guns, lasers, mirrors and projectiles (guns.cpp).
void register_shots();
void register_fixed_mirrors();
void register_guns();
void register_copiers();

// Enemies and creatures (creatures.cpp).
void register_onion();
void register_creatures();
void register_screen_robots();
void register_negotiator();

// Bombs and mines (bombs.cpp).
void register_item_bomb();
void register_tinted_bombs();
void register_mines();

// Machines, devices and collectibles (machines.cpp).
void register_receiver();
void register_machines_shot();
void register_devices();
void register_collectibles();
void register_gas();

}  // namespace qar::families
