#pragma once
// The drawing toolkit the routines share: the four quarter-turn matrices,
// facing, shadow decals, floor tiles from a texture, pits whose walls follow
// the depths of the neighbouring cells and the roll of a cube between cells.
// Everything composes in place on the top of s_transform_stack; nothing
// here allocates while drawing.
//
// Drawing space: one cell is one world unit, z up; models face +y, and
// quarter turn k carries +y to the direction of angle k (0 up, 1 left,
// 2 down, 3 right).
#include <functional>

#include "engine/grid.hpp"
#include "render/draw.hpp"

namespace qar {

class Entity;
class MeshMat;
struct Mesh;

// Rotations about z by -k quarter turns.
extern float s_quarter_turn_matrices[4][16];

void init_matrices();
const float* quarter_turn_matrix(int k);

float get_warp_z();

// Matrices in the renderer's layout (translation in 12-14; points are rows).
void mtx_rotate_x(float* m, float angle);
void mtx_rotate_y(float* m, float angle);
void mtx_rotate_z(float* m, float angle);
void mtx_scale(float* m, float sx, float sy, float sz);

// In-place edits of the top: the top becomes (turn or scale) x top.
void turn(int quarter_turn);
void rotate_x(float angle);
void rotate_y(float angle);
void rotate_z(float angle);
void scale(float s);
void scale(float sx, float sy, float sz);
// Adds dz to the translation's z: the world's vertical, whatever the top's turn.
void lift(float dz);
// Adds (u, v) to the translation's x and y, whatever the top's turn.
void shift(float u, float v);
// Sets the colour multiplier's red, green and blue; alpha is kept.
void set_rgb(float r, float g, float b);

// Turns the top by the current entity's facing; a preview faces down and a
// mover facing nowhere is not turned.
void orient();

// When shadows are on: scales the top's axes by `scale` in place (the
// translation stays) and draws the decal. The top stays scaled.
void draw_shadow(MeshMat* decal, float scale);

// The yellow arrow a piece that sends things its way (a gun, a gravity
// block) shows on its top, so that its way reads at a glance from above:
// made at registration, drawn flat at height z, `size` cells across,
// pointing +y of the top's turn. The top is left as it was.
MeshMat* make_way_arrow();
void draw_way_arrow(MeshMat* arrow, float z, float size);

// Registers for `name` a floor tile: the top turned by the quarter turn,
// then `mesh` with the floor material of the texture entry.
void def_floor(const char* name, Mesh* mesh, int texture_entry, int quarter_turn);

// The pit depth seen in the four neighbours (up, left, down, right) of the
// current entity's cell: the last kind there of non-zero depth, the list
// after the tile. All 0 with morphing off or no current entity.
void get_pit_morph_result(float depths[4]);

// A sunk cell: a wall piece toward every neighbour of another depth, at the
// neighbour's depth, then the floor at the cell's own depth.
void draw_pit(MeshMat* wall, MeshMat* floor);

// a - floor(a / b) b: for b > 0 in [0, b), also for negative a.
float good_fmod(float a, float b);

// Lifts and turns the top for a cube rolling between cells.
void transform_rolling_cube();

// Giving way to movers. A predicate true for a grid mover, counting FBlocks
// only when asked; tiles and entities that do not move never count.
std::function<bool(const Entity&)> shy_present(bool include_fblocks);
// For the current entity's cell of g_draw_map: -1 while a mover (not an
// FBlock) stands in it, else the distance in cells of the nearest mover
// heading into it, less 1, capped at 0; 0 without an entity or a map.
float shy();

// The cell of the current entity (its position rounded to a cell).
GridRef current_cell();
// The cell noise of the current entity's cell; 0 without an entity.
int entity_noise();

}  // namespace qar
