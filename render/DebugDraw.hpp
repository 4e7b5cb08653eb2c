#pragma once
// Coloured line segments at the top transform, for developers; the frame
// never calls them.
#include "gfx/gfx.hpp"

namespace qar {

class DebugDraw {
public:
    // Position (3 floats) and colour 0 (4 floats).
    static gfx::VertexLayout vertex_decl;

    static void init();
    // One segment in the colour rgba; skipped when the frame has no transient
    // vertex space left for it.
    static void line(float* from, float* to, float* rgba);
    // The outline of a square in the plane z = centre[2]; half_size[0] is
    // the half width of both sides.
    static void rectz(float* centre, float* half_size, float* rgba);
};

}  // namespace qar
