/*
 * Fills the shared level-card grid for three pages by answering the LevelList questions (loaded,
 * size, level, name, click) from different sources: the local store of own levels, a user's
 * published oeuvre fetched from the service, or live search results. enter starts the requests,
 * and their callbacks set the flags or lists that the grid reads on each frame. ui draws the
 * header strips and hands the layout to gorvale_level_list. A click pushes "gorvale-level?" with
 * either an own level's identity or a published level's number.
 */
#include "ui/GorvaleListPages.hpp"

#include <cstdio>
#include <cstring>

#include "engine/LocalLevel.hpp"
#include "engine/View.hpp"
#include "service/HTTP.hpp"
#include "ui/GUI.hpp"

namespace qar {

namespace {

// Fills a flat, unrounded rectangle in one colour; the header and sub-header bars are drawn with
// it.
void strip(vg::Context* ctx, float x, float y, float w, float h, vg::Color colour) {
    vg::begin_path(ctx);
    vg::rect(ctx, x, y, w, h);
    vg::fill_color(ctx, colour);
    vg::fill(ctx);
}

// Sets every text state it depends on before drawing, so the result does not depend on what was
// drawn just before it.
void write_text(vg::Context* ctx, float x, float y, float size, vg::Color colour, int align, const char* s) {
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, size);
    vg::fill_color(ctx, colour);
    vg::text_align(ctx, align);
    vg::text(ctx, x, y, s);
}

const vg::Color ink = vg::rgba(0, 0, 0, 240);
const vg::Color header = vg::rgba(147, 187, 191, 255);

// The level page is addressed by the level's identity string, not by its index in the local store.
// trace prints that address; only My Levels passes true.
void push_own_level(Page& page, int i, bool trace) {
    const std::string nav = "gorvale-level?" + LocalLevel::get(i).identity;
    if (trace) std::printf("%s\n", nav.c_str());
    page.push(nav.c_str());
}

}  // namespace

// --- "gorvale-user" ---------------------------------------------------------------

void GorvalePageUser::enter(const char* arg) {
    // Cleared on each entry, so a page reused for another user shows the spinner until the new
    // replies arrive.
    user_loaded = oeuvre_loaded = back = false;
    // A leading "b," asks for a Back button and is stripped before the number is read: "b,42"
    // gives back = true and id 42.
    if (arg && std::strncmp(arg, "b,", 2) == 0) {
        back = true;
        arg += 2;
    }
    int id = 0;
    // "%i" also reads hexadecimal "0x…" and octal "0…" forms. A missing or non-numeric argument
    // leaves the page at once.
    if (!arg || std::sscanf(arg, "%i", &id) != 1) {
        pop();
        return;
    }
    // The two requests are independent and may finish in either order; each callback sets only its
    // own flag.
    Gorvale::get_user(id, [this](Gorvale::User u) {
        user = std::move(u);
        user_loaded = true;
    });
    Gorvale::get_oeuvre(id, [this](const Gorvale::Oeuvre& o) {
        oeuvre = o;
        oeuvre_loaded = true;
    });
}

void GorvalePageUser::ui() {
    gorvale_background();
    const bool own = own_page();
    // On the player's own page the tab strip is drawn below the header at 74 to 98
    // (ui_subheader(24) adds 50), so the content starts at 98 instead of 74.
    const float top = own ? 98 : 74;
    if (pass == Pass::Draw) shadow(-100, 0, 900, top, 5, -140, -30, 980, top + 80);
    gorvale_top_bar(own ? 0 : -1);
    if (pass == Pass::Draw) {
        strip(ctx, 0, 24, 800, 50, header);
        if (user_loaded) {
            // At most 127 characters of the name are drawn.
            const std::string name = user.username.substr(0, 127);
            // With a Back button the name starts further right (130 instead of 60) so the two do
            // not overlap.
            write_text(ctx, back ? 130 : 60, 49, 24, ink, vg::Align::Left | vg::Align::Middle, name.c_str());
        }
    }
    if (own) ui_subheader(24);
    if (back && button(50, 34, 60, 30, "Back", 128)) pop();
    push_scissor(0, top, 800, 1500);
    gorvale_level_list(*this, scroll, top + 34);
    pop_scissor();
}

void GorvalePageUser::ui_subheader(float y) {
    const float y1 = y + 50;
    if (pass == Pass::Draw) strip(ctx, 0, y1, 800, 24, vg::rgba(112, 152, 156, 255));
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 24);
    vg::fill_color(ctx, ink);
    // If Unpublished is clicked in this frame, the Published button is already drawn unselected,
    // so the two tabs never both look chosen in the same frame.
    const bool unpublished = button(40, y1, 120, 24, "Unpublished", tab == 0 ? 0x8E : 0x8C);
    if (unpublished) tab = 0;
    if (button(180, y1, 120, 24, "Published", tab == 1 && !unpublished ? 0x8E : 0x8C)) tab = 1;
}

// Own unpublished levels are in the local store, so that tab never waits for the oeuvre reply.
bool GorvalePageUser::levelListLoaded() const { return own_levels() || oeuvre_loaded; }

