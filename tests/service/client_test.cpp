// The service client against a scripted loopback service: every request's
// method, path, headers and body, how each reply is decoded, and where
// failures go (the caller's failure function or the one error handler).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "loopback_service.hpp"
#include "service/Gorvale.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

using testing::LoopbackService;
using testing::pump_until;
using testing::Reply;

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every later client request, addressed to the gorvale.test host as the recorded URLs
        // show, is answered by this server.
        server.serve_the_client();
        HTTP::init();
        g_enable_internet = true;
        // The cached user is cleared because get_user answers the logged-in id from memory, and
        // the tests check that only login changes it.
        Gorvale::user = {};
        // Any failure the client routes to the shared handler is recorded in `failures`, so tests
        // can tell it apart from a failure delivered to the caller's own function.
        Gorvale::set_error_handler([this](HTTP::Request r) { failures.push_back(r); });
    }
    void TearDown() override {
        // The handler captures this fixture, so it is reset before the fixture and its vector are
        // destroyed.
        Gorvale::set_error_handler({});
        // The internet flag is global, and one test turns it off, so it is restored for the tests
        // that follow.
        g_enable_internet = true;
    }

    // Pumps until the server has answered `n` requests and the transport is
    // quiet again.
    void settle(std::size_t n) {
        // A server count alone can be reached before the client has handled the replies; also
        // waiting for pending() to reach 0 makes sure every completion has run.
        ASSERT_TRUE(pump_until([&] { return server.count() >= n && HTTP::pending() == 0; }));
    }

    LoopbackService server;
    std::vector<HTTP::Request> failures;
};

