// Input through the facade: focus steps, activation by key and mouse, the
// message box taking keys first, and the text field's editing keys, text
// and input-method composition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/Message.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_buttons{"buttons", make_page<1>};
const PageStandIn reg_field{"field", make_page<2>};

// Three buttons stacked at y 0, 50, 100 (100 x 40 each), or none.
void buttons(RecordingPage& p, int count) {
    for (int i = 0; i < count; ++i)
        if (p.button(0, float(i) * 50, 100, 40, "b", 0)) p.calls.push_back("act " + std::to_string(i));
}

class InputTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GUI::navigate("buttons");
    }
    RecordingPage& p() { return page("buttons"); }
};

TEST_F(InputTest, FocusStepsStayWithinTheWidgets) {
    struct Case {
        int widgets, focus;
        KeyCode code;
        int modifiers;
        int expected;
    };
    const Case cases[] = {
        {3, -1, KeyCodes::Down, 0, 0}, {3, 0, KeyCodes::Down, 0, 1},        {3, 0, KeyCodes::Up, 0, 0},
        {3, 2, KeyCodes::S, 0, 2},     {3, 1, KeyCodes::Tab, 0, 2},         {3, 1, KeyCodes::Tab, Key::Shift, 0},
        {0, -1, KeyCodes::Down, 0, 0}, {0, 0, KeyCodes::Down, 0, -1},
    };
    for (const Case& c : cases) {
        p().body = [n = c.widgets](RecordingPage& page) { buttons(page, n); };
        p().focus = c.focus;
        EXPECT_TRUE(GUI::inject_key_down(key(c.code, c.modifiers)));
        EXPECT_EQ(p().focus, c.expected) << c.widgets << " widgets from " << c.focus << " key " << int(c.code);
    }
}

TEST_F(InputTest, ReturnActivatesTheFocusOrTheDefaultActionAndEscCancels) {
    p().body = [](RecordingPage& page) { buttons(page, 3); };
    p().calls.clear();
    p().focus = -1;
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Return)));
    p().focus = 1;
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Return)));
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Space)));  // bound to UseItem
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Esc)));
    EXPECT_FALSE(GUI::inject_key_down(key(KeyCodes::F5)));  // left to the game controls
    EXPECT_EQ(p().calls, std::vector<std::string>({"default", "act 1", "act 1", "cancel"}));
}

TEST_F(InputTest, DisabledButtonTakesTheFocusButNeverActivates) {
    p().body = [](RecordingPage& page) {
        page.set_tooltip("tip");
        if (page.button(0, 0, 100, 40, "off", ButtonFlag::Disabled)) page.calls.push_back("act");
    };
    p().calls.clear();
    p().focus = 0;
    GUI::inject_key_down(key(KeyCodes::Return));
    EXPECT_TRUE(p().calls.empty());
    GUI::process(0);
    EXPECT_STREQ(p().get_tooltip(), "tip");
}

TEST_F(InputTest, MouseFocusesWhatItIsOverAndReleaseActivatesIt) {
    p().body = [](RecordingPage& page) { buttons(page, 3); };
    GUI::process(0);
    p().calls.clear();
    GUI::inject_mouse_move({50, 70, 0});
    EXPECT_EQ(p().focus, 1);
    EXPECT_TRUE(GUI::inject_mouse_down({50, 70, 1}));
    GUI::inject_mouse_up({50, 70, 1});
    EXPECT_EQ(p().calls, std::vector<std::string>{"act 1"});
    GUI::inject_mouse_move({50, 45, 0});  // between two buttons
    EXPECT_EQ(p().focus, -1);

    // A button under a clip is hovered only inside the clip.
    p().body = [](RecordingPage& page) {
        page.push_scissor(0, 0, 100, 20);
        page.button(0, 0, 100, 40, "b", 0);
        page.pop_scissor();
    };
    GUI::inject_mouse_move({50, 30, 0});
    EXPECT_EQ(p().focus, -1);
    GUI::inject_mouse_move({50, 10, 0});
    EXPECT_EQ(p().focus, 0);
}

TEST_F(InputTest, ShownMessageBoxTakesKeysAndButtonsFirst) {
    p().body = [](RecordingPage& page) { buttons(page, 3); };
    p().calls.clear();
    p().focus = -1;
    x_show_message("Hello");
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Return)));
    EXPECT_TRUE(GUI::inject_button_down(3));
    EXPECT_TRUE(p().calls.empty());
    EXPECT_EQ(p().focus, -1);

    const Message& box = root().message;
    for (int i = 0; i < 200 && !box.closable(); ++i) GUI::process(0.05f);
    ASSERT_TRUE(box.done);
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Return)));  // closes the box only
    EXPECT_FALSE(root().message.visible);
    EXPECT_TRUE(p().calls.empty());
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Return)));
    EXPECT_EQ(p().calls, std::vector<std::string>{"default"});
}

// A page with one text field at (100, 100, 300 x 40); what it reports is kept.
class FieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GUI::navigate("field");
        f().body = [this](RecordingPage& page) {
            if (const char* r = page.text_field(100, 100, 300, 40, 110, limit, value.c_str(), flags))
                reported.emplace_back(r);
        };
    }
    RecordingPage& f() { return page("field"); }
    void start_editing() {
        f().focus = -1;
        GUI::inject_key_down(key(KeyCodes::Tab));
        ASSERT_TRUE(f().editing);
    }
    void type(const char* s) { GUI::inject_text(s); }
    void press(KeyCode code) { GUI::inject_key_down(key(code)); }
    std::string text() const { return page("field").text; }

    std::string value = "old";
    int limit = 0;
    int flags = 0;
    std::vector<std::string> reported;
};

