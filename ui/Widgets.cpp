// The immediate-mode widgets of the page base: buttons, links, the text
// field with its keyboard and input-method entry, the spinner and the flag.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/GUI.hpp"
#include "ui/Image.hpp"
#include "ui/Page.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

const vg::Color accent = vg::rgba(30, 200, 255, 255);
const vg::Color dim_accent = vg::rgba(15, 100, 128, 255);
// The accent as the whole of a small label with no box round it, on a dark
// strip: lighter than the accent, whose thin strokes would not read there.
const vg::Color label_accent = vg::rgba(100, 215, 255, 255);
const vg::Color caret_red = vg::rgba(255, 0, 0, 255);
const vg::Color underlay = vg::rgba(255, 255, 180, 255);

// Only this many glyphs are laid out, so the caret, selection and secret dots can be placed only
// within the first 64 glyphs.
constexpr int max_glyphs = 64;
// The text shown while composing is cut to this many bytes, on a character boundary.
constexpr std::size_t max_shown_bytes = 127;
constexpr int flag_sheet_entry = 687;
constexpr int flag_columns = 39;  // pixels per flag cell
// Image pixels per flag row of the sheet, used with flag_columns in the pattern size of flag.
constexpr int flag_rows = 19;

// The host of g_page_nvgui's GUI when that is set, else of mod_nvgui's.
UIHost& host() { return *(g_page_nvgui ? g_page_nvgui : mod_nvgui)->host; }

// True for the bytes of form 10xxxxxx that continue a UTF-8 character, which are skipped when
// counting or cutting characters.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts to at most `max` bytes without splitting a character.
void cut_utf8(std::string& s, std::size_t max) {
    if (s.size() <= max) return;
    // Backs up to the lead byte of the character the cut falls in and drops that character whole:
    // with max 3 and "ab" followed by a two-byte character, s[3] is its second byte, so pos
    // becomes 2 and "ab" remains.
    std::size_t pos = max;
    while (pos > 0 && continuation(s[pos])) --pos;
    s.resize(pos);
}

void copy_text(char (&dst)[Page::text_capacity], std::string s) {
    // One byte is kept for the terminator, which the memcpy copies along with the text.
    cut_utf8(s, Page::text_capacity - 1);
    std::memcpy(dst, s.c_str(), s.size() + 1);
}

void rounded_box(vg::Context* ctx, float x, float y, float w, float h) {
    vg::begin_path(ctx);
    vg::rounded_rect(ctx, x, y, w, h, 5);
}

// The laid-out glyphs of a text, found by the byte they start at or hold.
struct Glyphs {
    // The text the glyph positions point into; starting_at and holding compare glyph starts with
    // it by address.
    const char* base = nullptr;
    vg::GlyphPosition pos[max_glyphs];
    int count = 0;

    const vg::GlyphPosition* starting_at(int byte) const {
        for (int i = 0; i < count; ++i)
            if (pos[i].str == base + byte) return &pos[i];
        return nullptr;
    }
    // The last glyph starting at or before the byte, which relies on the glyphs coming in text
    // order.
    const vg::GlyphPosition* holding(int byte) const {
        const vg::GlyphPosition* found = nullptr;
        for (int i = 0; i < count; ++i)
            if (pos[i].str <= base + byte) found = &pos[i];
        return found;
    }
    // Right edge of the last laid-out glyph, or 0 with none; used for a caret or an underlay end
    // after the text.
    float last_right() const { return count ? pos[count - 1].maxx : 0; }
};

int flag_sheet(vg::Context* ctx) {
    static int sheet = 0;
    static bool tried = false;
    // The load is tried only once: a failed load leaves sheet 0, which makes flag draw nothing,
    // instead of retrying every frame.
    if (!tried) {
        tried = true;
        sheet = Image::load(ctx, flag_sheet_entry, vg::ImageFlag::Premultiplied);
    }
    return sheet;
}

}  // namespace

void fill_rect(vg::Context* ctx, float x, float y, float w, float h, vg::Color c) {
    vg::begin_path(ctx);
    vg::rect(ctx, x, y, w, h);
    vg::fill_color(ctx, c);
    vg::fill(ctx);
}

