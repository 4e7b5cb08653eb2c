#pragma once
// Pictures of the asset pack as images of the drawing layer.
#include "vg/vg.hpp"

namespace qar::Image {

// The image of a PNG entry of the asset pack, made with the given image
// flags (vg::ImageFlag); 0 when the entry does not hold a picture (logged).
// The caller keeps the image for the run.
int load(vg::Context* ctx, int entry, int flags);

}  // namespace qar::Image
