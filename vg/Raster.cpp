// Replays a frame's recording into the Cairo image surface.
#include "vg/Context.hpp"

#include <algorithm>
#include <cmath>

namespace qar::vg {

namespace {

// A clip is a quadrilateral in device space given as four x, y corner pairs. Corners are ignored
// in comparisons while it is inactive, so repeated "no clip" states compare equal.
struct Clip {
    bool active = false;
    float corners[8] = {};
    bool operator==(const Clip& o) const {
        return active == o.active && (!active || std::equal(corners, corners + 8, o.corners));
    }
};

// Stream layout: an int flag, followed by eight floats only when the flag is non-zero.
Clip read_clip(Reader& r) {
    Clip c;
    c.active = r.i() != 0;
    if (c.active)
        for (float& v : c.corners) v = r.f();
    return c;
}

// The part of the surface being redrawn; every clip lies within it.
struct Region {
    double x, y, w, h;
};

// The redraw region is always clipped first, so nothing drawn under any clip can leave the area
// being redrawn. The quad is then intersected with it, and cairo_clip consumes the path.
void apply_clip(cairo_t* cr, const Clip& clip, const Region& region) {
    cairo_reset_clip(cr);
    cairo_rectangle(cr, region.x, region.y, region.w, region.h);
    cairo_clip(cr);
    if (!clip.active) return;
    cairo_new_path(cr);
    cairo_move_to(cr, clip.corners[0], clip.corners[1]);
    for (int k = 1; k < 4; ++k) cairo_line_to(cr, clip.corners[2 * k], clip.corners[2 * k + 1]);
    cairo_close_path(cr);
    cairo_clip(cr);
}

void read_path(Reader& r, cairo_t* cr) {
    cairo_new_path(cr);
    // count is the number of floats that follow, command codes included. For example, MoveTo(1,2)
    // LineTo(3,4) Close is 7 floats: 0,1,2,1,3,4,3.
    std::int32_t count = r.i();
    const std::uint8_t* stop = r.p + static_cast<std::size_t>(count) * sizeof(float);
    while (r.p < stop) {
        // Commands are stored as floats and truncated back to ints; any code other than 0 to 2
        // closes the subpath.
        auto cmd = static_cast<PathCmd::Enum>(static_cast<int>(r.f()));
        if (cmd == PathCmd::MoveTo) {
            float x = r.f(), y = r.f();
            cairo_move_to(cr, x, y);
        } else if (cmd == PathCmd::LineTo) {
            float x = r.f(), y = r.f();
            cairo_line_to(cr, x, y);
        } else if (cmd == PathCmd::BezierTo) {
            float p[6];
            for (float& v : p) v = r.f();
            cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
        } else {
            cairo_close_path(cr);
        }
    }
}

// Signed distance to a rounded box of half extent (ex, ey) and radius rad.
float rounded_box_distance(float x, float y, float ex, float ey, float rad) {
    // Example: half extent (10, 5) with radius 2 at the centre gives dx = -8 and dy = -3, so the
    // result is -3 + 0 - 2 = -5, the distance to the nearer edge, negated inside.
    float dx = std::fabs(x) - (ex - rad), dy = std::fabs(y) - (ey - rad);
    float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    return std::min(std::max(dx, dy), 0.0f) + std::sqrt(ox * ox + oy * oy) - rad;
}

// A box gradient is smooth over its feather, so it is evaluated on a grid
// of up to 8 pixels and stretched with bilinear filtering.
cairo_pattern_t* box_gradient_pattern(const float inv[6], const float shape[4], const Color& in, const Color& out,
                                      const Box& area, cairo_surface_t** keep) {
    // shape[3] is the feather in paint units. inv maps device to paint space, so the square root
    // of its determinant is paint units per device pixel. A feather of 30 under an inverse scale
    // of 0.5 is therefore 60 pixels.
    float feather_px = shape[3] / std::max(1e-6f, std::sqrt(std::fabs(inv[0] * inv[3] - inv[1] * inv[2])));
    // One sample is taken per sixth of the feather, between 1 and 8 pixels apart; 60 pixels of
    // feather gives floor(10) = 10, clamped to 8.
    float step = std::clamp(std::floor(feather_px / 6.0f), 1.0f, 8.0f);
    // One extra sample sits on each side of the area; a width of 100 at step 8 gives ceil(12.5) +
    // 2 = 15 columns.
    int w = static_cast<int>(std::ceil((area.x1 - area.x0) / step)) + 2;
    int h = static_cast<int>(std::ceil((area.y1 - area.y0) / step)) + 2;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    float ox = area.x0 - step, oy = area.y0 - step;
    for (int j = 0; j < h; ++j) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(j) * stride);
        float py = oy + (static_cast<float>(j) + 0.5f) * step;
        for (int i = 0; i < w; ++i) {
            float px = ox + (static_cast<float>(i) + 0.5f) * step;
            float x, y;
            transform_point(x, y, inv, px, py);
            // The ramp is centred on the box edge: with a feather of 10, distances of -5, 0 and 5
            // give d = 0, 0.5 and 1, so the inner colour holds inside and the outer colour holds
            // beyond.
            float d = std::clamp((rounded_box_distance(x, y, shape[0], shape[1], shape[2]) + shape[3] * 0.5f) /
                                     shape[3],
                                 0.0f, 1.0f);
            // Mixed in premultiplied space, as a blend on the GPU would.
            float a = in.a + (out.a - in.a) * d;
            float r = in.r * in.a + (out.r * out.a - in.r * in.a) * d;
            float g = in.g * in.a + (out.g * out.a - in.g * in.a) * d;
            float b = in.b * in.a + (out.b * out.a - in.b * in.a) * d;
            auto c = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
            // Clamping each channel to alpha keeps the premultiplied rule (colour never above
            // alpha) despite separate rounding.
            row[i] = c(a) << 24 | std::min(c(r), c(a)) << 16 | std::min(c(g), c(a)) << 8 | std::min(c(b), c(a));
        }
    }
    cairo_surface_mark_dirty(s);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_matrix_t m;
    // The matrix maps device x to (x - ox) / step, so the centre of device sample i lands on grid
    // pixel centre i + 0.5.
    cairo_matrix_init_scale(&m, 1.0 / step, 1.0 / step);
    cairo_matrix_translate(&m, -ox, -oy);
    cairo_pattern_set_matrix(p, &m);
    // At step 1 there is one sample per pixel, so no filtering is needed.
    cairo_pattern_set_filter(p, step > 1 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // PAD repeats the edge samples for any pixel outside the sampled area.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    *keep = s;
    // The caller owns both the pattern and the grid surface and destroys them after drawing.
    return p;
}

// Sets the source for a recorded paint; returns the extra alpha to apply
// (image patterns), or a negative value when nothing is to be drawn.
float read_paint(Reader& r, Context& ctx, cairo_t* cr, const Box& bounds, cairo_pattern_t** owned,
                 cairo_surface_t** keep) {
    *owned = nullptr;
    *keep = nullptr;
    // Layout: a kind int, then 4 colour floats for Solid, a gradient block, or an image block.
    // draw_shape skips the same sizes.
    auto kind = static_cast<PaintKind::Enum>(r.i());
    if (kind == PaintKind::Solid) {
        float c[4];
        for (float& v : c) v = r.f();
        cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
        return 1.0f;
    }
    if (kind == PaintKind::BoxGradient) {
        // Gradient block: a validity int, 6 inverse-transform floats, 4 shape floats (half
        // extents, radius, feather), then the inner and outer colours as 8 floats.
        bool ok = r.i() != 0;
        float inv[6], shape[4], col[8];
        for (float& v : inv) v = r.f();
        for (float& v : shape) v = r.f();
        for (float& v : col) v = r.f();
        // Any non-finite number, or bounds whose sum overflows, means nothing is drawn rather than
        // an unbounded grid being built.
        if (!ok || !std::all_of(inv, inv + 6, [](float v) { return std::isfinite(v); }) ||
            !std::all_of(shape, shape + 4, [](float v) { return std::isfinite(v); }) ||
            !std::isfinite(bounds.x0 + bounds.y0 + bounds.x1 + bounds.y1))
            return -1;
        Box area = bounds;
        // Limiting the area to the surface bounds the grid's size by the surface's pixel count.
        area.x0 = std::max(area.x0, 0.0f), area.y0 = std::max(area.y0, 0.0f);
        area.x1 = std::min(area.x1, static_cast<float>(ctx.pixel_w));
        area.y1 = std::min(area.y1, static_cast<float>(ctx.pixel_h));
        if (area.x1 <= area.x0 || area.y1 <= area.y0) return -1;
        *owned = box_gradient_pattern(inv, shape, {col[0], col[1], col[2], col[3]}, {col[4], col[5], col[6], col[7]},
                                      area, keep);
        cairo_set_source(cr, *owned);
        return 1.0f;
    }
    // Image block: an id int, a generation uint, 6 inverse-transform floats, the two extents and
    // alpha.
    int id = r.i();
    std::uint32_t generation = r.u();
    float inv[6];
    for (float& v : inv) v = r.f();
    float ex = r.f(), ey = r.f(), alpha = r.f();
    Image* image = find_image_for_raster(ctx, id);
    // A generation of 0xFFFFFFFF draws nothing, as does an image whose surface was never filled,
    // for example after a failed texture read.
    if (!image || generation == 0xFFFFFFFFu || !image->surface) return -1;
    // Device space -> paint space -> image pixels. A negative extent counts
    // from the far edge, so the image appears mirrored in the same place.
    cairo_matrix_t to_paint = {inv[0], inv[1], inv[2], inv[3], inv[4], inv[5]};
    // Example: an image 64 pixels wide with ex = 128 gives sx = 0.5, so paint x from 0 to 128
    // covers pixels 0 to 64. With ex = -128, sx = -0.5 and the offset is 64, so paint x 0 maps to
    // pixel 64 and 128 to 0.
    double sx = image->w / static_cast<double>(ex), sy = image->h / static_cast<double>(ey);
    cairo_matrix_t to_pixels;
    cairo_matrix_init(&to_pixels, sx, 0, 0, sy, ex < 0 ? image->w : 0.0, ey < 0 ? image->h : 0.0);
    cairo_matrix_t m;
    // cairo_matrix_multiply applies to_paint first, then to_pixels.
    cairo_matrix_multiply(&m, &to_paint, &to_pixels);
    *owned = cairo_pattern_create_for_surface(image->surface);
    cairo_pattern_set_matrix(*owned, &m);
    cairo_pattern_set_filter(*owned, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(*owned, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, *owned);
    // Image alpha is not part of the source, so it goes back to draw_shape, which applies it with
    // paint_with_alpha.
    return alpha;
}

Box read_box(Reader& r) {
    Box b;
    b.x0 = r.f(), b.y0 = r.f(), b.x1 = r.f(), b.y1 = r.f();
    return b;
}

// current mirrors the clip set on the live cairo_t and must be reset whenever a fresh one is made.
struct ClipState {
    Clip current;
    Region region;
};

void set_clip(cairo_t* cr, Reader& r, ClipState& clips) {
    Clip clip = read_clip(r);
    if (clip == clips.current) return;
    apply_clip(cr, clip, clips.region);
    clips.current = clip;
}

// Op layout after the op code: clip, paint, stroke width (strokes only), bounds box, then the
// path.
void draw_shape(Context& ctx, cairo_t* cr, Reader& r, bool is_stroke, ClipState& clips) {
    set_clip(cr, r, clips);
    // The paint comes before the geometry in the recording; read it into
    // a sub-reader once the bounds are known.
    Reader paint_reader = r;
    // Skip the paint to reach the width and bounds.
    auto kind = static_cast<PaintKind::Enum>(r.i());
    // These skip sizes must match what read_paint consumes for each kind; any mismatch misreads
    // the width, bounds and path.
    if (kind == PaintKind::Solid) r.p += 4 * sizeof(float);
    else if (kind == PaintKind::BoxGradient) r.p += sizeof(std::int32_t) + 18 * sizeof(float);
    else r.p += sizeof(std::int32_t) + sizeof(std::uint32_t) + 9 * sizeof(float);
    float width = is_stroke ? r.f() : 0;
    Box bounds = read_box(r);
    if (is_stroke) {
        // Bounds grow by the whole width, which is more than a stroke's half-width reach, so the
        // gradient grid always covers the stroke.
        bounds.x0 -= width, bounds.y0 -= width, bounds.x1 += width, bounds.y1 += width;
    }
    cairo_pattern_t* owned = nullptr;
    cairo_surface_t* keep = nullptr;
    float alpha = read_paint(paint_reader, ctx, cr, bounds, &owned, &keep);
    read_path(r, cr);
    if (alpha >= 0) {
        if (is_stroke) {
            cairo_set_line_width(cr, width);
            // Stroking into a group and painting it once keeps overlapping parts of the stroke
            // from stacking the alpha.
            if (alpha < 1) {
                cairo_push_group(cr);
                cairo_stroke(cr);
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, alpha);
            } else {
                cairo_stroke(cr);
            }
        } else if (alpha < 1) {
            // cairo_clip consumes the path and narrows the clip. save and restore put the previous
            // clip back, so ClipState stays accurate.
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        } else {
            cairo_fill(cr);
        }
    }
    // This drops the path that was read but not drawn when read_paint returned a negative value.
    cairo_new_path(cr);
    if (owned) cairo_pattern_destroy(owned);
    if (keep) cairo_surface_destroy(keep);
}

// Layout after the clip: font int, 4 colour floats, 4 font-matrix floats, a glyph count, then an
// index, x and y for each glyph in device space.
void draw_glyphs(Context& ctx, cairo_t* cr, Reader& r, ClipState& clips) {
    set_clip(cr, r, clips);
    int font = r.i();
    float c[4], m[4];
    for (float& v : c) v = r.f();
    for (float& v : m) v = r.f();
    std::int32_t n = r.i();
    std::vector<cairo_glyph_t> glyphs(static_cast<std::size_t>(n));
    for (auto& g : glyphs) {
        g.index = r.u();
        g.x = r.f();
        g.y = r.f();
    }
    cairo_font_face_t* face = cairo_face_of(ctx, font);
    // The whole op is read before this check, although the reader is bounded to the op's span
    // anyway.
    if (!face || glyphs.empty()) return;
    cairo_set_font_face(cr, face);
    // Only the linear part is set, because glyph positions are already in device pixels.
    cairo_matrix_t fm = {m[0], m[1], m[2], m[3], 0, 0};
    cairo_set_font_matrix(cr, &fm);
    cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

// Every context gets the same settings, so one made after an error draws like the first.
cairo_t* begin_raster(Context& ctx, const Region& region) {
    cairo_t* cr = cairo_create(ctx.surface);
    cairo_rectangle(cr, region.x, region.y, region.w, region.h);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, (ctx.flags & CreateFlag::Antialias) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10.0);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting is turned off so drawn glyphs match the unhinted font-unit metrics that layout uses.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    return cr;
}

}  // namespace

