#include "engine/View.hpp"

#include <algorithm>

namespace qar {

namespace {
// Shared by every view: the presenting view is one object on the main thread.
float g_accumulator = 0;
int g_slow_counter = 0;
}  // namespace

void View::set_speed(int n) { speed_ = std::clamp(n, -10, 10); }

void View::process_timers(float dt) {
    for (auto& timer : timers_) timer(dt);
}

void View::process(float dt) {
    const float step = 1.0f / 60.0f;
    g_accumulator += dt;
    if (speed_ >= 1) {
        while (g_accumulator >= step) {
            g_accumulator -= step;
            for (int i = 0; i < speed_; ++i) do_step(step);  // speed is read again after each step
        }
    } else {
        while (g_accumulator >= step) {
            g_accumulator -= step;
            // A counter already beyond a new, lower threshold steps at once
            // instead of counting on forever.
            if (++g_slow_counter >= 2 - speed_) {
                do_step(step);
                g_slow_counter = 0;
            }
        }
    }
    interpolate(g_accumulator * 59.999996f);
}

}  // namespace qar