void backdrop_band(vg::Context* ctx, float y0, float y1) {
    // The band is as dark as it must be for white text to keep 4.5:1 over
    // a white scene, with a margin for its feathered edges.
    constexpr float feather = 16;
    vg::begin_path(ctx);
    // The rectangle reaches far past both sides so the band covers any visible width, and the
    // gradient fades it out over feather units at the top and bottom.
    vg::rect(ctx, -2000, y0 - feather / 2, 4800, y1 - y0 + feather);
    vg::fill_paint(ctx, vg::box_gradient(ctx, -3000, y0, 6800, y1 - y0, 0, feather, vg::rgba(0, 0, 0, 205),
                                         vg::rgba(0, 0, 0, 0)));
    vg::fill(ctx);
}

float fit_font_size(vg::Context* ctx, const char* text, float size, float room) {
    vg::font_size(ctx, size);
    const float width = vg::text_bounds(ctx, 0, 0, text, nullptr, nullptr);
    // Shrinks in proportion to the overflow: size 25 for a text 125 wide in room 100 becomes 20. A
    // room of 0 or less leaves the size as it is.
    if (width > room && room > 0) {
        size *= room / width;
        vg::font_size(ctx, size);
    }
    return size;
}

// --- Buttons ---------------------------------------------------------------------

bool Page::button_vw(float x, float y, float& w, float h, const char* label, int flags) {
    // Each widget takes one index per pass in call order, so a button's n is the same in every
    // pass and can be compared with focus and hover.
    if (pass == Pass::Count) {
        ++widget_count;
        return false;
    }
    const int n = widget_index++;
    // Only the activate pass reports a press, and only for the focused, enabled button; the other
    // passes return false.
    if (pass == Pass::Activate) return n == focus && !(flags & ButtonFlag::Disabled);
    if (!label) label = "";

    const bool centred = flags & ButtonFlag::Centred;
    // With AutoWidth, w arrives as padding and grows by the label's width, and the label starts
    // half the padding in: w 40 and a label 100 wide give a 140-wide box with the text 20 from its
    // left edge.
    const float label_inset = w / 2;
    const float size = flags & ButtonFlag::Small ? small_label_size : 25;
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, size);
    if (flags & ButtonFlag::AutoWidth) {
        vg::text_align(ctx, vg::Align::Left | vg::Align::Middle);
        w += vg::text_bounds(ctx, 0, 0, label, nullptr, nullptr);
    } else {
        vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
        // The label is shrunk to fit between the margins only in the draw pass, where it is drawn.
        if (pass == Pass::Draw) fit_font_size(ctx, label, size, w - 2 * label_margin);
    }
    const float bx = centred ? x - w / 2 : x;
    const float by = centred ? y - h / 2 : y;
    float ax = centred ? x : x + w / 2;
    const float ay = centred ? y : y + h / 2;
    if (flags & ButtonFlag::AutoWidth) ax = bx + label_inset;

    if (pass == Pass::Hover) {
        float mx, my;
        get_local_mouse_pos(mx, my);
        if (mx > bx && mx < bx + w && my > by && my < by + h && mouse_in_clip()) hover = n;
        return false;
    }
    // A tooltip set just before a button belongs to that button alone: the focused one takes it,
    // and every button clears it.
    if (n == focus) tooltip = next_button_tooltip;
    next_button_tooltip = nullptr;
    const bool lit = n == focus && !(flags & ButtonFlag::Disabled);
    if (pass != Pass::Draw) return false;

    const bool dark = flags & ButtonFlag::Dark;
    vg::save(ctx);
    vg::Color colour = dark ? vg::rgba(0, 0, 0, 200) : vg::rgba(255, 255, 255, 200);
    if (flags & ButtonFlag::Flat) {
        // Flat buttons have no box and show their state by label colour; a small highlighted label
        // uses the lighter accent.
        if (flags & ButtonFlag::Highlight)
            colour = dark ? vg::rgba(0, 0, 0, 255) : (flags & ButtonFlag::Small) ? label_accent : accent;
        else if (lit)
            colour = dark ? vg::rgba(0, 0, 0, 255) : vg::rgba(255, 255, 255, 255);
        else  // no dimmer: a small label with no box must still read on a dark strip
            colour = dark ? vg::rgba(0, 0, 0, 220) : vg::rgba(255, 255, 255, 200);
    } else {
        if (!(flags & ButtonFlag::NoBackground)) {
            rounded_box(ctx, bx, by, w, h);
            vg::fill_color(ctx, dark ? vg::rgba(0, 0, 0, 50) : vg::rgba(0, 0, 0, 255));
            vg::fill(ctx);
        }
        // The focused button gets the bright accent outline, and a highlighted but unfocused one
        // gets the dim one.
        if (lit || (flags & ButtonFlag::Highlight)) {
            rounded_box(ctx, bx, by, w, h);
            vg::stroke_color(ctx, lit ? accent : dim_accent);
            vg::stroke_width(ctx, 4);
            vg::stroke(ctx);
        }
    }
    // A disabled label keeps its colour at 0.2 opacity.
    if (flags & ButtonFlag::Disabled) colour.a = 0.2f;
    vg::fill_color(ctx, colour);
    vg::text(ctx, ax, ay, label);
    vg::restore(ctx);
    return false;
}

