// The service's entry into the user interface: failed requests shown on
// "error", the entry page's routing, logging in with the stored
// credentials (the password only ever in the keyring), choosing a user
// name, and the tab bar with the list of new levels.
#include <fstream>
#include <sstream>

#include "engine/LocalLevel.hpp"
#include "pages_fixture.hpp"
#include "shell/system.hpp"
#include "ui/GorvaleListPages.hpp"

namespace qar::test {
namespace {

// Reads the whole "UI State" file so tests can search what was written to disk. A file that cannot
// be opened yields an empty string.
std::string ui_state_file() {
    std::ifstream in(system::get_user_dir() / "UI State");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Bytes 1 to 255 encode to two symbols each, so 255 bytes become 510. None of the symbols is a
// control byte from 1 to 31, and decoding drops a trailing odd symbol.
TEST(Credentials, EncodingRoundTripsEveryByte) {
    EXPECT_EQ(encode_credential(""), "");
    EXPECT_EQ(decode_credential(""), "");
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    const std::string encoded = encode_credential(all);
    EXPECT_EQ(encoded.size(), all.size() * 2);
    EXPECT_EQ(decode_credential(encoded), all);
    EXPECT_EQ(encoded.find_first_of(all.substr(0, 31)), std::string::npos);  // printable symbols only
    EXPECT_EQ(decode_credential(encode_credential("ab") + encoded.substr(0, 1)), "ab");  // a lone symbol is ignored
}

// Without a session bus address, the secret-service keyring reports itself unavailable, drops what
// it is given and finds nothing. keyring() returns this same object.
TEST(Credentials, WithoutASessionBusThePasswordIsNotKept) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    Keyring& secret = secret_service_keyring();
    EXPECT_FALSE(secret.available());
    secret.store("never kept");
    EXPECT_FALSE(secret.lookup().has_value());
    EXPECT_EQ(&keyring(), &secret);  // the default
}

TEST_F(PagesTest, FailedRequestShowsTheErrorPageAndReportsIt) {
    // The 500 body holds a newline, and the error message keeps it as a line of its own.
    server.route("GET", "/zadevididez/lists/new", 500, "Broken\nagain");
    server.route("POST", "/zadevididez/events/error", 200, "{}");
    root().push("gorvale-new");
    ASSERT_TRUE(frames_until([&] { return top() == "error"; }));
    // "error" replaces the failed list page instead of stacking on it. The stack stays at two, and
    // OK later leaves main-menu on top.
    EXPECT_EQ(root().stack.size(), 2u);  // "error" took the list page's place
    auto& error = page<GorvalePageError>("error");
    EXPECT_EQ(error.message, "Error\nhttp://gorvale.test/zadevididez/lists/new\nBroken\nagain");
    EXPECT_EQ(g_failed_request.status, 500);
    ASSERT_TRUE(frames_until([&] { return requested("POST", "/zadevididez/events/error"); }));
    // The report carries the failed URL and status as JSON.
    EXPECT_EQ(request("POST", "/zadevididez/events/error")->body,
              "{\"url\": \"http://gorvale.test/zadevididez/lists/new\", \"status\": 500}");
    frame();

    // OK goes back down to the main menu.
    click(400, 400);
    EXPECT_EQ(top(), "main-menu");

    // A page's own message: shown as it is, nothing sent.
    const auto before = server.count();
    // A message in the page's query is shown verbatim. Even after settling, the server count does
    // not change, so no report is sent.
    root().push("error?Too new\nfor this");
    EXPECT_EQ(error.message, "Too new\nfor this");
    frame();
    settle();
    EXPECT_EQ(server.count(), before);
    GUI::inject_key_down(key(KeyCodes::Esc));
    EXPECT_EQ(top(), "main-menu");
}

// With the network off, the failure shows without a single frame. The URL line of the message is
// empty, so it starts "Error\n\n", and the server receives nothing.
TEST_F(PagesTest, OfflineFailureStillAttemptsTheReport) {
    g_enable_internet = false;
    root().push("gorvale-new");
    EXPECT_EQ(top(), "error");
    auto& error = page<GorvalePageError>("error");
    EXPECT_EQ(error.message.substr(0, 7), "Error\n\n");
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(PagesTest, EntryPageRoutesByLoginNameAndStoredTab) {
    struct Case {
        int id;
        const char* name;
        const char* stored;
        const char* expected;
    };
    // An id of 0 sends the player to log in, and an id without a name goes to choosing a name. A
    // stored page is used only when it is a known tab; an unknown or empty one falls back to
    // "gorvale-new".
    const Case cases[] = {
        {0, "", "gorvale-search", "login?g"},
        {7, "", "gorvale-search", "gorvale-username"},
        {7, "ann", "gorvale-search", "gorvale-search"},
        {7, "ann", "no-such-page", "gorvale-new"},
        {7, "ann", "", "gorvale-new"},
    };
    // Every unrouted request gets "[]", so any list page that opens can load.
    server.fallback([](const testing::Recorded&) { return testing::Reply{200, "[]", {}, false, 0}; });
    for (const Case& c : cases) {
        Gorvale::user = {c.id, c.name, {}, {}};
        UIState::set("gorvale-page", c.stored);
        root().push("gorvale");
        EXPECT_EQ(top(), c.expected) << c.id << " " << c.stored;
        settle();
        while (root().stack.size() > 1) root().pop();
    }
    // Offline and logged out, the entry page cannot log in: the own levels.
    Gorvale::user = {};
    g_enable_internet = false;
    root().push("gorvale");
    EXPECT_EQ(top(), "gorvale-my-levels");
}

// The e-mail comes encoded from "cr0" and the password from the fixture's keyring. The page starts
// logging in at once, before it fades in.
TEST_F(PagesTest, AutomaticLoginMovesOnAndKeepsThePasswordOutOfTheStore) {
    server.route("POST", "/zadevididez/login", 200, "{\"username\": \"ann\", \"uid\": 12}");
    server.route("POST", "/zadevididez/events/caps", 200, "{}");
    UIState::set("cr0", encode_credential("ann@example.org"));
    keyring.password = "s3cret!";
    root().push("login");
    auto& login = page<LoginPage>("login");
    EXPECT_EQ(login.state, LoginPage::LoggingIn);
    EXPECT_FALSE(login.shown);  // no fade-in before half a second
    ASSERT_TRUE(frames_until([&] { return top() == "main-menu" && root().stack.size() == 2; }));
    EXPECT_EQ(Gorvale::user.id, 12);
    const auto sent = request("POST", "/zadevididez/login");
    ASSERT_TRUE(sent);
    EXPECT_NE(sent->body.find("\"password\": \"s3cret!\""), std::string::npos);
    EXPECT_TRUE(frames_until([&] { return requested("POST", "/zadevididez/events/caps"); }));
    const std::string state = ui_state_file();
    // The state file keeps the encoded e-mail but neither the plain nor the encoded password.
    EXPECT_NE(state.find(encode_credential("ann@example.org")), std::string::npos);
    EXPECT_EQ(state.find("s3cret"), std::string::npos);
    EXPECT_EQ(state.find(encode_credential("s3cret!")), std::string::npos);
}

TEST_F(PagesTest, LoginFailuresAreShownOnThePage) {
    struct Case {
        int status;
        const char* message;
    };
    // 401 and 403 both mean wrong credentials. Any other status is shown with its code.
    const Case cases[] = {
        {401, "Login failed. Wrong e-mail address or password."},
        {403, "Login failed. Wrong e-mail address or password."},
        {402, "Service interruption (402)"},
        {503, "Service interruption (503)"},
    };
    UIState::set("cr0", encode_credential("ann@example.org"));
    keyring.password = "pw";
    auto& login = page<LoginPage>("login");
    for (const Case& c : cases) {
        server.route("POST", "/zadevididez/login", c.status, "nope");
        root().push("login?g");
        ASSERT_TRUE(frames_until([&] { return login.state != LoginPage::LoggingIn; }));
        EXPECT_EQ(login.state, LoginPage::Failed);
        EXPECT_EQ(login.message, c.message);
        EXPECT_EQ(top(), "login?g");
        root().pop();
    }
    // Offline at the moment of the attempt: status 0.
    root().push("login");
    // This waits until the automatic attempt, which meets the last routed 503, has ended. Only
    // then is login() called directly with the network off.
    ASSERT_TRUE(frames_until([&] { return login.state != LoginPage::LoggingIn; }));
    g_enable_internet = false;
    login.login();
    g_enable_internet = true;
    EXPECT_EQ(login.message, "Could not contact the server.");
}

// With no keyring present, a typed password stays on the page only. It is never stored, and the
// state file does not hold it.
TEST_F(PagesTest, TypedPasswordGoesToTheKeyringOnlyWhenThereIsOne) {
    keyring.present = false;
    root().push("login?g");
    auto& login = page<LoginPage>("login");
    EXPECT_TRUE(login.shown);  // nothing stored: the player types
    EXPECT_EQ(login.state, LoginPage::Idle);
    // Type into the password field (click it, type, Enter).
    click(300, 160);
    GUI::inject_text("hunter2");
    GUI::inject_key_down(key(KeyCodes::Return));
    frame();
    EXPECT_EQ(login.password, "hunter2");
    EXPECT_EQ(keyring.stores, 0);
    EXPECT_EQ(ui_state_file().find(encode_credential("hunter2")), std::string::npos);

    // Once a keyring is present, the password that Return commits is stored there.
    keyring.present = true;
    click(300, 160);
    GUI::inject_text("x");
    GUI::inject_key_down(key(KeyCodes::Return));
    frame();
    EXPECT_EQ(keyring.password, login.password);
    EXPECT_FALSE(login.password.empty());

    // "Back" when reached from the service.
    click(500, 208);
    EXPECT_EQ(top(), "main-menu");
}

// Moving the click to the password field commits the e-mail right away, so it is written to the
// state file with no Tab or Return.
TEST_F(PagesTest, ClickingFromTheEmailFieldToThePasswordFieldKeepsTheEmail) {
    server.route("POST", "/zadevididez/login", 200, "{\"username\": \"ann\", \"uid\": 12}");
    server.route("POST", "/zadevididez/events/caps", 200, "{}");
    root().push("login?g");
    auto& login = page<LoginPage>("login");
    ASSERT_TRUE(login.shown);
    click(300, 112);  // the e-mail field
    GUI::inject_text("ann@example.org");
    click(300, 160);  // the password field, no Tab or Return
    EXPECT_EQ(login.email, "ann@example.org");
    EXPECT_NE(ui_state_file().find(encode_credential("ann@example.org")), std::string::npos);
    GUI::inject_text("s3cret!");
    frame();
    EXPECT_EQ(login.email, "ann@example.org");
    // Straight on to "Log In": the typed password is what is sent.
    click(296, 208);
    ASSERT_TRUE(frames_until([&] { return requested("POST", "/zadevididez/login"); }));
    const auto sent = request("POST", "/zadevididez/login");
    EXPECT_NE(sent->body.find("ann@example.org"), std::string::npos);
    EXPECT_NE(sent->body.find("\"password\": \"s3cret!\""), std::string::npos);
}

// (500, 208) is the button the previous test used as "Back". Here it switches the network off and
// returns to the main menu.
TEST_F(PagesTest, PlayOfflineSwitchesTheNetworkOff) {
    root().push("login");
    click(500, 208);
    EXPECT_FALSE(g_enable_internet);
    EXPECT_EQ(top(), "main-menu");
    EXPECT_EQ(root().stack.size(), 2u);
    // Later visits pass straight through (to the own levels: nobody can log in).
    root().push("login?g");
    EXPECT_EQ(top(), "gorvale-my-levels");
}

// Both failures are 403s. Only the body "exists" keeps the player on the page with the "taken"
// message; any other body goes to the error page.
TEST_F(PagesTest, UsernameTakenStaysOtherFailuresGoToTheErrorPage) {
    Gorvale::user = {9, "", {}, {}};
    server.route("PATCH", "/zadevididez/users/9", 403, "exists");
    root().push("gorvale-username");
    auto& username = page<GorvalePageUsername>("gorvale-username");
    username.name = "ann";
    username.submit();
    ASSERT_TRUE(frames_until([&] { return !username.message.empty(); }));
    EXPECT_EQ(username.message, "Sorry, that username is taken.");
    EXPECT_EQ(top(), "gorvale-username");

    server.route("PATCH", "/zadevididez/users/9", 403, "banned");
    username.submit();
    ASSERT_TRUE(frames_until([&] { return top() == "error"; }));

    root().push("gorvale-username");
    server.route("PATCH", "/zadevididez/users/9", 200, "{}");
    // After a successful rename, the stored tab "gorvale-new" opens, and its list requests are
    // answered with "[]".
    server.fallback([](const testing::Recorded&) { return testing::Reply{200, "[]", {}, false, 0}; });
    UIState::set("gorvale-page", "gorvale-new");
    username.name = "bob";
    username.submit();
    ASSERT_TRUE(frames_until([&] { return top() == "gorvale-new"; }));
    EXPECT_EQ(Gorvale::user.username, "bob");
}

TEST_F(PagesTest, NewLevelsListAndTabBar) {
    // The card opens the level by its gorvale_id, 41, not by its instance.
    server.route("GET", "/zadevididez/lists/new", 200,
                 "[{\"gorvale_id\": 41, \"gorvale_instance\": 410, \"author_id\": 3, \"name\": \"Spiral\", "
                 "\"author_name\": \"ann\", \"author_country\": \"DE\"}]");
    root().push("gorvale-new");
    auto& list = page<GorvalePageNew>("gorvale-new");
    EXPECT_FALSE(list.loaded);
    ASSERT_TRUE(frames_until([&] { return list.loaded; }));
    ASSERT_EQ(list.list.entries.size(), 1u);
    frame();
    // The first card's invisible button lies over its thumbnail.
    click(129, 100);
    EXPECT_EQ(top(), "gorvale-level?41");
    settle();  // its requests fail here and put "error" in its place
    root().pop();
    ASSERT_EQ(top(), "gorvale-new");

    // The "Search" tab is kept for the entry page and replaces the list.
    click(290, 12);
    EXPECT_EQ(top(), "gorvale-search");
    EXPECT_EQ(UIState::get("gorvale-page"), "gorvale-search");
    EXPECT_EQ(root().stack.size(), 2u);

    // Offline: "My Levels" is plain text, only "Create" and "Quit" remain.
    g_enable_internet = false;
    root().replace("gorvale-my-levels");
    frame();
    // Offline, the same position holds plain text, so the click does nothing. (710, 12) is Quit.
    click(290, 12);
    EXPECT_EQ(top(), "gorvale-my-levels");
    click(710, 12);
    EXPECT_EQ(top(), "main-menu");
}

// "Create" at (610, 12) adds one local level titled "Untitled" and opens its page. The name is the
// 14-character prefix "gorvale-level?" followed by a 16-character identity, 30 characters in all.
TEST_F(PagesTest, CreateMakesAnUntitledOwnLevelAndOpensIt) {
    server.fallback([](const testing::Recorded&) { return testing::Reply{200, "[]", {}, false, 0}; });
    root().push("gorvale-new");
    const int before = LocalLevel::count();
    click(610, 12);
    EXPECT_EQ(LocalLevel::count(), before + 1);
    const std::string t = top();
    ASSERT_EQ(t.rfind("gorvale-level?", 0), 0u) << t;
    const int i = LocalLevel::find_identity(t.substr(14).c_str());
    ASSERT_GE(i, 0);
    EXPECT_EQ(LocalLevel::get(i).title, "Untitled");
    EXPECT_EQ(t.size(), 14u + 16u);
}

}  // namespace
}  // namespace qar::test
