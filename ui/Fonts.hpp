#pragma once
// The user interface's fonts: seven faces from the asset pack, numbered 0-6
// in creation order (ui/GUI.hpp, Font), and two international fallback
// faces of the system found with fontconfig.
#include <vector>

#include "vg/vg.hpp"

namespace qar {

// Creates the seven pack fonts in their order and makes the dingbat face
// the fallback of the button face.
void load_fonts(vg::Context* ctx);

// Finds a Japanese and then a Chinese face and makes each a fallback of the
// button face. Returns one font id per face, -1 for a face that could not be
// found or loaded (logged; the interface goes on without it).
std::vector<int> load_international_fonts(vg::Context* ctx);

}  // namespace qar
