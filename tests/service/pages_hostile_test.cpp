// A hostile or broken level service and update server, one misbehaviour per
// case, against the real transport, client, pages and update worker: the
// program keeps running, its frames keep turning, replies stay bounded, the
// player reaches the error page or can leave with Esc, and nothing is kept
// as if it had succeeded.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../ui/ui_fixture.hpp"
#include "engine/Level.hpp"
#include "pages_fixture.hpp"
#include "raw_server.hpp"
#include "service/GorvaleCache.hpp"
#include "ui/GorvaleDownload.hpp"
#include "ui/GorvaleLevelPage.hpp"
#include "updater/Updater.hpp"

namespace qar::test {
namespace {

// Every case here runs on transport limits short enough that a server which stops answering turns
// into a failure within seconds, well inside the ten seconds frames_until waits.
class HostileTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // The limits in force before the test are kept so TearDown can put them back; the base
        // SetUp runs first, so the root and keyring already exist when they are changed.
        saved_ = HTTP::limits();
        HTTP::Limits quick = saved_;
        quick.connect = 2;
        quick.stall = 1;  // a server silent for a second has stalled
        HTTP::set_limits(quick);
    }
    void TearDown() override {
        // The page root outlives the test: the next one starts at the menu.
        root().stack.assign(1, "main-menu");
        // The stack is cut back to the menu alone and then navigated to, so the current page
        // matches the stack whatever page the case ended on.
        root().navigate("main-menu");
        PagesTest::TearDown();
        // Restored only after the base TearDown, whose settle() therefore still drains leftover
        // requests under the short limits.
        HTTP::set_limits(saved_);
    }

    // rfind with position 0 is a prefix test, so both the bare "error" page and "error?message"
    // count.
    bool on_error_page() const { return top().rfind("error", 0) == 0; }
    // Esc, as the player presses it.
    void escape() { GUI::inject_key_down(key(KeyCodes::Esc)); }
    // The level page of a level whose three replies are given.
    void open_level(const std::string& meta, const std::string& chart = "[]") {
        // Each of the three routes answers one request the level page sends for identity 5;
        // nothing arrives until frames pump the transport.
        server.route("GET", "/zadevididez/levels/5", 200, meta);
        server.route("GET", "/zadevididez/levels/5/chart", 200, chart);
        server.route("GET", "/zadevididez/levels/5/my-win", 200, "null");
        root().push("gorvale-level?5");
    }
    // Both the cache's status and the file on disk are checked, since a partly written file could
    // exist while the status is something other than Ready.
    void expect_not_cached(int instance) {
        EXPECT_NE(GorvaleCache::get_status(instance), GorvaleCache::Ready);
        EXPECT_FALSE(std::filesystem::exists(Level::make(Level::Service, instance).get_path()));
    }
    void expect_failed_download(const char* arg, int instance) {
        root().push(arg);
        auto& play = page<GorvalePagePlay>("gorvale-play");
        // Either outcome stops the wait: the play page marks itself failed, or it hands over to
        // the error page.
        ASSERT_TRUE(frames_until([&] { return play.failed || on_error_page(); })) << "the frames kept turning";
        expect_not_cached(instance);
        // Esc from either page must lead back to the menu, which is how the player leaves a failed
        // download.
        escape();
        EXPECT_EQ(top(), "main-menu");
    }

    HTTP::Limits saved_;
};

// Builds a level reply with every field the page reads except identity and instance, so each case
// differs only in the fields it passes.
std::string meta(const std::string& fields) {
    return "{\"title\": \"T\", \"author_name\": \"ann\", \"author_country\": \"DE\", \"last_updated\": \"x\", "
           "\"author\": 3, \"votes\": 0, \"num_plays\": 1, \"num_wins\": 1, " +
           fields + "}";
}

