// The debug page and overlay, and the update page driving a worker over a
// network the test controls: no network, a slow check with Skip, a failure
// with its two choices, and Esc at the start.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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
