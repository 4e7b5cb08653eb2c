#pragma once
// One turn of the main loop: the frame time, the window events and the
// view's frame. A window event carries the moment it was made; it is handed
// over at the game step of that moment, so what keys do does not depend on
// how long frames take, and a key's release waits until its press has
// reached at least one step.
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace qar {

class View;

// The loop's two clocks: a fine monotonic one for frame times, and the
// window library's millisecond clock that stamps its events. Both run
// together; only their differences count. wait() lets the fine one run on.
class LoopClock {
public:
    virtual double seconds() = 0;
    virtual std::uint32_t event_ms() = 0;
    virtual void wait(double seconds) = 0;

protected:
    ~LoopClock() = default;
};

// The length of a frame at the display's refresh rate in Hz; a display
// that does not say (0) counts as 60 Hz.
double frame_period(int refresh_hz);

class FrameLoop {
public:
    using Poll = std::function<bool(SDL_Event&)>;
    using Handle = std::function<void(const SDL_Event&)>;
    // The frame's length to keep to, in seconds; 0 leaves pacing to the buffer swap.
    using Period = std::function<double()>;

    // Takes the view's before-step hook for its lifetime. With a period, a
    // turn that ends early (a buffer swap that does not wait for the
    // display) waits out the rest of its frame.
    FrameLoop(View& view, LoopClock& clock, Poll poll, Handle handle, Period period = {});
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    void turn();

private:
    struct Pending {
        SDL_Event event;
        double moment;  // on the view's driver clock
    };

    // Hands over, in order, the events made before `moment` that may go.
    void hand_over_before(double moment);
    bool must_wait(const SDL_Event& e) const;
    void deliver(const SDL_Event& e);
    void pace(double frame_start);

    View& view_;
    LoopClock& clock_;
    Poll poll_;
    Handle handle_;
    Period period_;
    double previous_;
    bool first_ = true;
    std::deque<Pending> pending_;
    // A held key or button -> the steps taken when its press was handed over.
    std::map<std::int64_t, std::uint64_t> pressed_at_;
};

}  // namespace qar
