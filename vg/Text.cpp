// Fonts and text: FreeType metrics, per-glyph fallback fonts, layout with
// whole-pixel advances at the drawn size, bounds, glyph positions and line
// breaking. Glyphs are handed to the rasteriser by index, so no text ever
// reaches it as a string.
#include "vg/Context.hpp"

#include <cairo-ft.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <fstream>

namespace qar::vg {

namespace {

// Caps each font's fallback list, which resolve walks for every character no font covers.
constexpr int max_fallbacks = 20;

// Decodes one character at p; skips one byte and returns false when the
// bytes there do not start a well-formed UTF-8 character.
bool decode_utf8(const char*& p, const char* end, std::uint32_t& cp) {
    // ASCII passes through in one byte. The lead ranges below exclude continuation bytes, the
    // overlong leads C0 and C1, and F5 and above.
    auto b0 = static_cast<unsigned char>(*p);
    if (b0 < 0x80) {
        cp = b0;
        ++p;
        return true;
    }
    int n;
    std::uint32_t min, value;
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 1, min = 0x80, value = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF) n = 2, min = 0x800, value = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4) n = 3, min = 0x10000, value = b0 & 0x07;
    else {
        ++p;
        return false;
    }
    // A lead byte needs n continuation bytes after it; a 3-byte character (n = 2) needs at least 3
    // bytes left.
    if (end - p <= n) {
        ++p;
        return false;
    }
    for (int k = 1; k <= n; ++k) {
        auto b = static_cast<unsigned char>(p[k]);
        if ((b & 0xC0) != 0x80) {
            ++p;
            return false;
        }
        value = value << 6 | (b & 0x3F);
    }
    // This rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF such
    // as F4 90 80 80, and UTF-16 surrogates.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++p;
        return false;
    }
    cp = value;
    p += n + 1;
    return true;
}

bool valid_font(const Context& ctx, int font) {
    return font >= 0 && font < static_cast<int>(ctx.fonts.size());
}

// Results of 0 are cached too, so a missing character costs one FreeType lookup per font.
unsigned glyph_index(Font& f, std::uint32_t cp) {
    auto it = f.glyph_of.find(cp);
    if (it != f.glyph_of.end()) return it->second;
    unsigned g = FT_Get_Char_Index(f.face, cp);
    f.glyph_of.emplace(cp, g);
    return g;
}

// Metrics stay in unscaled font units. A glyph that fails to load is cached as empty with zero
// advance.
const GlyphMetrics& glyph_metrics(Font& f, unsigned glyph) {
    auto it = f.metrics.find(glyph);
    if (it != f.metrics.end()) return it->second;
    GlyphMetrics m;
    if (FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        const FT_Glyph_Metrics& gm = f.face->glyph->metrics;
        m.advance = static_cast<float>(gm.horiAdvance);
        m.empty = gm.width == 0 || gm.height == 0;
        m.x_min = static_cast<float>(gm.horiBearingX);
        m.x_max = static_cast<float>(gm.horiBearingX + gm.width);
        m.y_max = static_cast<float>(gm.horiBearingY);
        m.y_min = static_cast<float>(gm.horiBearingY - gm.height);
    }
    return f.metrics.emplace(glyph, m).first->second;
}

// The font (the given one or one of its fallbacks) that has the character;
// the given font's missing-glyph shape when none has it.
std::pair<int, unsigned> resolve(Context& ctx, int font, std::uint32_t cp) {
    // font must be valid. Fallbacks are tried in the order added, and the fallbacks' own fallbacks
    // are not consulted.
    Font& f = *ctx.fonts[static_cast<std::size_t>(font)];
    if (unsigned g = glyph_index(f, cp)) return {font, g};
    for (int fb : f.fallbacks)
        if (unsigned g = glyph_index(*ctx.fonts[static_cast<std::size_t>(fb)], cp)) return {fb, g};
    // Glyph 0 is the font's missing-glyph shape, which layout still advances over.
    return {font, 0};
}

