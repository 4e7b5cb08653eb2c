#include "desktop/InputTimes.hpp"

#include <SDL_syswm.h>

namespace qar {

namespace {

// Clocks drift apart by far less than a millisecond in this many.
constexpr std::uint32_t drift_ms_per_ms = 1000;

bool is_input(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: return true;
        default: return false;
    }
}

struct ServerTime {
    std::uint32_t ms;
    bool input;  // made by the keyboard or the pointer
};

// The server time that an X event carries, if any. Property and crossing
// events are no input, but they tell the server's clock as well.
std::optional<ServerTime> server_time(const SDL_SysWMmsg& msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (msg.subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& x = msg.msg.x11.event;
    Time time = CurrentTime;
    bool input = true;
    switch (x.type) {
        case KeyPress:
        case KeyRelease: time = x.xkey.time; break;
        case ButtonPress:
        case ButtonRelease: time = x.xbutton.time; break;
        case MotionNotify: time = x.xmotion.time; break;
        case EnterNotify:
        case LeaveNotify:
            time = x.xcrossing.time;
            input = false;
            break;
        case PropertyNotify:
            time = x.xproperty.time;
            input = false;
            break;
        default: break;
    }
    // An event sent by a program may say "now" (CurrentTime) instead of a time.
    if (time == CurrentTime) return std::nullopt;
    return ServerTime{std::uint32_t(time), input};
#else
    (void)msg;
    return std::nullopt;
#endif
}

}  // namespace

InputTimes::InputTimes(LoopClock& clock) : clock_(clock), previous_state_(SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY)) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

InputTimes::~InputTimes() { SDL_EventState(SDL_SYSWMEVENT, previous_state_); }

bool InputTimes::poll(SDL_Event& e) {
    while (SDL_PollEvent(&e)) {
        // The window library hands a window-system event over just before
        // the events it makes of it; its message lives until the next poll.
        if (e.type == SDL_SYSWMEVENT) {
            const auto time = e.syswm.msg ? server_time(*e.syswm.msg) : std::nullopt;
            if (time) note_server_time(time->ms);
            made_at_ = time && time->input ? std::optional(time->ms) : std::nullopt;
            continue;
        }
        if (made_at_ && is_input(e)) e.common.timestamp = *made_at_ + std::uint32_t(stamp_offset_);
        return true;
    }
    return false;
}

void InputTimes::note_server_time(std::uint32_t server_ms) {
    // An event arrives after it was made: the least difference on arrival
    // is the nearest to the clocks' true difference. Older least values
    // count for a little more each second, so a drift is followed.
    const std::uint32_t now = clock_.event_ms();
    const auto seen = std::int32_t(now - server_ms);
    if (!offset_ || seen <= *offset_ + std::int32_t((now - least_seen_ms_) / drift_ms_per_ms)) {
        offset_ = seen;
        least_seen_ms_ = now;
    }
    stamp_offset_ = *offset_ + std::int32_t((now - least_seen_ms_) / drift_ms_per_ms);
}

}  // namespace qar
