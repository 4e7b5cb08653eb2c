// Every test runs in its own process (ctest runs the cases one by one), so
// the driver's shared accumulator and slow-motion counter start at zero.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/engine/quiet_view.hpp"

namespace {

constexpr float frame = 1.0f / 60.0f;

struct CountingView : qar::test::QuietView {
    int steps = 0;
    float fraction = -1;
    std::function<void(CountingView&)> on_step;

    void do_step(float dt) override {
        EXPECT_EQ(dt, frame);
        ++steps;
        if (on_step) on_step(*this);
    }
    void interpolate(float f) override { fraction = f; }
};

// Steps taken in each of `frames` frames of 1/60 s at `speed`.
std::vector<int> steps_per_frame(int speed, int frames) {
    CountingView view;
    view.set_speed(speed);
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
        const int before = view.steps;
        view.process(frame);
        out.push_back(view.steps - before);
    }
    return out;
}

TEST(ViewDriver, StepsPerPeriodAtEverySpeed) {
    // Speeds 1..10 take that many steps every period; 0..-10 one step every
    // 2 - speed periods. Each speed gets its own process (the driver's
    // counter is shared), so run them as death-test children.
    for (int speed = -10; speed <= 10; ++speed) {
        const int periods = 24;
        const std::vector<int> got = [&] {
            int fds[2];
            EXPECT_EQ(::pipe(fds), 0);
            if (::fork() == 0) {
                const std::vector<int> steps = steps_per_frame(speed, periods);
                (void)!::write(fds[1], steps.data(), steps.size() * sizeof(int));
                ::_exit(0);
            }
            ::close(fds[1]);
            std::vector<int> steps(periods);
            EXPECT_EQ(::read(fds[0], steps.data(), steps.size() * sizeof(int)), ssize_t(steps.size() * sizeof(int)));
            ::close(fds[0]);
            ::wait(nullptr);
            return steps;
        }();
        for (int i = 0; i < periods; ++i) {
            const int expected = speed >= 1 ? speed : ((i + 1) % (2 - speed) == 0 ? 1 : 0);
            EXPECT_EQ(got[i], expected) << "speed " << speed << " frame " << i;
        }
    }
}

TEST(ViewDriver, LongFrameCarriesTheRemainder) {
    CountingView view;
    view.process(0.04f);
    EXPECT_EQ(view.steps, 2);
    EXPECT_NEAR(view.fraction, 0.4f, 1e-3);
    view.process(0.0101f);  // the 0.0067 carried over plus this make a whole period
    EXPECT_EQ(view.steps, 3);
}

TEST(ViewDriver, LongStallRunsEveryOwedStep) {
    CountingView view;
    view.set_speed(2);
    view.process(1.0f);
    EXPECT_EQ(view.steps, 120);
}

TEST(ViewDriver, SlowCounterSurvivesASpeedChange) {
    CountingView view;
    view.set_speed(-1);
    view.process(frame);
    view.process(frame);  // counter at 2 of 3
    EXPECT_EQ(view.steps, 0);
    view.set_speed(1);
    view.set_speed(-1);
    view.process(frame);
    EXPECT_EQ(view.steps, 1);
}

TEST(ViewDriver, StepThatChangesSpeedTakesEffectAtOnce) {
    CountingView view;
    view.set_speed(5);
    view.on_step = [](CountingView& v) {
        if (v.steps == 2) v.set_speed(2);
    };
    view.process(frame);
    EXPECT_EQ(view.steps, 2);
}

TEST(ViewDriver, SpeedIsClamped) {
    CountingView view;
    EXPECT_EQ(view.get_speed(), 1);
    for (auto [set, got] : {std::pair{25, 10}, {-40, -10}, {10, 10}, {-10, -10}, {0, 0}}) {
        view.set_speed(set);
        EXPECT_EQ(view.get_speed(), got) << set;
    }
}

TEST(ViewTimers, CalledInOrderWithTheFrameTime) {
    CountingView view;
    std::vector<std::pair<int, float>> calls;
    view.add_timer([&](float dt) { calls.emplace_back(1, dt); });
    view.add_timer([&](float dt) { calls.emplace_back(2, dt); });
    view.process_timers(0.25f);
    EXPECT_EQ(calls, (std::vector<std::pair<int, float>>{{1, 0.25f}, {2, 0.25f}}));
    view.add_timer(boost::function<void(float)>());
    EXPECT_THROW(view.process_timers(0.1f), boost::bad_function_call);
}

}  // namespace
