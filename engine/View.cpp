#include "engine/View.hpp"

#include <algorithm>

namespace qar {

namespace {
// Shared by every view: the presenting view is one object on the main thread.
float g_accumulator = 0;
int g_slow_counter = 0;
double g_clock = 0;        // all the time handed to the driver
float g_advanced = 0;      // of it, what advance() ran ahead of this frame's process
std::uint64_t g_steps = 0;
}  // namespace

void View::set_speed(int n) { speed_ = std::clamp(n, -10, 10); }

void View::process_timers(float dt) {
    for (auto& timer : timers_) timer(dt);
}

double View::driver_clock() { return g_clock; }
std::uint64_t View::steps_taken() { return g_steps; }

void View::reset_driver() {
    g_accumulator = 0;
    g_slow_counter = 0;
    g_clock = 0;
    g_advanced = 0;
    g_steps = 0;
}

void View::process(float dt) {
    const float rest = dt - g_advanced;
    g_advanced = 0;
    run(rest > 0 ? rest : 0);
}

void View::advance(float dt) {
    if (dt <= 0) return;
    g_advanced += dt;
    run(dt);
}

void View::run(float dt) {
    const float step = 1.0f / 60.0f;
    const double end = g_clock + dt;
    g_accumulator += dt;
    auto take_step = [&] {
        if (before_step_) before_step_(end - g_accumulator);  // when the period this step runs ended
        do_step(step);
        ++g_steps;
    };
    if (speed_ >= 1) {
        while (g_accumulator >= step) {
            g_accumulator -= step;
            for (int i = 0; i < speed_; ++i) take_step();  // speed is read again after each step
        }
    } else {
        while (g_accumulator >= step) {
            g_accumulator -= step;
            // A counter already beyond a new, lower threshold steps at once
            // instead of counting on forever.
            if (++g_slow_counter >= 2 - speed_) {
                take_step();
                g_slow_counter = 0;
            }
        }
    }
    g_clock = end;
    interpolate(g_accumulator * 59.999996f);
}

}  // namespace qar
