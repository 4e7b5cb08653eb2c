#pragma once
// The vector-drawing layer of the user interface: immediate-mode paths,
// paints, transforms, scissor, images and text, recorded during a frame and
// rasterised into a CPU image at the window's pixel size when the frame ends.
//
// Coordinates are window units; the pixel ratio given to begin_frame maps
// them to pixels. Colours are straight (not premultiplied) RGBA.
//
// Nothing here exposes the rasteriser or any graphics API: the renderer
// uploads frame_image() and fills images made over its textures through a
// TextureReader.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qar::vg {

struct Context;

namespace CreateFlag {
enum Enum : int { Antialias = 1 };
}

namespace Align {
enum Enum : int {
    // Horizontal: the x given to text calls is the left edge, centre or right edge.
    Left = 1,
    Center = 2,
    Right = 4,
    // Vertical: the y given is the ascender, the middle of ascender and
    // descender, the descender, or the baseline.
    Top = 8,
    Middle = 16,
    Bottom = 32,
    Baseline = 64,
};
}

// Arc direction; Clockwise turns with increasing angles (y grows downwards).
namespace Winding {
enum Enum : int { CounterClockwise = 1, Clockwise = 2 };
}

namespace ImageFlag {
// The pixels already carry premultiplied alpha and are used as they are.
enum Enum : int { Premultiplied = 16 };
}

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
Color rgbaf(float r, float g, float b, float a);

// A fill or stroke paint: a solid colour, a box gradient or an image pattern.
struct Paint {
    float xform[6] = {1, 0, 0, 1, 0, 0};
    float extent[2] = {0, 0};
    float radius = 0;
    float feather = 1;
    Color inner_color;
    Color outer_color;
    int image = 0;
};

// One glyph of a laid-out text: `str` points at its first byte; `x` is its
// pen position, `minx`/`maxx` its left and right edges (ink or advance,
// whichever reaches further).
struct GlyphPosition {
    const char* str = nullptr;
    float x = 0;
    float minx = 0;
    float maxx = 0;
};

// One wrapped row: the bytes [start, end) are drawn, `next` is where the
// following row begins (after skipped blanks or the line break).
struct TextRow {
    const char* start = nullptr;
    const char* end = nullptr;
    const char* next = nullptr;
    float width = 0;
    float minx = 0;
    float maxx = 0;
};

// The rasterised frame. Pixels are 4 bytes each, premultiplied alpha, in
// the byte order B, G, R, A; rows are `stride` bytes apart, top row first.
// `changed` is false when end_frame found the frame's drawing identical to
// the previous frame's and left the pixels untouched (nothing to upload);
// when it is true, only the dirty rectangle holds new pixels. The pointer
// stays valid until the next end_frame or delete_context.
struct FrameImage {
    const std::uint8_t* pixels = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    bool changed = false;
    int dirty_x = 0, dirty_y = 0, dirty_w = 0, dirty_h = 0;
};

// Fills `rgba` (width * height * 4 bytes) with the contents of a renderer
// texture, rows in the texture's own order (row 0 first); returns false
// when the texture cannot be read.
using TextureReader = std::function<bool(std::uint16_t texture, int width, int height, std::uint8_t* rgba)>;

// --- Context and frame ---------------------------------------------------
Context* create_context(int flags = CreateFlag::Antialias);
void delete_context(Context* ctx);

// Starts a frame: forgets the previous frame's drawing, resets the state
// stack to one default state (white fill, black stroke, width 1, no
// scissor, font 0 at size 16, left + baseline alignment).
void begin_frame(Context* ctx, float window_width, float window_height, float pixel_ratio);
// Ends the frame: rasterises it unless it equals the previous frame.
void end_frame(Context* ctx);
FrameImage frame_image(const Context* ctx);
// Writes the last rasterised frame as a PNG (whole file, or nothing).
bool write_png(const Context* ctx, const std::string& path);

// --- State ---------------------------------------------------------------
void save(Context* ctx);
void restore(Context* ctx);
void global_alpha(Context* ctx, float alpha);