TEST_F(ClientTest, LoginSendsTheEncodedBodyAndKeepsTheUser) {
    server.route("POST", "/zadevididez/login", 200, "{\"username\": \"ann\", \"uid\": 12}");
    std::optional<Gorvale::User> got;
    // The password holds a quote so the expected body below can show that it is escaped inside the
    // JSON string.
    Gorvale::login("ann@example.org", "pa\"ss", [&](Gorvale::User u) { got = u; },
                   [&](const HTTP::Request&) { ADD_FAILURE() << "login failed"; });
    ASSERT_TRUE(pump_until([&] { return got.has_value(); }));
    EXPECT_EQ(got->id, 12);
    EXPECT_EQ(got->username, "ann");
    // Login also stores the user in the shared `user`, which get_user reads below.
    EXPECT_EQ(Gorvale::user.id, 12);

    auto sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    // The body is compared byte for byte: pretty-printed JSON with two-space indents, email before
    // password, so any change to the encoder's layout breaks this.
    EXPECT_EQ(sent.body, "{\n  \"email\": \"ann@example.org\",\n  \"password\": \"pa\\\"ss\"\n}");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // Host carries the service's name rather than the loopback address.
    EXPECT_EQ(sent.header("Host"), "gorvale.test");

    // The logged-in user is answered at once from memory, without a request.
    Gorvale::User cached;
    bool called = false;
    // Id 12 matches the cached user, so the callback runs inside this call, before any pump.
    Gorvale::get_user(12, [&](Gorvale::User u) {
        called = true;
        cached = u;
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(cached.username, "ann");
    // Country stays empty because the login reply carried none.
    EXPECT_EQ(cached.country, "");
    // Still one request: the cached get_user sent nothing.
    EXPECT_EQ(server.count(), 1u);
}

TEST_F(ClientTest, FailedLoginsClearTheUser) {
    // A previous user with id 5 must be wiped out by a refused login.
    Gorvale::user = {5, "old", "de", "2020"};
    server.route("POST", "/zadevididez/login", 401, "no");
    int failed = 0;
    auto refused = [&](const HTTP::Request& r) {
        ++failed;
        EXPECT_EQ(r.status, 401);
    };
    Gorvale::login("a", "b", [&](Gorvale::User) { ADD_FAILURE(); }, refused);
    ASSERT_TRUE(pump_until([&] { return failed == 1; }));
    // After the 401 the cached user is back to its defaults, id 0 and an empty name.
    EXPECT_EQ(Gorvale::user.id, 0);
    EXPECT_EQ(Gorvale::user.username, "");
    // A non-2xx login reply goes only to the caller's failure function.
    EXPECT_TRUE(failures.empty());

    // A 2xx reply that does not decode goes to the error handler only.
    server.route("POST", "/zadevididez/login", 200, "{\"username\": \"ann\"}");
    Gorvale::login("a", "b", [&](Gorvale::User) { ADD_FAILURE(); }, refused);
    ASSERT_TRUE(pump_until([&] { return failures.size() == 1; }));
    // Still 1: the caller's failure function is not called for a reply that fails to decode.
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(failures[0].status, 200);
    // The recorded url is the full absolute URL the client built.
    EXPECT_EQ(failures[0].url, "http://gorvale.test/zadevididez/login");
}

TEST_F(ClientTest, ReadsDecodeTheirRepliesOrReachTheErrorHandler) {
    server.route("GET", "/zadevididez/lists/new", 200,
                 "[{\"gorvale_id\": 3, \"gorvale_instance\": 9, \"author_id\": 1, \"name\": \"Up\", \"author_name\": "
                 "\"ann\", \"author_country\": \"nz\"}]");
    // "[]" decodes to an empty list, but the "[ ]" reply below does not decode; it reaches the
    // error handler, so only two lists arrive.
    server.route("GET", "/zadevididez/lists/empty", 200, "[]");
    server.route("GET", "/zadevididez/lists/spaced", 200, "[ ]");
    server.route("GET", "/zadevididez/levels/3", 200,
                 "{\"title\": \"Up\", \"author_name\": \"ann\", \"author_country\": \"nz\", \"last_updated\": "
                 "\"2024-01-02T03:04:05.6\", \"identity\": 3, \"instance\": 9, \"author\": 1, \"votes\": 2, "
                 "\"num_plays\": 10, \"num_wins\": 4}");
    // A 404 reply goes to the error handler, and the success callback must not run.
    server.route("GET", "/zadevididez/levels/4", 404, "{}");
    // The first entry omits version and died, so it shows their defaults, -1 and false; the second
    // sets both.
    server.route("GET", "/zadevididez/levels/3/chart", 200,
                 "[{\"play_id\": 7, \"player\": 2, \"instance\": 9, \"frames\": 600, \"watchable\": true, "
                 "\"created\": \"c\", \"username\": \"bo\"}, {\"play_id\": 8, \"player\": 3, \"version\": 2, "
                 "\"instance\": 9, \"frames\": 60, \"died\": true, \"watchable\": false, \"created\": \"d\", "
                 "\"username\": \"cy\"}]");
    // The reply has no id, yet the test expects id 2, so the id comes from the requested user, not
    // the body.
    server.route("GET", "/zadevididez/users/2", 200, "{\"created\": \"c\", \"country\": \"fr\", \"username\": \"bo\"}");
    // The first entry omits my_win, which must decode to 0.
    server.route("GET", "/zadevididez/users/2/oeuvre", 200,
                 "[{\"title\": \"A\", \"id\": 3, \"instance\": 9}, {\"title\": \"B\", \"id\": 4, \"instance\": 1, "
                 "\"my_win\": 5}]");

    std::vector<Gorvale::List> lists;
    Gorvale::LevelMeta meta;
    Gorvale::Leaderboard board;
    Gorvale::User other;
    Gorvale::Oeuvre oeuvre;
    // All eight requests go out before any pump: three lists, two metas, one board, one user and
    // one oeuvre.
    for (const char* name : {"new", "empty", "spaced"})
        Gorvale::get_list(name, [&](const Gorvale::List& l) { lists.push_back(l); });
    Gorvale::get_level_meta(3, [&](const Gorvale::LevelMeta& m) { meta = m; });
    Gorvale::get_level_meta(4, [&](const Gorvale::LevelMeta&) { ADD_FAILURE() << "decoded {}"; });
    Gorvale::get_leaderboard(3, [&](const Gorvale::Leaderboard& b) { board = b; });
    Gorvale::get_user(2, [&](Gorvale::User u) { other = u; });
    Gorvale::get_oeuvre(2, [&](const Gorvale::Oeuvre& o) { oeuvre = o; });
    settle(8);

    // Two, not three, because the spaced list failed to decode.
    ASSERT_EQ(lists.size(), 2u);
    for (const auto& l : lists) {
        // Replies can finish in any order, so the empty list is skipped instead of indexing a
        // fixed position.
        if (l.entries.empty()) continue;
        EXPECT_EQ(l.entries[0].gorvale_instance, 9);
        EXPECT_EQ(l.entries[0].author_country, "nz");
    }
    EXPECT_EQ(meta.updated, "2024-01-02T03:04:05.6");
    EXPECT_EQ(meta.num_wins, 4);
    ASSERT_EQ(board.entries.size(), 2u);
    EXPECT_EQ(board.entries[0].version, -1);
    EXPECT_FALSE(board.entries[0].died);
    EXPECT_TRUE(board.entries[0].watchable);
    EXPECT_EQ(board.entries[1].version, 2);
    EXPECT_TRUE(board.entries[1].died);
    EXPECT_EQ(other.id, 2);
    EXPECT_EQ(other.country, "fr");
    EXPECT_EQ(Gorvale::user.id, 0);  // another player's reply never changes the cached user
    ASSERT_EQ(oeuvre.entries.size(), 2u);
    EXPECT_EQ(oeuvre.entries[0].my_win, 0);
    EXPECT_EQ(oeuvre.entries[1].my_win, 5);

    // The two failures are the spaced list and the 404 level; a set is used because their order is
    // not fixed.
    ASSERT_EQ(failures.size(), 2u);
    std::set<std::string> failed_urls;
    for (const auto& f : failures) failed_urls.insert(f.url);
    EXPECT_TRUE(failed_urls.count("http://gorvale.test/zadevididez/lists/spaced"));
    EXPECT_TRUE(failed_urls.count("http://gorvale.test/zadevididez/levels/4"));
}

TEST_F(ClientTest, MyWinTellsAbsentFromUndecodable) {
    // found is the expected MyWin::found; fails means the callback must never run and the reply
    // must reach the error handler instead.
    struct Case {
        int identity;
        const char* body;
        bool found;
        bool fails;
    } cases[] = {
        {1, "", false, false},
        {2, "null", false, false},
        {3, " \n\tnull", false, false},
        {4, " ", false, true},
        {5, "{\"play_id\": 4, \"instance\": 9, \"created\": \"c\"}", true, false},
    };
    // Keyed by level identity because the replies may complete in any order.
    std::map<int, Gorvale::MyWin> wins;
    for (const auto& c : cases) {
        server.route("GET", "/zadevididez/levels/" + std::to_string(c.identity) + "/my-win", 200, c.body);
        // The identity is captured by value, so each callback files its win under its own level.
        Gorvale::get_my_win(c.identity, [&wins, id = c.identity](const Gorvale::MyWin& w) { wins[id] = w; });
    }
    settle(5);
    for (const auto& c : cases) {
        // An empty body, null, and null after whitespace all mean "not found" and still run the
        // callback; a lone blank does not decode, which is the one failure asserted below.
        EXPECT_EQ(wins.count(c.identity) == 0, c.fails) << c.identity;
        if (!c.fails) {
            EXPECT_EQ(wins[c.identity].found, c.found) << c.identity;
        }
    }
    EXPECT_EQ(wins[5].play_id, 4);
    // frames is absent from the reply and decodes to 0.
    EXPECT_EQ(wins[5].frames, 0);
    ASSERT_EQ(failures.size(), 1u);
}

TEST_F(ClientTest, DownloadsDeliverRawBytesOrTheirFailure) {
    // The length is given explicitly so the embedded zero bytes stay in the string.
    const std::string map_bytes("QARDQM\x11\0\0\x01", 10);
    server.route("GET", "/zadevididez/instances/9", 200, map_bytes);
    server.route("GET", "/zadevididez/plays/7/file", 503, "busy");
    std::string data;
    int progress_calls = 0;
    // An optional so the test can tell whether the failure function ran at all.
    std::optional<HTTP::Request> failed;
    Gorvale::get_instance_file(
        9, [&](const Gorvale::DownloadProgress&) { ++progress_calls; },
        [&](const unsigned char* bytes, std::uint64_t n) { data.assign(reinterpret_cast<const char*>(bytes), n); },
        [&](const HTTP::Request&) { ADD_FAILURE(); });
    Gorvale::get_replay_file(
        7, [](const Gorvale::DownloadProgress&) {}, [&](const unsigned char*, std::uint64_t) { ADD_FAILURE(); },
        [&](const HTTP::Request& r) { failed = r; });
    settle(2);
    EXPECT_EQ(data, map_bytes);
    EXPECT_GT(progress_calls, 0);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->status, 503);
    // Download failures reach their caller, never the shared handler.
    EXPECT_TRUE(failures.empty());
}

TEST_F(ClientTest, UploadsAndEventsNeverReachTheErrorHandler) {
    // Every path answers 500 with an HTML body, so each of the calls below fails, yet none of them
    // may reach the error handler.
    server.fallback([](const testing::Recorded&) { return Reply{500, "<html>oops</html>", {}, false, 0}; });
    // With no replay file, submit_replay returns false and sends nothing, which is why settle
    // waits for four requests, not five.
    EXPECT_FALSE(Gorvale::submit_replay(9));  // no replay file yet: nothing sent
    const std::string replay("QARDQR\x02\x01\x02OU\x01W\0\x05", 15);
    // The replay is written at the path the client reads when submitting.
    std::ofstream(system::get_replay_path(), std::ios::binary) << replay;
    EXPECT_TRUE(Gorvale::submit_replay(9));
    Gorvale::submit_empty_replay(9);
    Gorvale::rename(3, "New name");
    Gorvale::event("stdplay", "[1, \"ID\", \"IN\"]");
    settle(4);
    EXPECT_TRUE(failures.empty());

    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4u);
    std::map<std::string, testing::Recorded> by;
    // The key joins method, path and Content-Type, because both replay uploads share one path and
    // differ only by type.
    for (auto& r : sent) by[r.method + " " + r.path + " " + r.header("Content-Type")] = r;
    EXPECT_EQ(by["POST /zadevididez/instances/9/plays application/x-dq-replay"].body, replay);
    // The empty replay is posted with an empty body.
    EXPECT_EQ(by["POST /zadevididez/instances/9/plays application/x-dq-empty-replay"].body, "");
    EXPECT_EQ(by["PATCH /zadevididez/levels/3 application/json"].body, "{\n  \"title\": \"New name\"\n}");
    // The event payload is sent as given, not re-encoded.
    EXPECT_EQ(by["POST /zadevididez/events/stdplay application/json"].body, "[1, \"ID\", \"IN\"]");
}