// The size spans ascender to descender rather than the em; an ascender of 800 and a descender of
// -200 at size 20 give 0.02 pixels per font unit.
float pixel_scale(const Font& f, float size) {
    return size / (f.ascender - f.descender);
}

// Text is laid out at the size it is drawn at ("scaled" units: local units
// times the transform's scale times the pixel ratio); advances are whole
// pixels there, as glyph bitmaps would be placed.
struct Layout {
    int font = -1;
    float scale = 0;  // local -> scaled
    float size = 0;   // pixel size, in tenths of a pixel
    int align = 0;
    bool ok = false;
};

Layout layout_for(Context& ctx) {
    const State& s = ctx.state();
    Layout l;
    if (!valid_font(ctx, s.font)) return l;
    const float* t = s.xform;
    // The scale is the mean length of the two axes of the transform's linear part, so rotation and
    // skew do not change it.
    float avg = (std::sqrt(t[0] * t[0] + t[2] * t[2]) + std::sqrt(t[1] * t[1] + t[3] * t[3])) * 0.5f;
    // Rounding to hundredths, for example 1.234 to 1.23, keeps tiny changes in the transform from
    // changing the layout.
    float quantised = static_cast<float>(static_cast<int>(avg / 0.01f + 0.5f)) * 0.01f;
    l.scale = std::min(quantised, 4.0f) * ctx.ratio;
    // Example: size 16 at scale 1.23 gives 196.8, truncated to 196, so text is laid out at 19.6
    // pixels.
    int tenths = static_cast<int>(s.font_size * l.scale * 10.0f);
    // Sizes below 0.2 pixel or above 3276.7 pixels, or a non-positive scale, leave ok false, so
    // callers draw or measure nothing.
    if (l.scale <= 0 || tenths < 2 || tenths > 32767) return l;
    l.size = static_cast<float>(tenths) / 10.0f;
    l.font = s.font;
    l.align = s.align;
    l.ok = true;
    return l;
}

// Returns how far to move y, in scaled units, so the chosen reference line of the text lands on y.
// Top is checked first when several bits are set, and no vertical bit means the baseline.
float vertical_offset(const Font& f, int align, float size) {
    float h = f.ascender - f.descender;
    if (align & Align::Top) return f.ascender / h * size;
    if (align & Align::Middle) return (f.ascender + f.descender) / 2.0f / h * size;
    if (align & Align::Baseline) return 0;
    if (align & Align::Bottom) return f.descender / h * size;
    return 0;
}

struct Step {
    const char* str;
    const char* next;
    std::uint32_t cp;
    int font;
    unsigned glyph;
    float x;      // pen before the glyph
    float nextx;  // pen after it
    float pen;    // pen the glyph is drawn at (after kerning)
    float x0, x1;  // ink edges
};

class Iterator {
public:
    Iterator(Context& ctx, const Layout& l, float x, const char* s, const char* e)
        : ctx_(ctx), l_(l), next_x_(x), p_(s), end_(e) {}