TEST_F(HostileTest, GarbageAndBadIdsReachTheErrorPage) {
    const struct {
        const char* what;
        std::string meta;
        std::string chart;
    } cases[] = {
        {"garbage JSON", "{\"title\": [1, 2", "[]"},
        {"instance 0", meta("\"identity\": 5, \"instance\": 0"), "[]"},
        {"negative identity", meta("\"identity\": -5, \"instance\": 9"), "[]"},
        {"a chart entry with play 0",
         meta("\"identity\": 5, \"instance\": 9"),
         "[{\"play_id\": 0, \"player\": 1, \"instance\": 9, \"frames\": 60, \"watchable\": true, "
         "\"created\": \"x\", \"username\": \"u\"}]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_level(c.meta, c.chart);
        // Each case must end on the error page rather than leaving the level page loading forever.
        ASSERT_TRUE(frames_until([&] { return on_error_page(); }));
        // Draining the remaining requests keeps one case's late replies from reaching the next
        // case's page.
        settle();
        current().pop_to("main-menu");
    }
}

TEST_F(HostileTest, ALongFailureBodyIsShownAndLoggedOnlyInPart) {
    std::string body;
    while (body.size() < (1u << 20)) body += "a line of a very long failure\n";
    server.route("GET", "/zadevididez/levels/5", 500, body);
    server.route("GET", "/zadevididez/levels/5/chart", 200, "[]");
    server.route("GET", "/zadevididez/levels/5/my-win", 200, "null");
    root().push("gorvale-level?5");
    ASSERT_TRUE(frames_until([&] { return on_error_page(); }));
    EXPECT_LT(g_failed_request.body.size(), 2048u);
    EXPECT_LT(page<GorvalePageError>("error").message.size(), 2048u);
}

TEST_F(HostileTest, EmptyAuthorAndCountryStillOpenTheDownload) {
    open_level("{\"title\": \"T\", \"author_name\": \"\", \"author_country\": \"\", \"last_updated\": \"x\", "
               "\"author\": 3, \"votes\": 0, \"num_plays\": 1, \"num_wins\": 1, \"identity\": 5, \"instance\": 9}");
    // The instance answers 404, so the download fails, but only after the request was sent, which
    // proves the empty fields got the page past its argument.
    server.route("GET", "/zadevididez/instances/9", 404, "gone");
    ASSERT_TRUE(frames_until([&] { return page<GorvalePageLevel>("gorvale-level").ready; }));
    // The argument the level page's Play button builds from these fields.
    const auto& m = page<GorvalePageLevel>("gorvale-level").meta;
    root().push(("gorvale-play?" + GorvalePagePlay::argument(m.instance, m.author_country, m.author_name)).c_str());
    // Instance 9 followed by an empty country and an empty name gives "9" and two separating
    // spaces.
    EXPECT_EQ(top(), "gorvale-play?9  ");
    ASSERT_TRUE(frames_until([&] { return page<GorvalePagePlay>("gorvale-play").failed; }));
    EXPECT_TRUE(requested("GET", "/zadevididez/instances/9"));
}

TEST_F(HostileTest, MalformedPageArgumentsReachTheErrorPage) {
    for (const char* nav : {"gorvale-play?x", "gorvale-play?0 DE a", "gorvale-play?12", "gorvale-replay?1",
                            "gorvale-replay?0,-1", "gorvale-level?zero", "gorvale-level?-4"}) {
        SCOPED_TRACE(nav);
        // Each bad argument must land on the error page at once on push, with no frame in between.
        root().push(nav);
        EXPECT_TRUE(on_error_page()) << top();
        current().pop_to("main-menu");
    }
    settle();
    // None of the malformed arguments may have reached the network: any recorded request fails the
    // test.
    for (const auto& r : server.requests()) ADD_FAILURE() << r.method << " " << r.path;
}

TEST_F(HostileTest, DownloadsThatDoNotCompleteAreNeverCached) {
    // Announced as 5,000 bytes, then cut off after 100.
    {
        // The raw handler writes the bytes itself, promising 5,000 bytes of body and sending 100
        // before the connection closes.
        RawServer cut([](int fd) {
            send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + std::string(100, 'x'));
        });
        cut.serve_the_client();
        expect_failed_download("gorvale-play?31 DE a", 31);
        // The same truncated reply, reached through the cache's own queue rather than the play
        // page, must not leave instance 32 cached either.
        GorvaleCache::queue(32);
        ASSERT_TRUE(frames_until([] { return HTTP::pending() == 0; }));
        expect_not_cached(32);
    }
    // Far larger than any level may be.
    {
        // Points the client back at the loopback service after the raw server of the first block
        // is gone.
        server.serve_the_client();
        // One byte more than the largest level allowed; the failure recorded on the page keeps at
        // most 64 bytes of it.
        server.route("GET", "/zadevididez/instances/33", 200, std::string(Gorvale::max_file_bytes + 1, 'x'));
        expect_failed_download("gorvale-play?33 DE a", 33);
        EXPECT_LE(page<GorvalePagePlay>("gorvale-play").failed_request.body.size(), 64u);
    }
}

