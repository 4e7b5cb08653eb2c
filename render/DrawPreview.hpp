#pragma once
// Level thumbnails: a whole map drawn from straight above into a new texture
// (the Preview render context), framed around the part of the map near the
// player that a small search finds fullest.
#include "engine/grid.hpp"
#include "gfx/gfx.hpp"

namespace qar {

class Map;

// Draws a thumbnail of the map, width x height pixels, into a new BGRA8
// texture whose handle goes into the first 16 bits at texture_out; the
// caller owns the texture. size_out = width x height x 4 bytes (either may be
// null: the preview cache reads no size). The pixels are drawn when the frame
// is submitted and stay on the GPU.
void DrawPreview(Map* map, int width, int height, void* texture_out, unsigned long* size_out);
// The thumbnail's centre (3 floats): of the nine windows around the player,
// six cells apart across and three up and down, the fullest, a step away
// paying 0.5 per step; (0, 0, 0) without a player.
void FindNiceView(Map* map, float* out);
// How full the 13 x 7 cells around the centre are: -1 per empty cell, -0.2
// per wall.
float ScoreView(Map* map, GridRef centre);

// The frame buffer of the last thumbnail, kept until the next one.
extern gfx::FrameBufferHandle preview_framebuffer;

}  // namespace qar
