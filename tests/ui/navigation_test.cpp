// The root's navigation: arguments, the stack, the page calls that go with
// push and pop, unknown names, the endings of the program, the first page
// and the fonts.
#include <gtest/gtest.h>

#include "shell/system.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_login{"login", make_page<1>};
const PageStandIn reg_x{"x", make_page<2>};
const PageStandIn reg_pause{"pause", make_page<3>};
const PageStandIn reg_error{"error", make_page<4>};
const PageStandIn reg_service{"gorvale-new", make_page<5>};

using NavigationTest = UiTest;

// The first page gets its calls in this order: enter with a null argument, then pushed_from with
// an empty name, because nothing lay below it.
TEST_F(NavigationTest, FirstPageIsPushedAndTheStringSplitsAtTheFirstQuestionMark) {
    EXPECT_EQ(root().stack, std::vector<std::string>{"update"});
    EXPECT_EQ(root().current, &page("update"));
    EXPECT_EQ(page("update").calls, std::vector<std::string>({"enter null", "pushed_from "}));

    struct Case {
        const char* nav;
        const char* entered;
    };
    // A name with no question mark enters with null. "x?" enters with an empty argument. "x?a?b"
    // splits only at the first mark, so the name is "x" and the argument is "a?b".
    const Case cases[] = {{"x", "enter null"}, {"x?", "enter "}, {"x?a?b", "enter a?b"}};
    for (const Case& c : cases) {
        page("x").calls.clear();
        GUI::navigate(c.nav);
        EXPECT_EQ(page("x").calls.back(), c.entered) << c.nav;
        EXPECT_EQ(root().current_name, "x");
        EXPECT_EQ(root().nav_string, c.nav);
    }
    // Navigate changes the current page without touching the stack. The last call went from x to
    // x, so previous_name is "x".
    EXPECT_EQ(root().stack, std::vector<std::string>{"update"});
    EXPECT_EQ(root().previous_name, "x");
    EXPECT_EQ(host.events.back(), "enter-x");
}

// Even for an unknown name, the old page still gets its leave and the host still gets the enter
// event. The old page then stays current.
TEST_F(NavigationTest, UnknownPageKeepsTheOldPageAfterItsLeaveAndStillResetsSpeed) {
    page("update").calls.clear();
    host.view.set_speed(5);
    testing::internal::CaptureStdout();
    GUI::navigate("nowhere?1");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Nav 'nowhere?1' (nowhere)\n?? navigate nowhere\n"), std::string::npos) << out;
    EXPECT_EQ(host.events.back(), "enter-nowhere");
    EXPECT_EQ(root().current, &page("update"));
    EXPECT_EQ(page("update").calls, std::vector<std::string>{"leave"});
    EXPECT_EQ(host.view.get_speed(), 1);

    // A negative speed is reset to 1 as well.
    host.view.set_speed(-3);
    GUI::navigate("x");
    EXPECT_EQ(host.view.get_speed(), 1);
}

TEST_F(NavigationTest, PushAndPopTellThePagesWhereTheyCameFrom) {
    root().push("pause");
    root().push("x?7");
    EXPECT_EQ(page("x").calls.back(), "pushed_from pause");
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "pause", "x?7"}));

    page("pause").calls.clear();
    testing::internal::CaptureStdout();
    // The page below gets enter with a null argument, because its stack entry "pause" has none. It
    // then gets popped_from with the name cut at "?", and then the event with its value.
    page("x").pop("resumed", "yes");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Pop x?7 -> pause\n"), std::string::npos) << out;
    EXPECT_EQ(page("pause").calls,
              std::vector<std::string>({"enter null", "popped_from x", "event resumed yes"}));
    EXPECT_EQ(page("x").calls.back(), "leave");

    // Replace swaps out the top entry, so "pause" leaves the stack and "x?9" takes its place.
    page("pause").replace("x?9");
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "x?9"}));
    EXPECT_EQ(page("x").calls.back(), "enter 9");  // no pushed_from on a replace

    root().push("pause");
    root().push("x");
    // pop_to unwinds every entry above the named one.
    page("x").pop_to("update");
    EXPECT_EQ(root().stack, std::vector<std::string>{"update"});
    EXPECT_EQ(root().current, &page("update"));
}

