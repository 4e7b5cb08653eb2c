#pragma once
// Inside of the vector layer (included only by vg/*.cpp).
#include "vg/vg.hpp"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace qar::vg {

// A scissor in device space: the transform from scissor space (centred on
// the rectangle) and the half extent; extent < 0 means no scissor.
struct Scissor {
    float xform[6] = {1, 0, 0, 1, 0, 0};
    float extent[2] = {-1, -1};
};

struct State {
    float xform[6] = {1, 0, 0, 1, 0, 0};
    Scissor scissor;
    Paint fill;
    Paint stroke;
    float stroke_width = 1;
    float alpha = 1;
    int font = 0;
    float font_size = 16;
    int align = Align::Left | Align::Baseline;
};

struct GlyphMetrics {
    float advance = 0;  // font units
    float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    bool empty = true;
};

struct Font {
    std::string name;
    std::shared_ptr<std::vector<std::uint8_t>> data;
    int face_index = 0;
    FT_Face face = nullptr;                 // metrics only, never sized
    cairo_font_face_t* cairo_face = nullptr;  // created on first drawing
    float ascender = 0, descender = 0, line_gap = 0;  // font units (hhea)
    std::vector<int> fallbacks;
    std::unordered_map<std::uint32_t, unsigned> glyph_of;
    std::unordered_map<unsigned, GlyphMetrics> metrics;
};

struct Image {
    int w = 0, h = 0;
    int flags = 0;
    std::vector<std::uint32_t> argb;  // premultiplied, native-endian ARGB
    cairo_surface_t* surface = nullptr;
    std::uint32_t generation = 0;
    bool from_texture = false;
    bool read_attempted = false;
    bool deleted = false;
    std::uint16_t texture = 0xFFFF;
};

// Append-only byte stream of a frame's drawing; two frames with equal
// streams rasterise to equal pixels.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static Box everything() { return {-1e30f, -1e30f, 1e30f, 1e30f}; }
    Box intersect(const Box& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    Box unite(const Box& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// One drawing operation of a recording and the device pixels it can touch.
struct OpSpan {
    std::size_t offset = 0, size = 0;
    Box box;
};

struct Recording {
    std::vector<std::uint8_t> bytes;
    std::vector<OpSpan> ops;
    void clear() {
        bytes.clear();
        ops.clear();
    }
    std::size_t begin_op() const { return bytes.size(); }
    void end_op(std::size_t offset, const Box& box) { ops.push_back({offset, bytes.size() - offset, box}); }
    void put(const void* p, std::size_t n) {
        auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void f(float v) { put(&v, sizeof v); }
    void i(std::int32_t v) { put(&v, sizeof v); }
    void u(std::uint32_t v) { put(&v, sizeof v); }
};

struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    template <typename T>
    T get() {
        T v;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    float f() { return get<float>(); }
    std::int32_t i() { return get<std::int32_t>(); }
    std::uint32_t u() { return get<std::uint32_t>(); }
};

namespace Op {
enum Enum : std::int32_t { Fill = 1, Stroke = 2, Glyphs = 3 };
}
namespace PathCmd {
enum Enum : std::int32_t { MoveTo = 0, LineTo = 1, BezierTo = 2, Close = 3 };
}
namespace PaintKind {
enum Enum : std::int32_t { Solid = 0, BoxGradient = 1, Image = 2 };
}

constexpr int max_states = 32;

struct Context {
    int flags = 0;
    std::vector<State> states;
    float window_w = 0, window_h = 0, ratio = 1;
    int pixel_w = 0, pixel_h = 0;

    std::vector<float> path;  // device-space commands of the current path
    Recording frame;
    Recording previous;

    cairo_surface_t* surface = nullptr;
    bool changed = false;
    int dirty[4] = {0, 0, 0, 0};  // x, y, w, h of the pixels last redrawn
    bool rasterised_once = false;

    // Shared with the rasteriser's faces, which may outlive the context.
    std::shared_ptr<FT_LibraryRec_> ft;
    std::vector<std::unique_ptr<Font>> fonts;

    std::unordered_map<int, Image> images;
    int next_image = 1;
    TextureReader texture_reader;

    State& state() { return states.back(); }
};

// Shared helpers between the vector layer's files.
void xform_multiply(float* t, const float* s);  // t = t * s (s applied after t)
void record_paint(Context& ctx, const Paint& paint, float alpha);
Box record_scissor(Context& ctx);  // returns the scissor's device box
Image* find_image(Context& ctx, int id);  // null for deleted images
Image* find_image_for_raster(Context& ctx, int id);
void purge_deleted_images(Context& ctx);
void ensure_image_filled(Context& ctx, Image& image);
void rasterise(Context& ctx, int x, int y, int w, int h);
void release_fonts(Context& ctx);
cairo_font_face_t* cairo_face_of(Context& ctx, int font);

}  // namespace qar::vg