TEST_F(ClientTest, SetUsernamePatchesTheLoggedInUser) {
    // set_username patches the path of the cached user's id, here 12.
    Gorvale::user.id = 12;
    server.route("PATCH", "/zadevididez/users/12", 403, "exists");
    std::optional<HTTP::Request> refused;
    // The failure function comes first and the success function second, the reverse of login.
    Gorvale::set_username("bo", [&](const HTTP::Request& r) { refused = r; }, [] { ADD_FAILURE(); });
    settle(1);
    ASSERT_TRUE(refused.has_value());
    // The failure function receives the reply body.
    EXPECT_EQ(refused->body, "exists");

    // Re-routing the same path to 204; settle(2) counts both PATCHes sent so far.
    server.route("PATCH", "/zadevididez/users/12", 204, "");
    bool done = false;
    Gorvale::set_username("bo", [](const HTTP::Request&) { ADD_FAILURE(); }, [&] { done = true; });
    settle(2);
    EXPECT_TRUE(done);
    EXPECT_EQ(server.requests().back().body, "{\n  \"username\": \"bo\"\n}");
}

TEST_F(ClientTest, SearchEncodesTheQueryAndReportsToItsCaller) {
    server.fallback([](const testing::Recorded& r) {
        // The query is matched in encoded form: é as its UTF-8 bytes %C3%A9, and the space as %20.
        if (r.path == "/zadevididez/levels?q=caf%C3%A9%20up")
            return Reply{200,
                         "[{\"identity\": 3, \"instance\": 9, \"name\": \"Up\", \"author_id\": 1, \"author_name\": "
                         "\"ann\", \"author_country\": \"nz\", \"updated\": \"u\"}]",
                         {}, false, 0};
        // Every other path, the cut query included, gets a 200 that does not decode, so the second
        // search fails.
        return Reply{200, "nope", {}, false, 0};
    });
    std::vector<Gorvale::LevelMeta> results;
    Gorvale::search("caf\xc3\xa9 up", [](const HTTP::Request&) { ADD_FAILURE(); },
                    [&](std::vector<Gorvale::LevelMeta> r) { results = r; });
    bool failed = false;
    // Forty spaces encode to 120 characters, well past the cut.
    Gorvale::search(std::string(40, ' ').c_str(), [&](const HTTP::Request&) { failed = true; },
                    [](std::vector<Gorvale::LevelMeta>) { ADD_FAILURE(); });
    settle(2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].title, "Up");
    EXPECT_EQ(results[0].author, 1);
    // num_plays is absent from the reply and decodes to 0.
    EXPECT_EQ(results[0].num_plays, 0);
    EXPECT_TRUE(failed);
    // An undecodable search reply goes to the search caller, not the shared handler.
    EXPECT_TRUE(failures.empty());
    // 40 blanks encode to 120 characters: cut to 63, and never inside an escape.
    bool saw_cut = false;
    for (const auto& r : server.requests())
        if (r.path.rfind("/zadevididez/levels?q=%20", 0) == 0) {
            saw_cut = true;
            // Sixty-three characters hold exactly 21 whole %20 escapes.
            EXPECT_EQ(r.path, "/zadevididez/levels?q=" + [] {
                std::string s;
                for (int i = 0; i < 21; ++i) s += "%20";
                return s;
            }());
        }
    EXPECT_TRUE(saw_cut);
}