    // Malformed bytes are skipped without producing a step, so a step's str and next always
    // bracket one decoded character.
    bool next(Step& out) {
        while (p_ < end_) {
            const char* start = p_;
            std::uint32_t cp;
            if (!decode_utf8(p_, end_, cp)) continue;
            auto [font, glyph] = resolve(ctx_, l_.font, cp);
            Font& f = *ctx_.fonts[static_cast<std::size_t>(font)];
            float s = pixel_scale(f, l_.size);
            out.str = start;
            out.next = p_;
            out.cp = cp;
            out.font = font;
            out.glyph = glyph;
            out.x = next_x_;
            // Kerning applies only between consecutive glyphs of the same font and is rounded to a
            // whole pixel. prev_font_ starts at -1, so the first glyph is never kerned.
            if (prev_font_ == font && FT_HAS_KERNING(f.face)) {
                FT_Vector k;
                if (FT_Get_Kerning(f.face, prev_glyph_, glyph, FT_KERNING_UNSCALED, &k) == 0 && k.x != 0)
                    next_x_ += static_cast<float>(static_cast<int>(static_cast<float>(k.x) * s + 0.5f));
            }
            const GlyphMetrics& m = glyph_metrics(f, glyph);
            out.pen = next_x_;
            // Ink edges are whole pixels around the floored pen; empty glyphs such as spaces have
            // no width.
            float base = std::floor(next_x_);
            out.x0 = m.empty ? base : base + std::floor(m.x_min * s);
            out.x1 = m.empty ? base : base + std::ceil(m.x_max * s);
            // The advance is truncated to tenths and then rounded to a whole pixel; 560 units at
            // 0.02 give 11.2, which becomes 11.
            float tenths = static_cast<float>(static_cast<int>(s * m.advance * 10.0f));
            next_x_ += static_cast<float>(static_cast<int>(tenths / 10.0f + 0.5f));
            out.nextx = next_x_;
            prev_font_ = font;
            prev_glyph_ = glyph;
            return true;
        }
        return false;
    }

private:
    Context& ctx_;
    const Layout& l_;
    float next_x_;
    const char* p_;
    const char* end_;
    int prev_font_ = -1;
    unsigned prev_glyph_ = 0;
};

// A null end means the string runs to its terminating NUL.
const char* end_of(const char* s, const char* end) {
    return end ? end : s + std::strlen(s);
}

// The total pen advance from 0 includes kerning and the whole-pixel rounding, as drawing uses it.
float advance_of(Context& ctx, const Layout& l, const char* s, const char* e) {
    Iterator it(ctx, l, 0, s, e);
    Step st;
    float x = 0;
    while (it.next(st)) x = st.nextx;
    return x;
}

// Start of the pen in scaled units once the alignment is applied.
void aligned_start(Context& ctx, const Layout& l, float& x, float& y, const char* s, const char* e) {
    // Left wins when several horizontal bits are set; none at all also leaves the text
    // left-aligned.
    if (l.align & Align::Left) {
    } else if (l.align & Align::Right) {
        x -= advance_of(ctx, l, s, e);
    } else if (l.align & Align::Center) {
        x -= advance_of(ctx, l, s, e) * 0.5f;
    }
    y += vertical_offset(*ctx.fonts[static_cast<std::size_t>(l.font)], l.align, l.size);
}

// What the rasteriser's copy of a face keeps alive until it lets go of it.
struct RenderFace {
    std::shared_ptr<FT_LibraryRec_> library;
    FT_Face face;
    std::shared_ptr<std::vector<std::uint8_t>> data;
};

void destroy_render_face(void* p) {
    auto* holder = static_cast<RenderFace*>(p);
    FT_Done_Face(holder->face);
    delete holder;
}

// Only this object's address matters, as the key for Cairo's user data.
const cairo_user_data_key_t face_key{};

}  // namespace

cairo_font_face_t* cairo_face_of(Context& ctx, int font) {
    if (!valid_font(ctx, font)) return nullptr;
    Font& f = *ctx.fonts[static_cast<std::size_t>(font)];
    // The render face is made once per font and cached for later frames.
    if (f.cairo_face) return f.cairo_face;
    // The rasteriser gets a face of its own, so sizing it never disturbs
    // the unscaled metrics face; it frees the face when it is done with it.
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(ctx.ft.get(), f.data->data(), static_cast<FT_Long>(f.data->size()), f.face_index,
                           &face) != 0)
        return nullptr;
    // Cairo does not take over the FreeType face, so the user-data destructor below frees it when
    // Cairo drops its last reference.
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    auto* holder = new RenderFace{ctx.ft, face, f.data};
    // If attaching fails, the destructor would never run, so both are freed here.
    if (cairo_font_face_set_user_data(cf, &face_key, holder, destroy_render_face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cf);
        destroy_render_face(holder);
        return nullptr;
    }
    f.cairo_face = cf;
    return cf;
}

