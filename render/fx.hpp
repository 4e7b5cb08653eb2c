#pragma once
// The game's visual effects: fourteen particle systems, each drawn with one
// material. Game events reach them through the trigger functions; two
// creature routines emit into the glow systems every frame. Every random
// number here comes from the standard generator rand(), never from a map's
// generator, so effects never disturb replays.
#include "engine/grid.hpp"
#include "render/particles.hpp"

namespace qar {

struct Material;

// A particle system with the material it is drawn with (null until init_fx,
// and null for good when the material table lacks the name).
struct PSMat {
    ParticleSystem ps;
    Material* material = nullptr;
};

namespace fx {
extern PSMat explosion_fire, explosion_smoke, explosion_shockwave, copier, save_tech, save_text, win, shoot,
    neg_ember, ember;
extern PSMat locks[4];
// Every system in the order of updating and drawing; filled by init_fx.
extern std::vector<PSMat*> all;
}  // namespace fx

// Materials, quotas, affectors and ramps of every system. Runs once, when the
// view starts, after the material table and the mesh loader.
void init_fx();
// One update of every system.
void update_fx(float dt);
// One draw per system with live particles, into its material's pass of the
// current render context.
void draw_fx();

// Cells are whole cells (one world unit each); fine positions are in
// 4096ths of a cell.
// An explosion; kind as the exploded signal gives it (0 plain, 1 ring of a
// bomb, 2 centre of a bomb, 3 colour lock, 4 "WBomb" at its own cell, 5 ring
// of a "WBomb").
void fx_explode(GridRef cell, int kind);
void fx_copy(GridRef cell);
void fx_save(GridRef cell);
void fx_win(GridRef cell);
// Colour locks 0 to 3; other numbers are ignored.
void fx_lock(GridRef cell, int lock);
void fx_shoot(GridRef cell, Direction d);
void fx_bullet_die(Coord at, Direction d);
void fx_ember(Coord at, float height);
void fx_neg_ember(Coord at);

}  // namespace qar
