/*
 * Keeps the single message box: init() resets it and publishes it in x_message, setText() stores
 * only the pointer and flags new text, and the next process() lays that text out and restarts the
 * animation. process() then steps three phases (an opening scale over 0.4 s, a 0.2 s pause, then a
 * reveal of one byte every `step` seconds) and adds up how long the whole text has stood
 * uncovered. draw() shows the current state, and take_input() swallows every key and button while
 * the box is shown, closing it only once closable() holds.
 */
#include "ui/Message.hpp"

#include <cmath>
#include <cstdio>

#include "ui/GUI.hpp"
#include "ui/Page.hpp"

namespace qar {

Message* x_message = nullptr;

namespace {
constexpr float open_seconds = 0.4f;
constexpr float pause_seconds = 0.2f;
constexpr float slow_step = 0.05f;
constexpr float fast_step = 0.005f;
constexpr float row_width = 680;
constexpr float text_size = 24;
// How long the whole text stands uncovered before a key may close the box.
constexpr float linger_seconds = 1;
}  // namespace

void Message::init(vg::Context* context) {
    *this = Message{};
    ctx = context;
    x_message = this;
}

void Message::setText(const char* text) {
    msg_text = text;
    new_text = true;
    visible = true;
}

// Before init() this does nothing; the text must outlive the box because only its pointer is kept.
void x_show_message(const char* text) {
    if (x_message) x_message->setText(text);
}

bool x_message_ok() { return x_message != nullptr; }

bool x_message_visible() { return x_message && x_message->is_visible(); }

void Message::process(float dt, bool covered_now) {
    covered = covered_now;
    // Layout waits for process() so the font is set on the context first; new text restarts even a
    // box already shown.
    if (new_text) {
        step = slow_step;
        new_text = done = false;
        visible = true;
        phase = 0;
        row_count = 0;
        if (ctx && msg_text) {
            vg::font_face_id(ctx, Font::BellGothic);
            vg::font_size(ctx, text_size);
            // At most max_rows rows are kept; text beyond them is never revealed.
            row_count = vg::text_break_lines(ctx, msg_text, nullptr, row_width, rows, max_rows);
        }
        phase_time = 0;
        in_sight = 0;
        std::printf("NR %i\n", row_count);
        // Every row starts with nothing revealed: its shown end equals its start.
        for (int i = 0; i < row_count; ++i) shown_end[i] = rows[i].start;
    }
    if (!visible) return;
    clock += dt;
    // The text counts as in sight from the frame after it became whole.
    if (done && !covered) in_sight += dt;
    switch (phase) {
    case 0:
        phase_time += dt;
        if (phase_time >= open_seconds) {
            phase = 1;
            phase_time = 0;
            scale = 1;
        } else {
            // t runs from 1 down to 0 over the 0.4 s, so scale = 1 - t²; at 0.2 s, t = 0.5 and the
            // scale is 0.75.
            const float t = 1 - 2.5f * phase_time;
            scale = 1 - t * t;
        }
        break;
    case 1:
        phase_time += dt;
        if (phase_time >= pause_seconds) {
            phase = 2;
            phase_time = 0;
        }
        break;
    default:
        phase_time += dt;
        // A long frame reveals several bytes: dt 0.12 at step 0.05 reveals two and carries 0.02
        // into the next frame.
        while (phase_time > step) {
            phase_time -= step;
            int i = 0;
            while (i < row_count && shown_end[i] >= rows[i].end) ++i;
            if (i < row_count) {
                ++shown_end[i];
                done = false;
            } else {
                // `done` turns true only on a step that finds nothing left, one step after the
                // last byte.
                done = true;
            }
        }
        break;
    }
}

void Message::draw(int window_width, int window_height) {
    if (!visible || !ctx) return;
    vg::save(ctx);
    canvas_800_450(ctx, window_width, window_height);
    vg::global_alpha(ctx, 1);
    const float s = scale;
    vg::begin_path(ctx);
    // The box is centred at (400, 345); at full scale it spans x 30 to 770 and y 270 to 420.
    vg::rounded_rect(ctx, 400 - 370 * s, 345 - 75 * s, 740 * s, 150 * s, 10 * s);
    vg::fill_color(ctx, vg::rgba(0, 0, 0, 230));
    vg::fill(ctx);

    vg::font_face_id(ctx, Font::BellGothic);
    vg::font_size(ctx, text_size);
    vg::text_align(ctx, vg::Align::Left | vg::Align::Top);
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 212));
    for (int i = 0; i < row_count; ++i)
        if (shown_end[i] > rows[i].start) vg::text(ctx, 60, 300 + 24.0f * i, rows[i].start, shown_end[i]);

    if (closable()) {
        // The side swings between 19 and 21 about once per second, centred at (400, 420).
        const float g = 20 + std::sin(6.282f * clock);
        vg::begin_path(ctx);
        vg::rounded_rect(ctx, 400 - g / 2, 420 - g / 2, g, g, g / 4);
        vg::fill_color(ctx, vg::rgba(255, 255, 255, 255));
        vg::fill(ctx);
    }
    vg::restore(ctx);
}

bool Message::closable() const { return visible && done && !covered && in_sight >= linger_seconds; }

// Shown: every key and button is the box's. When the box is closable it
// closes it; during the reveal it speeds it up; otherwise it does nothing.
bool Message::take_input() {
    if (!visible) return false;
    if (closable()) {
        // Resetting the phase lets the next text open from zero.
        visible = false;
        phase = 0;
    } else if (phase == 2) {
        // The reveal becomes ten times faster (0.005 s per byte instead of 0.05) for the rest of
        // this text.
        step = fast_step;
    }
    // Returned even when the input did nothing, so the page never sees keys pressed over the box.
    return true;
}

bool Message::key_down(Key) { return take_input(); }

bool Message::button_down(int) { return take_input(); }

}  // namespace qar
