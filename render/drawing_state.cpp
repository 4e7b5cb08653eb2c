/*
 * Storage for the drawing state; both start null.
 */
#include "render/drawing_state.hpp"

namespace qar {

const Entity* s_current_entity = nullptr;
Map* g_draw_map = nullptr;

}  // namespace qar
