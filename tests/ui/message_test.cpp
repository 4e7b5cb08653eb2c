// The message box: opening, pause, the byte-by-byte reveal, what keys do in
// each phase (none closes it before its text stood in sight for a second),
// the square that shows when one does, and its four-row limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/Game.hpp"
#include "engine/Input.hpp"
#include "ui/Message.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_canvas{"canvas", make_page<1>};
const PageStandIn reg_leftover{"leftover", make_page<2>};

class MessageTest : public UiTest {
protected:
    Message& box() { return root().message; }
    void open(const char* text) {
        x_show_message(text);
        box().process(0);
    }
    // Through the opening (0.4 s) and the pause (0.2 s).
    void to_reveal() {
        box().process(0.4f);
        box().process(0.2f);
        ASSERT_EQ(box().phase, 2);
    }
};

TEST_F(MessageTest, KeysWhileOpeningAreSwallowedThenSpeedUpThenClose) {
    open("Hello there");
    EXPECT_TRUE(x_message_visible());
    box().process(0.2f);
    EXPECT_NEAR(box().scale, 0.75f, 1e-4);  // eased: 1 - (1 - 2.5 t)^2
    EXPECT_TRUE(box().key_down(key(KeyCodes::A)));
    box().process(0.2f);
    EXPECT_EQ(box().phase, 1);
    EXPECT_TRUE(box().button_down(0));
    EXPECT_FLOAT_EQ(box().step, 0.05f);

    box().process(0.2f);
    EXPECT_EQ(box().phase, 2);
    EXPECT_TRUE(box().key_down(key(KeyCodes::A)));
    EXPECT_FLOAT_EQ(box().step, 0.005f);
    box().process(11 * 0.005f + 0.004f);
    EXPECT_EQ(box().shown_end[0], box().rows[0].end);
    box().process(0.005f);
    EXPECT_TRUE(box().done);
    // Hurried to its end, the text stands a second before a key closes it.
    box().process(0.99f);
    EXPECT_TRUE(box().key_down(key(KeyCodes::A)));
    EXPECT_TRUE(box().button_down(0));
    EXPECT_TRUE(x_message_visible());
    box().process(0.02f);
    EXPECT_TRUE(box().key_down(key(KeyCodes::A)));
    EXPECT_FALSE(x_message_visible());
    EXPECT_FALSE(box().key_down(key(KeyCodes::A)));
}

// Frames of the root with a key pressed after each from the case's moment
// on, as the player presses on what the last frame showed; the screen's wipe
// lies over the interface during the case's span. The square shows in
// exactly the frames in which the key closes the box, never while covered,
// and once the whole text has stood uncovered for a second (counted over
// every uncovered frame, however fast the keys revealed it and however long
// it was covered).
TEST_F(MessageTest, TheSquareShowsExactlyWhenAKeyClosesTheBox) {
    struct Case {
        const char* name;
        float keys_from;                 // seconds from the text being set
        float covered_from, covered_to;  // the same
        float closes_after;              // about when a key closes it
    };
    // The keys hurry the 120 bytes out by about 1.2 s; unhurried, they are
    // out at 6.6 s.
    const Case cases[] = {
        {"never covered", 0, 0, 0, 2.2f},
        {"covered throughout the slow reveal's time", 0, 0, 12, 13},
        {"covered once whole, before its second", 0, 1.8f, 6, 6.4f},
        {"covered after its second, before a key", 8, 7.8f, 10, 10},
    };
    std::string text;
    for (int i = 0; i < 24; ++i) text += "word ";
    const float dt = 1.0f / 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(text.c_str());
        float t = 0, in_sight = 0;
        bool closed = false;
        for (int frame = 0; frame < 60 * 20 && !closed; ++frame) {
            t += dt;
            host.covered = t >= c.covered_from && t < c.covered_to;
            const bool whole = box().shown_end[box().row_count - 1] == box().rows[box().row_count - 1].end;
            GUI::process(dt);
            const bool square = near(pixel(400, 415), {255, 255, 255, 255});
            EXPECT_FALSE(host.covered && square) << "at " << t << " s";
            if (t >= c.keys_from) {
                closed = GUI::inject_key_down(key(KeyCodes::A)) && !box().is_visible();
                ASSERT_EQ(square, closed) << "at " << t << " s";
            }
            if (whole && !host.covered) in_sight += dt;
            if (closed) {
                EXPECT_FALSE(host.covered);
                EXPECT_GE(in_sight, 0.95f);
                EXPECT_LE(in_sight, 1.5f);
                EXPECT_NEAR(t, c.closes_after, 0.25f);
            }
        }
        EXPECT_TRUE(closed);
        host.covered = false;
    }
}

