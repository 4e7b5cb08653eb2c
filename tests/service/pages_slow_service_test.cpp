// A service that is slow or keeps failing, through the real pages,
// transport, level cache and update worker: a transfer that trickles ends
// at its deadline, Esc leaves every page that waits, and a failed download
// is tried again only a few times, after growing pauses, with the page
// saying so.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../ui/ui_fixture.hpp"
#include "pages_fixture.hpp"
#include "raw_server.hpp"
#include "service/GorvaleCache.hpp"
#include "ui/GorvaleLevelPage.hpp"
#include "ui/PreviewImage.hpp"
#include "updater/Updater.hpp"

namespace qar::test {
namespace {

using Clock = std::chrono::steady_clock;

class SlowServiceTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // saved_ keeps the limits as they were so that TearDown can put them back; without that,
        // every later test would run with these two-second deadlines.
        saved_ = HTTP::limits();
        HTTP::Limits quick = saved_;
        quick.connect = 2;
        quick.stall = 1;
        quick.total = 2;  // the deadline of every transfer here: two seconds
        quick.rate = std::uint64_t(1) << 40;
        HTTP::set_limits(quick);
        // The cache is reset on both sides of each test, so a Failed or Waiting status from one
        // test never shows up in the next.
        GorvaleCache::reset();
    }
    void TearDown() override {
        // The stack is cut back to the main menu and navigated to before the base TearDown, so
        // each test ends, and the next one starts, on the same page.
        root().stack.assign(1, "main-menu");
        root().navigate("main-menu");
        PagesTest::TearDown();
        HTTP::set_limits(saved_);
        GorvaleCache::reset();
        // The last test narrows the retry setting, and this puts back the plain one for the tests
        // that follow.
        GorvaleCache::set_retry({});
    }

