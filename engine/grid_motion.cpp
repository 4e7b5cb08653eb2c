// The active movers' per-tick work. Until the grid mover and the motion
// resolver exist no mover can be active, so both steps have nothing to do;
// Map::process already calls them where the tick's order of work needs them.
#include "engine/Map.hpp"

namespace qar {

void GridMapAspect::process_new_motion(Map*) {}

void GridMapAspect::update_positions(Map*) {}

}  // namespace qar