// These accessors all switch on own_levels(), so changing the tab changes the source of every
// index the grid asks about.
int GorvalePageUser::levelListSize() const {
    return own_levels() ? LocalLevel::count() : int(oeuvre.entries.size());
}

Level GorvalePageUser::levelListLevel(int i) const {
    return own_levels() ? Level::make(Level::Own, i) : Level::make(Level::Service, oeuvre.entries[i].instance);
}

const char* GorvalePageUser::levelListName(int i) const {
    return own_levels() ? LocalLevel::get(i).title.c_str() : oeuvre.entries[i].title.c_str();
}

void GorvalePageUser::levelListClick(int i) {
    if (own_levels())
        push_own_level(*this, i, false);
    else
        push(("gorvale-level?" + std::to_string(oeuvre.entries[i].id)).c_str());
}

// --- "gorvale-my-levels" ----------------------------------------------------------

void GorvalePageMyLevels::enter() {
    // An online, logged-in player is sent on to their own user page. Because this uses replace, My
    // Levels does not stay under it on the page stack.
    Page::enter();
    if (g_enable_internet && Gorvale::user.id != 0) {
        replace(("gorvale-user?" + std::to_string(Gorvale::user.id)).c_str());
        return;
    }
    // Offline, the id is reset to 0; the "gorvale" router treats 0 as not logged in and sends an
    // offline player back here.
    if (!g_enable_internet) Gorvale::user.id = 0;
}

void GorvalePageMyLevels::ui() {
    gorvale_background();
    // The top bar is drawn after the grid, so it paints over any cards scrolled up beneath it.
    gorvale_level_list(*this, scroll, 60);
    gorvale_top_bar(0);
}

int GorvalePageMyLevels::levelListSize() const { return LocalLevel::count(); }

Level GorvalePageMyLevels::levelListLevel(int i) const { return Level::make(Level::Own, i); }

const char* GorvalePageMyLevels::levelListName(int i) const { return LocalLevel::get(i).title.c_str(); }

void GorvalePageMyLevels::levelListClick(int i) { push_own_level(*this, i, true); }

// --- "gorvale-search" -------------------------------------------------------------

void GorvalePageSearch::enter() {
    query.clear();
    error_text = nullptr;
    results.clear();
    show_menu("gorvale");
}

void GorvalePageSearch::ui() {
    gorvale_background();
    const float top = gorvale_top_bar(2);
    const float f = top + 8;
    if (pass == Pass::Draw) {
        strip(ctx, 0, top, 800, 40, header);
        write_text(ctx, 55, top + 20, 20, ink, vg::Align::Left | vg::Align::Middle, "Search for");
        vg::begin_path(ctx);
        vg::rounded_rect(ctx, 145, f, 250, 24, 5);
        vg::fill_color(ctx, vg::rgba(255, 255, 255, 255));
        vg::fill(ctx);
    }
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 20);
    vg::fill_color(ctx, vg::rgba(0, 0, 0, 0));
    vg::text_align(ctx, vg::Align::Left | vg::Align::Middle);
    // set_query returns at once for an unchanged text, so handing it the same text on every frame
    // sends no request.
    if (const char* t = text_field(145, f, 250, 24, 155, 20, query.c_str(), FieldFlag::Live)) set_query(t);
    push_scissor(0, top + 40, 800, 1500);
    if (pass == Pass::Draw) shadow(0, 0, 800, top + 40, 5, -40, -30, 880, top + 120);
    if (error_text) {
        if (pass == Pass::Draw) write_text(ctx, 60, 60, 30, ink, vg::Align::Left | vg::Align::Top, error_text);
    } else if (!results.empty() || query.empty()) {
        gorvale_level_list(*this, scroll, 100);
    } else if (pass == Pass::Draw) {
        write_text(ctx, 400, 225, 30, vg::rgba(0, 0, 0, 128), vg::Align::Center | vg::Align::Middle, "No results");
    }
    pop_scissor();
}

void GorvalePageSearch::set_query(const std::string& t) {
    if (t == query) return;
    query = t;
    // No request is sent for fewer than three characters.
    if (t.size() < 3) {
        results.clear();
        return;
    }
    // A reply is kept only if its query is still the current one. A slow reply for "abc" that
    // arrives after the query became "abcd" is dropped. A failure sets the error text whatever the
    // current query is.
    Gorvale::search(
        t.c_str(), [this](const HTTP::Request&) { error_text = "Could not get search results"; },
        [this, t](std::vector<Gorvale::LevelMeta> found) {
            error_text = nullptr;
            if (t == query) results = std::move(found);
        });
}

Level GorvalePageSearch::levelListLevel(int i) const { return Level::make(Level::Service, results[i].instance); }

void GorvalePageSearch::levelListClick(int i) {
    // The level page is opened by the result's identity, while the preview above uses its
    // instance.
    push(("gorvale-level?" + std::to_string(results[i].identity)).c_str());
}

}  // namespace qar
