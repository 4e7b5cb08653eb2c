// The main loop fed through the window library's real event path: key
// events go to a window on an X server (the program runs under a virtual
// one) with the server times at which they were made, the window library
// reads them as it does in play, at the start of each turn, and the loop
// takes their moments from those times. The loop's clock is a fake one
// that a turn moves on by a frame, so the frame rate is exact and nothing
// depends on the machine's speed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/InputTimes.hpp"
#include "engine/GridMover.hpp"
#include "loop_fixture.hpp"
// Last: the X headers define words such as None and Status.
#include <SDL_syswm.h>
#include <X11/keysym.h>

namespace qar::test {
namespace {

struct KeyEvent {
    std::uint32_t ms;  // when it was made, from the start of the script
    bool down;
};

// A window on the X server and a way to make key events for it at chosen
// server times, as the server stamps the keys it sees.
class XWindow {
public:
    XWindow() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window_ = SDL_CreateWindow("loop", 0, 0, 160, 120, SDL_WINDOW_SHOWN);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
        display_ = info.info.x11.display;
        xwindow_ = info.info.x11.window;
        SDL_RaiseWindow(window_);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~XWindow() {
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    bool open() const { return display_ != nullptr; }
    std::string error() const { return SDL_GetError(); }

    void key(bool down, std::uint32_t server_ms) {
        XKeyEvent k{};
        k.type = down ? KeyPress : KeyRelease;
        k.display = display_;
        k.window = xwindow_;
        k.root = DefaultRootWindow(display_);
        k.time = server_ms;
        k.keycode = XKeysymToKeycode(display_, XK_Right);
        k.same_screen = True;
        XEvent e{};
        e.xkey = k;
        XSendEvent(display_, xwindow_, True, KeyPressMask | KeyReleaseMask, &e);
    }
    // The pointer resting in the window: an event made as it is read.
    void pointer(std::uint32_t server_ms) {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.display = display_;
        e.xmotion.window = xwindow_;
        e.xmotion.root = DefaultRootWindow(display_);
        e.xmotion.time = server_ms;
        e.xmotion.x = e.xmotion.y = 10;
        e.xmotion.same_screen = True;
        XSendEvent(display_, xwindow_, True, PointerMotionMask, &e);
    }
    // Everything sent has come back to the window library's connection.
    void sync() { XSync(display_, False); }

private:
    SDL_Window* window_ = nullptr;
    Display* display_ = nullptr;
    ::Window xwindow_ = 0;
};

// The server stamps the events it makes itself (property changes, the
// pointer crossing into the window) with its own clock, the machine's
// monotonic clock in milliseconds. The script's times run a second ahead of
// it, so that they, not the server's own, show the least delay on arrival
// whatever the machine's uptime.
std::uint32_t server_clock_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint32_t(std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1'000'000);
}

// Plays the script (Right presses and releases) on the corridor at `fps`
// frames a second: before each turn the server makes the events whose time
// has come, and the window library reads them in the turn.
Played play_x(XWindow& x, const std::vector<KeyEvent>& script, double fps, double seconds) {
    FakeClock clock;
    const std::uint32_t start_ms = clock.event_ms();
    const std::uint32_t server_start_ms = server_clock_ms() + 1000;
    InputTimes times(clock);
    std::size_t next = 0;
    bool first = true;
    auto make_events = [&] {
        const std::uint32_t now = clock.event_ms() - start_ms;
        if (first) x.pointer(server_start_ms + now);
        first = false;
        for (; next < script.size() && script[next].ms <= now; ++next)
            x.key(script[next].down, server_start_ms + script[next].ms);
        x.sync();
    };
    return play_loop(Level::object(&corridor()), clock, [&](SDL_Event& e) { return times.poll(e); }, fps, seconds,
                     make_events);
}

const double frame_rates[] = {4, 10, 30, 60};

class XLoop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.open()) << "no X window: " << x.error(); }
    XWindow x;
};

// Taps of 30 to 150 ms, each pressed while the player stands: one cell each.
TEST_F(XLoop, EveryTapMovesOneCellAtEveryFrameRate) {
    const std::uint32_t holds[] = {30, 150, 60, 100, 45, 130, 80, 115, 140, 70};
    std::vector<KeyEvent> script;
    std::uint32_t at = 311;
    for (std::size_t i = 0; i < std::size(holds); ++i) {
        script.push_back({at, true});
        script.push_back({at + holds[i], false});
        at += holds[i] + 120 + std::uint32_t(i * 53 % 90);
    }
    for (const double fps : frame_rates) {
        SCOPED_TRACE(std::to_string(int(fps)) + " frames/s");
        const Played run = play_x(x, script, fps, (at + 500) / 1000.0);
        ASSERT_EQ(run.squares_at_press.size(), std::size(holds));
        for (std::size_t i = 0; i < std::size(holds); ++i) {
            const GridRef to = i + 1 < std::size(holds) ? run.squares_at_press[i + 1] : run.end_square;
            EXPECT_EQ(to.x - run.squares_at_press[i].x, 1) << "tap " << i << " of " << holds[i] << " ms";
        }
    }
}

// A key held for a second walks a move for every 9 steps begun while it is
// held; a burst of 10 ms taps inside one move moves the player once, since
// a move begins only where the player stands and the direction is held.
TEST_F(XLoop, HoldsAndBurstsMoveAsFarAtEveryFrameRate) {
    const int move_steps = GridMover::default_ticks_per_move;
    const int held_cells = (60 + move_steps - 1) / move_steps;
    struct Case {
        const char* what;
        std::vector<KeyEvent> script;
        int cells;
    } cases[] = {
        {"a held second", {{307, true}, {1307, false}}, held_cells},
        {"a burst of taps", {{307, true}, {317, false}, {327, true}, {337, false}, {347, true}, {357, false}}, 1},
    };
    for (const Case& c : cases)
        for (const double fps : frame_rates) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(int(fps)) + " frames/s");
            const Played run = play_x(x, c.script, fps, 2.5);
            ASSERT_FALSE(run.squares_at_press.empty());
            EXPECT_EQ(run.end_square.x - run.squares_at_press.front().x, c.cells);
        }
}

}  // namespace
}  // namespace qar::test
