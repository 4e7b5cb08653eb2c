// Context, frame, state stack, transforms, scissor, paints and paths.
// Drawing calls are recorded in device space into the frame's recording;
// end_frame rasterises the recording when it differs from the last one.
#include "vg/Context.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace qar::vg {

namespace {

constexpr float kappa90 = 0.5522847493f;  // control length of a quarter circle
constexpr float pi = 3.14159265358979323846f;

// Sets the six-number affine form to identity; every transform here is laid out as [a b c d e f],
// with x' = a·x + c·y + e and y' = b·x + d·y + f.
void xform_identity(float* t) {
    t[0] = 1, t[1] = 0, t[2] = 0, t[3] = 1, t[4] = 0, t[5] = 0;
}

// Works on a copy of s because xform_multiply writes its first argument. Applied to the current
// transform, a translate or scale acts on points before the transform already there: scale(2,2)
// then translate(10,0) moves the device point of (0,0) to (20,0).
void xform_premultiply(float* t, const float* s) {  // t = s * t (s applied first)
    float s2[6];
    std::copy(s, s + 6, s2);
    xform_multiply(s2, t);
    std::copy(s2, s2 + 6, t);
}

// For a rotation with uniform scale s both terms equal s; scale(2,3) gives (2+3)/2 = 2.5. stroke
// uses it to turn a width in user units into device units.
float average_scale(const float* t) {
    float sx = std::sqrt(t[0] * t[0] + t[2] * t[2]);
    float sy = std::sqrt(t[1] * t[1] + t[3] * t[3]);
    return (sx + sy) * 0.5f;
}

// White fill and black stroke; every other field keeps State's own defaults.
State default_state() {
    State s;
    s.fill.inner_color = s.fill.outer_color = rgba(255, 255, 255, 255);
    s.stroke.inner_color = s.stroke.outer_color = rgba(0, 0, 0, 255);
    return s;
}

// User point to device pixels: the current transform, then the pixel ratio. With ratio 2 and
// translate(5,0), (1,1) becomes (12,2).
void to_device(Context& ctx, float x, float y, float& dx, float& dy) {
    const float* t = ctx.state().xform;
    dx = (x * t[0] + y * t[2] + t[4]) * ctx.ratio;
    dy = (x * t[1] + y * t[3] + t[5]) * ctx.ratio;
}

// The path is stored already in device pixels, so a transform change after a point is appended
// does not move that point. Values are taken in pairs, and an odd last value is dropped.
void append(Context& ctx, PathCmd::Enum cmd, std::initializer_list<float> points) {
    ctx.path.push_back(static_cast<float>(cmd));
    auto it = points.begin();
    for (std::size_t k = 0; k + 1 < points.size(); k += 2) {
        float dx, dy;
        to_device(ctx, it[k], it[k + 1], dx, dy);
        ctx.path.push_back(dx);
        ctx.path.push_back(dy);
    }
}

// The number of (x,y) pairs that follow a command in the path; Close has none, so it takes one
// float.
int points_of(PathCmd::Enum cmd) {
    switch (cmd) {
    case PathCmd::MoveTo:
    case PathCmd::LineTo: return 1;
    case PathCmd::BezierTo: return 3;
    default: return 0;
    }
}

// One sub-path as segments; each segment ends at its last point and starts
// where the previous one ended.
struct Segment {
    // Bezier segments hold two control points and then the end point; line segments use only the
    // first pair.
    PathCmd::Enum cmd;
    float p[6];
};
// start is the sub-path's first point; closed is set once a Close follows it.
struct SubPath {
    float start[2];
    std::vector<Segment> segments;
    bool closed = false;
};

// A new sub-path begins at each MoveTo. A path that opens with a line or bezier starts at that
// command's end point and keeps the command as a segment.
std::vector<SubPath> split(const std::vector<float>& path) {
    std::vector<SubPath> out;
    for (std::size_t i = 0; i < path.size();) {
        // Commands are stored as floats among the coordinates and turned back into the enum here.
        auto cmd = static_cast<PathCmd::Enum>(static_cast<int>(path[i]));
        int n = points_of(cmd);
        const float* p = &path[i + 1];
        if (cmd == PathCmd::MoveTo || out.empty()) {
            out.push_back({});
            // A leading Close has no points (reading them would go before p), so that sub-path
            // starts at the origin.
            out.back().start[0] = cmd == PathCmd::Close ? 0 : p[2 * n - 2];
            out.back().start[1] = cmd == PathCmd::Close ? 0 : p[2 * n - 1];
            if (cmd != PathCmd::MoveTo && cmd != PathCmd::Close) {
                Segment s{cmd, {}};
                std::copy(p, p + 2 * n, s.p);
                out.back().segments.push_back(s);
            }
        } else if (cmd == PathCmd::Close) {
            out.back().closed = true;
        } else {
            Segment s{cmd, {}};
            std::copy(p, p + 2 * n, s.p);
            out.back().segments.push_back(s);
        }
        // Each command takes one float plus two per point, so a bezier advances seven.
        i += 1 + 2 * n;
    }
    return out;
}

// Signed area over the end and control points; good enough to tell the
// orientation of the shapes this layer builds.
float area(const SubPath& sp) {
    // Shoelace sum x_i·y_{i+1} − x_{i+1}·y_i over every point, control points included.
    // rect(0,0,10,10) visits (0,0),(0,10),(10,10),(10,0): the terms 0, −100, −100, 0 give an area
    // of −100.
    float a = 0, px = sp.start[0], py = sp.start[1];
    for (const Segment& s : sp.segments) {
        int n = points_of(s.cmd);
        for (int k = 0; k < n; ++k) {
            a += px * s.p[2 * k + 1] - s.p[2 * k] * py;
            px = s.p[2 * k], py = s.p[2 * k + 1];
        }
    }
    // The closing edge back to the start is always counted, whether or not the sub-path was
    // closed.
    a += px * sp.start[1] - sp.start[0] * py;
    return a * 0.5f;
}

// Start A, line to B, bezier (c1,c2,C) becomes start C, bezier (c2,c1,B), line to A: each segment
// now ends where it used to begin, with its control points swapped.
void reverse(SubPath& sp) {
    SubPath r;
    r.closed = sp.closed;
    float end[2] = {sp.start[0], sp.start[1]};
    if (!sp.segments.empty()) {
        const Segment& last = sp.segments.back();
        int n = points_of(last.cmd);
        end[0] = last.p[2 * n - 2], end[1] = last.p[2 * n - 1];
    }
    r.start[0] = end[0], r.start[1] = end[1];
    // Walks the segments from last to first; each segment's old start is the end of the segment
    // before it, or the sub-path's start for the first.
    for (std::size_t k = sp.segments.size(); k-- > 0;) {
        const Segment& s = sp.segments[k];
        float from[2];
        if (k == 0) {
            from[0] = sp.start[0], from[1] = sp.start[1];
        } else {
            const Segment& prev = sp.segments[k - 1];
            int n = points_of(prev.cmd);
            from[0] = prev.p[2 * n - 2], from[1] = prev.p[2 * n - 1];
        }
        Segment t{s.cmd, {}};
        if (s.cmd == PathCmd::BezierTo) {
            float q[6] = {s.p[2], s.p[3], s.p[0], s.p[1], from[0], from[1]};
            std::copy(q, q + 6, t.p);
        } else {
            t.p[0] = from[0], t.p[1] = from[1];
        }
        r.segments.push_back(t);
    }
    sp = std::move(r);
}

void record_path(Recording& rec, const std::vector<SubPath>& subpaths) {
    std::int32_t count = 0;
    // The count written first is the number of floats that follow: MoveTo and its two coordinates,
    // an optional Close, and one float plus two per point for each segment. A closed rect gives 4
    // + 3·3 = 13.
    for (const SubPath& sp : subpaths) count += 3 + (sp.closed ? 1 : 0);
    for (const SubPath& sp : subpaths)
        for (const Segment& s : sp.segments) count += 1 + 2 * points_of(s.cmd);
    rec.i(count);
    for (const SubPath& sp : subpaths) {
        rec.f(PathCmd::MoveTo);
        rec.f(sp.start[0]);
        rec.f(sp.start[1]);
        for (const Segment& s : sp.segments) {
            rec.f(static_cast<float>(s.cmd));
            for (int k = 0; k < 2 * points_of(s.cmd); ++k) rec.f(s.p[k]);
        }
        if (sp.closed) rec.f(PathCmd::Close);
    }
}

// Control points are included. A bezier lies inside the hull of its points, so the box covers the
// curve and the recorded box is never too small for it.
Box record_bounds(Recording& rec, const std::vector<float>& path) {
    float b[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    for (std::size_t i = 0; i < path.size();) {
        auto cmd = static_cast<PathCmd::Enum>(static_cast<int>(path[i]));
        int n = points_of(cmd);
        for (int k = 0; k < n; ++k) {
            float x = path[i + 1 + 2 * k], y = path[i + 2 + 2 * k];
            b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
            b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
        }
        i += 1 + 2 * n;
    }
    for (float v : b) rec.f(v);
    return {b[0], b[1], b[2], b[3]};
}

// Used for global alpha and for the fainter thin strokes; only alpha changes, the colour channels
// stay as they are.
Color with_alpha(Color c, float a) {
    c.a *= a;
    return c;
}

}  // namespace

// t becomes "apply t, then s". This is the order scissor and fill_paint use to put a local
// transform under the state's transform.
void xform_multiply(float* t, const float* s) {
    // New a, c and e go into temporaries because the b, d and f lines below still need the old
    // values.
    float t0 = t[0] * s[0] + t[1] * s[2];
    float t2 = t[2] * s[0] + t[3] * s[2];
    float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = t0, t[2] = t2, t[4] = t4;
}

// Maps 0..255 channels to 0..1; 255 gives exactly 1.
Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

Color rgbaf(float r, float g, float b, float a) {
    return {r, g, b, a};
}

// --- Context and frame -------------------------------------------------------

Context* create_context(int flags) {
    // Returns null, having freed the context, when FreeType cannot start.
    auto* ctx = new Context;
    ctx->flags = flags;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        delete ctx;
        return nullptr;
    }
    // The library is shut down with FT_Done_FreeType when the last owner of ctx->ft lets it go.
    ctx->ft.reset(library, FT_Done_FreeType);
    // state() reads the top of this stack, so a context always starts with one state.
    ctx->states.push_back(default_state());
    return ctx;
}

