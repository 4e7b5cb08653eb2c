#pragma once
// The renderer's program-wide state that drawing routines read: the clock,
// the per-cell noise, the editor flag, the render switches and the time
// stamps of game events. The view writes them; routines only read them.
#include "engine/grid.hpp"

namespace qar {

// Renderer clock in seconds, advanced by the frame time at the start of every frame.
extern float g_time;
// 64 values of rand() drawn when the view starts (fill_noise).
extern int g_noisebuf[64];
// The level editor is open.
extern bool g_edit_mode;
// True only while the frame draws the editor's brush swatch.
extern bool g_drawing_swatch;
// Frames the view has finished.
extern int g_frame_number;
// Render switches, true at start.
extern bool g_enable_shadows;
extern bool g_enable_morphing;
// g_time when the view last saw these game events.
extern float g_customs_time;
extern float g_team_1_time;
extern float g_team_2_time;
extern float g_safety_time;
// Toggled whenever the pegs swap sides.
extern bool g_pegs_swapped;
// Whether the game's map had live bullets at the last step.
extern bool g_safety_state;
extern float g_pickup_time;

// Fills g_noisebuf with 64 successive rand() values, element 0 first.
void fill_noise();

// The cell noise of a cell: entry (x mod 8) + 8 (y mod 8), remainders taken
// non-negative, so (-1, -1) reads entry 63.
int cell_noise(GridRef cell);

}  // namespace qar