// Only the context's references go. A Cairo font face can live on in Cairo's caches, still holding
// its library and bytes through its RenderFace.
void release_fonts(Context& ctx) {
    for (auto& f : ctx.fonts) {
        if (f->cairo_face) cairo_font_face_destroy(f->cairo_face);
        if (f->face) FT_Done_Face(f->face);
    }
    ctx.fonts.clear();
}

// Returns the new font's index, or -1. The bytes move into a shared buffer that both FreeType
// faces read.
int create_font_mem(Context* ctx, std::string_view name, std::vector<std::uint8_t> data, int face_index) {
    if (data.empty()) return -1;
    auto f = std::make_unique<Font>();
    f->name = std::string(name);
    f->data = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
    f->face_index = face_index;
    // On failure the unique_ptr frees the Font; nothing has been added to fonts yet.
    if (FT_New_Memory_Face(ctx->ft.get(), f->data->data(), static_cast<FT_Long>(f->data->size()), face_index, &f->face) !=
        0)
        return -1;
    // Sizes are measured from ascender to descender as the horizontal
    // header gives them; fonts without one fall back to FreeType's values.
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_HHEA));
    if (hhea && hhea->Ascender - hhea->Descender > 0) {
        f->ascender = hhea->Ascender, f->descender = hhea->Descender, f->line_gap = hhea->Line_Gap;
    } else {
        f->ascender = f->face->ascender, f->descender = f->face->descender;
        // Without the horizontal header, the line gap is FreeType's line height minus the
        // ascender-to-descender span.
        f->line_gap = static_cast<float>(f->face->height - (f->face->ascender - f->face->descender));
    }
    // A zero or negative span would divide by zero in pixel_scale, so such fonts are refused.
    if (f->ascender - f->descender <= 0) {
        FT_Done_Face(f->face);
        return -1;
    }
    ctx->fonts.push_back(std::move(f));
    // Font ids are indices into fonts in creation order; release_fonts clears them all.
    return static_cast<int>(ctx->fonts.size()) - 1;
}

int create_font(Context* ctx, std::string_view name, const std::string& path, int face_index) {
    // Opening at the end lets tellg report the file's size before the whole file is read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return -1;
    std::streamoff size = in.tellg();
    if (size <= 0) return -1;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size))) return -1;
    return create_font_mem(ctx, name, std::move(data), face_index);
}

// Names need not be unique; the earliest font with the name is returned.
int find_font(Context* ctx, std::string_view name) {
    for (std::size_t k = 0; k < ctx->fonts.size(); ++k)
        if (ctx->fonts[k]->name == name) return static_cast<int>(k);
    return -1;
}

// Invalid ids, a font falling back to itself, and a 21st fallback are refused, but the same
// fallback may be added twice.
bool add_fallback_font_id(Context* ctx, int base, int fallback) {
    if (!valid_font(*ctx, base) || !valid_font(*ctx, fallback) || base == fallback) return false;
    auto& list = ctx->fonts[static_cast<std::size_t>(base)]->fallbacks;
    if (static_cast<int>(list.size()) >= max_fallbacks) return false;
    list.push_back(fallback);
    return true;
}

void font_face_id(Context* ctx, int font) {
    ctx->state().font = font;
}

void font_size(Context* ctx, float size) {
    ctx->state().font_size = size;
}

void text_align(Context* ctx, int align) {
    ctx->state().align = align;
}