// Null is accepted. Image surfaces and the frame surface are destroyed here, before the context is
// freed.
void delete_context(Context* ctx) {
    if (!ctx) return;
    for (auto& [id, image] : ctx->images)
        if (image.surface) cairo_surface_destroy(image.surface);
    release_fonts(*ctx);
    if (ctx->surface) cairo_surface_destroy(ctx->surface);
    delete ctx;
}

void begin_frame(Context* ctx, float window_width, float window_height, float pixel_ratio) {
    // Each frame starts from one default state, so saves left open by the last frame do not carry
    // over.
    ctx->states.clear();
    ctx->states.push_back(default_state());
    // The rasteriser takes at most 32767 pixels a side.
    auto pixels = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 32767.0f) : 0.0f; };
    // A NaN, zero or negative ratio falls back to 1.
    ctx->ratio = std::isfinite(pixel_ratio) && pixel_ratio > 0 ? pixel_ratio : 1.0f;
    ctx->window_w = pixels(window_width);
    ctx->window_h = pixels(window_height);
    // The device size is the clamped window size times the ratio, clamped again and rounded:
    // 1280×720 at 1.5 gives 1920×1080.
    ctx->pixel_w = static_cast<int>(std::lround(pixels(ctx->window_w * ctx->ratio)));
    ctx->pixel_h = static_cast<int>(std::lround(pixels(ctx->window_h * ctx->ratio)));
    ctx->path.clear();
    ctx->frame.clear();
}

