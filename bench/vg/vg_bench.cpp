// Cost of one busy user-interface frame: a level-list page of the level
// service (background picture, shadows, a grid of cards with previews,
// titles and flags, buttons, a scroll bar, a spinner) on the 800 x 450
// canvas, at two window sizes.
#include "vg/vg.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qar::vg;

// Opening at the end makes tellg return the file's size, so the buffer is sized before seeking
// back and reading the whole file; a file that can't be opened gives an empty vector.
std::vector<std::uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<std::uint8_t> data(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return data;
}

// Owns one drawing context, which the destructor deletes, and three images made once; frame then
// redraws the same page into it on every iteration.
struct Page {
    Context* ctx = nullptr;
    int background = 0, preview = 0, flags = 0;

    Page() {
        ctx = create_context();
        create_font_mem(ctx, "ui", read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        std::vector<std::uint8_t> px(800 * 450 * 4);
        for (std::size_t k = 0; k < px.size(); k += 4) {
            // k / 4 is the pixel index and % 800 its column, so red rises in steps across the
            // width, e.g. column 799 gives 799 / 4 = 199.
            px[k] = static_cast<std::uint8_t>(k / 4 % 800 / 4), px[k + 1] = 120, px[k + 2] = 160, px[k + 3] = 255;
        }
        background = create_image_rgba(ctx, 800, 450, 0, px.data());
        std::vector<std::uint8_t> pv(512 * 512 * 4, 90);
        preview = create_image_rgba(ctx, 512, 512, 0, pv.data());
        std::vector<std::uint8_t> fl(1024 * 512 * 4, 200);
        flags = create_image_rgba(ctx, 1024, 512, ImageFlag::Premultiplied, fl.data());
    }
    ~Page() { delete_context(ctx); }

    void rounded(float x, float y, float w, float h, float r, Color c) {
        begin_path(ctx);
        rounded_rect(ctx, x, y, w, h, r);
        fill_color(ctx, c);
        fill(ctx);
    }

    void shadow(float x, float y, float w, float h) {
        begin_path(ctx);
        // The rectangle reaches 40 past the left and right of the box, 30 above it and 50 below it
        // (y - 30 + h + 80), which leaves room for the gradient's 40-unit feather.
        rect(ctx, x - 40, y - 30, w + 80, h + 80);
        fill_paint(ctx, box_gradient(ctx, x, y, w, h, 5, 40, rgba(0, 0, 0, 255), rgba(0, 0, 0, 0)));
        fill(ctx);
    }

    void button(float x, float y, const char* label, bool lit) {
        // The 135 x 45 box is centred on (x, y), as is the label.
        rounded(x - 67.5f, y - 22.5f, 135, 45, 5, rgba(0, 0, 0, 255));
        if (lit) {
            begin_path(ctx);
            rounded_rect(ctx, x - 67.5f, y - 22.5f, 135, 45, 5);
            stroke_color(ctx, rgba(30, 200, 255, 255));
            stroke_width(ctx, 4);
            stroke(ctx);
        }
        font_size(ctx, 18);
        text_align(ctx, Align::Center | Align::Middle);
        fill_color(ctx, rgba(255, 255, 255, 200));
        text(ctx, x, y, label);
    }

    void frame(float w, float h, float time, int backdrop = 0) {
        begin_frame(ctx, w, h, 1);
        // Fits the 800 x 450 page to the window and centres it. At 800 x 450, s = min(1.11, 1) = 1
        // and the offset is (0, 0). At 1920 x 1080, s = min(2.67, 2.4) = 2.4 and the offset is
        // (960 - 960, 540 - 540) = (0, 0). Halving the integer width keeps the offset on whole
        // pixels.
        float s = std::min(w / 720, h / 450);
        reset_transform(ctx);
        translate(ctx, static_cast<float>(static_cast<int>(w) / 2) - 400 * s,
                  static_cast<float>(static_cast<int>(h) / 2) - 225 * s);
        scale(ctx, s, s);
        // The scissor is set after the scale, so it is given in page units.
        scissor(ctx, 0, 0, 800, 450);
        font_face_id(ctx, 0);

        begin_path(ctx);
        rect(ctx, 0, 0, 800, 450);
        // Its blue channel is the only value BM_BusyPageFullRedraw varies between frames. The
        // opaque background drawn next covers it on screen, yet the recorded frame differs.
        fill_color(ctx, rgba(0, 0, static_cast<std::uint8_t>(backdrop), 255));
        fill(ctx);
        begin_path(ctx);
        rect(ctx, 0, 0, 800, 450);
        fill_paint(ctx, image_pattern(ctx, 0, 0, 800, 450, 0, background, 1));
        fill(ctx);

        begin_path(ctx);
        rect(ctx, 0, 0, 800, 24);
        fill_color(ctx, rgbaf(0.85f, 0.88f, 0.9f, 1));
        fill(ctx);
        const char* tabs[] = {"New", "My Levels", "Search", "Create", "Quit"};
        // The five tabs are centred 150 apart, from 100 to 700, and only the first is lit.
        for (int k = 0; k < 5; ++k) button(100 + 150 * static_cast<float>(k), 12, tabs[k], k == 0);

        // save and restore keep the grid's wider scissor from reaching the scroll bar and the
        // spinner.
        save(ctx);
        scissor(ctx, 0, 24, 800, 1500);
        shadow(0, 0, 800, 24);
        for (int k = 0; k < 12; ++k) {
            // Cards sit in 4 columns 175 apart and 3 rows 130 apart; card 5, for example, is in
            // column 1 and row 1, at x = 235 and t = 190.
            float x = 60 + static_cast<float>(k % 4) * 175, t = 60 + static_cast<float>(k / 4) * 130;
            shadow(x, t + 10, 158, 100);
            begin_path(ctx);
            rounded_rect(ctx, x, t, 158, 85, 5);
            fill_paint(ctx, image_pattern(ctx, x, t, 158, -85, 0, preview, 1));
            fill(ctx);
            begin_path(ctx);
            rounded_rect(ctx, x, t + 80, 158, 40, 5);
            // A second subpath, filled with the rounded footer, squares the footer's top corners
            // where it meets the preview.
            rect(ctx, x, t + 80, 158, 5);
            fill_color(ctx, rgba(3, 2, 4, 255));
            fill(ctx);
            font_size(ctx, 18);
            text_align(ctx, Align::Left | Align::Top);
            fill_color(ctx, rgba(255, 255, 255, 212));
            text(ctx, x + 8, t + 81, "A level title here");
            fill_color(ctx, rgba(255, 255, 255, 128));
            text(ctx, x + 33, t + 100, "someone");
            begin_path(ctx);
            rect(ctx, x + 8, t + 102, 20, 10);
            // The image is scaled so that a cell 1024/39 texels wide and 512/19 texels tall fills
            // the 20 x 10 rectangle. The origin is moved back by 5 cells and 7 cells, so the
            // rectangle shows cell (5, 7).
            fill_paint(ctx, image_pattern(ctx, x + 8 - 5 * 20, t + 102 - 7 * 10, 20 * 1024 / 39.0f,
                                          10 * 512 / 19.0f, 0, flags, 1));
            fill(ctx);
        }
        restore(ctx);

        // The scroll bar: a half-transparent track 410 tall, with an opaque thumb 80 tall at its
        // top.
        rounded(780, 30, 10, 410, 5, rgba(0, 0, 0, 128));
        rounded(780, 30, 10, 80, 5, rgba(0, 0, 0, 255));
        begin_path(ctx);
        // The arc spans 6.282 * 0.9375 = 5.889375 radians, about 15/16 of a turn. Its start
        // advances about one turn per unit of time.
        arc(ctx, 400, 225, 15, 6.282f * time, 6.282f * time + 5.889375f, Winding::Clockwise);
        stroke_color(ctx, rgba(255, 255, 255, 200));
        stroke_width(ctx, 2);
        stroke(ctx);
        end_frame(ctx);
    }
};

// The backdrop under the background changes every frame, so the whole page is rasterised.
void BM_BusyPageFullRedraw(benchmark::State& state) {
    Page page;
    float w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
    int n = 0;
    for (auto _ : state) {
        // ++n % 2 alternates the backdrop between 1 and 0, so each frame differs from the one
        // before it.
        page.frame(w, h, 0, ++n % 2);
        FrameImage f = frame_image(page.ctx);
        // The dirty rectangle must cover the whole image; anything less means part of the page was
        // not redrawn.
        if (f.dirty_w != f.width || f.dirty_h != f.height) state.SkipWithError("not a full redraw");
        benchmark::DoNotOptimize(f.pixels);
    }
}
BENCHMARK(BM_BusyPageFullRedraw)->Args({800, 450})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Only the spinner turns: the page is recorded, compared, and the spinner's
// corner redrawn.
void BM_BusyPageSpinner(benchmark::State& state) {
    Page page;
    float w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
    float time = 0;
    for (auto _ : state) {
        page.frame(w, h, time);
        // At 1/60 per frame, the spinner's start goes round once every 60 frames, so every frame
        // differs from the last.
        time += 1.0f / 60;
        benchmark::DoNotOptimize(frame_image(page.ctx).pixels);
    }
}
BENCHMARK(BM_BusyPageSpinner)->Args({800, 450})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// Nothing moves: the frame is recorded and compared, not rasterised.
void BM_BusyPageUnchanged(benchmark::State& state) {
    Page page;
    float w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
    // Drawn once before the loop, so that each timed frame has an identical frame before it to
    // compare with.
    page.frame(w, h, 0);
    for (auto _ : state) {
        page.frame(w, h, 0);
        if (frame_image(page.ctx).changed) state.SkipWithError("an unchanged frame was rasterised");
    }
}
BENCHMARK(BM_BusyPageUnchanged)->Args({800, 450})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
