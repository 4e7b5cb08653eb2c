/*
 * Defines the view globals with their starting values; fill_noise refills the 64-entry table from
 * std::rand, and cell_noise repeats that table every 8 cells in x and y.
 */
#include "visuals/view_state.hpp"

#include <cstdlib>

namespace qar {

float g_time = 0;
int g_noisebuf[64] = {};
bool g_edit_mode = false;
bool g_drawing_swatch = false;
int g_frame_number = 0;
bool g_enable_shadows = true;
bool g_enable_morphing = true;
float g_customs_time = 0;
float g_team_1_time = 0;
float g_team_2_time = 0;
float g_safety_time = 0;
bool g_safety_state = false;
bool g_pegs_swapped = false;
float g_pickup_time = 0;

void fill_noise() {
    for (int& n : g_noisebuf) n = std::rand();
}

int cell_noise(GridRef cell) {
    // % keeps the sign of a negative operand, so x = -9 gives -1 and then 7.
    int x = ((cell.x % 8) + 8) % 8;
    int y = ((cell.y % 8) + 8) % 8;
    return g_noisebuf[x + 8 * y];
}

}  // namespace qar