namespace {

// Two operations match when their recorded bytes are equal; their boxes are not compared.
bool same_op(const Recording& now, std::size_t i, const Recording& before, std::size_t j) {
    const OpSpan& a = now.ops[i];
    const OpSpan& b = before.ops[j];
    return a.size == b.size && std::equal(now.bytes.begin() + static_cast<std::ptrdiff_t>(a.offset),
                                          now.bytes.begin() + static_cast<std::ptrdiff_t>(a.offset + a.size),
                                          before.bytes.begin() + static_cast<std::ptrdiff_t>(b.offset));
}

// The device box where this frame's drawing differs from the last one's:
// everything on a new size; else the boxes of the operations that differ,
// before and after. With as many operations as before they are compared
// one by one; otherwise the operations between the common beginning and
// the common end count as changed (an outline that appears, say).
Box changed_box(const Context& ctx, bool same_size) {
    const Recording& now = ctx.frame;
    const Recording& before = ctx.previous;
    if (!same_size) return Box::everything();
    // The whole recording is unchanged: an empty box, so end_frame rasterises nothing.
    if (now.bytes == before.bytes) return {};
    // An inverted box, which unite replaces with the first real box it is given.
    Box box{1e30f, 1e30f, -1e30f, -1e30f};
    auto add = [&box](const OpSpan& op) {
        if (!op.box.empty()) box = box.unite(op.box);
    };
    std::size_t n = now.ops.size(), m = before.ops.size();
    if (n == m) {
        for (std::size_t k = 0; k < n; ++k)
            if (!same_op(now, k, before, k)) add(now.ops[k]), add(before.ops[k]);
        return box;
    }
    // With A B C before and A X B C now, head is 1 and tail is 2, so only X counts as changed and
    // nothing from before does.
    std::size_t head = 0;
    while (head < n && head < m && same_op(now, head, before, head)) ++head;
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && same_op(now, n - 1 - tail, before, m - 1 - tail)) ++tail;
    for (std::size_t k = head; k < n - tail; ++k) add(now.ops[k]);
    for (std::size_t k = head; k < m - tail; ++k) add(before.ops[k]);
    return box;
}

}  // namespace

