// The debug page and overlay, and the update page driving a worker over a
// network the test controls: no network, a slow check with Skip, a failure
// with its two choices, an install that fails, Esc at the start, and every
// way off the page while the worker checks, downloads or unpacks over the
// real network layer: each is over within two seconds, and the next start
// clears what a stopped unpacking left.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "service/HTTP.hpp"
#include "shell/system.hpp"
#include "tests/updater/held_update_server.hpp"
#include "tests/updater/zip_archive.hpp"
#include "ui/DebugPage.hpp"
#include "ui/UpdatePage.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_login{"login", make_page<0>};

// Holds every request until the page cancels them.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int requests = 0;
};

class UpdatePageTest : public UiTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (slow_network) {
            host.on_update_transport = [g = gate](UpdateTransport& t) {
                t.get = [g](const std::string&, const UpdateTransport::Progress&, std::uint64_t) {
                    std::unique_lock<std::mutex> lock(g->m);
                    ++g->requests;
                    g->cv.wait(lock, [&] { return g->open; });
                    return UpdateTransport::Reply{};
                };
                t.cancel_all = [g] {
                    std::lock_guard<std::mutex> lock(g->m);
                    g->open = true;
                    g->cv.notify_all();
                };
                t.process = [] {};
                return true;
            };
        } else if (status) {
            host.on_update_transport = [s = status, g = gate](UpdateTransport& t) {
                t.get = [s, g](const std::string&, const UpdateTransport::Progress&, std::uint64_t) {
                    std::lock_guard<std::mutex> lock(g->m);
                    ++g->requests;
                    return UpdateTransport::Reply{s, "server says no"};
                };
                t.cancel_all = [] {};
                t.process = [] {};
                return true;
            };
        }
        UiTest::SetUp();
    }
    // Frames until the worker has reached a state or five seconds passed.
    void until(std::function<bool()> done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            GUI::process(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    int requests() {
        std::lock_guard<std::mutex> lock(gate->m);
        return gate->requests;
    }
    UpdatePage& update() { return static_cast<UpdatePage&>(*root().pages.at("update")); }
    int state() {
        std::lock_guard<std::mutex> lock(update().updater->mutex);
        return update().updater->state;
    }
    void click(int x, int y) {
        GUI::inject_mouse_move(Mouse{x, y, 0});
        GUI::inject_mouse_up(Mouse{x, y, 1});
    }

    bool slow_network = false;
    int status = 0;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(UpdatePageTest, WithoutANetworkItGoesStraightToLogin) {
    until([&] { return root().current_name == "login"; });
    EXPECT_EQ(root().stack, std::vector<std::string>{"login"});
    EXPECT_EQ(update().updater, nullptr);  // the worker is gone with the page
}

class SlowUpdateTest : public UpdatePageTest {
protected:
    void SetUp() override {
        slow_network = true;
        UpdatePageTest::SetUp();
    }
};

TEST_F(SlowUpdateTest, SkipAppearsAfterTheFirstSecondWhileChecking) {
    until([&] { return gate->requests > 0; });
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(update().count_buttons(), 0);
    for (int i = 0; i < 110; ++i) GUI::process(0.01f);
    EXPECT_EQ(update().count_buttons(), 1);
    EXPECT_EQ(host.view.calls, std::vector<std::string>{"fade_in 1"});  // after 0.8 s
    click(400, 400);
    EXPECT_EQ(root().stack, std::vector<std::string>{"login"});
    EXPECT_EQ(update().updater, nullptr);
}

TEST_F(SlowUpdateTest, EscAtTheStartEndsTheProgram) {
    EXPECT_EXIT(GUI::inject_key_down(key(KeyCodes::Esc)), testing::ExitedWithCode(0), "");
}

class FailingUpdateTest : public UpdatePageTest {
protected:
    void SetUp() override {
        status = 500;
        UpdatePageTest::SetUp();
    }
};

TEST_F(FailingUpdateTest, AFailureOffersToContinueOrTryAgain) {
    until([&] { return state() == 6; });
    GUI::process(0.01f);
    EXPECT_EQ(update().updater->error_code, 2);
    EXPECT_EQ(update().count_buttons(), 2);
    EXPECT_EQ(root().current_name, "update");

    const int asked = requests();
    click(400, 310);  // Try again: a fresh worker asks the server again
    EXPECT_EQ(root().stack, std::vector<std::string>{"update"});
    ASSERT_NE(update().updater, nullptr);
    until([&] { return state() == 6 && requests() > asked; });
    EXPECT_GT(requests(), asked);
    GUI::process(0.01f);
    click(400, 240);
    EXPECT_EQ(root().stack, std::vector<std::string>{"login"});
}

// An update that is ready but cannot be installed: the player is told why,
// in words, and goes on to the login page from there; the game stays as it
// was and the install is not tried again meanwhile.
TEST_F(UpdatePageTest, AnInstallThatFailsIsToldBeforeGoingOn) {
    Updater& u = *update().updater;
    for (int i = 0; i < 500 && u.busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(u.busy()) << "the worker, with no network, ended";
    const std::filesystem::path home = std::getenv("HOME");
    std::filesystem::create_directories(home / "Dromquilex");
    std::ofstream(home / "Dromquilex/dromquilex") << "the program";
    {
        // Ready, but the unpacked copy is gone.
        std::lock_guard<std::mutex> lock(u.mutex);
        u.state = 4;
        u.extracted_app_dir = home / "unpacked/Dromquilex";
        u.install_app_dir = home / "Dromquilex";
        u.program = home / "Dromquilex/dromquilex";
    }
    std::vector<std::string> log;
    update().install_system.log = [&](int, const std::string& line) { log.push_back(line); };
    update().install_system.exec = [](const char*, char* const*) -> int {
        ADD_FAILURE() << "started after a failed install";
        return -1;
    };
    for (int i = 0; i < 3; ++i) GUI::process(0.01f);
    ASSERT_EQ(root().current_name, "update");
    EXPECT_EQ(update().count_buttons(), 2);
    {
        std::lock_guard<std::mutex> lock(u.mutex);
        EXPECT_EQ(u.state, 6);
        EXPECT_EQ(u.message, "The update could not be installed (No such file or directory).");
    }
    EXPECT_EQ(log.size(), 1u) << "tried once";
    click(400, 240);
    EXPECT_EQ(root().stack, std::vector<std::string>{"login"});
    std::ifstream in(home / "Dromquilex/dromquilex");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the program");
}

// ---- leaving the page while the worker works ----------------------------------------

using update_test::Phase;
enum class WayOut { Esc, Skip, Stop, Leave };

struct Leaving {
    const char* name;
    WayOut way;
    Phase phase;
};
void PrintTo(const Leaving& l, std::ostream* os) { *os << l.name; }

// An install of 60,000 entries, made once: unpacking it takes the tool
// seconds, far longer than leaving may.
const std::string& large_archive() {
    static const std::string archive = [] {
        std::vector<update_test::Entry> entries{{"Dromquilex/", "", 040755}};
        for (int i = 0; i < 60000; ++i) entries.push_back({"Dromquilex/f" + std::to_string(i), ""});
        return update_test::zip(entries);
    }();
    return archive;
}

// How long leaving may take, from the leave to the exit handlers: the window
// closes within a second, given twice that for a sanitized build on a busy
// machine.
constexpr long leave_limit_ms = 2000;
std::chrono::steady_clock::time_point g_left;

// Run by a death test's child at its exit, after everything the leave did.
void check_time_to_exit() {
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_left)
                             .count());
    std::fprintf(stderr, "left in %ld ms\n", ms);
    // The child ends before the test's harness would remove its home.
    std::error_code ec;
    std::filesystem::remove_all(std::getenv("HOME"), ec);
    if (ms > leave_limit_ms) std::_Exit(3);
}

void start_leaving() {
    g_left = std::chrono::steady_clock::now();
    std::atexit(check_time_to_exit);
}

// The page over the program's network layer and a loopback update server
// that offers 9.0.0, holding the feed in the check and the archive half way
// in the download; the archive of the install is the large one, so that
// unpacking takes a while.
class LeaveUpdateTest : public UiTest, public testing::WithParamInterface<Leaving> {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
        std::string archive;
        if (GetParam().phase == Phase::Install)
            archive = large_archive();
        else
            archive = update_test::zip({{"Dromquilex/", "", 040755}, {"Dromquilex/data", std::string(256 << 10, 'x')}});
        server = std::make_unique<update_test::HeldUpdateServer>(
            GetParam().phase, archive,
            [this, archive](const std::string& url) { return update_test::feed_line("9.0.0", url, archive, sk); });
        ASSERT_TRUE(server->listening());
        host.update_feed = server->url("/updates");
        host.on_update_transport = [](UpdateTransport& t) {
            t = network_update_transport();
            return true;
        };
        GUI::set_initial("login");
        UiTest::SetUp();
    }
    void TearDown() override {
        UiTest::TearDown();
        server.reset();
    }

    UpdatePage& update() { return static_cast<UpdatePage&>(*root().pages.at("update")); }
    // Frames until the worker is in the phase (at most ten seconds); in the
    // install, until the tool has begun to unpack.
    bool reach(Phase phase) {
        update().update_key = std::to_array(pk);
        root().replace("update");
        for (int i = 0; i < 1000; ++i) {
            if (!update().updater) return false;  // the page went on
            int state, done;
            {
                std::lock_guard<std::mutex> lock(update().updater->mutex);
                state = update().updater->state;
                done = update().updater->bytes_done;
            }
            if ((phase == Phase::Check && state == 1 && server->holding()) ||
                (phase == Phase::Download && state == 2 && server->holding() && done > 0) ||
                (phase == Phase::Install && state == 3 && unpacked() > 0))
                return true;
            GUI::process(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The files unpacked so far.
    static long unpacked() {
        std::error_code ec;
        long n = 0;
        for (std::filesystem::recursive_directory_iterator it(system::get_downloads_dir() / "9.0.0", ec), end;
             !ec && it != end; it.increment(ec))
            ++n;
        return n;
    }

    std::unique_ptr<update_test::HeldUpdateServer> server;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
};

TEST_P(LeaveUpdateTest, StopsTheWorkerFirst) {
    ASSERT_TRUE(reach(GetParam().phase)) << "the worker never got there";
    switch (GetParam().way) {
    case WayOut::Esc:
        EXPECT_EXIT((start_leaving(), GUI::inject_key_down(key(KeyCodes::Esc))), testing::ExitedWithCode(0),
                    "left in");
        break;
    case WayOut::Stop:
        // As the program stops on a closed window or SIGTERM.
        EXPECT_EXIT((start_leaving(), GUI::exit(), system::exit()), testing::ExitedWithCode(0), "left in");
        break;
    case WayOut::Skip:
        for (int i = 0; i < 110; ++i) GUI::process(0.01f);
        GUI::inject_mouse_move(Mouse{400, 400, 0});
        GUI::inject_mouse_up(Mouse{400, 400, 1});
        EXPECT_EQ(root().stack, std::vector<std::string>{"login"});
        EXPECT_EQ(update().updater, nullptr);
        EXPECT_EQ(HTTP::pending(), 0u) << "its transfer is gone too";
        break;
    case WayOut::Leave: {
        // As any navigation off the page.
        const auto left = std::chrono::steady_clock::now();
        root().replace("login");
        EXPECT_LT(std::chrono::steady_clock::now() - left, std::chrono::milliseconds(leave_limit_ms));
        EXPECT_EQ(update().updater, nullptr);
        const long files = unpacked();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(unpacked(), files) << "the tool unpacks on";
        // The next start clears what the stopped one left.
        host.on_update_transport = nullptr;
        root().replace("update");
        for (int i = 0; i < 3000 && root().current_name != "login"; ++i) {
            GUI::process(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(root().current_name, "login");
        EXPECT_TRUE(std::filesystem::is_empty(system::get_downloads_dir()));
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, LeaveUpdateTest,
    testing::Values(Leaving{"EscWhileChecking", WayOut::Esc, Phase::Check},
                    Leaving{"EscWhileDownloading", WayOut::Esc, Phase::Download},
                    Leaving{"EscWhileUnpacking", WayOut::Esc, Phase::Install},
                    Leaving{"StopWhileChecking", WayOut::Stop, Phase::Check},
                    Leaving{"StopWhileDownloading", WayOut::Stop, Phase::Download},
                    Leaving{"StopWhileUnpacking", WayOut::Stop, Phase::Install},
                    Leaving{"SkipWhileChecking", WayOut::Skip, Phase::Check},
                    Leaving{"LeaveWhileUnpacking", WayOut::Leave, Phase::Install}),
    [](const testing::TestParamInfo<Leaving>& info) { return std::string(info.param.name); });

class DebugPageTest : public UiTest {};

TEST_F(DebugPageTest, VSwitchesVsyncAndEscIsNotTaken) {
    root().push("debug");
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::V)));
    EXPECT_FALSE(host.vsync_on);
    EXPECT_FALSE(GUI::inject_key_down(key(KeyCodes::Esc)));
    EXPECT_EQ(root().current_name, "debug");
    GUI::process(0.01f);
    // The 1/60 s mark in window pixels, and the history ring moving on.
    EXPECT_GT(pixel(300, 250).r, 150);
    EXPECT_EQ(static_cast<DebugPage&>(*root().current).history_index, 1);
}

TEST_F(DebugPageTest, TheOverlayStacksSectionBars) {
    vg::Context* ctx = root().ctx;
    vg::begin_frame(ctx, 800, 450, 1);
    DebugOverlay::draw(ctx, {{"a", std::vector<double>(60, 0.001)}, {"b", std::vector<double>(60, 0.002)}});
    vg::end_frame(ctx);
    // Section a from 10 to 16, section b from 16 to 28, in their colours.
    EXPECT_TRUE(near(pixel(12, 13), Pixel{255, 0, 0, 255}, 30)) << str(pixel(12, 13));
    EXPECT_TRUE(near(pixel(12, 22), Pixel{0, 255, 0, 255}, 30)) << str(pixel(12, 22));
    EXPECT_EQ(pixel(12, 40).a, 0);
    EXPECT_GT(pixel(335, 30).g, 200);  // b's legend swatch
}

}  // namespace
}  // namespace qar::test
