#pragma once
// The drawing routines of every visible archetype, registered by name into
// the view's registry (render/routines.hpp) when the view starts.
#include "render/routines.hpp"

namespace qar {

// Makes the shared drawing resources and attaches every routine. Runs once,
// when the view starts, after the programs, uniforms, materials and mesh
// loader exist.
void register_compiled();

// Installs register_compiled as the view's routines; the program does it at
// start-up, before it makes the view.
void install_routines();

}  // namespace qar
