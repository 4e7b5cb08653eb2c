/*
 * Defines the renderer's program-wide state with its start values, and the lookup that turns a
 * grid cell into an entry of the 8 by 8 noise table.
 */
#include "render/view_state.hpp"

namespace qar {

int g_state = 0;
bool g_menu = true;
bool g_overworld = false;
bool g_palette = false;
bool g_drawing_swatch = false;
float g_palette_scroll = 0;

Game* g_game = nullptr;
int g_frame_number = 0;
int g_bgfx_width = 0;
int g_bgfx_height = 0;
bool g_vsync = true;
bool g_bgfx_vsync = true;
const char* g_render_cap_string = "Unknown";

bool g_safety_state = false;
bool g_was_holding = false;
bool g_pegs_swapped = false;

float g_time = 0;
bool g_edit_mode = false;
bool g_directx = false;
bool g_enable_shadows = true;
bool g_enable_morphing = true;
bool g_enable_instancing = true;
// Starts all zero, so cell_noise returns 0 for every cell until the table is written.
int g_noisebuf[64] = {};
float g_safety_time = 0;
GridRef g_current_location{0, 0};
float g_anim_time = 0;
float g_pickup_time = 0;
float g_team_1_time = 0;
float g_team_2_time = 0;
float g_customs_time = 0;

int cell_noise(GridRef cell) {
    // C++ % keeps the dividend's sign, so adding 8 and taking the remainder again folds negatives
    // into 0..7: x = -3 gives (-3 % 8 + 8) % 8 = 5, and x = 11 gives 3.
    const int x = ((cell.x % 8) + 8) % 8;
    const int y = ((cell.y % 8) + 8) % 8;
    return g_noisebuf[x + 8 * y];
}

}  // namespace qar
