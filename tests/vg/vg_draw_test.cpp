// Frames, paths, paints, scissor and images of the vector layer.
#include "vg_fixture.hpp"

#include <stb_image.h>

#include <cmath>
#include <cstdlib>

namespace qar::vg::test {
namespace {

// Colours shared by the tests; a pixel read back through `pixel` compares with these channel by
// channel.
const Color black = rgba(0, 0, 0, 255);
const Color red = rgba(255, 0, 0, 255);
const Color white = rgba(255, 255, 255, 255);

// --- The primitive sheet ------------------------------------------------------

void draw_sheet(Context* ctx, int font) {
    // One 400 x 240 frame at pixel ratio 1 that uses each primitive once and is compared against a
    // stored PNG. Moving any coordinate here changes the image, so the reference has to be
    // regenerated.
    begin_frame(ctx, 400, 240, 1);
    begin_path(ctx);
    rect(ctx, 0, 0, 400, 240);
    fill_color(ctx, rgba(40, 44, 60, 255));
    fill(ctx);

    begin_path(ctx);
    rounded_rect(ctx, 20, 20, 100, 50, 5);
    fill_color(ctx, rgba(200, 80, 40, 255));
    fill(ctx);

    begin_path(ctx);
    rounded_rect(ctx, 140, 20, 100, 50, 5);
    stroke_color(ctx, rgba(30, 200, 255, 255));
    stroke_width(ctx, 4);
    stroke(ctx);

    // The waiting spinner at time 0.
    begin_path(ctx);
    // The sweep stops at 5.889375 radians, short of a full turn, so the ring keeps a gap.
    arc(ctx, 300, 45, 15, 0, 5.889375f, Winding::Clockwise);
    stroke_color(ctx, rgba(255, 255, 255, 200));
    stroke_width(ctx, 2);
    stroke(ctx);

    begin_path(ctx);
    // Two circles added to one path come out in a single fill.
    circle(ctx, 40, 110, 3);
    circle(ctx, 70, 110, 10);
    fill_color(ctx, white);
    fill(ctx);

    const std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Flags 0 mean the 2 x 2 pixels above are straight alpha; a scaled image pattern then
    // stretches them over the 80 x 40 rounded box.
    int image = create_image_rgba(ctx, 2, 2, 0, px);
    begin_path(ctx);
    rounded_rect(ctx, 120, 90, 80, 40, 5);
    fill_paint(ctx, image_pattern(ctx, 120, 90, 80, 40, 0, image, 1));
    fill(ctx);

    begin_path(ctx);
    rect(ctx, 230, 70, 140, 80);
    // The shadow box is filled first over a larger rectangle, then the solid rounded box is drawn
    // over it at the same position.
    fill_paint(ctx, box_gradient(ctx, 250, 90, 100, 40, 5, 20, black, rgba(0, 0, 0, 0)));
    fill(ctx);
    begin_path(ctx);
    rounded_rect(ctx, 250, 90, 100, 40, 5);
    fill_color(ctx, rgba(170, 190, 195, 255));
    fill(ctx);

    // A one-pixel red line at x = 200 is the anchor that the three alignments of the text below
    // are checked against by eye.
    begin_path(ctx);
    move_to(ctx, 200, 160);
    line_to(ctx, 200, 235);
    stroke_color(ctx, rgba(255, 0, 0, 255));
    stroke_width(ctx, 1);
    stroke(ctx);
    font_face_id(ctx, font);
    font_size(ctx, 20);
    fill_color(ctx, white);
    text_align(ctx, Align::Left | Align::Top);
    text(ctx, 200, 165, "Left top");
    text_align(ctx, Align::Center | Align::Middle);
    text(ctx, 200, 200, "Centre middle");
    text_align(ctx, Align::Right | Align::Baseline);
    text(ctx, 200, 230, "Right base");
    end_frame(ctx);
}

TEST_F(VgTest, PrimitiveSheetMatchesReference) {
    draw_sheet(ctx, sans);
    std::string reference = std::string(QAR_VG_TEST_DIR) + "/primitive_sheet.png";
    // With the variable set and non-empty, the reference is overwritten with this frame first, so
    // the comparison below always passes.
    if (const char* update = std::getenv("QAR_VG_UPDATE_REFERENCE"); update && *update) {
        ASSERT_TRUE(write_png(ctx, reference));
    }
    // The actual frame is always written, so a failing run leaves an image to inspect.
    ASSERT_TRUE(write_png(ctx, "primitive_sheet_actual.png"));

    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes stb return RGBA whatever the file holds; n only reports what the
    // file had.
    stbi_uc* ref = stbi_load(reference.c_str(), &w, &h, &n, 4);
    ASSERT_NE(ref, nullptr) << reference;
    FrameImage f = frame_image(ctx);
    // Sizes must match before the loop indexes both images with the same x and y.
    ASSERT_EQ(w, f.width);
    ASSERT_EQ(h, f.height);
    long total = 0;
    int far = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Pixel p = pixel(ctx, x, y);
            const stbi_uc* q = ref + (static_cast<std::ptrdiff_t>(y) * w + x) * 4;
            // The sheet is opaque, so premultiplied equals straight.
            int d = std::max({std::abs(p.r - q[0]), std::abs(p.g - q[1]), std::abs(p.b - q[2]), std::abs(p.a - q[3])});
            total += d;
            if (d > 24) ++far;
        }
    stbi_image_free(ref);
    // Two limits apply: a mean difference under 0.5 per pixel, and under 0.5% of pixels off by
    // more than 24. For 400 x 240 that is fewer than 480 far pixels.
    EXPECT_LT(static_cast<double>(total) / (w * h), 0.5);
    EXPECT_LT(far, w * h / 200) << "see primitive_sheet_actual.png in the test folder";
}

// --- Frames -------------------------------------------------------------------

TEST_F(VgTest, FrameSizeFollowsWindowAndPixelRatio) {
    // A 200 x 100 window at ratio 2 gives a 400 x 200 pixel frame. The rectangle at 10..30 covers
    // pixels 20..60, so 21 and 58 are inside and 19 and 61 are outside.
    begin_frame(ctx, 200, 100, 2);
    fill_rect(10, 10, 20, 20, red);
    end_frame(ctx);
    FrameImage f = frame_image(ctx);
    EXPECT_EQ(f.width, 400);
    EXPECT_EQ(f.height, 200);
    // Rows may be padded, so only a lower bound on the stride is checked.
    EXPECT_GE(f.stride, 400 * 4);
    EXPECT_TRUE(near(pixel(ctx, 21, 21), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(ctx, 58, 58), {255, 0, 0, 255}));
    EXPECT_EQ(pixel(ctx, 61, 61).a, 0);
    EXPECT_EQ(pixel(ctx, 19, 19).a, 0);
}

TEST_F(VgTest, UnchangedFrameIsNotRasterisedAgain) {
    // Each call draws a whole frame, and `changed` reports whether it differs from the frame
    // before. Colour and width are the only inputs that vary.
    auto frame = [&](Color c, float w) {
        begin_frame(ctx, w, 100, 1);
        fill_rect(10, 10, 20, 20, c);
        font_size(ctx, 12);
        text(ctx, 10, 50, "same");
        end_frame(ctx);
        return frame_image(ctx).changed;
    };
    EXPECT_TRUE(frame(red, 100));
    // Identical content to the previous frame leaves `changed` false.
    EXPECT_FALSE(frame(red, 100));
    EXPECT_TRUE(frame(white, 100));
    EXPECT_TRUE(frame(white, 120));  // a new window size always redraws
    EXPECT_FALSE(frame(white, 120));

    // New pixels in an image that is drawn count as a change.
    std::uint8_t px[4] = {0, 0, 255, 255};
    int image = create_image_rgba(ctx, 1, 1, 0, px);
    auto image_frame = [&]() {
        begin_frame(ctx, 100, 100, 1);
        begin_path(ctx);
        rect(ctx, 0, 0, 10, 10);
        fill_paint(ctx, image_pattern(ctx, 0, 0, 10, 10, 0, image, 1));
        fill(ctx);
        end_frame(ctx);
        return frame_image(ctx).changed;
    };
    EXPECT_TRUE(image_frame());
    EXPECT_FALSE(image_frame());
    // Setting green lifts the source pixel from blue to cyan; update_image rereads the buffer, so
    // the next frame sees (0, 255, 255).
    px[1] = 255;
    update_image(ctx, image, px);
    EXPECT_TRUE(image_frame());
    EXPECT_TRUE(near(pixel(ctx, 5, 5), {0, 255, 255, 255}));
}

TEST_F(VgTest, OnlyTheChangedPartIsRedrawnAndItMatchesAFullRedraw) {
    // Only `spin` differs between the two calls, so only the region around the arc should need
    // rasterising.
    auto page = [](Context* c, int font, float spin) {
        begin_frame(c, 300, 200, 1);
        begin_path(c);
        rect(c, 0, 0, 300, 200);
        fill_paint(c, box_gradient(c, 40, 40, 220, 120, 5, 40, black, rgba(0, 0, 0, 0)));
        fill(c);
        font_face_id(c, font);
        font_size(c, 25);
        fill_color(c, white);
        text(c, 20, 100, "Loading levels");
        begin_path(c);
        arc(c, 250, 60, 15, spin, spin + 5.889375f, Winding::Clockwise);
        stroke_color(c, rgba(255, 255, 255, 200));
        stroke_width(c, 2);
        stroke(c);
        end_frame(c);
    };
    page(ctx, sans, 0);
    page(ctx, sans, 1.5f);
    FrameImage f = frame_image(ctx);
    ASSERT_TRUE(f.changed);
    // The arc has centre x 250 and radius 15, and half of the 2-unit stroke adds 1. The dirty box
    // must reach at least from 234 to 266.
    EXPECT_LE(f.dirty_x, 250 - 16);
    EXPECT_GE(f.dirty_x + f.dirty_w, 250 + 16);
    // The dirty area must stay under a quarter of the 300 x 200 frame, that is 15000 pixels.
    EXPECT_LT(f.dirty_w * f.dirty_h, 300 * 200 / 4);

    // Scaled patterns are sampled from where a span starts, so a partial
    // redraw may differ from a full one by one level.
    Context* fresh = create_context();
    int font = create_font_mem(fresh, "sans", read_file(dejavu_sans));
    page(fresh, font, 1.5f);
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (!near(pixel(ctx, x, y), pixel(fresh, x, y), 1)) ++differing;
    EXPECT_EQ(differing, 0);
    // This context is created here, so it is deleted here; the fixture only deletes ctx.
    delete_context(fresh);
}

TEST_F(VgTest, AnOutlineThatAppearsRedrawsOnlyItsSurroundings) {
    // A focus of -1 outlines no button, and 1 outlines the middle one, whose box spans y 120 to
    // 165.
    auto page = [](Context* c, int font, int focus) {
        begin_frame(c, 400, 300, 1);
        begin_path(c);
        rect(c, 0, 0, 400, 300);
        fill_color(c, rgba(20, 30, 40, 255));
        fill(c);
        for (int k = 0; k < 3; ++k) {
            float y = 50 + 70 * static_cast<float>(k);
            begin_path(c);
            rounded_rect(c, 130, y, 135, 45, 5);
            fill_color(c, black);
            fill(c);
            if (k == focus) {
                stroke_color(c, rgba(30, 200, 255, 255));
                stroke_width(c, 4);
                stroke(c);
            }
            font_face_id(c, font);
            font_size(c, 25);
            text_align(c, Align::Center | Align::Middle);
            fill_color(c, rgba(255, 255, 255, 200));
            text(c, 197.5f, y + 22.5f, "Button");
        }
        end_frame(c);
    };
    page(ctx, sans, -1);
    page(ctx, sans, 1);
    FrameImage f = frame_image(ctx);
    ASSERT_TRUE(f.changed);
    // The dirty box must stay between y 90 and 240 around the middle button, far inside the
    // 300-row page.
    EXPECT_GE(f.dirty_y, 90);  // the middle button, not the page
    EXPECT_LE(f.dirty_y + f.dirty_h, 240);

    Context* fresh = create_context();
    int font = create_font_mem(fresh, "sans", read_file(dejavu_sans));
    page(fresh, font, 1);
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (!near(pixel(ctx, x, y), pixel(fresh, x, y), 0)) ++differing;
    EXPECT_EQ(differing, 0);
    delete_context(fresh);
}

// Translation, scissor, fill colour and an unmatched save are all left behind when the frame ends.
// The next begin_frame must clear them.
TEST_F(VgTest, FrameStartResetsState) {
    begin_frame(ctx, 100, 100, 1);
    translate(ctx, 50, 50);
    scissor(ctx, 0, 0, 1, 1);
    fill_color(ctx, red);
    save(ctx);
    end_frame(ctx);
    begin_frame(ctx, 100, 100, 1);
    float t[6];
    current_transform(ctx, t);
    // Element 4 would still hold the x translation of 50 had the state survived.
    EXPECT_EQ(t[4], 0);
    begin_path(ctx);
    rect(ctx, 0, 0, 10, 10);
    fill(ctx);  // default fill: opaque white, no scissor
    end_frame(ctx);
    EXPECT_TRUE(near(pixel(ctx, 5, 5), {255, 255, 255, 255}));
}

// --- Transforms and scissor -------------------------------------------------

TEST_F(VgTest, TransformInverseMapsWindowPointsToCanvas) {
    // For a 1600 x 450 window, s = min(1600/720, 450/450) = 1, and the translation is (800 - 400,
    // 225 - 225) = (400, 0). Window point (400, 0) is therefore canvas (0, 0), and canvas (800,
    // 450) lands at window (1200, 450).
    begin_frame(ctx, 1600, 450, 1);
    canvas(1600, 450);
    float t[6], inv[6], x, y;
    current_transform(ctx, t);
    ASSERT_TRUE(transform_inverse(inv, t));
    transform_point(x, y, inv, 400, 0);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
    transform_point(x, y, t, 800, 450);
    EXPECT_FLOAT_EQ(x, 1200);
    EXPECT_FLOAT_EQ(y, 450);
    // The linear part is all zero, so the determinant is zero and no inverse exists.
    float singular[6] = {0, 0, 0, 0, 3, 4};
    EXPECT_FALSE(transform_inverse(inv, singular));
    end_frame(ctx);
}

struct ScissorCase {
    float w, h;
    int left, right;  // window columns of the canvas: [left, right)
};

class ScissorTest : public VgTest, public ::testing::WithParamInterface<ScissorCase> {};

TEST_P(ScissorTest, CanvasScissorThenReplacedThenRestored) {
    const ScissorCase c = GetParam();
    // The row probed is half the window height, inside the canvas in every case.
    int mid = static_cast<int>(c.h) / 2;
    begin_frame(ctx, c.w, c.h, 1);
    canvas(c.w, c.h);
    // The rectangle reaches well past both canvas edges, so only the canvas scissor limits it, and
    // the four probes sit on either side of left and right.
    fill_rect(-100, 0, 1000, 450, red);
    end_frame(ctx);
    EXPECT_EQ(pixel(ctx, c.left - 1, mid).a, 0);
    EXPECT_TRUE(near(pixel(ctx, c.left, mid), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(ctx, c.right - 1, mid), {255, 0, 0, 255}));
    EXPECT_EQ(pixel(ctx, c.right, mid).a, 0);

    // A second scissor replaces the canvas one: here it reaches 50 units
    // left of the canvas, which an intersection would have cut away.
    float s = (c.right - c.left) / 800.0f;
    begin_frame(ctx, c.w, c.h, 1);
    canvas(c.w, c.h);
    save(ctx);
    // The new scissor runs from canvas x -50 to 50 and y 0 to 100, half of it outside the canvas.
    scissor(ctx, -50, 0, 100, 100);
    fill_rect(-100, 0, 1000, 450, red);
    restore(ctx);
    fill_rect(-100, 200, 1000, 50, white);
    end_frame(ctx);
    int y_top = static_cast<int>(50 * s), y_band = static_cast<int>(225 * s);
    // Canvas x -25 lies inside the second scissor but left of the canvas.
    int x_out = c.left - static_cast<int>(25 * s);
    EXPECT_TRUE(near(pixel(ctx, x_out, y_top), {255, 0, 0, 255})) << str(pixel(ctx, x_out, y_top));
    // Canvas x 60 lies beyond the second scissor's right edge at 50, so nothing is drawn there.
    EXPECT_EQ(pixel(ctx, c.left + static_cast<int>(60 * s), y_top).a, 0);
    // After restore the canvas scissor is back.
    EXPECT_EQ(pixel(ctx, x_out, y_band).a, 0);
    EXPECT_TRUE(near(pixel(ctx, c.left + 5, y_band), {255, 255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ScissorTest,
                         ::testing::Values(ScissorCase{1600, 450, 400, 1200}, ScissorCase{1000, 450, 100, 900},
                                           ScissorCase{2000, 900, 200, 1800}));

// --- Paths --------------------------------------------------------------------

TEST_F(VgTest, SubPathsOfOneFillAreAllSolid) {
    // The point (40, 40) lies in both squares, which run in opposite directions, so it is red only
    // if their overlap is filled rather than cancelled. The separate rect at 80..90 checks a third
    // sub-path.
    begin_frame(ctx, 100, 100, 1);
    begin_path(ctx);
    // Two overlapping squares drawn in opposite directions, one fill.
    move_to(ctx, 10, 10);
    line_to(ctx, 50, 10);
    line_to(ctx, 50, 50);
    line_to(ctx, 10, 50);
    close_path(ctx);
    move_to(ctx, 30, 30);
    line_to(ctx, 30, 70);
    line_to(ctx, 70, 70);
    line_to(ctx, 70, 30);
    close_path(ctx);
    rect(ctx, 80, 80, 10, 10);
    fill_color(ctx, red);
    fill(ctx);
    end_frame(ctx);
    for (auto [x, y] : {std::pair{20, 20}, {40, 40}, {60, 60}, {85, 85}})
        EXPECT_TRUE(near(pixel(ctx, x, y), {255, 0, 0, 255})) << x << "," << y;
    EXPECT_EQ(pixel(ctx, 75, 20).a, 0);
}

TEST_F(VgTest, ArcFollowsDirection) {
    // A half turn from angle 0 to pi: clockwise passes through the bottom
    // (y grows downwards), counter-clockwise through the top.
    for (int dir : {Winding::Clockwise, Winding::CounterClockwise}) {
        begin_frame(ctx, 100, 100, 1);
        begin_path(ctx);
        // Half a turn of radius 30 around (50, 50), so the two probes at y 80 and 20 lie on the
        // bottom and top of the circle.
        arc(ctx, 50, 50, 30, 0, 3.14159265f, dir);
        stroke_width(ctx, 4);
        stroke_color(ctx, white);
        stroke(ctx);
        end_frame(ctx);
        bool cw = dir == Winding::Clockwise;
        EXPECT_EQ(pixel(ctx, 50, 80).a > 200, cw) << dir;
        EXPECT_EQ(pixel(ctx, 50, 20).a > 200, !cw) << dir;
    }
}

TEST_F(VgTest, ThinStrokesFadeInsteadOfVanishing) {
    begin_frame(ctx, 100, 100, 1);
    begin_path(ctx);
    // At y 50.5 the line is centred on pixel row 50. The limits 40..90 surround 64, a quarter of
    // 255, which is 0.5 squared.
    move_to(ctx, 0, 50.5f);
    line_to(ctx, 100, 50.5f);
    stroke_width(ctx, 0.5f);
    stroke_color(ctx, white);
    stroke(ctx);
    end_frame(ctx);
    int a = pixel(ctx, 50, 50).a;
    EXPECT_GT(a, 40);
    EXPECT_LT(a, 90);  // a quarter of the coverage
}

TEST_F(VgTest, BoxGradientFadesAcrossItsEdge) {
    begin_frame(ctx, 200, 200, 1);
    begin_path(ctx);
    rect(ctx, 0, 0, 200, 200);
    fill_paint(ctx, box_gradient(ctx, 50, 50, 100, 100, 5, 40, black, rgba(0, 0, 0, 0)));
    fill(ctx);
    end_frame(ctx);
    // The box runs from 50 to 150 with a 40-wide feather. The box edge gets half alpha, and x = 5
    // lies 45 units out, beyond the feather's outer half of 20.
    EXPECT_EQ(pixel(ctx, 100, 100).a, 255);
    EXPECT_NEAR(pixel(ctx, 50, 100).a, 128, 12);   // the edge is halfway
    EXPECT_NEAR(pixel(ctx, 100, 150).a, 128, 12);
    EXPECT_EQ(pixel(ctx, 5, 100).a, 0);              // beyond half the feather
    EXPECT_GT(pixel(ctx, 60, 100).a, pixel(ctx, 40, 100).a);
}

TEST_F(VgTest, GlobalAlphaScalesPaints) {
    begin_frame(ctx, 20, 20, 1);
    global_alpha(ctx, 0.5f);
    fill_rect(0, 0, 20, 20, white);
    end_frame(ctx);
    // Pixels are premultiplied, so opaque white at half alpha reads 128 in every channel.
    EXPECT_TRUE(near(pixel(ctx, 10, 10), {128, 128, 128, 128}));
}

TEST_F(VgTest, BadNumbersDoNotStopLaterDrawing) {
    const float nan = std::nanf("");
    const std::uint8_t px[4] = {0, 0, 255, 255};
    int image = create_image_rgba(ctx, 1, 1, 0, px);
    begin_frame(ctx, 100, 100, 1);
    // Each of the following non-finite or degenerate inputs must be dropped or drawn as nothing.
    // The final red square at 60..80 then shows that later drawing was unaffected.
    fill_rect(nan, 10, 20, 20, red);
    save(ctx);
    translate(ctx, nan, 0);
    font_face_id(ctx, sans);
    text(ctx, 10, 10, "nan");
    fill_rect(0, 0, 10, 10, red);
    restore(ctx);
    save(ctx);
    scale(ctx, 0, 0);
    text(ctx, 10, 10, "flat");
    fill_rect(0, 0, 10, 10, red);
    restore(ctx);
    save(ctx);
    scale(ctx, 1, 0);  // a singular glyph matrix
    text(ctx, 10, 10, "squashed");
    restore(ctx);
    save(ctx);
    translate(ctx, nan, nan);
    begin_path(ctx);
    rect(ctx, 0, 0, 50, 50);
    fill_paint(ctx, image_pattern(ctx, 0, 0, 50, 50, 0, image, 1));
    fill(ctx);
    restore(ctx);
    begin_path(ctx);
    rect(ctx, 0, 0, 50, 50);
    // Extents of 1e-30 and 1e30 make a pattern scale that is nearly singular.
    fill_paint(ctx, image_pattern(ctx, 0, 0, 1e-30f, 1e30f, 0, image, 1));
    fill(ctx);
    begin_path(ctx);
    rect(ctx, 0, 0, nan, 50);
    fill_paint(ctx, box_gradient(ctx, 0, 0, 50, 50, 5, nan, black, white));
    fill(ctx);
    fill_rect(60, 60, 20, 20, red);
    end_frame(ctx);
    EXPECT_TRUE(near(pixel(ctx, 70, 70), {255, 0, 0, 255}));
    // A frame of bad numbers, then a good one: the good one is drawn.
    begin_frame(ctx, nan, 100, nan);
    fill_rect(0, 0, 10, 10, red);
    end_frame(ctx);
    begin_frame(ctx, 100, 100, 1);
    fill_rect(60, 60, 20, 20, white);
    end_frame(ctx);
    EXPECT_TRUE(near(pixel(ctx, 70, 70), {255, 255, 255, 255}));
}

// --- Images -------------------------------------------------------------------

struct AlphaCase {
    int flags;
    Pixel over_black;
};

class ImageAlphaTest : public VgTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(ImageAlphaTest, PixelOverBlack) {
    // Red at alpha 128. Taken as straight it is premultiplied to (128, 0, 0, 128) and reads (128,
    // 0, 0, 255) over black. Flagged as premultiplied, the red stays 255.
    const std::uint8_t px[4] = {255, 0, 0, 128};
    int image = create_image_rgba(ctx, 1, 1, GetParam().flags, px);
    ASSERT_GT(image, 0);
    begin_frame(ctx, 10, 10, 1);
    fill_rect(0, 0, 10, 10, black);
    begin_path(ctx);
    rect(ctx, 0, 0, 10, 10);
    fill_paint(ctx, image_pattern(ctx, 0, 0, 10, 10, 0, image, 1));
    fill(ctx);
    end_frame(ctx);
    Pixel p = pixel(ctx, 5, 5);
    EXPECT_TRUE(near(p, GetParam().over_black)) << str(p);
}

// Straight alpha is premultiplied on the way in; premultiplied pixels are
// taken as they are.
INSTANTIATE_TEST_SUITE_P(Flags, ImageAlphaTest,
                         ::testing::Values(AlphaCase{0, {128, 0, 0, 255}},
                                           AlphaCase{ImageFlag::Premultiplied, {255, 0, 0, 255}}));

struct PatternCase {
    float extent_y;
    Pixel top, bottom;
};

class PatternTest : public VgTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternTest, NegativeExtentMirrorsInsideTheSameRectangle) {
    // One column: red over blue.
    const std::uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    int image = create_image_rgba(ctx, 1, 2, 0, px);
    begin_frame(ctx, 40, 60, 1);
    begin_path(ctx);
    rect(ctx, 10, 10, 20, 40);
    // The pattern covers the same rectangle from y 10 to 50 either way; a negative extent only
    // swaps which row appears at the top. Rows 12 and 47 probe the two ends, and rows 8 and 52 lie
    // outside.
    fill_paint(ctx, image_pattern(ctx, 10, 10, 20, GetParam().extent_y, 0, image, 1));
    fill(ctx);
    end_frame(ctx);
    EXPECT_TRUE(near(pixel(ctx, 20, 12), GetParam().top, 4)) << str(pixel(ctx, 20, 12));
    EXPECT_TRUE(near(pixel(ctx, 20, 47), GetParam().bottom, 4)) << str(pixel(ctx, 20, 47));
    EXPECT_EQ(pixel(ctx, 20, 8).a, 0);
    EXPECT_EQ(pixel(ctx, 20, 52).a, 0);
}

INSTANTIATE_TEST_SUITE_P(Extents, PatternTest,
                         ::testing::Values(PatternCase{40, {255, 0, 0, 255}, {0, 0, 255, 255}},
                                           PatternCase{-40, {0, 0, 255, 255}, {255, 0, 0, 255}}));

TEST_F(VgTest, ImageCreationChecksItsInput) {
    const std::uint8_t px[4] = {1, 2, 3, 4};
    // Zero width, null pixels and a width of 1 << 20 are all rejected with id 0, so a valid id is
    // always above 0.
    EXPECT_EQ(create_image_rgba(ctx, 0, 1, 0, px), 0);
    EXPECT_EQ(create_image_rgba(ctx, 1, 1, 0, nullptr), 0);
    EXPECT_EQ(create_image_rgba(ctx, 1 << 20, 1, 0, px), 0);
    // Bytes that start like a PNG file but hold nothing decodable.
    const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    EXPECT_EQ(create_image_mem(ctx, 0, junk, sizeof junk), 0);

    int a = create_image_rgba(ctx, 1, 1, 0, px);
    int b = create_image_rgba(ctx, 1, 1, 0, px);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    int w = 0, h = 0;
    EXPECT_TRUE(image_size(ctx, a, w, h));
    delete_image(ctx, a);
    EXPECT_FALSE(image_size(ctx, a, w, h));
    // After a delete, the next id is still greater than every earlier one.
    EXPECT_GT(create_image_rgba(ctx, 1, 1, 0, px), b);  // ids are never reused
}

TEST_F(VgTest, PngFromMemoryDecodes) {
    // Write a frame as PNG, then load it back as an image.
    begin_frame(ctx, 4, 4, 1);
    fill_rect(0, 0, 4, 4, rgba(10, 200, 30, 255));
    end_frame(ctx);
    ASSERT_TRUE(write_png(ctx, "tiny.png"));
    // Writing into a missing folder fails and must not create the folder.
    EXPECT_FALSE(write_png(ctx, "no-such-folder/tiny.png"));
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
    std::vector<std::uint8_t> bytes = read_file("tiny.png");
    int image = create_image_mem(ctx, 0, bytes.data(), bytes.size());
    int w = 0, h = 0;
    ASSERT_TRUE(image_size(ctx, image, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
}

TEST_F(VgTest, TextureImageIsReadOnceAndCanBeFlipped) {
    int reads = 0;
    // The reader is asked for the texture's pixels and fills them in RGBA. reads counts how often
    // it is called.
    set_texture_reader(ctx, [&](std::uint16_t texture, int w, int h, std::uint8_t* rgba) {
        ++reads;
        EXPECT_EQ(texture, 7);
        // Row 0 (the bottom of a bottom-up render target) is green.
        for (int k = 0; k < w * h; ++k) {
            bool first_row = k < w;
            rgba[4 * k] = 0, rgba[4 * k + 1] = first_row ? 255 : 0, rgba[4 * k + 2] = first_row ? 0 : 255;
            rgba[4 * k + 3] = 255;
        }
        return true;
    });
    // A 4 x 2 image from texture 7; the pixels come from the reader above, not from a buffer.
    int image = create_image_from_texture(ctx, 7, 4, 2, 0);
    ASSERT_GT(image, 0);
    for (int frame = 0; frame < 2; ++frame) {
        begin_frame(ctx, 20, 20, 1);
        begin_path(ctx);
        rect(ctx, 0, 0, 20, 20);
        // A height of -20 flips the image, so row 0 (green) shows at the bottom.
        fill_paint(ctx, image_pattern(ctx, 0, 0, 20, -20, 0, image, 1));
        fill(ctx);
        end_frame(ctx);
    }
    // Two frames draw the image, yet the reader runs once, so the pixels are kept after the first
    // read.
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(near(pixel(ctx, 10, 18), {0, 255, 0, 255}, 4)) << str(pixel(ctx, 10, 18));
    EXPECT_TRUE(near(pixel(ctx, 10, 2), {0, 0, 255, 255}, 4)) << str(pixel(ctx, 10, 2));
}

TEST_F(VgTest, ImageDeletedAfterUseStillDrawsThisFrame) {
    const std::uint8_t px[4] = {0, 255, 0, 255};
    int image = create_image_rgba(ctx, 1, 1, 0, px);
    begin_frame(ctx, 10, 10, 1);
    begin_path(ctx);
    rect(ctx, 0, 0, 10, 10);
    fill_paint(ctx, image_pattern(ctx, 0, 0, 10, 10, 0, image, 1));
    fill(ctx);
    // The image is deleted after the fill is queued but before end_frame rasterises it, yet its
    // green still appears.
    delete_image(ctx, image);
    end_frame(ctx);
    EXPECT_TRUE(near(pixel(ctx, 5, 5), {0, 255, 0, 255}));
}

}  // namespace
}  // namespace qar::vg::test
