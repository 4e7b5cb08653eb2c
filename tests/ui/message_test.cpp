// The message box: opening, pause, the byte-by-byte reveal, what keys do in
// each phase (none closes it before its text could be read), and its
// four-row limit.
#include <gtest/gtest.h>

#include <string>

#include "ui/Message.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};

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
    // Hurried to its end, the text still stands until it could have been
    // read at its own pace, and a second more: the key does nothing.
    EXPECT_NEAR(box().reading_seconds(), 0.4f + 0.2f + 11 * 0.05f + 1, 1e-4);
    EXPECT_TRUE(box().key_down(key(KeyCodes::A)));
    EXPECT_TRUE(box().button_down(0));
    EXPECT_TRUE(x_message_visible());
    box().process(box().reading_seconds() - box().shown - 0.01f);
    EXPECT_TRUE(box().key_down(key(KeyCodes::A)));
    EXPECT_TRUE(x_message_visible());
    box().process(0.02f);
    EXPECT_TRUE(box().key_down(key(KeyCodes::A)));
    EXPECT_FALSE(x_message_visible());
    EXPECT_FALSE(box().key_down(key(KeyCodes::A)));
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

}  // namespace
}  // namespace qar::test
