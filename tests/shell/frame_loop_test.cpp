// The main loop's turn driven by a fake clock at several frame rates: keys
// take effect at the game step of their time stamps, so taps and holds move
// the player the same at every frame rate, and a tap shorter than a step
// still moves it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/VerifyReplay.hpp"
#include "loop_fixture.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

struct KeyEvent {
    std::uint32_t ms;  // time stamp, from the start of the script
    bool down;
    SDL_Keycode key;
};

// Taps: a press, its release `holds[i]` ms later, the next press 190-250 ms
// after the press (a move takes 9 steps, 150 ms, so every tap finds the
// player standing). Steps start every 1/60 s, on a whole millisecond only
// every 50 ms; no time stamp falls there, where rounding would decide.
std::vector<KeyEvent> taps(const std::string& moves, const std::vector<std::uint32_t>& holds) {
    std::vector<KeyEvent> out;
    std::uint32_t at = 403;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const SDL_Keycode key = moves[i] == 'R' ? SDLK_RIGHT : moves[i] == 'L' ? SDLK_LEFT
                                : moves[i] == 'U' ? SDLK_UP : SDLK_DOWN;
        const std::uint32_t hold = holds[i % holds.size()];
        out.push_back({at, true, key});
        out.push_back({at + hold, false, key});
        at += 190 + std::uint32_t(i * 37 % 60);
    }
    return out;
}

using test::FakeClock;
using test::Played;

// Plays the script through the loop at `fps` frames a second for `seconds`.
Played play(Level level, const std::vector<KeyEvent>& script, double fps, double seconds) {
    FakeClock clock;
    const std::uint32_t start_ms = clock.event_ms();
    std::deque<KeyEvent> queue(script.begin(), script.end());
    // The window library hands over what happened up to the moment it is asked.
    auto poll = [&](SDL_Event& e) {
        if (queue.empty() || start_ms + queue.front().ms > clock.event_ms()) return false;
        const KeyEvent k = queue.front();
        queue.pop_front();
        e = SDL_Event{};
        e.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.timestamp = start_ms + k.ms;
        e.key.state = k.down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k.key;
        return true;
    };
    return test::play_loop(level, clock, poll, fps, seconds);
}

GridRef step_of(char move) {
    switch (move) {
        case 'R': return {1, 0};
        case 'L': return {-1, 0};
        case 'U': return {0, 1};
        default: return {0, -1};
    }
}

const double frame_rates[] = {5, 12, 60};

TEST(FrameLoop, EveryTapMovesOneCellAtEveryFrameRateAndItsRecordingProvesTheWin) {
    const std::string solution = "RRRRRRDDLLLLLL";  // level 1
    const auto script = taps(solution, {10, 25, 120, 40, 15, 90, 60});
    std::string replay_at_60;
    for (const double fps : {60.0, 12.0, 5.0}) {
        SCOPED_TRACE(std::to_string(int(fps)) + " frames/s");
        const Level level = Level::make(Level::BuiltIn, 1);
        const Played run = play(level, script, fps, 10.0);
        ASSERT_EQ(run.squares_at_press.size(), solution.size());
        for (std::size_t i = 0; i + 1 < solution.size(); ++i) {
            const GridRef moved{run.squares_at_press[i + 1].x - run.squares_at_press[i].x,
                                run.squares_at_press[i + 1].y - run.squares_at_press[i].y};
            EXPECT_EQ(moved, step_of(solution[i])) << "tap " << i;
        }
        ASSERT_TRUE(run.result.flags & LevelResult::Won) << "flags " << run.result.flags;

        // The recording, as a proof, wins level 1 on a fresh game.
        ReplayFile proof;
        proof.header["OU"] = "W";
        proof.records = run.replay;
        const auto file = system::get_user_dir() / "loop-proof";
        ASSERT_TRUE(write_replay_file(file, proof));
        Game checker;
        checker.set_level(level, false);
        const ReplayVerdict verdict = VerifyReplay(checker, file);
        EXPECT_TRUE(verdict.ok) << verdict.error;
        EXPECT_EQ(verdict.outcome, 'W');

        // Input took effect at the same steps whatever the frame rate.
        if (fps == 60.0)
            replay_at_60 = run.replay.bytes();
        else
            EXPECT_EQ(run.replay.bytes(), replay_at_60);
    }
}