bool Page::button(float x, float y, float w, float h, const char* label, int flags) {
    return button_vw(x, y, w, h, label, flags);
}

void Page::button(float x, float y, float w, float h, const char* label, int flags, Action action) {
    // Here x and y are the centre, turned into the top-left corner that button_vw takes; action
    // runs only in the activate pass, on the focused button.
    if (button_vw(x - w / 2, y - h / 2, w, h, label, flags) && action) action();
}

void Page::button(float x, float y, const char* label, int flags, Action action) {
    button(x, y, 135, 45, label, flags, std::move(action));
}

void Page::button(float x, float y, const char* label, Action action) {
    button(x, y, 135, 45, label, 0, std::move(action));
}

void Page::button(float y, const char* label, Action action) { button(400, y, 135, 45, label, 0, std::move(action)); }

// --- Links, spinner, flag ----------------------------------------------------------

bool Page::link(float x, float y, const char* label) {
    if (pass == Pass::Count) {
        ++widget_count;
        return false;
    }
    const int n = widget_index++;
    if (!label) label = "";
    switch (pass) {
    case Pass::Draw:
        // Drawn with the font, size and alignment already set on the context; the focus outline is
        // the text's bounds.
        vg::text(ctx, x, y, label);
        if (n == focus) {
            float b[4];
            vg::text_bounds(ctx, x, y, label, nullptr, b);
            vg::save(ctx);
            vg::begin_path(ctx);
            vg::rect(ctx, b[0], b[1], b[2] - b[0], b[3] - b[1]);
            vg::stroke_color(ctx, accent);
            vg::stroke_width(ctx, 4);
            vg::stroke(ctx);
            vg::restore(ctx);
        }
        return false;
    case Pass::Hover: {
        float b[4], mx, my;
        vg::text_bounds(ctx, x, y, label, nullptr, b);
        get_local_mouse_pos(mx, my);
        if (mx > b[0] && mx < b[2] && my > b[1] && my < b[3]) hover = n;
        return false;
    }
    // TabActivate falls to the default case, so it never activates a link.
    case Pass::Activate: return n == focus;
    default: return false;
    }
}

void Page::spinner(float x, float y) {
    if (pass != Pass::Draw) return;
    // The start angle grows 6.282 radians per unit of time and the arc stops short of a full turn,
    // so the gap moves round as it spins.
    const float a = 6.282f * time;
    vg::stroke_color(ctx, vg::rgba(255, 255, 255, 200));
    vg::stroke_width(ctx, 2);
    vg::begin_path(ctx);
    vg::arc(ctx, x, y, 15, a, a + 5.889375f, vg::Winding::Clockwise);
    vg::stroke(ctx);
}

void Page::flag(float x, float y, float w, float h, const char* code) {
    if (pass != Pass::Draw || !code || !code[0] || !code[1]) return;
    // Only letters name a cell of the sheet.
    if (code[0] < 'A' || code[0] > 'Z' || code[1] < 'A' || code[1] > 'Z') return;
    const int sheet = flag_sheet(ctx);
    int sw = 0, sh = 0;
    // Without a sheet or a size for it, nothing is drawn.
    if (!sheet || !vg::image_size(ctx, sheet, sw, sh)) return;
    vg::save(ctx);
    // The pattern scales the sheet so each cell of flag_columns by flag_rows image pixels covers w
    // by h, and shifts it so the letters' cell lands at x, y: for "DE" the sheet moves 3 cells
    // left and 4 cells up.
    const vg::Paint paint = vg::image_pattern(ctx, x - float(code[0] - 'A') * w, y - float(code[1] - 'A') * h,
                                              w * float(sw) / flag_columns, h * float(sh) / flag_rows, 0, sheet, 1);
    vg::begin_path(ctx);
    vg::rect(ctx, x, y, w, h);
    vg::fill_paint(ctx, paint);
    vg::fill(ctx);
    vg::restore(ctx);
}

