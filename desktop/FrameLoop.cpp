#include "desktop/FrameLoop.hpp"

#include <algorithm>
#include <optional>

#include "engine/View.hpp"
#include "shell/diagnostics.hpp"

namespace qar {

namespace {

// Profiler sections are told apart by the address of their names.
const char external_section[] = "External";
const char events_section[] = "Events";

// Keys by symbol, controller buttons by device and number.
std::optional<std::int64_t> press_id(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) return std::nullopt;
            return std::int64_t(e.key.keysym.sym);
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: return (std::int64_t(1) << 40) | (std::int64_t(e.jbutton.which) << 8) | e.jbutton.button;
        default: return std::nullopt;
    }
}

bool is_press(const SDL_Event& e) { return e.type == SDL_KEYDOWN || e.type == SDL_JOYBUTTONDOWN; }

}  // namespace

double frame_period(int refresh_hz) { return 1.0 / (refresh_hz > 0 ? refresh_hz : 60); }

FrameLoop::FrameLoop(View& view, LoopClock& clock, Poll poll, Handle handle, Period period)
    : view_(view),
      clock_(clock),
      poll_(std::move(poll)),
      handle_(std::move(handle)),
      period_(std::move(period)),
      previous_(clock.seconds()) {
    view_.set_before_step([this](double moment) { hand_over_before(moment); });
}

FrameLoop::~FrameLoop() { view_.set_before_step({}); }

void FrameLoop::turn() {
    const double now = clock_.seconds();
    const std::uint32_t now_ms = clock_.event_ms();
    const double dt = now - previous_;
    // The driver has run up to this loop's previous turn: `now` on its clock.
    const double frame_end = View::driver_clock() + dt;

    if (first_) profiler::begin(external_section);
    first_ = false;
    profiler::end();

    profiler::begin(events_section);
    EventLog.clear();
    // Events keep their order: a stamp that looks older than one before it
    // (or than the steps already run) counts as made with it.
    double latest = pending_.empty() ? View::driver_clock() : pending_.back().moment;
    SDL_Event e;
    while (poll_(e)) {
        const double age = double(std::int32_t(now_ms - e.common.timestamp)) / 1000.0;
        latest = std::clamp(frame_end - std::max(age, 0.0), latest, frame_end);
        pending_.push_back({e, latest});
    }
    // Each event after the steps owed up to its moment, so the user
    // interface still sees every event before this frame's pass.
    while (!pending_.empty() && !must_wait(pending_.front().event)) {
        const double owed = pending_.front().moment - View::driver_clock();
        if (owed > 0) {
            const std::size_t before = pending_.size();
            view_.advance(float(owed));
            if (pending_.size() != before) continue;  // the steps handed some over
        }
        const SDL_Event next = pending_.front().event;
        pending_.pop_front();
        deliver(next);
    }
    profiler::end();

    // The frame runs the rest of the time; a release that waits for its
    // press's step goes from the hook before the step after.
    view_.do_frame(float(dt));
    pace(now);

    profiler::frame();
    profiler::begin(external_section);
    previous_ = now;
}

void FrameLoop::pace(double frame_start) {
    const double period = period_ ? period_() : 0.0;
    if (period <= 0) return;
    const double spent = clock_.seconds() - frame_start;
    // A swap that waited for the display ends the frame about a period after
    // it began; the display's stated rate is rounded, so a frame within a
    // sixteenth of a period counts as waited for. Waiting there too would
    // push each frame later until one missed the display.
    if (spent < period - period / 16) clock_.wait(period - spent);
}

void FrameLoop::hand_over_before(double moment) {
    while (!pending_.empty() && pending_.front().moment < moment && !must_wait(pending_.front().event)) {
        const SDL_Event next = pending_.front().event;
        pending_.pop_front();
        deliver(next);
    }
}

bool FrameLoop::must_wait(const SDL_Event& e) const {
    if (is_press(e)) return false;
    const auto id = press_id(e);
    if (!id) return false;
    const auto it = pressed_at_.find(*id);
    return it != pressed_at_.end() && it->second == View::steps_taken();
}

void FrameLoop::deliver(const SDL_Event& e) {
    if (const auto id = press_id(e)) {
        if (is_press(e))
            pressed_at_[*id] = View::steps_taken();
        else
            pressed_at_.erase(*id);
    }
    handle_(e);
}

}  // namespace qar
