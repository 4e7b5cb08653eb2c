/*
 * Developer debug drawing. DebugPage keeps a 60-slot ring of per-frame render and submit waits.
 * process clears and fills the slot at history_index, draws, and only then advances the index, so
 * ui sees the slot just written. DebugOverlay::draw lists the root's stack, the pause state and
 * the quest flags, then stacks each section's frame times into coloured columns with a legend.
 */
#include "ui/DebugPage.hpp"

#include "campaign/GameProgress.hpp"
#include "engine/Game.hpp"
#include "gfx/gfx.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

// Registered under the name "debug"; the root makes the page when it starts.
const PageRegistration reg{"debug", new_page<DebugPage>};

// Only builds the path, one point every dx from x0; the caller picks the colour and strokes it.
void polyline(vg::Context* ctx, const float* ys, int n, float x0, float dx) {
    vg::begin_path(ctx);
    for (int i = 0; i < n; ++i) {
        if (i == 0)
            vg::move_to(ctx, x0, ys[i]);
        else
            vg::line_to(ctx, x0 + dx * float(i), ys[i]);
    }
}

void line(vg::Context* ctx, float x0, float y0, float x1, float y1, vg::Color c) {
    vg::begin_path(ctx);
    vg::move_to(ctx, x0, y0);
    vg::line_to(ctx, x1, y1);
    vg::stroke_color(ctx, c);
    vg::stroke(ctx);
}

}  // namespace

void DebugPage::process(float dt) {
    DebugPage::Waits& w = stats_history[history_index];
    // Cleared first, so a frame without statistics plots both waits as zero, at y 50.
    w = {};
    // Statistics come as timer ticks, and dividing by the frequency gives seconds: 2,000,000 ticks
    // at 1,000,000,000 per second is 0.002 s. A zero frequency leaves the zeros.
    if (const gfx::Stats* s = gfx::get_stats(); s && s->cpu_timer_freq > 0) {
        w.render = double(s->wait_render) / double(s->cpu_timer_freq);
        w.submit = double(s->wait_submit) / double(s->cpu_timer_freq);
    }
    // Window pixels: the canvas transform is not set.
    draw_ui();
    history_index = (history_index + 1) % history_size;
}

bool DebugPage::key_down(Key key) {
    if (key.code != KeyCodes::V) return false;
    UIHost& host = get_host();
    host.set_vsync(!host.vsync());
    return true;
}

void DebugPage::cancel() { pop(); }

void DebugPage::ui() {
    if (pass != Pass::Draw) return;
    vg::font_face_id(ctx, Font::Futura);
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 255));
    vg::text(ctx, 10, 10, "Debug");
    vg::text(ctx, 10, 20, get_host().vsync() ? "Vsync On" : "Vsync Off");

    // In slot order, not time order: the newest values sit just before
    // history_index.
    float render[history_size], submit[history_size], level[history_size];
    for (int i = 0; i < history_size; ++i) {
        // 12000 px per second above a base of 50: 1/60 s gives 50 + 200 = 250, the red line's
        // height.
        render[i] = 50 + 12000 * float(stats_history[i].render);
        submit[i] = 50 + 12000 * float(stats_history[i].submit);
    }
    // A flat line at the submit wait of slot 59.
    for (float& y : level) y = submit[history_size - 1];
    polyline(ctx, render, history_size, 10, 10);
    vg::stroke_color(ctx, vg::rgbaf(0, 1, 0, 1));
    vg::stroke(ctx);
    polyline(ctx, submit, history_size, 10, 10);
    vg::stroke_color(ctx, vg::rgbaf(0, 0, 1, 1));
    vg::stroke(ctx);
    polyline(ctx, level, history_size, 10, 10);
    vg::stroke(ctx);
    // The 1/60 s mark.
    line(ctx, 10, 250, 610, 250, vg::rgbaf(1, 0, 0, 1));
}