    void escape() { GUI::inject_key_down(key(KeyCodes::Esc)); }
    // Pushing the login page with a stored credential and password starts the login at once, as
    // the ASSERT checks. A failed ASSERT here leaves only this helper, not the test.
    void start_login(const char* nav) {
        UIState::set("cr0", encode_credential("ann@example.org"));
        keyring.password = "s3cret!";
        root().push(nav);
        ASSERT_EQ(page<LoginPage>("login").state, LoginPage::LoggingIn);
    }
    // The loop runs frames for a wall-clock span, 2 ms apart, so that transfers and the cache's
    // pauses move on in real time and not per frame.
    void frames_for(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    HTTP::Limits saved_;
};

// One byte every 0.3 s: never quiet for the stall limit's second.
void drip(int fd) {
    // The header promises 100000 bytes but at most 100 follow. That is up to 100 × 0.3 s = 30 s,
    // far past the two-second total, and each byte lands well inside the one-second stall limit.
    if (!send_text(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
    for (int i = 0; i < 100 && send_text(fd, "x"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The same trickling reply meets three callers in turn: the list page, the login and the update
// check. Each must end within the fixture's deadline and not wait out the whole body.
TEST_F(SlowServiceTest, ATricklingServerMeetsTheDeadline) {
    RawServer dripping(drip);
    dripping.serve_the_client();

    Gorvale::user = {7, "ann", {}, {}};
    root().push("gorvale-new");
    EXPECT_TRUE(frames_until([&] { return top() == "error"; })) << "the list";
    root().stack.assign(1, "main-menu");
    root().navigate("main-menu");

    Gorvale::user = {};
    start_login("login?g");
    auto& login = page<LoginPage>("login");
    EXPECT_TRUE(frames_until([&] { return login.state == LoginPage::Failed; })) << "the login";
    EXPECT_EQ(login.message, "Could not contact the server.");

    Updater update;
    // The updater's transport is wired to the real HTTP calls, so its check reaches the dripping
    // server through the same limits.
    update.transport.get = [](const std::string& url, const UpdateTransport::Progress& p, std::uint64_t limit) {
        HTTP::Request r = HTTP::get(url.c_str(), p, limit);
        return UpdateTransport::Reply{r.status, std::move(r.body)};
    };
    update.transport.cancel_all = [] { HTTP::cancel_all(); };
    update.transport.process = [] { HTTP::process(); };
    update.current_version = "2.2.5";
    update.appcast_url = "http://127.0.0.1:" + std::to_string(dripping.port()) + "/updates";
    update.app_dir = std::filesystem::path(std::getenv("HOME")) / "app";
    update.temp_dir = std::filesystem::path(std::getenv("HOME")) / "downloads";
    update.start();
    EXPECT_TRUE(frames_until([&] { return !update.busy(); })) << "the update check";
    EXPECT_EQ(update.state, 6);
}

TEST_F(SlowServiceTest, EscLeavesEveryPageThatWaits) {
    std::atomic<bool> release{false};
    // The server reads each request and then holds the connection open until release is set.
    // Setting release at the end lets the server thread leave the answer, so the destructor's join
    // can return.
    RawServer silent([&](int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    silent.serve_the_client();
    Gorvale::user = {7, "ann", {}, {}};
    // Each page gets one frame to send its request before Esc. The stack and the pending count
    // then show that the page was left and its request was cancelled.
    for (const char* nav : {"gorvale-new", "gorvale-user?8", "gorvale-level?5"}) {
        SCOPED_TRACE(nav);
        root().push(nav);
        frame();
        escape();
        EXPECT_EQ(root().stack, std::vector<std::string>{"main-menu"});
        EXPECT_EQ(HTTP::pending(), 0u);
    }

    // Logging in: the first Esc stops waiting, the next goes back.
    Gorvale::user = {};
    start_login("login?g");
    frame();
    escape();
    auto& login = page<LoginPage>("login");
    EXPECT_EQ(login.state, LoginPage::Failed);
    EXPECT_EQ(login.message, "Login cancelled.");
    EXPECT_EQ(HTTP::pending(), 0u);
    escape();
    EXPECT_EQ(root().stack, std::vector<std::string>{"main-menu"});
    release = true;
}

TEST_F(SlowServiceTest, AFailedLevelDownloadIsTriedAFewTimesWithGrowingPauses) {
    // The retry setting allows three tries. The first pause is 0.2 s, and the second would be 0.4
    // s but is held to 0.3 s, which is what the gaps checked below rely on.
    GorvaleCache::set_retry({3, 0.2, 0.3});
    host.level_status = [](int n) { return GorvaleCache::get_status(n); };
    host.queue_level = [](int n) { GorvaleCache::queue(n); };
    std::mutex m;
    std::vector<Clock::time_point> asked;
    // Any request with no route gets a 500. Downloads of instance 9 also have their times
    // recorded. The callback runs on the server's thread, hence the mutex.
    server.fallback([&](const testing::Recorded& r) {
        if (r.path == "/zadevididez/instances/9") {
            std::lock_guard<std::mutex> lock(m);
            asked.push_back(Clock::now());
        }
        return testing::Reply{500, "down", {}, false, 0};
    });
    // The level reply names instance 9, which the page's thumbnail then asks the cache for.
    server.route("GET", "/zadevididez/levels/5",
                 200,
                 "{\"title\": \"T\", \"author_name\": \"ann\", \"author_country\": \"DE\", \"last_updated\": \"x\", "
                 "\"author\": 3, \"votes\": 0, \"num_plays\": 1, \"num_wins\": 1, \"identity\": 5, \"instance\": 9}");
    server.route("GET", "/zadevididez/levels/5/chart", 200, "[]");
    server.route("GET", "/zadevididez/levels/5/my-win", 200, "null");
    root().push("gorvale-level?5");
    ASSERT_TRUE(frames_until([&] { return page<GorvalePageLevel>("gorvale-level").ready; }));
    // Two seconds is room for three tries with their 0.5 s of pauses, and for showing that no
    // fourth try comes.
    frames_for(2.0);  // the thumbnail asks every frame

    // The lock is held to the end because the server thread may still be running the fallback.
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_GE(asked[1] - asked[0], std::chrono::milliseconds(200));
    EXPECT_GE(asked[2] - asked[1], std::chrono::milliseconds(300));  // doubled, then capped
    EXPECT_EQ(GorvaleCache::get_status(9), GorvaleCache::Failed);
    // Drawing the thumbnail inside a frame shows that a failed download reads as Unavailable on
    // the page, while the page itself stays on top.
    vg::begin_frame(root().ctx, 800, 450, 1);
    EXPECT_EQ(PreviewImage::draw(root().ctx, 0, 0, 160, 90, Level::make(Level::Service, 9)), PreviewImage::Unavailable);
    vg::end_frame(root().ctx);
    EXPECT_EQ(top(), "gorvale-level?5");
}

}  // namespace
}  // namespace qar::test
