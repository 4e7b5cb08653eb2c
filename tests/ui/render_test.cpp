// A fixture page drawn headless: the canvas transform at two window sizes,
// the widgets' colours at computed positions, and one golden picture.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};

const Pixel accent{30, 200, 255, 255};
const Pixel backdrop{20, 30, 60, 255};
const vg::Color backdrop_colour = vg::rgba(20, 30, 60, 255);

// On a dark backdrop: a focused button with a tooltip, a disabled one, a flat highlighted one,
// a link, a spinner, a secret text field holding "é", and a bar that lies
// left of the canvas and must be clipped away.
void fixture(RecordingPage& p) {
    if (p.pass == Pass::Draw) {
        vg::begin_path(p.ctx);
        vg::rect(p.ctx, 0, 0, 800, 450);
        vg::fill_color(p.ctx, backdrop_colour);
        vg::fill(p.ctx);
    }
    p.set_tooltip("Start");
    p.button(100, 100, 200, 50, "Play", 0);
    p.button(100, 200, 200, 50, "Off", ButtonFlag::Disabled);
    p.button(400, 100, 200, 50, "Flat", ButtonFlag::Flat | ButtonFlag::Highlight);
    if (p.pass == Pass::Draw) {
        vg::font_face_id(p.ctx, Font::Futura);
        vg::font_size(p.ctx, 25);
        vg::text_align(p.ctx, vg::Align::Left | vg::Align::Top);
        vg::fill_color(p.ctx, vg::rgba(255, 255, 255, 255));
    }
    p.link(400, 250, "Credits");
    p.spinner(650, 300);
    p.text_field(100, 320, 200, 40, 110, 0, "\xC3\xA9", FieldFlag::Secret);
    if (p.pass == Pass::Draw) {
        vg::begin_path(p.ctx);
        vg::rect(p.ctx, -100, 0, 60, 450);
        vg::fill_color(p.ctx, vg::rgba(255, 0, 0, 255));
        vg::fill(p.ctx);
    }
}

class RenderTest : public UiTest {
protected:
    void show(int w, int h) {
        host.width = w;
        host.height = h;
        RecordingPage& p = page("update");
        p.body = fixture;
        p.focus = 0;
        p.time = 0;
        GUI::process(0);
    }
    // The window pixel of a canvas point, as the pages' transform maps it.
    Pixel at(float cx, float cy) {
        const float s = std::min(float(host.width) / 720, float(host.height) / 450);
        const float x = float(host.width / 2) - 400 * s + cx * s;
        const float y = float(host.height / 2) - 225 * s + cy * s;
        return pixel(int(std::floor(x)), int(std::floor(y)));
    }
    // Pixels near `c` in a canvas rectangle.
    int count_near(float x0, float y0, float x1, float y1, Pixel c) {
        int n = 0;
        for (float y = y0; y < y1; y += 0.5f)
            for (float x = x0; x < x1; x += 0.5f)
                if (near(at(x, y), c, 24)) ++n;
        return n;
    }
};

TEST_F(RenderTest, WidgetsLandOnTheCanvasAtBothSizes) {
    for (const auto& [w, h] : {std::pair{1600, 450}, std::pair{640, 450}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        show(w, h);
        EXPECT_STREQ(page("update").get_tooltip(), "Start");
        // The focus outline sits on the box's edges, the inside is black.
        EXPECT_TRUE(near(at(100, 125), accent, 24)) << str(at(100, 125));
        EXPECT_TRUE(near(at(200, 100), accent, 24)) << str(at(200, 100));
        EXPECT_TRUE(near(at(120, 110), Pixel{0, 0, 0, 255})) << str(at(120, 110));
        // The disabled button has no outline; the flat one neither, its label is in the accent.
        EXPECT_TRUE(near(at(102, 225), Pixel{0, 0, 0, 255})) << str(at(102, 225));
        EXPECT_EQ(count_near(400, 100, 600, 150, accent) > 0, true);
        EXPECT_TRUE(near(at(400, 125), backdrop)) << str(at(400, 125));
        // The spinner starts at angle 0: the point right of its centre.
        EXPECT_GT(std::max(at(665, 300).r, at(665, 301).r), 120);
        // Two dots for the two bytes of "é", on the field's middle line.
        EXPECT_GT(count_near(105, 335, 140, 345, Pixel{0, 0, 0, 255}), 0);
    }
    // Outside the canvas nothing is drawn, not even the bar meant for it.
    show(1600, 450);
    EXPECT_EQ(pixel(370, 200).a, 0);
    EXPECT_EQ(pixel(100, 200).a, 0);
}

TEST_F(RenderTest, MatchesTheGoldenPicture) {
    show(800, 450);
    const std::string golden = std::string(QAR_UI_TEST_DIR) + "/fixture_page.png";
    const std::string actual = std::filesystem::absolute("ui_fixture_page.png").string();
    ASSERT_TRUE(vg::write_png(root().ctx, actual));
    int w = 0, h = 0, n = 0;
    stbi_uc* ref = stbi_load(golden.c_str(), &w, &h, &n, 4);
    ASSERT_NE(ref, nullptr) << "no golden " << golden << "; this run's picture is " << actual;
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 450);
    // Text is rasterised by FreeType, whose versions differ in edge pixels:
    // a few pixels may differ a little.
    int off = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* q = ref + (static_cast<std::ptrdiff_t>(y) * w + x) * 4;
            const Pixel p = pixel(x, y);
            const Pixel g{q[0], q[1], q[2], q[3]};
            const bool both_clear = p.a == 0 && g.a < 4;
            if (!both_clear && !near(p, g, 24)) ++off;
        }
    stbi_image_free(ref);
    EXPECT_LT(off, 200) << "compare " << actual << " with " << golden;
}

TEST_F(RenderTest, SelectionEndingInATwoByteCharacterIsMarked) {
    RecordingPage& p = page("update");
    p.body = [](RecordingPage& page) {
        if (page.pass == Pass::Draw) {
            vg::font_face_id(page.ctx, Font::Futura);
            vg::font_size(page.ctx, 25);
            vg::text_align(page.ctx, vg::Align::Left | vg::Align::Middle);
        }
        page.text_field(100, 100, 300, 40, 110, 0, "a\xC3\xA9", 0);
    };
    p.focus = -1;
    GUI::inject_key_down(key(KeyCodes::Tab));  // editing starts with "aé" selected
    ASSERT_TRUE(p.editing);
    GUI::process(0);
    EXPECT_GT(count_near(110, 102, 150, 138, accent), 100);
}

TEST_F(RenderTest, FlagsNeedTwoLetters) {
    struct Case {
        const char* code;
        bool drawn;
    };
    for (const Case& c : {Case{"AB", true}, Case{"A", false}, Case{"", false}, Case{nullptr, false}}) {
        page("update").body = [code = c.code](RecordingPage& page) { page.flag(500, 100, 78, 38, code); };
        GUI::process(0);
        int inked = 0;
        for (int y = 100; y < 138; ++y)
            for (int x = 500; x < 578; ++x) inked += pixel(x, y).a > 0;
        EXPECT_EQ(inked > 0, c.drawn) << (c.code ? c.code : "null");
    }
}

}  // namespace
}  // namespace qar::test