// --- Transforms (2x3 matrices [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f)
void reset_transform(Context* ctx);
void translate(Context* ctx, float x, float y);
void scale(Context* ctx, float x, float y);
void current_transform(Context* ctx, float xform[6]);
bool transform_inverse(float dst[6], const float src[6]);
void transform_point(float& dst_x, float& dst_y, const float xform[6], float src_x, float src_y);

// --- Scissor: a new scissor replaces the previous one (it does not
// intersect it); it is taken in the current transform and kept in the state.
void scissor(Context* ctx, float x, float y, float w, float h);
void reset_scissor(Context* ctx);

// --- Paints ----------------------------------------------------------------
void fill_color(Context* ctx, Color color);
void stroke_color(Context* ctx, Color color);
void fill_paint(Context* ctx, const Paint& paint);
void stroke_width(Context* ctx, float width);
// A rounded box (x, y, w, h, corner radius r) whose edge fades over
// `feather` from the inner to the outer colour.
Paint box_gradient(Context* ctx, float x, float y, float w, float h, float r, float feather, Color inner,
                   Color outer);
// The image scaled to the rectangle (ox, oy, ex, ey). A negative extent
// mirrors the image inside the same rectangle along that axis.
Paint image_pattern(Context* ctx, float ox, float oy, float ex, float ey, float angle, int image, float alpha);

// --- Paths -----------------------------------------------------------------
void begin_path(Context* ctx);
void move_to(Context* ctx, float x, float y);
void line_to(Context* ctx, float x, float y);
void close_path(Context* ctx);
void rect(Context* ctx, float x, float y, float w, float h);
void rounded_rect(Context* ctx, float x, float y, float w, float h, float r);
void circle(Context* ctx, float cx, float cy, float r);
void arc(Context* ctx, float cx, float cy, float r, float a0, float a1, int direction);
// Every sub-path is filled as solid; overlapping sub-paths fill their union.
void fill(Context* ctx);
void stroke(Context* ctx);

// --- Images (ids start at 1 and are never reused; 0 means none) -----------
int create_image_rgba(Context* ctx, int w, int h, int flags, const std::uint8_t* data);
// Decodes a PNG (or another format the decoder knows) from memory.
int create_image_mem(Context* ctx, int flags, const std::uint8_t* data, std::size_t size);
// An image over a renderer texture; its pixels are fetched with the
// context's texture reader the first time it is drawn.
int create_image_from_texture(Context* ctx, std::uint16_t texture, int w, int h, int flags);
void set_texture_reader(Context* ctx, TextureReader reader);
// Replaces an image's pixels (w * h RGBA, same convention as at creation).
void update_image(Context* ctx, int image, const std::uint8_t* data);
bool image_size(Context* ctx, int image, int& w, int& h);
void delete_image(Context* ctx, int image);

// --- Fonts (ids follow creation order from 0; -1 on failure) ---------------
int create_font_mem(Context* ctx, std::string_view name, std::vector<std::uint8_t> data, int face_index = 0);
int create_font(Context* ctx, std::string_view name, const std::string& path, int face_index = 0);
int find_font(Context* ctx, std::string_view name);
// Glyphs missing from `base` are taken from `fallback` (tried in the order added).
bool add_fallback_font_id(Context* ctx, int base, int fallback);
void font_face_id(Context* ctx, int font);
// The size is the height from ascender to descender, not the em size.
void font_size(Context* ctx, float size);
void text_align(Context* ctx, int align);

// Text is UTF-8 up to `end` (null: up to the terminating zero). Bytes that
// do not form a character (invalid or cut-off sequences) are skipped.
// Returns the x where the next text would start.
float text(Context* ctx, float x, float y, const char* string, const char* end = nullptr);
// Returns the advance; `bounds` (may be null) gets xmin, ymin, xmax, ymax.
float text_bounds(Context* ctx, float x, float y, const char* string, const char* end, float* bounds);
int text_glyph_positions(Context* ctx, float x, float y, const char* string, const char* end,
                         GlyphPosition* positions, int max_positions);
int text_break_lines(Context* ctx, const char* string, const char* end, float row_width, TextRow* rows,
                     int max_rows);

}  // namespace qar::vg