// --- Text field --------------------------------------------------------------------

const char* Page::text_field(float x, float y, float w, float h, float text_x, int max_chars_arg,
                             const char* value, int flags) {
    if (pass == Pass::Count) {
        ++widget_count;
        return nullptr;
    }
    const int n = widget_index++;
    if (!value) value = "";

    // Activating the focused field toggles editing: starting copies value into the edit buffer,
    // selects all of it and tells the host where the field is; stopping ends host text editing.
    // Either way any composition is dropped.
    if (pass == Pass::Activate || pass == Pass::TabActivate) {
        if (n != focus) return nullptr;
        editing = !editing;
        composition[0] = 0;
        if (!editing) {
            host().stop_text_editing();
            return nullptr;
        }
        copy_text(text, value);
        sel_start = 0;
        sel_end = int(std::strlen(text));
        max_chars = max_chars_arg;
        host().start_text_editing();
        float t[6], x0, y0, x1, y1;
        // The field's corners go through the current transform, so the host gets the rectangle in
        // the context's output coordinates rather than the page's.
        vg::current_transform(ctx, t);
        vg::transform_point(x0, y0, t, x, y);
        vg::transform_point(x1, y1, t, x + w, y + h);
        host().set_text_editing_rect(x0, y0, x1 - x0, y1 - y0);
        return nullptr;
    }
    if (pass == Pass::Hover) {
        float mx, my;
        get_local_mouse_pos(mx, my);
        if (mx > x && mx < x + w && my > y && my < y + h) hover = n;
        // A field that a click took the focus from reports its edit here,
        // before the click's release activates anything.
        if (committed == n) {
            committed = -1;
            return saved;
        }
        return nullptr;
    }
    if (pass != Pass::Draw) return nullptr;

    const bool lit = n == focus && !(flags & FieldFlag::Inactive);
    const bool edited = editing && n == focus;
    const bool composing = composition[0] != 0;
    std::string shown;
    int sp = 0, ep = 0, cp = 0;
    if (composing) {
        // On screen the composition replaces the selection. sp and ep bound it in bytes and cp is
        // its caret, comp_cursor characters in: two three-byte characters, comp_cursor 1 and
        // sel_start 2 give sp 2, ep 8 and cp 5.
        shown.assign(text, std::size_t(sel_start));
        shown += composition;
        shown += text + sel_end;
        cut_utf8(shown, max_shown_bytes);
        sp = sel_start;
        ep = sp + int(std::strlen(composition));
        cp = sp;
        for (int chars = 0; composition[cp - sp] && chars < comp_cursor; ++chars) {
            ++cp;
            while (composition[cp - sp] && continuation(composition[cp - sp])) ++cp;
        }
        std::printf("[%.*s|%s|%s] %i %i %i\n", sel_start, text, composition, text + sel_end, sp, ep, cp);
    } else {
        // Without a composition, the edit buffer is shown while this field is edited or has just
        // committed, and value otherwise.
        shown = (committed == n || (lit && editing)) ? text : value;
    }
    // Secret text becomes one star per byte, which gives glyph positions for the dots drawn below.
    if (flags & FieldFlag::Secret) shown.assign(shown.size(), '*');
    max_chars = max_chars_arg;

    if (!(flags & FieldFlag::NoBox) || edited) {
        rounded_box(ctx, x, y, w, h);
        vg::fill_color(ctx, vg::rgba(255, 255, 255, 255));
        vg::fill(ctx);
    }
    Glyphs glyphs;
    glyphs.base = shown.c_str();
    const float line = y + h / 2;
    // Glyphs are laid out only when the caret, the selection or the dots need them.
    if (lit || (flags & FieldFlag::Secret))
        glyphs.count = vg::text_glyph_positions(ctx, text_x, line, shown.c_str(), nullptr, glyphs.pos, max_glyphs);
    if (lit) {
        rounded_box(ctx, x, y, w, h);
        vg::stroke_color(ctx, accent);
        vg::stroke_width(ctx, 4);
        vg::stroke(ctx);
    }
    if (lit && editing) {
        const auto left_or = [&](int byte, float otherwise) {
            const vg::GlyphPosition* g = glyphs.starting_at(byte);
            return g ? g->minx : otherwise;
        };
        if (composing) {
            // The underlay spans the composition; a glyph missing at its start or end falls back
            // to the first glyph's left or the last glyph's right edge.
            const float a = left_or(sp, glyphs.count ? glyphs.pos[0].minx : text_x);
            const float b = left_or(ep, glyphs.last_right());
            const float c = left_or(cp, glyphs.last_right());
            fill_rect(ctx, a, y + 2, b - a, h - 4, underlay);
            fill_rect(ctx, c - 1, y + 2, 1, h - 4, caret_red);
        } else if (sel_start == sel_end) {
            float cx = 0;
            // The caret sits at text_x for empty text, after the last glyph when it is at or past
            // the end, and otherwise at the glyph starting at its byte.
            if (shown.empty()) {
                cx = text_x;
            } else if (sel_start >= int(shown.size())) {
                cx = glyphs.last_right();
            } else if (const vg::GlyphPosition* g = glyphs.starting_at(sel_start)) {
                cx = g->x;
            }
            fill_rect(ctx, cx - 1, y + 2, 1, h - 4, caret_red);
        } else {
            // The selection's end is the glyph holding its last byte, so a
            // selection that ends in a character of several bytes is marked.
            const vg::GlyphPosition* s = glyphs.starting_at(sel_start);
            const vg::GlyphPosition* e = glyphs.holding(sel_end - 1);
            if (s && e) fill_rect(ctx, s->minx, y, e->maxx - s->minx, h, accent);
        }
    }
    if (flags & FieldFlag::Secret) {
        vg::fill_color(ctx, vg::rgba(0, 0, 0, 255));
        for (int i = 0; i < glyphs.count; ++i) {
            vg::begin_path(ctx);
            vg::circle(ctx, (glyphs.pos[i].minx + glyphs.pos[i].maxx) / 2, line, 3);
            vg::fill(ctx);
        }
    } else {
        vg::fill_color(ctx, vg::rgba(0, 0, 0, 255));
        vg::text(ctx, text_x, line, shown.c_str());
    }

    // A commit is reported once: whichever of the hover or draw pass sees it first returns saved
    // and clears committed.
    if (committed == n) {
        committed = -1;
        return saved;
    }
    // A Live field hands back the buffer in each draw pass while it is edited, not only when it
    // commits.
    if (lit && (flags & FieldFlag::Live) && editing) return text;
    return nullptr;
}