namespace DebugOverlay {

const vg::Color palette[18] = {
    vg::rgbaf(1, 0, 0, 1),       vg::rgbaf(0, 1, 0, 1),     vg::rgbaf(0, 0, 1, 1),     vg::rgbaf(1, 1, 0, 1),
    vg::rgbaf(0, 1, 1, 1),       vg::rgbaf(1, 0, 1, 1),     vg::rgbaf(1, 0.5f, 0, 1),  vg::rgbaf(0.5f, 1, 0, 1),
    vg::rgbaf(0, 1, 0.5f, 1),    vg::rgbaf(0, 0.5f, 1, 1),  vg::rgbaf(1, 0, 0.5f, 1),  vg::rgbaf(0.5f, 0, 1, 1),
    vg::rgbaf(0.3f, 0, 0, 1),    vg::rgbaf(0, 0.3f, 0, 1),  vg::rgbaf(0, 0, 0.3f, 1),  vg::rgbaf(0.3f, 0.3f, 0, 1),
    vg::rgbaf(0, 0.3f, 0.3f, 1), vg::rgbaf(0.3f, 0, 0.3f, 1)};

void draw(vg::Context* ctx, const std::vector<Section>& sections) {
    const NVGUI& root = g_page_nvgui ? *g_page_nvgui : *mod_nvgui;
    const vg::Color white = vg::rgbaf(1, 1, 1, 0.83f);
    vg::font_face_id(ctx, Font::BellGothic);
    vg::text_align(ctx, vg::Align::Left | vg::Align::Top);
    vg::font_size(ctx, 12);
    vg::fill_color(ctx, white);
    float y = 126;
    for (const std::string& entry : root.stack) {
        vg::text(ctx, 5, y, entry.c_str());
        y += 18;
    }
    // The host is never null (a host with nothing behind it until one is set), so only the game
    // needs checking.
    Game* game = root.host->get_game();
    if (game && game->is_paused()) {
        vg::text(ctx, 5, y, "Paused");
        y += 18;
    }
    vg::fill_color(ctx, vg::rgbaf(0.6f, 1, 1, 0.83f));
    vg::text(ctx, 5, y + 18, "Quest");
    vg::fill_color(ctx, white);
    static const char* const flag_names[5] = {"safe", "docks", "gate1", "gate2", "gate3"};
    const Quest* quest = game ? quest_of(*game) : nullptr;
    const int flags = quest ? int(quest->flags) : 0;
    for (int i = 0; i < 5; ++i) {
        // Bit i ticks flag_names[i]: flags 5 (bits 0 and 2) ticks safe and gate1.
        const std::string text = std::string(flags & (1 << i) ? "[/] " : "[ ] ") + flag_names[i];
        vg::text(ctx, 5, y + 36 + 18 * float(i), text.c_str());
    }

    // Stacked bars: each section on the bars of the earlier ones.
    std::vector<float> tops(60, 10);
    for (std::size_t k = 0; k < sections.size(); ++k) {
        vg::begin_path(ctx);
        const std::vector<double>& h = sections[k].history;
        // At most 60 columns; a longer history is cut, and a shorter one leaves the later columns'
        // tops unchanged.
        for (std::size_t i = 0; i < h.size() && i < tops.size(); ++i) {
            // 6000 px per second: 1/60 s is 100 px, so a stacked total of one 60 Hz frame reaches
            // the red line at 10 + 100 = 110.
            const float height = 6000 * float(h[i]);
            // Columns are 5 px wide at x = 10 + 5i, spanning 10 to 310, the red line's length.
            vg::rect(ctx, 10 + 5 * float(i), tops[i], 5, height);
            tops[i] += height;
        }
        vg::fill_color(ctx, palette[k % 18]);
        vg::fill(ctx);
    }
    line(ctx, 10, 110, 310, 110, vg::rgba(255, 0, 0, 255));

    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 20);
    vg::text_align(ctx, vg::Align::Left | vg::Align::Middle);
    for (std::size_t k = 0; k < sections.size(); ++k) {
        vg::fill_color(ctx, vg::rgba(255, 255, 255, 255));
        vg::text(ctx, 350, 10 + 20 * float(k), sections[k].name.c_str());
        vg::begin_path(ctx);
        vg::rect(ctx, 330, 5 + 20 * float(k), 10, 10);
        vg::fill_color(ctx, palette[k % 18]);
        vg::fill(ctx);
    }
}

void process(float) {}

}  // namespace DebugOverlay

}  // namespace qar