// Returns the pen's end position in local units. Layout runs in scaled units, and each glyph is
// mapped to device pixels when recorded.
float text(Context* ctx, float x, float y, const char* string, const char* end) {
    if (!string) return x;
    Layout l = layout_for(*ctx);
    if (!l.ok) return x;
    end = end_of(string, end);
    float inv = 1.0f / l.scale;
    float px = x * l.scale, py = y * l.scale;
    aligned_start(*ctx, l, px, py, string, end);

    const State& s = ctx->state();
    Color c = s.fill.inner_color;
    c.a *= s.alpha;
    // Scaled units -> device pixels.
    float to_device[6];
    std::copy(s.xform, s.xform + 6, to_device);
    for (float& v : to_device) v *= ctx->ratio;
    // The baseline is snapped to a whole scaled pixel, as each pen is below.
    float gy = std::floor(py);

    Iterator it(*ctx, l, px, string, end);
    Step st;
    float last = px;
    int run_font = -1;
    std::vector<std::uint32_t> glyph_ids;
    std::vector<float> xy;
    // Records one Glyphs op per run of glyphs from a single font, in the layout draw_glyphs reads.
    auto flush = [&]() {
        if (glyph_ids.empty()) return;
        Recording& rec = ctx->frame;
        std::size_t at = rec.begin_op();
        rec.i(Op::Glyphs);
        Box clip = record_scissor(*ctx);
        rec.i(run_font);
        for (float v : {c.r, c.g, c.b, c.a}) rec.f(v);
        const Font& f = *ctx->fonts[static_cast<std::size_t>(run_font)];
        // Device pixels per em. For example, size 20 with a 1000-unit span and 1000 units per em
        // is 20 scaled pixels; at scale 2 that is 10 local units, which the transform, doubled by
        // ratio 2, maps back to 20 device pixels.
        float em = pixel_scale(f, l.size) * static_cast<float>(f.face->units_per_EM) * inv;
        for (float v : {to_device[0] * em, to_device[1] * em, to_device[2] * em, to_device[3] * em}) rec.f(v);
        rec.i(static_cast<std::int32_t>(glyph_ids.size()));
        // Glyphs are assumed to stay within two ems of their origin.
        float reach = 2 * std::max({std::fabs(to_device[0] * em), std::fabs(to_device[1] * em),
                                    std::fabs(to_device[2] * em), std::fabs(to_device[3] * em)});
        // The box starts inverted, so the first unite sets it to that glyph's box.
        Box box{1e30f, 1e30f, -1e30f, -1e30f};
        for (std::size_t k = 0; k < glyph_ids.size(); ++k) {
            rec.u(glyph_ids[k]);
            rec.f(xy[2 * k]);
            rec.f(xy[2 * k + 1]);
            box = box.unite({xy[2 * k] - reach, xy[2 * k + 1] - reach, xy[2 * k] + reach, xy[2 * k + 1] + reach});
        }
        // Clipping the op's box to the scissor box keeps rasterise from redrawing for glyphs the
        // scissor hides.
        rec.end_op(at, box.intersect(clip));
        glyph_ids.clear();
        xy.clear();
    };
    while (it.next(st)) {
        last = st.nextx;
        // A change of font, such as a fallback, ends the run, since an op carries one font.
        if (st.font != run_font) {
            flush();
            run_font = st.font;
        }
        float dx, dy;
        // The floored pen is divided by the scale back to local units before to_device maps it.
        transform_point(dx, dy, to_device, std::floor(st.pen) * inv, gy * inv);
        glyph_ids.push_back(st.glyph);
        xy.push_back(dx);
        xy.push_back(dy);
    }
    flush();
    return last * inv;
}