TEST(FrameLoop, AHeldKeyMovesAsFarAtEveryFrameRate) {
    const std::vector<KeyEvent> hold{{310, true, SDLK_RIGHT}, {1310, false, SDLK_RIGHT}};
    std::vector<int> cells;
    for (const double fps : frame_rates) {
        const Played run = play(Level::object(&test::corridor()), hold, fps, 2.5);
        ASSERT_EQ(run.squares_at_press.size(), 1u);
        cells.push_back(run.end_square.x - run.squares_at_press[0].x);
    }
    // A move takes 9 steps: a second of holding is 6 or 7 moves.
    EXPECT_GE(cells[0], 6);
    EXPECT_LE(cells[0], 7);
    for (std::size_t i = 1; i < cells.size(); ++i)
        EXPECT_NEAR(cells[i], cells[0], 1) << frame_rates[i] << " frames/s";
}

// A frame that draws for `work` seconds, swap included, and notes the frame
// times it is given.
class TimedView final : public test::QuietView {
public:
    TimedView(FakeClock& clock, double work) : clock_(clock), work_(work) {}
    std::vector<float> frame_times;
    void do_frame(float dt) override {
        frame_times.push_back(dt);
        clock_.t += work_;
    }

private:
    FakeClock& clock_;
    double work_;
};

// A swap that returns at once is paced to the display's rate; one that
// waited for the display, or a frame that took longer, is not held back.
TEST(FrameLoop, AFrameThatEndsEarlyWaitsOutTheDisplaysPeriod) {
    struct Case {
        const char* what;
        int refresh_hz;  // 0: the display does not say
        double work;
        double frame;  // the turns' length
        bool waits;
    } cases[] = {
        {"no vsync, unknown rate", 0, 0.004, 1.0 / 60, true},
        {"no vsync at 75 Hz", 75, 0.004, 1.0 / 75, true},
        {"no vsync at 144 Hz", 144, 0.001, 1.0 / 144, true},
        {"slow frame", 60, 0.020, 0.020, false},
        {"swap waited for a display a little faster than it says", 60, 1.0 / 60.3, 1.0 / 60.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        View::reset_driver();
        FakeClock clock;
        TimedView view(clock, c.work);
        FrameLoop loop(
            view, clock, [](SDL_Event&) { return false; }, [](const SDL_Event&) {},
            [&] { return frame_period(c.refresh_hz); });
        const double start = clock.t;
        for (int i = 0; i < 10; ++i) loop.turn();
        EXPECT_NEAR(clock.t - start, 10 * c.frame, 1e-9);
        EXPECT_EQ(clock.waits.size(), c.waits ? 10u : 0u);
        // The game runs on at the paced rate.
        ASSERT_EQ(view.frame_times.size(), 10u);
        EXPECT_NEAR(view.frame_times.back(), c.frame, 1e-6);
    }
}

TEST(FrameLoop, WithoutAPeriodTheSwapAloneSetsThePace) {
    View::reset_driver();
    FakeClock clock;
    TimedView view(clock, 0.004);
    for (FrameLoop::Period period : {FrameLoop::Period{}, FrameLoop::Period{[] { return 0.0; }}}) {
        FrameLoop loop(view, clock, [](SDL_Event&) { return false; }, [](const SDL_Event&) {}, period);
        for (int i = 0; i < 5; ++i) loop.turn();
    }
    EXPECT_TRUE(clock.waits.empty());
}

}  // namespace
}  // namespace qar