TEST_F(FieldTest, EditingStartsWithEverythingSelectedAndReturnReportsOnce) {
    start_editing();
    EXPECT_TRUE(host.text_input_on);
    EXPECT_EQ(f().sel_start, 0);
    EXPECT_EQ(f().sel_end, 3);
    EXPECT_EQ(host.text_rect[0], 100);
    EXPECT_EQ(host.text_rect[3], 40);

    type("\xC3\xA9");  // é replaces the selection
    EXPECT_EQ(text(), "\xC3\xA9");
    press(KeyCodes::Backspace);  // both bytes go
    EXPECT_EQ(text(), "");
    type("ab\xC3\xA9");
    press(KeyCodes::Left);
    EXPECT_EQ(f().sel_start, 2);  // over the two-byte character
    press(KeyCodes::Delete);
    EXPECT_EQ(text(), "ab");
    press(KeyCodes::Return);
    EXPECT_FALSE(f().editing);
    EXPECT_FALSE(host.text_input_on);

    GUI::process(0);
    GUI::process(0);
    EXPECT_EQ(reported, std::vector<std::string>{"ab"});
}

TEST_F(FieldTest, EscAbandonsTheEditAndLiveReportsEveryDrawingPass) {
    start_editing();
    type("zzz");
    f().calls.clear();
    press(KeyCodes::Esc);
    EXPECT_FALSE(f().editing);
    EXPECT_TRUE(f().calls.empty());  // Esc only stopped editing: no cancel()
    GUI::process(0);
    EXPECT_TRUE(reported.empty());

    flags = FieldFlag::Live;
    start_editing();
    GUI::process(0);
    GUI::process(0);
    EXPECT_EQ(reported, std::vector<std::string>({"old", "old"}));
    f().do_focused_button();  // a second activation stops editing, nothing committed
    EXPECT_FALSE(f().editing);
}

TEST_F(FieldTest, AClickAwayCommitsTheEditBeforeItActsAndAClickInsideGoesOnEditing) {
    // A second field below the first, and a button that notes what the
    // first field had reported when it was pressed.
    std::string seen_by_button = "-";
    f().body = [&](RecordingPage& page) {
        if (const char* r = page.text_field(100, 100, 300, 40, 110, 0, value.c_str(), 0)) {
            reported.emplace_back(r);
            value = r;
        }
        page.text_field(100, 200, 300, 40, 110, 0, "", 0);
        if (page.button(100, 300, 200, 40, "Go", 0)) seen_by_button = value;
    };
    auto click = [](int x, int y) {
        GUI::inject_mouse_move({x, y, 0});
        GUI::inject_mouse_down({x, y, 1});
        GUI::inject_mouse_up({x, y, 1});
    };
    click(200, 120);
    ASSERT_TRUE(f().editing);
    type("typed");
    click(150, 110);  // inside the edited field: still editing, nothing lost
    EXPECT_TRUE(f().editing);
    EXPECT_EQ(text(), "typed");
    EXPECT_EQ(f().focus, 0);

    click(200, 220);  // the second field: the first one's edit is kept
    EXPECT_EQ(reported, std::vector<std::string>{"typed"});
    EXPECT_EQ(f().focus, 1);
    EXPECT_TRUE(f().editing);  // now in the second field
    GUI::process(0);
    EXPECT_EQ(reported, std::vector<std::string>{"typed"});  // reported once

    click(200, 120);
    type("again");
    click(200, 320);  // the button, in the same frame: it sees the new text
    EXPECT_EQ(seen_by_button, "again");
    EXPECT_FALSE(f().editing);
}

TEST_F(FieldTest, LimitsCountCharactersAndNeverSplitOne) {
    limit = 20;
    start_editing();
    type(std::string(25, 'a').c_str());
    EXPECT_EQ(text(), std::string(19, 'a'));

    limit = 0;
    start_editing();
    std::string many;
    for (int i = 0; i < 40; ++i) many += "\xC3\xA9";
    type(many.c_str());
    EXPECT_EQ(text().size(), 62u);  // 31 whole characters within 63 bytes
    EXPECT_EQ(static_cast<unsigned char>(text().back()), 0xA9);

    value = std::string(70, 'x');
    start_editing();
    EXPECT_EQ(text().size(), 63u);
}

TEST_F(FieldTest, CompositionSwallowsKeysUntilTheInputMethodCommits) {
    start_editing();
    GUI::inject_text_editing("\xE3\x81\x8B", 0, 1);  // the selection goes, the composition shows
    EXPECT_EQ(text(), "");
    press(KeyCodes::Return);
    EXPECT_TRUE(f().editing);
    GUI::process(0);
    type("\xE5\xAE\xB6");
    EXPECT_STREQ(f().composition, "");
    EXPECT_EQ(text(), "\xE5\xAE\xB6");
    press(KeyCodes::Return);
    GUI::process(0);
    EXPECT_EQ(reported, std::vector<std::string>{"\xE5\xAE\xB6"});
}

}  // namespace
}  // namespace qar::test