// Returns the advance in local units. Horizontal bounds come from the ink edges and the start pen;
// vertical bounds come from the line metrics.
float text_bounds(Context* ctx, float x, float y, const char* string, const char* end, float* bounds) {
    if (!string) return 0;
    Layout l = layout_for(*ctx);
    if (!l.ok) return 0;
    end = end_of(string, end);
    float inv = 1.0f / l.scale;
    const Font& f = *ctx->fonts[static_cast<std::size_t>(l.font)];
    // Only the vertical offset is applied here; the horizontal shift is applied after measuring,
    // since the advance is known only then.
    float px = x * l.scale, py = y * l.scale + vertical_offset(f, l.align, l.size);
    // Starting at the pen makes an empty string yield a zero-width box at x.
    float minx = px, maxx = px;
    Iterator it(*ctx, l, px, string, end);
    Step st;
    float pen = px;
    while (it.next(st)) {
        minx = std::min(minx, st.x0);
        maxx = std::max(maxx, st.x1);
        pen = st.nextx;
    }
    float advance = pen - px;
    if (l.align & Align::Left) {
    } else if (l.align & Align::Right) {
        minx -= advance, maxx -= advance;
    } else if (l.align & Align::Center) {
        minx -= advance * 0.5f, maxx -= advance * 0.5f;
    }
    if (bounds) {
        // Vertically the box is the whole line, whatever the glyphs.
        float h = f.ascender - f.descender;
        float miny = py - f.ascender / h * l.size;
        // Example: ascender 800, descender -200, line gap 100 and size 20 give a top 16 pixels
        // above the baseline and a height of 22.
        float maxy = miny + (h + f.line_gap) / h * l.size;
        bounds[0] = minx * inv, bounds[1] = miny * inv, bounds[2] = maxx * inv, bounds[3] = maxy * inv;
    }
    return advance * inv;
}

int text_glyph_positions(Context* ctx, float x, float y, const char* string, const char* end,
                         GlyphPosition* positions, int max_positions) {
    // Returns how many entries were filled, at most max_positions; skipped malformed bytes produce
    // none.
    if (!string || max_positions <= 0) return 0;
    Layout l = layout_for(*ctx);
    if (!l.ok) return 0;
    end = end_of(string, end);
    float inv = 1.0f / l.scale;
    float px = x * l.scale, py = y * l.scale;
    aligned_start(*ctx, l, px, py, string, end);
    Iterator it(*ctx, l, px, string, end);
    Step st;
    int n = 0;
    while (n < max_positions && it.next(st)) {
        positions[n].str = st.str;
        positions[n].x = st.x * inv;
        // An entry spans the pen's advance and the glyph's ink, whichever reaches further.
        positions[n].minx = std::min(st.x, st.x0) * inv;
        positions[n].maxx = std::max(st.nextx, st.x1) * inv;
        ++n;
    }
    return n;
}

namespace {

namespace CharKind {
enum Enum { Space, Newline, Char, CjkChar };
}

// In a CR LF or LF CR pair the second character counts as a space, so the pair breaks the line
// once.
CharKind::Enum kind_of(std::uint32_t cp, std::uint32_t previous) {
    switch (cp) {
    case 9:
    case 11:
    case 12:
    case 32:
    case 0xA0: return CharKind::Space;
    case 10: return previous == 13 ? CharKind::Space : CharKind::Newline;
    case 13: return previous == 10 ? CharKind::Space : CharKind::Newline;
    case 0x85: return CharKind::Newline;
    default: break;
    }
    // Ideographs, kana, full-width forms and hangul may break anywhere.
    if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
        (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7AF))
        return CharKind::CjkChar;
    return CharKind::Char;
}

bool is_char(CharKind::Enum k) {
    return k == CharKind::Char || k == CharKind::CjkChar;
}

}  // namespace