TEST_F(MessageTest, RevealCountsBytes) {
    open("\xC3\xA9");  // one character of two bytes
    to_reveal();
    box().process(0.06f);
    EXPECT_EQ(box().shown_end[0] - box().rows[0].start, 1);
    box().process(0.05f);
    EXPECT_EQ(box().shown_end[0], box().rows[0].end);
    EXPECT_FALSE(box().done);
    box().process(0.05f);
    EXPECT_TRUE(box().done);
}

TEST_F(MessageTest, LongTextKeepsFourRowsAndANewTextStartsOver) {
    std::string longer;
    for (int i = 0; i < 80; ++i) longer += "word ";
    open(longer.c_str());
    EXPECT_EQ(box().row_count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_LE(box().rows[i].width, 680.0f);

    to_reveal();
    box().process(0.2f);
    open("Short");
    EXPECT_EQ(box().phase, 0);
    EXPECT_EQ(box().row_count, 1);
    EXPECT_EQ(box().shown_end[0], box().rows[0].start);
}

// Where the box lands in windows larger than the canvas, over pages that
// leave the drawing layer in any state: the hub and the playing page draw
// nothing of their own and leave window pixels, a stand-in leaves the
// canvas as the level page does, another leaves a transform, clip and alpha
// of its own. The box is found as the pixels that change when it is hidden.
class MessagePlacementTest : public UiTest {
protected:
    void SetUp() override {
        host.game = &game;
        saved_hub = mod_overworld;
        mod_overworld = &hub;
        UiTest::SetUp();
        page("leftover").body = [](RecordingPage& p) {
            if (p.pass != Pass::Draw) return;
            vg::reset_transform(p.ctx);
            vg::translate(p.ctx, 100, 60);
            vg::scale(p.ctx, 0.5f, 0.5f);
            vg::scissor(p.ctx, 0, 0, 10, 10);
            vg::global_alpha(p.ctx, 0.3f);
        };
    }
    void TearDown() override {
        UiTest::TearDown();
        g_input.set_listener(nullptr);
        mod_overworld = saved_hub;
    }
    struct Rect {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // x1, y1 past the last pixel
    };
    // The pixels of the last frame that differ from `before`.
    static Rect changed_since(const std::vector<std::uint8_t>& before) {
        const vg::FrameImage f = GUI::frame_image();
        Rect r;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width * 4; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(f.stride) + std::size_t(x);
                if (f.pixels[i] == before[i]) continue;
                r.x0 = std::min(r.x0, x / 4), r.x1 = std::max(r.x1, x / 4 + 1);
                r.y0 = std::min(r.y0, y), r.y1 = std::max(r.y1, y + 1);
            }
        return r;
    }
    static std::vector<std::uint8_t> frame_bytes() {
        const vg::FrameImage f = GUI::frame_image();
        return {f.pixels, f.pixels + std::size_t(f.height) * std::size_t(f.stride)};
    }

    Game game;
    QuietHub hub;
    overworld::IOverworld* saved_hub = nullptr;
};

TEST_F(MessagePlacementTest, TheBoxIsDrawnInTheCanvasOverEveryPage) {
    const int sizes[][2] = {{1280, 720}, {1920, 1080}, {1280, 1024}};
    for (const auto& size : sizes) {
        host.width = size[0], host.height = size[1];
        // The opened box, its text being revealed (no square yet), in window
        // pixels; the scale may fit only 720 of the canvas's 800 units into
        // the width, so the box's sides may fall outside the window.
        const float s = std::min(size[0] / 720.0f, size[1] / 450.0f);
        const float tx = float(size[0] / 2) - 400 * s, ty = float(size[1] / 2) - 225 * s;
        const float want[4] = {std::max(tx + 30 * s, 0.0f), ty + 270 * s, std::min(tx + 770 * s, float(size[0])),
                               ty + 420 * s};
        for (const char* name : {"overworld", "playing", "canvas", "leftover"}) {
            SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]) + " over " + name);
            root().stack.assign(1, name);
            root().navigate(name);
            x_show_message("Hello there");
            for (float dt : {0.4f, 0.2f, 0.06f}) GUI::process(dt);
            ASSERT_EQ(root().message.phase, 2);
            ASSERT_FALSE(root().message.done);

            root().message.visible = false;
            GUI::process(0);
            const std::vector<std::uint8_t> without = frame_bytes();
            root().message.visible = true;
            GUI::process(0);
            const Rect r = changed_since(without);
            EXPECT_NEAR(r.x0, want[0], 1.5);
            EXPECT_NEAR(r.y0, want[1], 1.5);
            EXPECT_NEAR(r.x1, want[2], 1.5);
            EXPECT_NEAR(r.y1, want[3], 1.5);
            // Its own fill, whatever alpha the page left: canvas (45, 410).
            const Pixel fill = pixel(int(tx + 45 * s), int(ty + 410 * s));
            EXPECT_TRUE(near(fill, {0, 0, 0, 230})) << str(fill);
            root().message.visible = false;
        }
    }
}

}  // namespace
}  // namespace qar::test