TEST_F(NavigationTest, ServiceFailureTakesTheTopEntrysPlace) {
    root().push("x?3");
    // The failing top entry "x?3" is replaced by "error", not covered by it.
    root().service_failed();
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "error"}));
    EXPECT_EQ(root().current, &page("error"));
}

TEST_F(NavigationTest, EmptyingTheStackEndsTheProgramWithStatusZero) {
    // Each EXPECT_EXIT runs in a child process. Popping the only entry, or replacing on an empty
    // stack, ends it with status 0.
    EXPECT_EXIT(root().pop(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            root().stack.clear();
            page("update").replace("x");
        },
        testing::ExitedWithCode(0), "");
}

// The ways back of the error page never run out of pages.
TEST_F(NavigationTest, GoingBackToAPageNotBelowStartsFromItAndAFailureAlwaysShows) {
    root().push("x?1");
    // "pause" is not on the stack, so the stack is started over with only that page.
    page("x").pop_to("pause");
    EXPECT_EQ(root().stack, std::vector<std::string>{"pause"});
    EXPECT_EQ(root().current, &page("pause"));
    root().stack.clear();
    // With an empty stack there is no top to replace, so "error" is pushed as the only entry.
    root().service_failed();
    EXPECT_EQ(root().stack, std::vector<std::string>{"error"});
    EXPECT_EQ(root().current, &page("error"));
}

TEST_F(NavigationTest, PackFontsHaveTheirNumbersAndFallbackFontsLoadOnce) {
    // The pack fonts are found under fixed numbers, and no fallback fonts are loaded until a page
    // asks for them.
    EXPECT_EQ(vg::find_font(root().ctx, "astera"), Font::Astera);
    EXPECT_EQ(vg::find_font(root().ctx, "futura"), Font::Futura);
    EXPECT_EQ(vg::find_font(root().ctx, "dq_dingbats"), Font::Dingbats);
    EXPECT_TRUE(root().intl_fonts.empty());

    page("gorvale-new").intl = true;
    GUI::navigate("gorvale-new");
    ASSERT_EQ(root().intl_fonts.size(), 2u);  // one slot per face, -1 when missing
    const std::vector<int> first = root().intl_fonts;
    GUI::navigate("x");
    GUI::navigate("gorvale-new");
    // A second visit finds the slots already filled and loads nothing new.
    EXPECT_EQ(root().intl_fonts, first);
}

}  // namespace

// Started with "--no-update" anywhere on the command line: "login" first.
TEST(NavigationStart, NoUpdateArgumentStartsAtLogin) {
    // The strings and argv are static so they outlive the test body while the globals point at
    // them. g_argc of 3 leaves out the null end, and "--no-update" stands after another option.
    static char prog[] = "dromquilex", opt[] = "--no-update", other[] = "--windowed";
    static char* argv[] = {prog, other, opt, nullptr};
    g_argc = 3;
    g_argv = argv;
    // This runs without the fixture, so it builds its own host, calls init itself, and undoes the
    // globals at the end.
    FakeHost host;
    GUI::set_host(host);
    GUI::init();
    EXPECT_EQ(g_static_nvgui.stack, std::vector<std::string>{"login"});
    EXPECT_EQ(g_static_nvgui.current, &page("login"));
    GUI::init();  // once only
    EXPECT_EQ(g_static_nvgui.stack.size(), 1u);
    // Resetting the root and clearing the arguments keeps later tests from starting at "login".
    GUI::reset();
    g_argc = 0;
    g_argv = nullptr;
}

}  // namespace qar::test