TEST_F(HostileTest, SilentAndSlowServersEndInFailureAndEscLeavesMeanwhile) {
    // Atomic because the server's handler thread polls it while the test thread sets it.
    std::atomic<bool> release{false};
    RawServer silent([&](int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    silent.serve_the_client();
    // Esc leaves a download that waits, and a level page that is loading.
    root().push("gorvale-play?41 DE a");
    // A single frame starts the download before Esc leaves it.
    frame();
    escape();
    EXPECT_EQ(top(), "main-menu");
    root().push("gorvale-level?5");
    frame();
    EXPECT_FALSE(page<GorvalePageLevel>("gorvale-level").ready);
    escape();
    EXPECT_EQ(top(), "main-menu");
    // Both pages left with Esc must have cancelled their requests, not left them waiting on the
    // silent server.
    EXPECT_EQ(HTTP::pending(), 0u) << "leaving cancels what the page waited for";
    // Left alone, a silent server's request fails after the stall limit.
    expect_failed_download("gorvale-play?42 DE a", 42);
    // Lets the silent handler return, so the server can be torn down at the end of the test.
    release = true;

    RawServer slow([](int fd) {
        send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        // Ten bytes of the promised 100, one every 1.5 seconds: data keeps trickling, yet each gap
        // is longer than the one-second stall limit.
        for (int i = 0; i < 10; ++i) {
            send_text(fd, "x");
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
    });
    slow.serve_the_client();
    expect_failed_download("gorvale-play?43 DE a", 43);
}

TEST_F(HostileTest, OnlyHttpsOrLoopbackIsFollowed) {
    for (const char* target : {"file:///dev/zero", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(target);
        // The level download is redirected to a scheme other than HTTPS or loopback HTTP, and the
        // redirect must not be followed.
        server.route("GET", "/zadevididez/instances/51", testing::Reply{302, "", {{"Location", target}}, false, 0});
        expect_failed_download("gorvale-play?51 DE a", 51);
        HTTP::Request seen;
        // -1 marks "no reply yet", since 0 is the failure status the request is expected to end
        // with.
        seen.status = -1;
        HTTP::get(target, [&](const HTTP::Request& r) { seen = r; });
        ASSERT_TRUE(frames_until([&] { return seen.status != -1; }));
        EXPECT_EQ(seen.status, 0);
        EXPECT_LE(seen.body.size(), 64u);
    }
    EXPECT_FALSE(HTTP::is_allowed_url("http://example.com/"));
    EXPECT_TRUE(HTTP::is_allowed_url("https://example.com/"));
    EXPECT_TRUE(HTTP::is_allowed_url("http://127.0.0.1:9/"));
    EXPECT_TRUE(HTTP::is_allowed_url("http://[::1]/"));
    EXPECT_FALSE(HTTP::is_allowed_url("http://127.0.0.1.example.com/"));
}

TEST_F(HostileTest, AnExtremeDateReadsAsBad) {
    char buffer[64];
    // The two years at the limits of a 32-bit int, a thirteenth month and an hour of 99 must all
    // read as bad rather than overflow or wrap.
    for (const char* stamp : {"-2147483648-01-01T00:00:00.0Z", "2147483647-12-31T23:59:59.0Z", "2026-13-01T00:00:00.0Z",
                              "2026-01-01T99:00:00.0Z"}) {
        GorvalePageLeaderboard::format_date(buffer, sizeof buffer, stamp, 0);
        EXPECT_STREQ(buffer, "Bad date") << stamp;
    }
}

// The update worker on the program's real transport, pumped as the update
// page's frames pump it.
class HostileUpdateTest : public HostileTest {
protected:
    // Wires the updater's transport to the program's HTTP client, so its requests share the limits
    // and pending count of the page tests; process() is what each frame calls to pump it.
    std::unique_ptr<Updater> start(const std::string& feed_url) {
        auto u = std::make_unique<Updater>();
        u->transport.get = [](const std::string& url, const UpdateTransport::Progress& p, std::uint64_t limit) {
            HTTP::Request r = HTTP::get(url.c_str(), p, limit);
            return UpdateTransport::Reply{r.status, std::move(r.body)};
        };
        u->transport.download = [](const std::string& url, const UpdateTransport::Progress& p, std::uint64_t limit,
                                   UpdateTransport::Sink sink) {
            // The archive streams into the sink, so the reply carries only the status and an empty
            // body.
            return UpdateTransport::Reply{HTTP::get(url.c_str(), p, limit, std::move(sink)).status, {}};
        };
        u->transport.cancel_all = [] { HTTP::cancel_all(); };
        u->transport.process = [] { HTTP::process(); };
        u->current_version = "2.2.5";
        u->appcast_url = feed_url;
        u->app_dir = std::filesystem::path(std::getenv("HOME")) / "app";
        u->temp_dir = std::filesystem::path(std::getenv("HOME")) / "downloads";
        u->start();
        return u;
    }
    void run(Updater& u) {
        // Frames keep pumping the transport until the worker reports it is no longer busy.
        ASSERT_TRUE(frames_until([&] { return !u.busy(); })) << "the worker ended";
    }
};

TEST_F(HostileUpdateTest, AFeedPointingAtAFileIsRefused) {
    // Both download addresses are refused: one is a file URL and the other is plain HTTP to a host
    // that is not loopback.
    server.route("GET", "/updates", 200,
                 "version 9.0.0 linux 1000000 file:///dev/zero 00 00\n"
                 "version 9.0.0 linux 1000000 http://example.com/u.zip 00 00\n");
    auto u = start(server.url("/updates"));
    run(*u);
    EXPECT_EQ(u->state, 6);
    EXPECT_EQ(u->error_code, 1);
    // Whatever the end state, no archive for the offered version may be left in the download
    // folder.
    EXPECT_FALSE(std::filesystem::exists(u->temp_dir / "9.0.0.zip"));
}

TEST_F(HostileUpdateTest, QuittingWithABusyWorkerReturnsPromptly) {
    // One full archive plus 60 delta lines (30 steps, each listed twice), to give the worker a
    // long feed to get through.
    std::string feed = "version 9.0.0 linux 100 " + server.url("/u.zip") + " 00 00\n";
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 2; ++k)
            feed += "delta 2.2." + std::to_string(5 + i) + " 2.2." + std::to_string(6 + i) + " linux 1 x\n";
    server.route("GET", "/updates", 200, feed);
    // The archive's reply is held back by the delay, so the worker is still busy when it is
    // destroyed.
    server.route("GET", "/u.zip", testing::Reply{200, std::string(100, 'z'), {}, false, 3000});
    auto u = start(server.url("/updates"));
    ASSERT_TRUE(frames_until([&] {
        // The worker thread writes state, so it is read under the updater's mutex.
        std::lock_guard<std::mutex> lock(u->mutex);
        return u->state == 2;
    }));
    u.reset();  // the page is left while the archive is on its way
    // The test passes only if destroying the busy updater returns and the transport then goes
    // quiet within ten seconds.
    settle();
}

}  // namespace
}  // namespace qar::test
