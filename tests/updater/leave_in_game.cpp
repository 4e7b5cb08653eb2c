// The whole program on its update page (under a virtual X server) with a
// loopback update server that holds its reply, in the check or half way
// through the download: each way off the page (Esc, closing the window,
// SIGTERM) ends the program with status 0 within a few seconds, the worker
// stopped before the exit handlers destroy what it uses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/updater/held_update_server.hpp"
// Last: the X headers define words such as None and Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using update_test::Phase;
enum class WayOut { Esc, CloseWindow, Sigterm };

struct Leaving {
    const char* name;
    WayOut way;
    Phase phase;
};
void PrintTo(const Leaving& l, std::ostream* os) { *os << l.name; }

// The program's top-level window on the X server, found by its process id.
class GameWindow {
public:
    GameWindow() : display_(XOpenDisplay(nullptr)) {}
    ~GameWindow() {
        if (display_) XCloseDisplay(display_);
    }
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    bool open() const { return display_ != nullptr; }
    bool find(pid_t pid) {
        const Atom wm_pid = XInternAtom(display_, "_NET_WM_PID", True);
        if (wm_pid == 0) return false;
        ::Window root_return, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) return false;
        for (unsigned i = 0; i < count && !window_; ++i) {
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                                   &data) == Success && data && n == 1 &&
                pid_t(*reinterpret_cast<unsigned long*>(data)) == pid)
                window_ = children[i];
            if (data) XFree(data);
        }
        if (children) XFree(children);
        return window_ != 0;
    }
    void press_escape() {
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = display_;
            e.xkey.window = window_;
            e.xkey.root = DefaultRootWindow(display_);
            e.xkey.time = CurrentTime;
            e.xkey.keycode = XKeysymToKeycode(display_, XK_Escape);
            e.xkey.same_screen = True;
            XSendEvent(display_, window_, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        }
        XSync(display_, False);
    }
    // What a window manager sends when the player closes the window.
    void close() {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window_;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window_, False, NoEventMask, &e);
        XSync(display_, False);
    }

private:
    Display* display_;
    ::Window window_ = 0;
};

class LeaveInGame : public ::testing::TestWithParam<Leaving> {
protected:
    void SetUp() override {
        // Unsigned: the game is left before it would check.
        server = std::make_unique<update_test::HeldUpdateServer>(
            GetParam().phase, std::string(1 << 20, 'x'), [](const std::string& url) {
                return "version 9.0.0 linux " + std::to_string(1 << 20) + " " + url + " " + std::string(64, '0') + " " +
                       std::string(128, '0') + "\n";
            });
        ASSERT_TRUE(server->listening());
    }
    void TearDown() override {
        if (game > 0) {
            ::kill(game, SIGKILL);
            ::waitpid(game, nullptr, 0);
        }
        server.reset();
    }

    // The game, its output in the case's home, its feed on the loopback server.
    void start_game() {
        output = fs::path(std::getenv("HOME")) / "output";
        std::vector<std::string> env{"SERVER=" + server->url("")};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("SERVER=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char name[] = "dromquilex";
        char* const argv[] = {name, nullptr};
        const int err = posix_spawn(&game, QAR_GAME_PATH, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(err, 0) << std::strerror(err);
    }
    // The game's exit status, or -1 when it has not ended within a minute
    // (a signal that ended it: minus 100 and its number).
    int wait_for_exit() {
        for (int i = 0; i < 6000; ++i) {
            int status = 0;
            if (::waitpid(game, &status, WNOHANG) == game) {
                game = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    std::string output_text() const {
        std::ifstream in(output);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<update_test::HeldUpdateServer> server;
    pid_t game = 0;
    fs::path output;
};

TEST_P(LeaveInGame, EndsTheProgramWithStatusZero) {
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized game takes most of a minute to its first frame on a busy
    // machine, and its frames outlast the transfer's stall limit that keeps
    // the page in its phase. The sanitized build meets the same exits in
    // process (the update page's tests in tests/ui).
    GTEST_SKIP() << "whole program: release build only";
#endif
    GameWindow window;
    ASSERT_TRUE(window.open()) << "no X display";
    start_game();
    // Until the server holds a reply (the game's start can take a while).
    ASSERT_TRUE(server->holding(std::chrono::seconds(300))) << output_text();
    // The download has delivered its first half by now or soon after.
    std::this_thread::sleep_for(200ms);
    switch (GetParam().way) {
    case WayOut::Esc:
        ASSERT_TRUE(window.find(game)) << "no window of the game";
        window.press_escape();
        break;
    case WayOut::CloseWindow:
        ASSERT_TRUE(window.find(game)) << "no window of the game";
        window.close();
        break;
    case WayOut::Sigterm: ::kill(game, SIGTERM); break;
    }
    const auto left = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_for_exit(), 0) << output_text();
    // The window closes within a second; five on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - left, 5s) << output_text();
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, LeaveInGame,
    testing::Values(Leaving{"EscWhileChecking", WayOut::Esc, Phase::Check},
                    Leaving{"EscWhileDownloading", WayOut::Esc, Phase::Download},
                    Leaving{"CloseWhileChecking", WayOut::CloseWindow, Phase::Check},
                    Leaving{"CloseWhileDownloading", WayOut::CloseWindow, Phase::Download},
                    Leaving{"SigtermWhileChecking", WayOut::Sigterm, Phase::Check},
                    Leaving{"SigtermWhileDownloading", WayOut::Sigterm, Phase::Download}),
    [](const testing::TestParamInfo<Leaving>& info) { return std::string(info.param.name); });

}  // namespace