// Returns the number of rows filled, at most max_rows. Widths are in local units, and each row's
// minx and maxx are relative to its first character.
int text_break_lines(Context* ctx, const char* string, const char* end, float row_width, TextRow* rows,
                     int max_rows) {
    if (!string || max_rows <= 0) return 0;
    Layout l = layout_for(*ctx);
    if (!l.ok) return 0;
    end = end_of(string, end);
    // An empty string yields no rows, not even an empty one.
    if (string == end) return 0;
    float inv = 1.0f / l.scale;
    float limit = row_width * l.scale;
    float px = 0, py = 0;
    // The alignment only shifts absolute pen positions; every stored row value is relative to
    // row_x.
    aligned_start(*ctx, l, px, py, string, end);

    int n = 0;
    // The row so far (positions in scaled units; widths relative to row_x).
    const char* row_start = nullptr;
    const char* row_end = nullptr;
    float row_x = 0, row_width_now = 0, row_min = 0, row_max = 0;
    // Where the current word began, and the last place a row could end.
    const char* word_start = nullptr;
    float word_x = 0, word_min = 0;  // word_min is absolute
    const char* break_end = nullptr;
    float break_width = 0, break_max = 0;
    CharKind::Enum previous_kind = CharKind::Space;
    std::uint32_t previous_cp = 0;

    // Returns true once rows is full, which makes the caller return straight away.
    auto emit = [&](const char* s, const char* e, const char* next, float w, float mn, float mx) {
        rows[n].start = s, rows[n].end = e, rows[n].next = next;
        rows[n].width = w * inv, rows[n].minx = mn * inv, rows[n].maxx = mx * inv;
        return ++n >= max_rows;
    };
    auto start_row_at = [&](const Step& st) {
        row_x = st.x;
        row_start = st.str;
        row_end = st.next;
        row_width_now = st.nextx - row_x;
        row_min = st.x0 - row_x;
        row_max = st.x1 - row_x;
        word_start = st.str;
        word_x = st.x;
        word_min = st.x0;
        // A break_end equal to row_start means the row has no break point yet.
        break_end = row_start, break_width = 0, break_max = 0;
    };

    Iterator it(*ctx, l, px, string, end);
    Step st;
    while (it.next(st)) {
        CharKind::Enum kind = kind_of(st.cp, previous_cp);
        if (kind == CharKind::Newline) {
            // A newline always ends a row. With no characters since the last break, it emits an
            // empty row whose start and end sit at the newline.
            if (emit(row_start ? row_start : st.str, row_end ? row_end : st.str, st.next, row_width_now, row_min,
                     row_max))
                return n;
            break_end = row_start, break_width = 0, break_max = 0;
            row_start = row_end = nullptr;
            row_width_now = row_min = row_max = 0;
        } else if (!row_start) {
            // Blanks at the start of a row are skipped.
            if (is_char(kind)) start_row_at(st);
        } else {
            float next_width = st.nextx - row_x;
            float width_before = row_width_now, max_before = row_max;
            if (is_char(kind)) {
                row_end = st.next;
                row_width_now = st.nextx - row_x;
                row_max = st.x1 - row_x;
            }
            // A row may end before this character: measured without it.
            if ((is_char(previous_kind) && kind == CharKind::Space) || kind == CharKind::CjkChar) {
                break_end = st.str;
                break_width = width_before;
                break_max = max_before;
            }
            // A word starts after a space, and each CJK character is a word of its own.
            if ((previous_kind == CharKind::Space && is_char(kind)) || kind == CharKind::CjkChar) {
                word_start = st.str;
                word_x = st.x;
                word_min = st.x0;
            }
            // Only a character can overflow, so trailing spaces may run past the limit without
            // breaking.
            if (is_char(kind) && next_width > limit) {
                if (break_end == row_start) {
                    // One word wider than the row: cut it here.
                    if (emit(row_start, st.str, st.str, width_before, row_min, max_before))
                        return n;
                    start_row_at(st);
                } else {
                    // The row ends at the last break, and the next row begins with the current
                    // word, rebased so its width and ink are measured from the word's start.
                    if (emit(row_start, break_end, word_start, break_width, row_min, break_max)) return n;
                    row_x = word_x;
                    row_start = word_start;
                    row_end = st.next;
                    row_width_now = st.nextx - row_x;
                    row_min = word_min - row_x;
                    row_max = st.x1 - row_x;
                    break_end = row_start, break_width = 0, break_max = 0;
                }
            }
        }
        previous_cp = st.cp;
        previous_kind = kind;
    }
    // The last row reports the end of the string as its next.
    if (row_start) emit(row_start, row_end, end, row_width_now, row_min, row_max);
    return n;
}

}  // namespace qar::vg
