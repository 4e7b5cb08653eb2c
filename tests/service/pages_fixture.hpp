#pragma once
// The service pages in the user interface's root without a window, against
// the loopback service: the root starts with the service's hooks (so its
// frames pump the transport), and the password goes to an in-memory keyring,
// never to the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "../ui/ui_fixture.hpp"
#include "loopback_service.hpp"
#include "service/Gorvale.hpp"
#include "service/HTTP.hpp"
#include "ui/GorvaleLogin.hpp"
#include "ui/GorvalePage.hpp"
#include "ui/UIState.hpp"

namespace qar::test {

class MemoryKeyring final : public Keyring {
public:
    bool present = true;
    std::optional<std::string> password;
    int stores = 0;
    bool available() override { return present; }
    std::optional<std::string> lookup() override { return present ? password : std::nullopt; }
    void store(const std::string& p) override {
        if (!present) return;
        ++stores;
        if (p.empty())
            password.reset();
        else
            password = p;
    }
};

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing here may reach a session bus and its keyring.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        set_keyring(&keyring);
        server.serve_the_client();
        g_enable_internet = true;
        reset_player_notices();
        Gorvale::user = {};
        // The background image belongs to the drawing context, which each
        // case makes anew.
        GorvalePage::image = 0;
        GUI::set_host(host);
        GUI::set_initial("main-menu");
        GUI::init();
        ASSERT_NE(g_static_nvgui.ctx, nullptr);
    }
    void TearDown() override {
        settle();
        GUI::reset();
        reset_player_notices();
        set_keyring(nullptr);
        g_enable_internet = true;
    }

    NVGUI& root() { return g_static_nvgui; }
    Page& current() { return *root().current; }
    template <class P>
    P& page(const char* name) {
        return static_cast<P&>(*root().pages.at(name));
    }
    std::string top() const { return g_static_nvgui.stack.empty() ? "" : g_static_nvgui.stack.back(); }

    // One user-interface frame: network completions, then the page.
    void frame() { GUI::process(1.0f / 60); }
    // Frames until `done`, for at most ten seconds.
    bool frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Frames until the transport is quiet.
    void settle() { EXPECT_TRUE(frames_until([] { return HTTP::pending() == 0; })); }

    void click(int x, int y) {
        GUI::inject_mouse_move(Mouse{x, y, 0});
        GUI::inject_mouse_down(Mouse{x, y, 1});
        GUI::inject_mouse_up(Mouse{x, y, 1});
    }
    bool requested(const std::string& method, const std::string& path) {
        const auto all = server.requests();
        return std::any_of(all.begin(), all.end(),
                           [&](const testing::Recorded& r) { return r.method == method && r.path == path; });
    }
    std::optional<testing::Recorded> request(const std::string& method, const std::string& path) {
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path) return r;
        return std::nullopt;
    }

    MemoryKeyring keyring;
    testing::LoopbackService server;
    FakeHost host;
};

}  // namespace qar::test