TEST_F(ClientTest, OfflineReadsFailAtOnceWithStatusZero) {
    g_enable_internet = false;
    // The failure arrives inside this call without any pump, which the assertion right after
    // relies on.
    Gorvale::get_level_meta(3, [](const Gorvale::LevelMeta&) { ADD_FAILURE(); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].status, 0);
    // The url is empty because no transfer was ever made.
    EXPECT_EQ(failures[0].url, "");
    EXPECT_EQ(server.count(), 0u);
}

TEST(ClientAppcast, UpdateFeedAddress) {
    ::unsetenv("SERVER");
    // Without SERVER, a built-in base address is used.
    EXPECT_STREQ(Gorvale::get_appcast_url(), "http://updates.test/updates");
    ::setenv("SERVER", "", 1);
    // An empty SERVER is used as it stands, not replaced by the default, which leaves only the
    // path.
    EXPECT_STREQ(Gorvale::get_appcast_url(), "/updates");
    const std::string sixty(60, 'h');
    ::setenv("SERVER", sixty.c_str(), 1);
    // 60 characters plus the 8 of "/updates" make 68, cut to the first 63.
    EXPECT_EQ(std::string(Gorvale::get_appcast_url()), (sixty + "/updates").substr(0, 63));
    ::unsetenv("SERVER");
}

TEST(ClientURLEncode, EscapesAndCutsWholeEscapes) {
    char out[16];
    // All letters and ~ - . _ pass through, while the space and the slash are escaped.
    URLEncode(out, sizeof out, "a b~-._/Z");
    EXPECT_STREQ(out, "a%20b~-._%2FZ");
    URLEncode(out, 8, "ab cd");  // "ab%20cd" fits 7
    EXPECT_STREQ(out, "ab%20cd");
    URLEncode(out, 5, "ab cd");  // "ab%2" would be half an escape
    EXPECT_STREQ(out, "ab");
    // Size 6 leaves room for 5 characters: "ab%20" is a whole escape, and the following "c" no
    // longer fits.
    URLEncode(out, 6, "ab cd");
    EXPECT_STREQ(out, "ab%20");
}

}  // namespace
}  // namespace qar
