/*
 * Tests the conversions between key names, control names and their codes, and the text form of a
 * ControlScheme. It covers writing the defaults, reading "key NAME CONTROL" and "button N CONTROL"
 * words into an existing scheme, dropping out-of-range indices, and reading back what was written.
 * Reading changes a scheme in place, so each case starts from a fresh default scheme and checks
 * only the bindings the text touches.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "shell/Controls.hpp"

using namespace qar;

namespace {

// This is the exact text a default scheme writes: fifteen key lines in key-code order. Esc is 1,
// Return 2 and Space 3, then the letters A 27, D 30, E 31, J 36, K 37, R 44, S 45 and W 49, then
// the arrows 59 to 62. The defaults write no button lines.
const char* const default_file =
    "key Esc Menu\n"
    "key Return PickupDrop\n"
    "key Space UseItem\n"
    "key A Left\n"
    "key D Right\n"
    "key E PickupDrop\n"
    "key J PickupDrop\n"
    "key K UseItem\n"
    "key R RestartLevel\n"
    "key S Down\n"
    "key W Up\n"
    "key Up Up\n"
    "key Down Down\n"
    "key Left Left\n"
    "key Right Right\n";

TEST(KeyNames, EveryCodeHasItsNameAndBack) {
    const char* names[] = {"Unknown", "Esc", "Return", "Space", "Tab", "F1", "F2", "F3", "F4", "F5", "F6",
                           "F7", "F8", "F9", "F10", "F11", "F12", "0", "1", "2", "3", "4", "5", "6", "7",
                           "8", "9", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "Backspace",
                           "Delete", "Ctrl", "Alt", "Shift", "Super", "Up", "Down", "Left", "Right"};
    // This guards the loop bound below, so a name added to or removed from this array fails here
    // before the loop reads past its end.
    ASSERT_EQ(std::size(names), 63u);
    for (int code = 0; code < 63; ++code) {
        EXPECT_STREQ(name_for_keycode(code), names[code]);
        EXPECT_EQ(keycode_for_name(names[code]), code);
    }
    EXPECT_STREQ(name_for_keycode(63), "");
    EXPECT_STREQ(name_for_keycode(100), "");
    EXPECT_STREQ(name_for_keycode(-1), "");
    EXPECT_EQ(keycode_for_name("Right"), 62);
    EXPECT_EQ(keycode_for_name("right"), KeyCodes::Unknown);
    EXPECT_EQ(keycode_for_name(""), KeyCodes::Unknown);
}

// The eight controls have codes 0 to 7 in this order. Any other code names "None". A missed
// lookup, including the lowercase "menu", gives Control::None, the same result as the literal name
// "None".
TEST(ControlNames, Table) {
    const char* names[] = {"Up", "Down", "Left", "Right", "PickupDrop", "UseItem", "RestartLevel", "Menu"};
    for (int c = 0; c < 8; ++c) {
        EXPECT_STREQ(name_for_control(c), names[c]);
        EXPECT_EQ(control_for_name(names[c]), c);
    }
    EXPECT_STREQ(name_for_control(8), "None");
    EXPECT_STREQ(name_for_control(-1), "None");
    EXPECT_STREQ(name_for_control(99), "None");
    EXPECT_EQ(control_for_name("None"), Control::None);
    EXPECT_EQ(control_for_name("menu"), Control::None);
}

TEST(ControlScheme, DefaultsWriteTheFifteenLines) {
    std::ostringstream out;
    out << ControlScheme();
    EXPECT_EQ(out.str(), default_file);
}

// Each text is read into a fresh default scheme, and only the key or button the case names is
// checked. For example, "key f5 UseItem" finds no key called "f5", so UseItem goes to Unknown and
// F5 stays None. In "button x Menu key A Right", the failed number read stops the whole stream, so
// A keeps its default Left.
TEST(ControlScheme, ReadingUpdatesTheGivenScheme) {
    struct Case {
        const char* text;
        int key;  // key code checked, or -1
        int button;  // button checked, or -1
        Control::Enum expected;
    };
    // Leading words that are neither "key" nor "button" are skipped. An unknown control name such
    // as Jump unbinds the key. "button 3" with no control leaves button 3 unbound.
    const Case cases[] = {
        {"key F5 UseItem", KeyCodes::F5, -1, Control::UseItem},
        {"key f5 UseItem", KeyCodes::Unknown, -1, Control::UseItem},
        {"key f5 UseItem", KeyCodes::F5, -1, Control::None},
        {"button 3 Menu", -1, 3, Control::Menu},
        {"button 31 Up", -1, 31, Control::Up},
        {"key W Jump", KeyCodes::W, -1, Control::None},       // unknown control unbinds
        {"key\nW\n\nDown", KeyCodes::W, -1, Control::Down},   // line ends carry no meaning
        {"nonsense words key A Right", KeyCodes::A, -1, Control::Right},
        {"button x Menu key A Right", KeyCodes::A, -1, Control::Left},  // a bad number stops the reading
        {"button 3", -1, 3, Control::None},
    };
    for (const Case& c : cases) {
        ControlScheme scheme;
        std::istringstream in(c.text);
        in >> scheme;
        // A value of -1 marks the side a case does not check.
        if (c.key >= 0) {
            EXPECT_EQ(scheme.key(c.key), c.expected) << c.text;
        }
        if (c.button >= 0) {
            EXPECT_EQ(scheme.button(c.button), c.expected) << c.text;
        }
    }
}

// Key indices outside 0..62 and button indices outside 0..31 are dropped, both when read from text
// and when bound directly. The three out-of-range lines leave the written text equal to the
// defaults, and lookups at those indices answer None.
TEST(ControlScheme, OutOfRangeButtonsAndKeysAreIgnored) {
    ControlScheme scheme;
    std::istringstream in("button 40 Menu button -1 Menu button 32 Up");
    in >> scheme;
    std::ostringstream out;
    out << scheme;
    EXPECT_EQ(out.str(), default_file);

    // Key 63 and button 32 are each one past the last valid index.
    scheme.bind_key(63, Control::Up);
    scheme.bind_key(-5, Control::Up);
    scheme.bind_button(32, Control::Up);
    scheme.bind_button(-1, Control::Up);
    EXPECT_EQ(scheme.key(63), Control::None);
    EXPECT_EQ(scheme.key(-5), Control::None);
    EXPECT_EQ(scheme.button(32), Control::None);
    EXPECT_EQ(scheme.button(-1), Control::None);
}

// This is a round trip: the changed scheme is written, read into a fresh default scheme, and
// compared key by key and button by button. Esc is unbound, yet it is still written as "key Esc
// None"; without that line, reading into defaults would bring back Esc as Menu.
TEST(ControlScheme, WrittenBindingsReadBack) {
    ControlScheme changed;
    changed.bind_key(KeyCodes::F12, Control::Menu);
    changed.bind_key(KeyCodes::Esc, Control::None);
    changed.bind_button(0, Control::PickupDrop);
    changed.bind_button(31, Control::RestartLevel);
    std::stringstream text;
    text << changed;
    // The first 76 characters are the first five lines, without the final newline. F12, code 16,
    // falls between Space (3) and A (27), which shows that key lines stay in code order.
    EXPECT_EQ(text.str().substr(0, 76), "key Esc None\nkey Return PickupDrop\nkey Space UseItem\nkey F12 Menu\nkey A Left");
    EXPECT_NE(text.str().find("button 0 PickupDrop\nbutton 31 RestartLevel\n"), std::string::npos);

    ControlScheme back;
    // The read starts from the beginning of the same stringstream that was just written.
    text >> back;
    // Every key reads back as written, the unbound default key included.
    for (int k = 0; k < ControlScheme::key_count; ++k) EXPECT_EQ(back.key(k), changed.key(k)) << k;
    EXPECT_EQ(back.key(KeyCodes::Esc), Control::None);
    for (int b = 0; b < ControlScheme::button_count; ++b) EXPECT_EQ(back.button(b), changed.button(b)) << b;
}

}  // namespace
