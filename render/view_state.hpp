#pragma once
// The renderer's program-wide state. The view object holds none of its own:
// scene state, flags, render switches and time stamps live here, so that
// drawing routines, pages and off-screen views read them without a
// reference to the view. Main thread only.
#include "engine/grid.hpp"

namespace qar {

class Game;

// The scene: 0 nothing (the frame is cleared and shown empty), 1 game,
// 2 menu background, 3 unlocked-piece turntable, 4 hub.
extern int g_state;
extern bool g_menu;             // a menu is shown over the scene; true at start
extern bool g_overworld;        // the hub was entered and not left for a menu or the game
extern bool g_edit_mode;        // the level editor is open
extern bool g_palette;          // the editor's palette replaces the level
extern bool g_drawing_swatch;   // only while the frame draws into the swatch
extern float g_palette_scroll;  // the palette's scroll position

extern Game* g_game;             // the game the view was built with (may be null)
extern float g_time;             // renderer clock in seconds, advanced at the start of every frame
extern int g_frame_number;       // finished frames
extern int g_bgfx_width;         // the back-buffer size the renderer was last reset to
extern int g_bgfx_height;
extern bool g_vsync;             // wanted vertical sync
extern bool g_bgfx_vsync;        // the vertical sync the renderer was last reset with
extern const char* g_render_cap_string;  // "OpenGL", ... or "Unknown"
extern bool g_directx;

// Render switches, all on at start. Shadows and morphing are written only by
// the debug reset key; the off-screen views clear instancing while they draw.
extern bool g_enable_shadows;
extern bool g_enable_morphing;
extern bool g_enable_instancing;

// Per-cell variation for drawing routines: see cell_noise.
extern int g_noisebuf[64];
// Entry (x mod 8) + 8 (y mod 8), both remainders non-negative.
int cell_noise(GridRef cell);

// Whether the game's map had live bullets at the last step, and g_time when
// that last changed.
extern bool g_safety_state;
extern float g_safety_time;

// The cell being drawn and the seconds since its view time stamp, set per
// cell by draw_game.
extern GridRef g_current_location;
extern float g_anim_time;

// Time stamps and toggles written by the view's game-event hooks; never
// reset, so a new map sees old changes as long finished.
extern float g_pickup_time;   // the player picked up, swapped or dropped an item
extern float g_team_1_time;   // Team1 doors opened or closed
extern float g_team_2_time;   // Team2 doors opened or closed
extern bool g_was_holding;    // the player carried an item at the last inventory change
extern float g_customs_time;  // the player went from empty-handed to carrying or back
extern bool g_pegs_swapped;   // toggled whenever the pegs swap

}  // namespace qar