void end_frame(Context* ctx) {
    // Only a surface that already exists at this frame's pixel size lets drawing be limited to the
    // changed box.
    bool same_size = ctx->surface && cairo_image_surface_get_width(ctx->surface) == ctx->pixel_w &&
                     cairo_image_surface_get_height(ctx->surface) == ctx->pixel_h;
    Box surface{0, 0, static_cast<float>(ctx->pixel_w), static_cast<float>(ctx->pixel_h)};
    Box box = changed_box(*ctx, same_size);
    // Drawing at coordinates that are not numbers redraws everything.
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1))
        box = Box::everything();
    box = box.intersect(surface);
    ctx->changed = !box.empty();
    if (ctx->changed) {
        // Whole pixels, with one more around for antialiased edges.
        int x0 = std::max(0, static_cast<int>(std::floor(box.x0)) - 1);
        int y0 = std::max(0, static_cast<int>(std::floor(box.y0)) - 1);
        int x1 = std::min(ctx->pixel_w, static_cast<int>(std::ceil(box.x1)) + 1);
        int y1 = std::min(ctx->pixel_h, static_cast<int>(std::ceil(box.y1)) + 1);
        // A surface of another size is redrawn in full whatever the box said.
        if (!same_size) x0 = y0 = 0, x1 = ctx->pixel_w, y1 = ctx->pixel_h;
        ctx->dirty[0] = x0, ctx->dirty[1] = y0, ctx->dirty[2] = x1 - x0, ctx->dirty[3] = y1 - y0;
        rasterise(*ctx, x0, y0, x1 - x0, y1 - y0);
    } else if (!same_size) {
        // A window with no pixels: keep an empty surface of that size.
        rasterise(*ctx, 0, 0, 0, 0);
    }
    purge_deleted_images(*ctx);
    // The recording just drawn becomes the one the next frame is compared with. The older one is
    // cleared, not freed, for reuse.
    std::swap(ctx->previous, ctx->frame);
    ctx->frame.clear();
}

FrameImage frame_image(const Context* ctx) {
    FrameImage out;
    if (!ctx->surface) return out;
    // Flushes cairo's pending drawing so the returned pixels are up to date.
    cairo_surface_flush(ctx->surface);
    out.pixels = cairo_image_surface_get_data(ctx->surface);
    out.stride = cairo_image_surface_get_stride(ctx->surface);
    out.width = cairo_image_surface_get_width(ctx->surface);
    out.height = cairo_image_surface_get_height(ctx->surface);
    out.changed = ctx->changed;
    // The dirty fields are filled only when this frame changed something.
    if (out.changed) {
        out.dirty_x = ctx->dirty[0], out.dirty_y = ctx->dirty[1];
        out.dirty_w = ctx->dirty[2], out.dirty_h = ctx->dirty[3];
    }
    return out;
}