void Page::text_input(const char* utf8) {
    if (!editing) return;
    // Inserting ends any composition. The text replaces the selection, is cut to the buffer and
    // then cut at the start of character number max_chars, so max_chars 4 and "abcde" keep "abc".
    composition[0] = 0;
    const std::string inserted = utf8 ? utf8 : "";
    std::string t(text, std::size_t(sel_start));
    t += inserted;
    t += text + sel_end;
    int caret = sel_start + int(inserted.size());
    cut_utf8(t, text_capacity - 1);
    if (max_chars > 0) {
        int chars = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (continuation(t[i])) continue;
            if (++chars == max_chars) {
                t.resize(i);
                break;
            }
        }
    }
    std::memcpy(text, t.c_str(), t.size() + 1);
    // The caret goes after the inserted text, clamped in case the cuts removed part of it.
    sel_start = sel_end = std::min(caret, int(t.size()));
}

void Page::text_editing(const char* utf8, int start, int length) {
    if (!editing) return;
    // The selection is deleted before composing, so the composition, shown at sel_start, takes its
    // place.
    if (sel_start != sel_end) {
        std::memmove(text + sel_start, text + sel_end, std::strlen(text + sel_end) + 1);
        sel_end = sel_start;
    }
    copy_text(composition, utf8 ? utf8 : "");
    // start counts characters, the unit the draw pass uses when it reads comp_cursor.
    comp_cursor = start;
    comp_length = length;
}

}  // namespace qar
