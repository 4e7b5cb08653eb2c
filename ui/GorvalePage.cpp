/*
 * Provides the shared frame of the level-service pages. Each frame, process scales to an 800 by
 * 450 canvas and runs ui through draw_ui. Drawing calls are guarded by Pass::Draw, while buttons,
 * text fields and scroll clamping run in every pass. The helpers draw the background, the tab bar,
 * a scroll bar and a four-column level grid that reads its data through LevelList. The "gorvale"
 * router picks a page from the login state and the last tab saved in UI state. The error page and
 * the What's New list also live here.
 */
#include "ui/GorvalePage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/View.hpp"
#include "shell/Storage.hpp"
#include "shell/log.hpp"
#include "ui/GUI.hpp"
#include "ui/Image.hpp"
#include "ui/PreviewImage.hpp"
#include "ui/UIState.hpp"

namespace qar {

// The background image handle, shared by all these pages; 0 means not loaded yet. It is loaded on
// the first draw.
int GorvalePage::image = 0;
// A scroll-bar drag in progress. It is static, so it is shared by all pages, and it is released in
// any pass once the mouse button is no longer held.
bool GorvalePage::capture = false;

namespace {

constexpr int background_entry = 684;

const vg::Color black = vg::rgba(0, 0, 0, 255);
const vg::Color clear = vg::rgba(0, 0, 0, 0);
const vg::Color panel = vg::rgba(3, 2, 4, 255);

}  // namespace

// --- The shared frame -----------------------------------------------------------

void GorvalePage::process(float dt) {
    Page::process(dt);
    scale_800_450();
    draw_ui();
}

void GorvalePage::show_menu(const char* name) {
    if (View* view = get_view()) view->show_menu(name);
}

// Fills the outer rectangle (fx, fy, fw, fh) with a box gradient around the inner one (x, y, w,
// h). The gradient has corner radius r and a 40-unit feather, and fades from black to transparent.
void GorvalePage::shadow(float x, float y, float w, float h, float r, float fx, float fy, float fw, float fh) {
    vg::begin_path(ctx);
    vg::rect(ctx, fx, fy, fw, fh);
    vg::fill_paint(ctx, vg::box_gradient(ctx, x, y, w, h, r, 40, black, clear));
    vg::fill(ctx);
}

void GorvalePage::gorvale_background() {
    if (pass != Pass::Draw) return;
    if (!image) image = Image::load(ctx, background_entry, 0);
    vg::begin_path(ctx);
    vg::rect(ctx, 0, 0, 800, 450);
    vg::fill_paint(ctx, vg::image_pattern(ctx, 0, 0, 800, 450, 0, image, 1));
    vg::fill(ctx);
}

// --- Tab bar, grid, scroll bar --------------------------------------------------

float GorvalePage::gorvale_top_bar(int tab) {
    if (pass == Pass::Draw) {
        vg::begin_path(ctx);
        vg::rect(ctx, 0, 0, 800, 24);
        vg::fill_color(ctx, vg::rgbaf(0.85f, 0.88f, 0.9f, 1));
        vg::fill(ctx);
    }
    // Offline, only the text "My Levels" is drawn in place of the tabs.
    if (g_enable_internet) {
        struct Tab {
            const char* label;
            const char* page;
            float x;
        };
        static constexpr Tab tabs[] = {
            {"My Levels", "gorvale-my-levels", 90}, {"What's New", "gorvale-new", 190}, {"Search", "gorvale-search", 290}};
        for (int i = 0; i < 3; ++i) {
            const Tab& t = tabs[i];
            // The chosen tab is saved under "gorvale-page" so the router reopens it next time.
            // replace keeps a single list page on the stack.
            button(t.x, 12, 90, 26, t.label, i == tab ? 0x8E : 0x8C, [this, page = t.page] {
                UIState::set("gorvale-page", page);
                replace(page);
            });
        }
    } else if (pass == Pass::Draw) {
        // At the tabs' size, ascenders and descenders clear the bar's edges.
        vg::font_face_id(ctx, Font::Futura);
        vg::font_size(ctx, 18);
        vg::fill_color(ctx, black);
        vg::text_align(ctx, vg::Align::Left | vg::Align::Middle);
        vg::text(ctx, 60, 12, "My Levels");
    }
    button(610, 12, 90, 30, "Create", 0x8C, [this] { create(); });
    button(710, 12, 90, 26, "Quit", 0x8C, [this] { pop(); });
    // The bar's height; callers use it as the top of their content.
    return 24;
}

void GorvalePage::gorvale_level_list(LevelList& list, float& scroll, float y) {
    // While the list is loading, the scroll offset is reset and a spinner is drawn.
    if (!list.levelListLoaded()) {
        scroll = 0;
        spinner(400, 225);
        return;
    }
    const bool authors = list.levelListShowAuthors();
    // T is the height of a 16:9 thumbnail 158 wide (88.875). L is the caption height. K is the
    // card height, since the caption overlaps the thumbnail by 5. P is the row pitch. Without
    // authors: L 25, K 108.875, P 128.875. With authors: L 50, K 133.875, P 153.875.
    const float L = authors ? 50 : 25;
    const int n = list.levelListSize();
    // Four cards per row, rounded up: 9 levels make 3 rows.
    const int rows = (n + 3) / 4;
    const float T = 158.0f * 9 / 16;
    const float K = T - 5 + L;
    const float P = T + 15 + L;
    scrollbar(740, y, 10, 425 - y, scroll, float(rows) * P);

    vg::save(ctx);
    // Everything below is placed in content coordinates; the translation moves it up by the scroll
    // offset.
    vg::translate(ctx, 0, -scroll);
    float x = 50, t = y;
    for (int i = 0; i < n; ++i) {
        const Level level = list.levelListLevel(i);
        // A card that lies entirely above the visible top is skipped, but it still advances x and
        // t so later cards keep their places.
        if (t > scroll - K) {
            if (pass == Pass::Draw) shadow(x, t + 10, 158, K, 5, x - 40, t - 20, 238, T + 75 + L);
            preview_image(x, t, 158, T, level);
            if (pass == Pass::Draw) {
                vg::begin_path(ctx);
                vg::rounded_rect(ctx, x, t + T - 5, 158, L, 5);
                vg::rect(ctx, x, t + T - 5, 158, 5);
                vg::fill_color(ctx, panel);
                vg::fill(ctx);
                vg::font_face_id(ctx, Font::Futura);
                vg::font_size(ctx, 18);
                vg::fill_color(ctx, vg::rgba(255, 255, 255, 212));
                vg::text_align(ctx, vg::Align::Left | vg::Align::Top);
                vg::text(ctx, x + 8, t + T - 1, list.levelListName(i));
                if (authors) {
                    vg::fill_color(ctx, vg::rgba(255, 255, 255, 128));
                    vg::text(ctx, x + 33, t + T + 20, list.levelListAuthorName(i));
                }
            }
            if (authors) flag(x + 8, t + T + 24, 20, 10, list.levelListAuthorCountry(i));
            // An invisible button over the whole card. Its x and y are the card's centre (x + 158
            // / 2, t + K / 2).
            button(x + 79, t + K / 2, 158, K, "", ButtonFlag::NoBackground, [&list, i] { list.levelListClick(i); });
        }
        // A 173 step is 158 plus a 15 gap. x runs 50, 223, 396, 569; the next value, 742, passes
        // 700 and wraps, which gives four columns.
        x += 173;
        if (x > 700) {
            x = 50;
            t += P;
            // Stops once a new row would start below the bottom of the 450-high view.
            if (t > scroll + 450) break;
        }
    }
    vg::restore(ctx);
}

void GorvalePage::scrollbar(float x, float y, float w, float h, float& scroll, float content) {
    // With no overflow there is no bar and the offset is left as it is. The negated test also
    // catches a NaN range.
    const float range = content - h;
    if (!(range > 0)) return;
    // Clamped in every pass, so a wheel scroll past either end is pulled back before anything is
    // drawn.
    scroll = std::clamp(scroll, 0.0f, range);
    // The thumb has the size of the visible share of the content: h 325 with content 650 gives
    // 162.5. The 20 minimum applies only to drawing.
    float thumb = h * h / content;
    if (!input_state.held) capture = false;
    if (pass != Pass::Draw) return;
    thumb = std::max(thumb, 20.0f);
    const float track = h - thumb;
    const float top = y + scroll / range * track;
    float mx, my, px, py;
    get_local_mouse_pos(mx, my);
    get_local_mouse_pos_0(px, py);
    const bool on = x < mx && mx < x + w && y < my && my < top + thumb;
    if (on && input_state.held) capture = true;
    // The difference between the two mouse positions is scaled by range / track, so dragging the
    // thumb across the whole track scrolls through the whole range.
    if (capture) scroll = std::clamp(scroll + (my - py) * range / track, 0.0f, range);
    vg::begin_path(ctx);
    vg::rounded_rect(ctx, x, y, w, h, 5);
    vg::fill_color(ctx, vg::rgba(0, 0, 0, 128));
    vg::fill(ctx);
    vg::begin_path(ctx);
    vg::rounded_rect(ctx, x, top, w, thumb, 5);
    vg::fill_color(ctx, on || capture ? vg::rgba(0, 255, 255, 255) : black);
    vg::fill(ctx);
}

void GorvalePage::preview_image(float x, float y, float w, float h, Level level) {
    if (pass != Pass::Draw) return;
    // A preview that is still loading shows a spinner. A level too new for this build shows the
    // update text.
    const int state = PreviewImage::draw(ctx, x, y, w, h, level);
    if (state == PreviewImage::Placeholder) {
        spinner(x + w / 2, y + h / 2);
    } else if (state == PreviewImage::TooNew) {
        vg::font_face_id(ctx, Font::Futura);
        vg::font_size(ctx, h / 6);
        vg::fill_color(ctx, vg::rgba(255, 255, 255, 240));
        vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
        vg::text(ctx, x + w / 2, y + h / 2, "UPDATE DROMQUILEX");
    }
}

// Creates a level with random 16-character identity and instance values and the title "Untitled".
// It then opens the new level by its identity.
void GorvalePage::create() {
    const std::string identity = generate_random_name(16);
    const std::string instance = generate_random_name(16);
    auto map = load_map();
    map->keyval["ID"] = identity;
    map->keyval["IN"] = instance;
    map->keyval["PN"] = "Untitled";
    LocalLevel::create(map.get());
    // Previews of own levels are keyed by their index in the store, so each one is dropped and
    // rebuilt after the store changes.
    for (int i = 0; i < LocalLevel::count(); ++i) PreviewImage::invalidate(ctx, Level::make(Level::Own, i));
    push(("gorvale-level?" + identity).c_str());
}

// Frames run at 60 per second. 30 frames give "500ms". 90 frames give " 1.5s". 4500 frames give s
// = 75 and m = 1 (frames / 3600 is integer division), so "1m 15.0s". From 216000 frames, one hour,
// the form is h:mm:ss.s.
void GorvalePage::format_time(char* buffer, int size, int frames) {
    const double s = frames / 60.0;
    if (s < 1) {
        std::snprintf(buffer, std::size_t(size), "%.0fms", frames * 16.666666666666668);
    } else if (s < 60) {
        std::snprintf(buffer, std::size_t(size), "%4.1fs", s);
    } else {
        const double m = std::floor(frames / 3600);
        if (m < 60) {
            std::snprintf(buffer, std::size_t(size), "%.0fm %04.1fs", m, s - 60 * m);
        } else {
            const double h = std::floor(m / 60);
            std::snprintf(buffer, std::size_t(size), "%.0f:%02.0f:%02.1f", h, m - 60 * h, s - 60 * m);
        }
    }
}

// --- "gorvale": the router ------------------------------------------------------

void GorvalePageLogin::enter() {
    show_menu("gorvale");
    std::printf("PUU -%s-\n", Gorvale::user.username.c_str());
    if (Gorvale::user.id == 0) {
        // Offline the login page passes straight back here: without this
        // the two would replace each other for ever.
        replace(g_enable_internet ? "login?g" : "gorvale-my-levels");
        return;
    }
    // Logged in but without a user name: the name must be chosen first.
    if (Gorvale::user.username.empty()) {
        replace("gorvale-username");
        return;
    }
    std::string page = UIState::get("gorvale-page");
    std::printf("state page %s\n", page.c_str());
    // A saved page that is not registered, including an empty value on a first run, falls back to
    // What's New.
    if (!g_page_nvgui->pages.count(page)) page = "gorvale-new";
    replace(page.c_str());
}

// --- "error" --------------------------------------------------------------------

void GorvalePageError::enter(const char* arg) {
    // A non-empty argument is shown as it is, and no event is sent.
    if (arg && *arg) {
        message = arg;
        return;
    }
    message = "Error\n" + g_failed_request.url + "\n" + HTTP::excerpt(g_failed_request.body);
    char body[256];
    // snprintf truncates to the 256-byte buffer, so a very long URL yields a cut-off event body.
    std::snprintf(body, sizeof body, "{\"url\": \"%s\", \"status\": %i}", g_failed_request.url.c_str(),
                  g_failed_request.status);
    Gorvale::event("error", body);
}

void GorvalePageError::ui() {
    gorvale_background();
    if (pass == Pass::Draw) {
        vg::begin_path(ctx);
        vg::rounded_rect(ctx, 100, 50, 600, 300, 5);
        vg::fill_color(ctx, panel);
        vg::fill(ctx);
        vg::font_face_id(ctx, Font::BellGothic);
        vg::font_size(ctx, 12);
        vg::text_align(ctx, vg::Align::Left | vg::Align::Top);
        vg::fill_color(ctx, vg::rgba(255, 255, 255, 212));
        float y = 70;
        // Draws the message one line at a time, 20 units apart. A trailing newline ends the loop
        // without an empty line.
        for (std::size_t start = 0; start < message.size(); y += 20) {
            std::size_t end = message.find('\n', start);
            if (end == std::string::npos) end = message.size();
            vg::text(ctx, 120, y, message.data() + start, message.data() + end);
            start = end + 1;
        }
    }
    // OK, Enter and Esc all lead back to the main menu.
    button(400, 400, 300, 45, "OK", 0, [this] { pop_to("main-menu"); });
}

void GorvalePageError::default_action() { pop_to("main-menu"); }

void GorvalePageError::cancel() { pop_to("main-menu"); }

// --- "gorvale-new" --------------------------------------------------------------

void GorvalePageNew::enter() {
    show_menu("gorvale");
    // The grid shows its spinner until this reply sets loaded.
    Gorvale::get_list("new", [this](const Gorvale::List& l) {
        list = l;
        loaded = true;
    });
}

void GorvalePageNew::ui() {
    gorvale_background();
    const float top = gorvale_top_bar(1);
    push_scissor(0, top, 800, 1500);
    if (pass == Pass::Draw) shadow(0, 0, 800, top, 5, -40, -30, 880, top + 80);
    gorvale_level_list(*this, scroll, 60);
    pop_scissor();
}

Level GorvalePageNew::levelListLevel(int i) const {
    // The preview uses the entry's service instance, while a click opens the level by its
    // published number.
    return Level::make(Level::Service, list.entries[i].gorvale_instance);
}

void GorvalePageNew::levelListClick(int i) {
    push(("gorvale-level?" + std::to_string(list.entries[i].gorvale_id)).c_str());
}

}  // namespace qar