bool write_png(const Context* ctx, const std::string& path) {
    if (!ctx->surface) return false;
    std::filesystem::path target(path);
    std::filesystem::path temp = target;
    // The image is written beside the target first and then renamed over it, so a failed write
    // leaves any earlier file as it was.
    temp += ".tmp";
    if (cairo_surface_write_to_png(ctx->surface, temp.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

// --- State -------------------------------------------------------------------

void save(Context* ctx) {
    // At max_states the save is ignored.
    if (static_cast<int>(ctx->states.size()) >= max_states) return;
    ctx->states.push_back(ctx->states.back());
}

void restore(Context* ctx) {
    // The bottom state is never removed, so state() always has one to return.
    if (ctx->states.size() <= 1) return;
    ctx->states.pop_back();
}

// Stored only; record_paint multiplies the paint's colours by it when a fill or stroke is
// recorded.
void global_alpha(Context* ctx, float alpha) {
    ctx->state().alpha = alpha;
}

// --- Transforms --------------------------------------------------------------

void reset_transform(Context* ctx) {
    xform_identity(ctx->state().xform);
}

void translate(Context* ctx, float x, float y) {
    float t[6] = {1, 0, 0, 1, x, y};
    xform_premultiply(ctx->state().xform, t);
}

void scale(Context* ctx, float x, float y) {
    float t[6] = {x, 0, 0, y, 0, 0};
    xform_premultiply(ctx->state().xform, t);
}

void current_transform(Context* ctx, float xform[6]) {
    std::copy(ctx->state().xform, ctx->state().xform + 6, xform);
}

bool transform_inverse(float dst[6], const float src[6]) {
    double det = static_cast<double>(src[0]) * src[3] - static_cast<double>(src[2]) * src[1];
    // Determinants within 1e-6 of zero count as singular: dst becomes identity and the call
    // returns false. The determinant and offsets are worked out in double.
    if (det > -1e-6 && det < 1e-6) {
        xform_identity(dst);
        return false;
    }
    double inv = 1.0 / det;
    float r[6];
    r[0] = static_cast<float>(src[3] * inv);
    r[2] = static_cast<float>(-src[2] * inv);
    r[4] = static_cast<float>((static_cast<double>(src[2]) * src[5] - static_cast<double>(src[3]) * src[4]) * inv);
    r[1] = static_cast<float>(-src[1] * inv);
    r[3] = static_cast<float>(src[0] * inv);
    r[5] = static_cast<float>((static_cast<double>(src[1]) * src[4] - static_cast<double>(src[0]) * src[5]) * inv);
    std::copy(r, r + 6, dst);
    return true;
}

void transform_point(float& dst_x, float& dst_y, const float t[6], float x, float y) {
    dst_x = x * t[0] + y * t[2] + t[4];
    dst_y = x * t[1] + y * t[3] + t[5];
}

// --- Scissor -----------------------------------------------------------------

void scissor(Context* ctx, float x, float y, float w, float h) {
    State& s = ctx->state();
    // Negative sizes become an empty scissor.
    w = std::max(0.0f, w);
    h = std::max(0.0f, h);
    xform_identity(s.scissor.xform);
    // The scissor's own transform puts the origin at the rectangle's centre. The state's transform
    // is then applied after it, so the scissor follows the transform in force when it was set.
    s.scissor.xform[4] = x + w * 0.5f;
    s.scissor.xform[5] = y + h * 0.5f;
    xform_multiply(s.scissor.xform, s.xform);
    // Half sizes: scissor(10,20,100,50) gives centre (60,45) and extent (50,25).
    s.scissor.extent[0] = w * 0.5f;
    s.scissor.extent[1] = h * 0.5f;
}

void reset_scissor(Context* ctx) {
    State& s = ctx->state();
    xform_identity(s.scissor.xform);
    // A negative extent means no scissor; record_scissor checks only the first.
    s.scissor.extent[0] = s.scissor.extent[1] = -1;
}

// Records 0 for no scissor, else 1 and the four device corners, and returns their box. With the
// scissor above and ratio 2 that box is 20,40 to 220,140.
Box record_scissor(Context& ctx) {
    const Scissor& sc = ctx.state().scissor;
    if (sc.extent[0] < 0) {
        ctx.frame.i(0);
        return Box::everything();
    }
    ctx.frame.i(1);
    Box box{1e30f, 1e30f, -1e30f, -1e30f};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
        float x, y;
        transform_point(x, y, sc.xform, c[0] * sc.extent[0], c[1] * sc.extent[1]);
        x *= ctx.ratio, y *= ctx.ratio;
        ctx.frame.f(x);
        ctx.frame.f(y);
        box = box.unite({x, y, x, y});
    }
    return box;
}

// --- Paints ------------------------------------------------------------------

void fill_color(Context* ctx, Color color) {
    // Replaces any gradient or image paint. The transform is not applied, since a single colour
    // does not depend on it.
    Paint p;
    p.inner_color = p.outer_color = color;
    ctx->state().fill = p;
}

void stroke_color(Context* ctx, Color color) {
    Paint p;
    p.inner_color = p.outer_color = color;
    ctx->state().stroke = p;
}

void fill_paint(Context* ctx, const Paint& paint) {
    State& s = ctx->state();
    s.fill = paint;
    // The paint's transform is put under the current transform, so gradients and patterns follow
    // the state in force when the paint is set.
    xform_multiply(s.fill.xform, s.xform);
}

void stroke_width(Context* ctx, float width) {
    ctx->state().stroke_width = width;
}

// Not yet transformed: fill_paint applies the current transform. The rectangle is kept as centre
// and half sizes.
Paint box_gradient(Context*, float x, float y, float w, float h, float r, float feather, Color inner,
                   Color outer) {
    Paint p;
    p.xform[4] = x + w * 0.5f;
    p.xform[5] = y + h * 0.5f;
    p.extent[0] = w * 0.5f;
    p.extent[1] = h * 0.5f;
    p.radius = r;
    // Feather is at least 1.
    p.feather = std::max(1.0f, feather);
    p.inner_color = inner;
    p.outer_color = outer;
    return p;
}

// Rotates by angle about (ox,oy). Unlike box_gradient, ex and ey are stored as given, not halved.
Paint image_pattern(Context*, float ox, float oy, float ex, float ey, float angle, int image, float alpha) {
    Paint p;
    float c = std::cos(angle), s = std::sin(angle);
    p.xform[0] = c, p.xform[1] = s, p.xform[2] = -s, p.xform[3] = c;
    p.xform[4] = ox, p.xform[5] = oy;
    p.extent[0] = ex;
    p.extent[1] = ey;
    p.image = image;
    p.inner_color = p.outer_color = rgbaf(1, 1, 1, alpha);
    return p;
}

void record_paint(Context& ctx, const Paint& paint, float alpha) {
    Recording& rec = ctx.frame;
    Color inner = with_alpha(paint.inner_color, alpha);
    Color outer = with_alpha(paint.outer_color, alpha);
    float device[6];
    std::copy(paint.xform, paint.xform + 6, device);
    // The paint's transform is followed by the pixel ratio, and the inverse maps device pixels
    // back into paint space.
    float r[6] = {ctx.ratio, 0, 0, ctx.ratio, 0, 0};
    xform_multiply(device, r);
    float inv[6];
    bool invertible = transform_inverse(inv, device);
    if (paint.image != 0) {
        Image* image = find_image(ctx, paint.image);
        if (image) ensure_image_filled(ctx, *image);
        rec.i(PaintKind::Image);
        rec.i(paint.image);
        // The image's generation is part of the recorded bytes, so when it changes the operation
        // differs from the last frame's. A missing image, a singular transform or a zero extent
        // records a fixed all-ones value instead.
        rec.u(image && invertible && paint.extent[0] != 0 && paint.extent[1] != 0 ? image->generation : 0xFFFFFFFFu);
        for (float v : inv) rec.f(v);
        rec.f(paint.extent[0]);
        rec.f(paint.extent[1]);
        rec.f(inner.a);
    } else if (paint.inner_color == paint.outer_color && paint.extent[0] == 0 && paint.extent[1] == 0) {
        rec.i(PaintKind::Solid);
        for (float v : {inner.r, inner.g, inner.b, inner.a}) rec.f(v);
    } else {
        rec.i(PaintKind::BoxGradient);
        rec.i(invertible ? 1 : 0);
        for (float v : inv) rec.f(v);
        for (float v : {paint.extent[0], paint.extent[1], paint.radius, paint.feather}) rec.f(v);
        for (float v : {inner.r, inner.g, inner.b, inner.a, outer.r, outer.g, outer.b, outer.a}) rec.f(v);
    }
}

// --- Paths -------------------------------------------------------------------

void begin_path(Context* ctx) {
    ctx->path.clear();
}

void move_to(Context* ctx, float x, float y) {
    append(*ctx, PathCmd::MoveTo, {x, y});
}

void line_to(Context* ctx, float x, float y) {
    append(*ctx, PathCmd::LineTo, {x, y});
}

void close_path(Context* ctx) {
    ctx->path.push_back(static_cast<float>(PathCmd::Close));
}

// Corners in the order (x,y), (x,y+h), (x+w,y+h), (x+w,y), then Close.
void rect(Context* ctx, float x, float y, float w, float h) {
    append(*ctx, PathCmd::MoveTo, {x, y});
    append(*ctx, PathCmd::LineTo, {x, y + h});
    append(*ctx, PathCmd::LineTo, {x + w, y + h});
    append(*ctx, PathCmd::LineTo, {x + w, y});
    close_path(ctx);
}

void rounded_rect(Context* ctx, float x, float y, float w, float h, float r) {
    // Radii under 0.1 draw a plain rectangle.
    if (r < 0.1f) {
        rect(ctx, x, y, w, h);
        return;
    }
    // The radius is capped at half the side and takes the side's sign: r 20 on w −30 gives rx −15.
    float rx = std::min(r, std::fabs(w) * 0.5f) * (w < 0 ? -1.0f : 1.0f);
    float ry = std::min(r, std::fabs(h) * 0.5f) * (h < 0 ? -1.0f : 1.0f);
    // Each control point lies kappa90·r from its curve's end on the way to the corner, so 1 −
    // kappa90 of r from the corner.
    float k = 1 - kappa90;
    append(*ctx, PathCmd::MoveTo, {x, y + ry});
    append(*ctx, PathCmd::LineTo, {x, y + h - ry});
    append(*ctx, PathCmd::BezierTo, {x, y + h - ry * k, x + rx * k, y + h, x + rx, y + h});
    append(*ctx, PathCmd::LineTo, {x + w - rx, y + h});
    append(*ctx, PathCmd::BezierTo, {x + w - rx * k, y + h, x + w, y + h - ry * k, x + w, y + h - ry});
    append(*ctx, PathCmd::LineTo, {x + w, y + ry});
    append(*ctx, PathCmd::BezierTo, {x + w, y + ry * k, x + w - rx * k, y, x + w - rx, y});
    append(*ctx, PathCmd::LineTo, {x + rx, y});
    append(*ctx, PathCmd::BezierTo, {x + rx * k, y, x, y + ry * k, x, y + ry});
    close_path(ctx);
}

// Four quarter beziers, starting and ending at the circle's leftmost point.
void circle(Context* ctx, float cx, float cy, float r) {
    float k = r * kappa90;
    append(*ctx, PathCmd::MoveTo, {cx - r, cy});
    append(*ctx, PathCmd::BezierTo, {cx - r, cy + k, cx - k, cy + r, cx, cy + r});
    append(*ctx, PathCmd::BezierTo, {cx + k, cy + r, cx + r, cy + k, cx + r, cy});
    append(*ctx, PathCmd::BezierTo, {cx + r, cy - k, cx + k, cy - r, cx, cy - r});
    append(*ctx, PathCmd::BezierTo, {cx - k, cy - r, cx - r, cy - k, cx - r, cy});
    close_path(ctx);
}

void arc(Context* ctx, float cx, float cy, float r, float a0, float a1, int direction) {
    // The sweep is normalised to one turn at most, in the asked direction.
    float da = a1 - a0;
    if (direction == Winding::Clockwise) {
        if (std::fabs(da) >= pi * 2) da = pi * 2;
        else
            while (da < 0) da += pi * 2;
    } else {
        if (std::fabs(da) >= pi * 2) da = -pi * 2;
        else
            while (da > 0) da -= pi * 2;
    }
    // About one segment per quarter turn, rounded, from 1 to 5: a sweep of π gives 2.
    int parts = std::clamp(static_cast<int>(std::fabs(da) / (pi * 0.5f) + 0.5f), 1, 5);
    float half = da / static_cast<float>(parts) / 2.0f;
    // The tangent length for a segment of angle 2·half. For a quarter turn this equals kappa90:
    // 4/3·(1 − cos π/4)/sin π/4 ≈ 0.5523.
    float kappa = std::fabs(4.0f / 3.0f * (1.0f - std::cos(half)) / std::sin(half));
    // The tangents turn the other way for a counter-clockwise sweep, whose da is negative.
    if (direction == Winding::CounterClockwise) kappa = -kappa;
    float px = 0, py = 0, ptanx = 0, ptany = 0;
    for (int i = 0; i <= parts; ++i) {
        float a = a0 + da * (static_cast<float>(i) / static_cast<float>(parts));
        float dx = std::cos(a), dy = std::sin(a);
        float x = cx + dx * r, y = cy + dy * r;
        float tanx = -dy * r * kappa, tany = dx * r * kappa;
        if (i == 0) {
            // The arc starts a new sub-path only on an empty path; otherwise a line joins the
            // path's last point to the arc's start.
            append(*ctx, ctx->path.empty() ? PathCmd::MoveTo : PathCmd::LineTo, {x, y});
        } else {
            append(*ctx, PathCmd::BezierTo, {px + ptanx, py + ptany, x - tanx, y - tany, x, y});
        }
        px = x, py = y, ptanx = tanx, ptany = tany;
    }
}

void fill(Context* ctx) {
    if (ctx->path.empty()) return;
    State& s = ctx->state();
    std::vector<SubPath> subpaths = split(ctx->path);
    // Every sub-path is made to have a positive signed area; the rect above, at −100, is reversed.
    for (SubPath& sp : subpaths)
        if (area(sp) < 0) reverse(sp);
    Recording& rec = ctx->frame;
    // The operation is recorded as its kind, scissor, paint, bounds and path, in that order. Its
    // box is clipped by the scissor's box.
    std::size_t at = rec.begin_op();
    rec.i(Op::Fill);
    Box clip = record_scissor(*ctx);
    record_paint(*ctx, s.fill, s.alpha);
    Box box = record_bounds(rec, ctx->path);
    record_path(rec, subpaths);
    rec.end_op(at, box.intersect(clip));
}

void stroke(Context* ctx) {
    if (ctx->path.empty()) return;
    State& s = ctx->state();
    // The width is in user units times the transform's average scale, capped at 200 before the
    // pixel ratio. Width 3 under scale(2,2) at ratio 1.5 gives 9 pixels.
    float width = std::clamp(s.stroke_width * average_scale(s.xform), 0.0f, 200.0f) * ctx->ratio;
    float alpha = s.alpha;
    // Lines thinner than a pixel are drawn one pixel wide and fainter.
    if (width < 1.0f) {
        // Width 0.5 is drawn 1 pixel wide at a quarter of the alpha.
        float coverage = std::clamp(width, 0.0f, 1.0f);
        alpha *= coverage * coverage;
        width = 1.0f;
    }
    Recording& rec = ctx->frame;
    std::size_t at = rec.begin_op();
    rec.i(Op::Stroke);
    Box clip = record_scissor(*ctx);
    record_paint(*ctx, s.stroke, alpha);
    rec.f(width);
    Box box = record_bounds(rec, ctx->path);
    record_path(rec, split(ctx->path));
    // Miter joins reach out up to the miter limit (10) times half the width.
    float reach = width * 5;
    rec.end_op(at, Box{box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach}.intersect(clip));
}

}  // namespace qar::vg
