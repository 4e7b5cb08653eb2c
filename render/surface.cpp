#include "render/surface.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/MapAnalysis.hpp"
#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "entities/exits.hpp"
#include "entities/player.hpp"
#include "gfx/gfx.hpp"
#include "render/Material.hpp"
#include "render/RenderContext.hpp"
#include "render/Texture.hpp"
#include "render/options.hpp"
#include "render/TrackingCamera.hpp"
#include "render/shaders.hpp"
#include "render/stars101.hpp"
#include "shell/diagnostics.hpp"
#include "shell/log.hpp"

namespace qar {


namespace BgfxSurface {

std::function<void(int, int, std::span<const float>)> chunk_observer;

namespace {

struct Chunk {
    gfx::VertexBufferHandle vertex_buffer;  // invalid: no geometry
};

// One terrain: the game's, or the one thumbnails build for themselves.
struct Terrain {
    BuildInfo info;
    std::vector<Chunk> chunks;  // cx + cy * map_chunks.x
    Material* material = nullptr;
};

Terrain game_terrain;
Terrain preview_terrain;

gfx::VertexLayout vertex_decl;
gfx::IndexBufferHandle indices;
// Work grids of a build, one value per grid vertex; emptied after every
// build with their capacity kept.
std::vector<float> heights, ao, buf, mask;
float y0_101 = 0, y1_101 = 0;
Stars101 stars101;

constexpr std::uint64_t fade_state = 0x6565017;  // colour without alpha, depth test, alpha blending

// Not normalised: its sum is 1.32, so coverage spreads and saturates.
const float blur_kernel[25] = {
    0, 0,    0.01f, 0,    0,     //
    0, 0.03f, 0.04f, 0.03f, 0,   //
    0.01f, 0.04f, 1, 0.04f, 0.01f,  //
    0, 0.03f, 0.04f, 0.03f, 0,   //
    0, 0,    0.01f, 0,    0,     //
};

void destroy_chunks(Terrain& t) {
    for (Chunk& c : t.chunks) {
        if (gfx::is_valid(c.vertex_buffer)) gfx::destroy(c.vertex_buffer);
        c.vertex_buffer = gfx::VertexBufferHandle{};
    }
}

// Ground textures by style; other styles keep the ones they find.
void set_style_textures(Material* m, int style) {
    struct Row {
        int style, first, second;
    };
    static constexpr Row rows[] = {{0, 274, 507}, {-2, 274, 507}, {1, 274, 248}, {2, 307, 525}, {3, 522, 274}};
    for (const Row& r : rows) {
        if (r.style != style) continue;
        m->texture1 = get_texture(r.first);
        m->texture2 = get_texture(r.second);
    }
}

LogStream& operator<<(LogStream& log, GridRef g) { return log << "[" << g.x << " " << g.y << "]"; }

Terrain& current_terrain() { return RenderContext::id == 2 ? preview_terrain : game_terrain; }

// The part of the board's vertex grid a build works out: all of it, or for
// a thumbnail its chunks and the vertex beyond them on every side that the
// rim test reads. The work grids hold these vertices alone, rows first.
struct Span {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
    int width() const { return x1 - x0; }
    std::size_t at(int c, int r) const { return std::size_t((r - y0) * width() + (c - x0)); }
    std::size_t count() const { return std::size_t(width()) * std::size_t(y1 - y0); }
};

// Fills the chunks of the window [w0, w1) from the base heights and coverage.
void build_chunks(Terrain& t, GridRef w0, GridRef w1, const Span& span) {
    const BuildInfo& in = t.info;
    std::vector<float> vertices(std::size_t(chunk_verts.x * chunk_verts.y * 5));
    for (int cy = 0; cy < in.map_chunks.y; ++cy) {
        for (int cx = 0; cx < in.map_chunks.x; ++cx) {
            Chunk& chunk = t.chunks[std::size_t(cx + cy * in.map_chunks.x)];
            chunk.vertex_buffer = gfx::VertexBufferHandle{};
            if (cx < w0.x || cx >= w1.x || cy < w0.y || cy >= w1.y) continue;
            float* out = vertices.data();
            for (int r = 0; r < chunk_verts.y; ++r) {
                for (int c = 0; c < chunk_verts.x; ++c) {
                    const std::size_t g = span.at(faces_per_chunk.x * cx + c, faces_per_chunk.y * cy + r);
                    *out++ = float(chunk_size.x * cx - in.origin.x - chunk_size.x) - 0.5f + float(c) / 4;
                    *out++ = float(chunk_size.y * cy - in.origin.y - chunk_size.y) - 0.5f + float(r) / 4;
                    *out++ = heights[g];
                    *out++ = ao[g];
                    *out++ = ao[g];
                }
            }
            if (chunk_observer) chunk_observer(cx, cy, vertices);
            const auto bytes = std::uint32_t(vertices.size() * sizeof(float));
            chunk.vertex_buffer = gfx::create_vertex_buffer(gfx::copy(vertices.data(), bytes), vertex_decl);
            ++t.info.chunks_built;
        }
    }
}

void build(Terrain& t, Map* map, int style, bool preview, const Entity* player) {
    BuildInfo& in = t.info;
    in.map_type = style;
    if (!t.material) {
        t.material = mkmat();
        t.material->program = g_surface_program;
        t.material->texture3 = get_texture(296);
        // Terrain is no floor: it writes the object stencil, so that shadows,
        // which land only where floors are nearest, stay off it.
        t.material->stencil = obj_stencil;
    }
    set_style_textures(t.material, style);

    in.map_size = map->get_size();
    in.origin = map->get_origin();
    in.map_chunks = {(in.map_size.x + chunk_size.x - 1) / chunk_size.x + 2 * chunk_skirt.x,
                     (in.map_size.y + chunk_size.y - 1) / chunk_size.y + 2 * chunk_skirt.y};
    in.board_size = {in.map_chunks.x * chunk_size.x, in.map_chunks.y * chunk_size.y};
    const int W = in.board_size.x * faces_per_cell.x + fencepost.x;
    const int H = in.board_size.y * faces_per_cell.y + fencepost.y;
    in.grid_width = W;
    in.grid_height = H;

    destroy_chunks(t);
    // Large maps and thumbnails skip the blur; small maps get two passes.
    const int cells = in.map_size.x * in.map_size.y;
    in.blur_passes = preview || cells > 6400 ? 0 : cells > 2500 ? 1 : 2;

    GridRef w0{0, 0}, w1 = in.map_chunks;
    Span span{0, 0, W, H};
    if (preview) {
        // Only the chunks around the player: a thumbnail shows no more, and
        // without the blur a vertex reads no further than its neighbours.
        const GridRef cell = player->get_position().square();
        const GridRef p{(cell.x + in.origin.x) / chunk_size.x + 1, (cell.y + in.origin.y) / chunk_size.y + 1};
        w0 = {std::max(p.x - 1, 0), std::max(p.y - 1, 0)};
        w1 = {std::min(p.x + 2, in.map_chunks.x), std::min(p.y + 2, in.map_chunks.y)};
        log << "Preview; pcc=" << p << ", w0=" << w0 << ", w1=" << w1 << "\n";
        span = {std::max(faces_per_chunk.x * w0.x - 1, 0), std::max(faces_per_chunk.y * w0.y - 1, 0),
                std::min(faces_per_chunk.x * w1.x + fencepost.x + 1, W),
                std::min(faces_per_chunk.y * w1.y + fencepost.y + 1, H)};
    }
    const std::size_t n = span.count();
    in.grid_vertices = n;
    heights.assign(n, 0);
    mask.assign(n, 0);
    buf.resize(n);
    ao.resize(n);

    // Coverage: every cell that holds something other than a tunnel. A cell
    // covers the 5 x 5 vertices from (52 + 4a, 44 + 4b); only the cells that
    // reach the span are read (truncation keeps both bounds on the safe side).
    const int a0 = std::max((span.x0 - faces_per_chunk.x - 4) / 4, 0);
    const int a1 = std::min((span.x1 - 1 - faces_per_chunk.x) / 4 + 1, in.map_size.x);
    const int b0 = std::max((span.y0 - faces_per_chunk.y - 4) / 4, 0);
    const int b1 = std::min((span.y1 - 1 - faces_per_chunk.y) / 4 + 1, in.map_size.y);
    for (int b = b0; b < b1; ++b) {
        for (int a = a0; a < a1; ++a) {
            const GridRef cell{a - in.origin.x, b - in.origin.y};
            if (MapUtils::is_empty(map, cell) || MapUtils::has(map, cell, ent::Tunnel_a)) continue;
            for (int j = 0; j < cell_verts.y; ++j)
                for (int i = 0; i < cell_verts.x; ++i) {
                    const int c = faces_per_chunk.x + 4 * a + i, r = faces_per_chunk.y + 4 * b + j;
                    if (c < span.x0 || c >= span.x1 || r < span.y0 || r >= span.y1) continue;
                    heights[span.at(c, r)] = 1;
                    mask[span.at(c, r)] = -1;
                }
        }
    }
    // The rim: covered vertices beside an uncovered one.
    for (int r = span.y0; r < span.y1; ++r)
        for (int c = span.x0; c < span.x1; ++c) {
            const std::size_t g = span.at(c, r);
            if (heights[g] != 1) continue;
            bool open = false;
            for (int dr = -1; dr <= 1 && !open; ++dr)
                for (int dc = -1; dc <= 1 && !open; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    if ((dr || dc) && rr >= span.y0 && rr < span.y1 && cc >= span.x0 && cc < span.x1 &&
                        heights[span.at(cc, rr)] == 0)
                        open = true;
                }
            if (open) mask[g] = 1;
        }

    ao = heights;
    for (int i = 0; i < in.blur_passes; ++i) {
        convolve(span.width(), span.y1 - span.y0, ao.data(), buf.data(), 5, 5, blur_kernel);
        std::swap(ao, buf);
    }

    for (std::size_t g = 0; g < n; ++g) {
        if (mask[g] == -1) {
            heights[g] = -5;
        } else if (mask[g] == 1) {
            heights[g] = 0.25f;
        } else {
            const float k = 0.8f - 0.3f * ao[g];
            heights[g] = (k - 0.25f) * (1 - k) + 0.25f;
        }
    }

    t.chunks.resize(std::size_t(in.map_chunks.x * in.map_chunks.y));
    in.chunks_built = 0;
    build_chunks(t, w0, w1, span);

    heights.clear();
    buf.clear();
    mask.clear();
    ao.clear();
}

}  // namespace

const BuildInfo& info(bool preview) { return preview ? preview_terrain.info : game_terrain.info; }
Stars101& stars() { return stars101; }

void init() {
    stars101.init();
    vertex_decl.begin()
        .add(gfx::Attrib::Position, 3, gfx::AttribType::Float)
        .add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float)
        .end();
    if (gfx::is_valid(indices)) gfx::destroy(indices);
    std::vector<std::uint16_t> idx;
    idx.reserve(std::size_t(faces_per_chunk.x * faces_per_chunk.y * 6));
    auto v = [](int r, int c) { return std::uint16_t(r * chunk_verts.x + c); };
    // Both triangles of a quad run counter-clockwise seen from above.
    for (int i = 0; i < faces_per_chunk.y; ++i)
        for (int k = 0; k < faces_per_chunk.x; ++k)
            idx.insert(idx.end(), {v(i, k + 1), v(i + 1, k), v(i, k), v(i + 1, k + 1), v(i + 1, k), v(i, k + 1)});
    indices = gfx::create_index_buffer(gfx::copy(idx.data(), std::uint32_t(idx.size() * sizeof(std::uint16_t))));
}

void init(Map* map, int style, bool preview) {
    Terrain& t = preview ? preview_terrain : game_terrain;
    BuildInfo& in = t.info;
    // The same level shown again keeps everything the last build made,
    // starfield flags included.
    if (style == -3) return;
    in.is_101 = style == -2;
    in.is_stars = style == -2 || style == -4;
    const Entity* player = map ? map->find_one(ent::Player_a) : nullptr;
    if (style == -1 || !player) {
        in.use_surface = false;
        return;
    }
    if (!g_enable_backgrounds) return;
    in.use_surface = MapAnalysis::is_sealed(map);
    if (!in.use_surface) return;
    build(t, map, style, preview, player);
}

void set101Range(float y0, float y1) {
    y0_101 = y0;
    y1_101 = y1;
}

void process(float dt) {
    const BuildInfo& in = game_terrain.info;
    if (!g_enable_backgrounds || !in.use_surface || !in.is_stars) return;
    float eye[3];
    g_camera.get_pos(eye);
    const float source[3] = {eye[0], eye[1] + 10, 0};
    stars101.set_source(source);
    stars101.process(dt);
}

void draw() {
    Terrain& t = current_terrain();
    const BuildInfo& in = t.info;
    if (!g_enable_backgrounds || !in.use_surface) return;
    float eye[3];
    g_camera.get_pos(eye);
    const GridRef camera_chunk{(int(eye[0]) + in.origin.x) / chunk_size.x + 1,
                               (int(eye[1]) + in.origin.y) / chunk_size.y + 1};
    const float shape[4] = {in.map_type == 2 ? 1.0f : 0.0f, 0, 0, 0};
    float f = 1;
    if (in.is_101) {
        f = std::max(0.0f, (eye[1] - y0_101) / (y1_101 - y0_101));
        stars101.draw();
        f = std::min(f, 1.0f);
    } else if (in.is_stars) {
        stars101.draw();
        return;
    }
    const float color_mul[4] = {1, 1, 1, f};
    Material* m = t.material;
    if (!m || !m->program) return;
    if (f == 1) {
        m->view = Pass::Objects;
        m->state = gfx::STATE_DEFAULT;
    } else {
        m->view = Pass::TransparentObjects;
        m->state = fade_state;
    }
    for (int cy = camera_chunk.y - 1; cy <= camera_chunk.y + 1; ++cy) {
        for (int cx = camera_chunk.x - 1; cx <= camera_chunk.x + 1; ++cx) {
            if (cx < 0 || cy < 0 || cx >= in.map_chunks.x || cy >= in.map_chunks.y) continue;
            const Chunk& chunk = t.chunks[std::size_t(cx + cy * in.map_chunks.x)];
            if (!gfx::is_valid(chunk.vertex_buffer)) continue;
            set_common_uniforms(false);
            use_material(m);
            gfx::set_uniform(g_u_terrain_shape_uniform, shape);
            gfx::set_uniform(g_u_terrain_color_mul_uniform, color_mul);
            gfx::set_vertex_buffer(0, chunk.vertex_buffer);
            gfx::set_index_buffer(indices);
            gfx::set_marker("Surface Chunk");
            gfx::submit(gfx::ViewId(RenderContext::offset + m->view), m->program->handle, 10);
        }
    }
}

void cleanup() {
    destroy_chunks(game_terrain);
    destroy_chunks(preview_terrain);
    if (gfx::is_valid(indices)) gfx::destroy(indices);
    indices = gfx::IndexBufferHandle{};
}

}  // namespace BgfxSurface
}  // namespace qar
