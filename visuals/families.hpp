#pragma once
// The registration steps of the routine families, one file per family.
// register_compiled calls them in its fixed order; each step makes the
// statics it needs just before the names that need them and attaches its
// routines by archetype name.
namespace qar::families {

// Blocks.
void register_blocks();

// Floors, tiles and pits.
void register_floor_tiles();
void register_plain_floors();
void register_named_floors();
void register_mirror_floors();
void register_explosive_floors();

// Walls and morph-tiled pieces.
void register_half_walls();
void register_walls();
void register_force_floors();

}  // namespace qar::families