void rasterise(Context& ctx, int x, int y, int w, int h) {
    // The surface is rebuilt whenever the pixel size changes. This happens before the empty-region
    // return, so a surface of the right size exists even when nothing is redrawn.
    if (!ctx.surface || cairo_image_surface_get_width(ctx.surface) != ctx.pixel_w ||
        cairo_image_surface_get_height(ctx.surface) != ctx.pixel_h) {
        if (ctx.surface) cairo_surface_destroy(ctx.surface);
        ctx.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ctx.pixel_w, ctx.pixel_h);
    }
    if (w <= 0 || h <= 0) return;
    ClipState clips;
    clips.region = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(w), static_cast<double>(h)};
    cairo_t* cr = begin_raster(ctx, clips.region);
    // Only the region is cleared to transparent, since the context is clipped to it; pixels
    // outside keep their last contents.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    Box region{static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h)};
    const std::uint8_t* base = ctx.frame.bytes.data();
    for (const OpSpan& span : ctx.frame.ops) {
        // Box::empty also rejects boxes that only touch the region along an edge.
        if (span.box.intersect(region).empty()) continue;
        // Each op is read through a reader limited to its own span in the frame's bytes.
        Reader r{base + span.offset, base + span.offset + span.size};
        auto op = static_cast<Op::Enum>(r.i());
        if (op == Op::Fill) draw_shape(ctx, cr, r, false, clips);
        else if (op == Op::Stroke) draw_shape(ctx, cr, r, true, clips);
        else draw_glyphs(ctx, cr, r, clips);
        // Unusable numbers (a singular matrix, say) stop a Cairo context
        // for good; the rest of the frame goes on with a fresh one.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cr);
            cr = begin_raster(ctx, clips.region);
            // A new context is clipped only to the region, which is what an inactive Clip means,
            // so the next op's clip is applied afresh.
            clips.current = Clip{};
        }
    }
    cairo_destroy(cr);
    // Flushing makes the drawn pixels visible to direct reads of the surface's data.
    cairo_surface_flush(ctx.surface);
}

}  // namespace qar::vg
