#pragma once
// The terrain surface: around a level whose playing area is closed in by
// walls, a heightfield of chunks one chunk wider than the map on every side,
// with a hole cut exactly where the level's cells are. Its heights and
// shading come from a blurred coverage field of the level's cells; the
// surface program adds relief from a noise texture. Some levels show the
// starfield instead of it, or with it.
//
// Terrain styles: 0 to 3 choose the ground textures (2 also the second
// relief shape); -1 shows no terrain; -2 fades the terrain in along y and
// shows the starfield; -3 keeps what the last build made (the same level
// shown again); -4 shows the starfield alone.
//
// Level thumbnails build and draw a terrain of their own, in the Preview
// render context, so that the game's terrain is left as it was.
#include <cstddef>
#include <functional>
#include <span>

#include "engine/grid.hpp"

namespace qar {

class Map;
class Stars101;

namespace BgfxSurface {

// Fixed sizes of the chunk grid, (along x, along y).
inline constexpr GridRef chunk_size{13, 11};
inline constexpr GridRef chunk_skirt{1, 1};
inline constexpr GridRef faces_per_cell{4, 4};
inline constexpr GridRef faces_per_chunk{52, 44};
inline constexpr GridRef fencepost{1, 1};
inline constexpr GridRef chunk_verts{53, 45};
inline constexpr GridRef cell_verts{5, 5};

// One-time set-up when the view starts: the starfield, the vertex layout and
// the index buffer every chunk shares.
void init();
// Builds the terrain for a map (preview: for a level thumbnail), or keeps or
// switches off the current one, by style.
void init(Map* map, int style, bool preview);
// The y range over which style -2 fades the terrain in.
void set101Range(float y0, float y1);
// One game step: moves the starfield ahead of the game camera.
void process(float dt);
// The 3 x 3 chunks around the game camera's eye (and the starfield) into the
// current render context: the thumbnail's terrain in the Preview context,
// the game's elsewhere. Nothing while backgrounds are switched off.
void draw();
// Destroys every chunk's vertex buffer and the index buffer.
void cleanup();

// What the last build of one terrain (the game's, or the thumbnails') made.
struct BuildInfo {
    bool use_surface = false;
    bool is_101 = false;
    bool is_stars = false;
    int map_type = 0;
    GridRef map_size{0, 0};
    GridRef map_chunks{0, 0};
    GridRef board_size{0, 0};
    GridRef origin{0, 0};
    int grid_width = 0;   // vertex columns of the board
    int grid_height = 0;  // vertex rows
    int blur_passes = 0;
    std::size_t grid_vertices = 0;  // vertices worked out (a thumbnail's: its chunks and one around them)
    int chunks_built = 0;  // chunks that hold geometry
};
const BuildInfo& info(bool preview = false);
Stars101& stars();

// Called with every chunk's vertices as they are built (x, y, z, ao, ao per
// vertex, 53 x 45 rows first); for checks of the geometry.
extern std::function<void(int cx, int cy, std::span<const float> vertices)> chunk_observer;

}  // namespace BgfxSurface
}  // namespace qar
