// Replies that come too late or make no sense, through the real pages and
// transport: none ends the program, none moves the player off a page they
// chose, and the error page always leads somewhere the player can go on from.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../ui/ui_fixture.hpp"
#include "pages_fixture.hpp"
#include "ui/GorvaleListPages.hpp"

namespace qar::test {
namespace {

// Set while the program must go on: an ending then fails the test run
// instead of passing for a clean exit.
bool g_must_go_on = false;

void fail_on_exit() {
    if (!g_must_go_on) return;
    static const char said[] = "The program ended where it had to go on\n";
    (void)::write(2, said, sizeof said - 1);
    std::_Exit(1);
}

class StrayRepliesTest : public PagesTest {
protected:
    void SetUp() override {
        static const bool guarded = std::atexit(fail_on_exit) == 0;
        ASSERT_TRUE(guarded);
        PagesTest::SetUp();
        g_must_go_on = true;
    }
    void TearDown() override {
        g_must_go_on = false;
        root().stack.assign(1, "main-menu");
        root().navigate("main-menu");
        PagesTest::TearDown();
    }

    // As at a start: the update page has made way for the login page, which
    // logs in with the stored credentials at once.
    void start_at_login() {
        UIState::set("cr0", encode_credential("ann@example.org"));
        keyring.password = "s3cret!";
        root().stack.assign(1, "login");
        root().navigate("login");
        ASSERT_EQ(page<LoginPage>("login").state, LoginPage::LoggingIn);
    }
    // Frames for a while, as a player waiting would see them.
    void frames_for(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(StrayRepliesTest, ABadLoginReplyLeadsFromTheErrorPageToTheMainMenu) {
    const struct {
        const char* what;
        std::string body;
    } replies[] = {
        {"not JSON", "{\"username\": \"ann\", \"uid\": "},
        {"a negative uid", "{\"username\": \"ann\", \"uid\": -7}"},
    };
    const struct {
        const char* what;
        std::function<void()> press;
    } ways_out[] = {
        {"OK", [this] { click(400, 400); }},
        {"Enter", [] { GUI::inject_key_down(key(KeyCodes::Return)); }},
        {"Esc", [] { GUI::inject_key_down(key(KeyCodes::Esc)); }},
    };
    for (const auto& reply : replies)
        for (const auto& way : ways_out) {
            SCOPED_TRACE(std::string(reply.what) + ", then " + way.what);
            server.route("POST", "/zadevididez/login", 200, reply.body);
            start_at_login();
            ASSERT_TRUE(frames_until([&] { return top() == "error"; }));
            frame();
            way.press();
            EXPECT_EQ(root().stack, std::vector<std::string>{"main-menu"});
            EXPECT_EQ(root().current, root().pages.at("main-menu"));
            EXPECT_EQ(Gorvale::user.id, 0);
            settle();
        }
}

TEST_F(StrayRepliesTest, ALoginReplyAfterPlayOfflineIsDropped) {
    server.route("POST", "/zadevididez/login",
                 testing::Reply{200, "{\"username\": \"ann\", \"uid\": 12}", {}, false, 600});
    start_at_login();
    frame();
    ::testing::internal::CaptureStdout();
    click(503, 208);  // "Play Offline"
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Cancelled http://gorvale.test/zadevididez/login: its page was left\n"), std::string::npos)
        << said;
    ASSERT_EQ(top(), "main-menu");
    EXPECT_EQ(HTTP::pending(), 0u) << "leaving the page cancels its login";
    root().push("overworld");
    frames_for(1.0);  // the reply is due meanwhile
    EXPECT_EQ(root().stack, (std::vector<std::string>{"main-menu", "overworld"}));
    EXPECT_EQ(Gorvale::user.id, 0);
}

TEST_F(StrayRepliesTest, ARequestOfAPageLeftFailsWithoutAnErrorPage) {
    server.route("GET", "/zadevididez/lists/new", testing::Reply{500, "down", {}, false, 600});
    Gorvale::user = {7, "ann", {}, {}};
    UIState::set("gorvale-page", "gorvale-new");
    root().push("gorvale");
    ASSERT_EQ(top(), "gorvale-new");
    frame();
    current().pop();
    root().push("overworld");
    EXPECT_EQ(HTTP::pending(), 0u) << "leaving the page cancels its list";
    frames_for(1.0);
    EXPECT_EQ(root().stack, (std::vector<std::string>{"main-menu", "overworld"}));

    // A page pushed over a loading one leaves it too; back on it, it asks again.
    server.route("GET", "/zadevididez/lists/new", testing::Reply{200, "[]", {}, false, 300});
    root().push("gorvale-new");
    frame();
    root().push("options");
    frames_for(0.5);
    EXPECT_EQ(top(), "options");
    current().pop();
    auto& list = page<GorvalePageNew>("gorvale-new");
    ASSERT_TRUE(frames_until([&] { return list.loaded; }));
    EXPECT_EQ(top(), "gorvale-new");
}

std::string list_entry(const std::string& id, const std::string& name, const std::string& author) {
    return "{\"gorvale_id\": " + id + ", \"gorvale_instance\": 9, \"author_id\": 3, \"name\": \"" + name +
           "\", \"author_name\": \"" + author + "\", \"author_country\": \"DE\"}";
}

TEST_F(StrayRepliesTest, ANumberThatDoesNotFitItsFieldIsABadReply) {
    for (const char* uid : {"4294967303", "99999999999999999999999", "\"-4294967289\"", "\"0\""}) {
        SCOPED_TRACE(uid);
        server.route("POST", "/zadevididez/login", 200, std::string("{\"username\": \"ann\", \"uid\": ") + uid + "}");
        start_at_login();
        ASSERT_TRUE(frames_until([&] { return top() == "error"; }));
        EXPECT_EQ(Gorvale::user.id, 0);
        settle();
    }
    // A level id that does not fit: the list is refused whole, never level 5.
    Gorvale::user = {7, "ann", {}, {}};
    server.route("GET", "/zadevididez/lists/new", 200, "[" + list_entry("4294967301", "n", "a") + "]");
    root().stack.assign(1, "main-menu");
    root().push("gorvale-new");
    ASSERT_TRUE(frames_until([&] { return top() == "error"; }));
    EXPECT_TRUE(page<GorvalePageNew>("gorvale-new").list.entries.empty());
}

TEST_F(StrayRepliesTest, OverlongNamesAreCutAndTheReplyStillServes) {
    const std::string huge(3u << 20, 'n');
    server.route("POST", "/zadevididez/login", 200, "{\"username\": \"" + huge + "\", \"uid\": 12}");
    start_at_login();
    ASSERT_TRUE(frames_until([&] { return top() == "main-menu"; }));
    EXPECT_EQ(Gorvale::user.id, 12);
    EXPECT_EQ(Gorvale::user.username, std::string(Gorvale::max_name_bytes, 'n'));

    std::string accented;  // two bytes a letter: the cut falls between letters
    while (accented.size() < (256u << 10)) accented += "\xc3\xa9";
    server.route("GET", "/zadevididez/lists/new", 200,
                 "[" + list_entry("5", huge, accented) + ", " + list_entry("6", "short", "ann") + "]");
    root().push("gorvale-new");
    auto& list = page<GorvalePageNew>("gorvale-new");
    ASSERT_TRUE(frames_until([&] { return list.loaded; }));
    ASSERT_EQ(list.list.entries.size(), 2u);
    EXPECT_EQ(list.list.entries[0].name, std::string(Gorvale::max_name_bytes, 'n'));
    EXPECT_EQ(list.list.entries[0].author_name.size(), Gorvale::max_name_bytes - 1);
    EXPECT_EQ(list.list.entries[1].name, "short");
    frames_for(0.2);
    EXPECT_EQ(top(), "gorvale-new");
}

}  // namespace
}  // namespace qar::test
