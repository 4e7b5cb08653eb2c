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

// The server time of an X event made by the keyboard or the pointer.
std::optional<std::uint32_t> input_time(const SDL_SysWMmsg& msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (msg.subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& x = msg.msg.x11.event;
    Time time = CurrentTime;
    switch (x.type) {
        case KeyPress:
        case KeyRelease: time = x.xkey.time; break;
        case ButtonPress:
        case ButtonRelease: time = x.xbutton.time; break;
        case MotionNotify: time = x.xmotion.time; break;
        default: break;
    }
    // An event sent by a program may say "now" (CurrentTime) instead of a time.
    if (time == CurrentTime) return std::nullopt;
    return std::uint32_t(time);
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
            note_server_time(e.syswm.msg ? input_time(*e.syswm.msg) : std::nullopt);
            continue;
        }
        if (made_at_ && is_input(e)) e.common.timestamp = *made_at_ + std::uint32_t(stamp_offset_);
        return true;
    }
    return false;
}

void InputTimes::note_server_time(std::optional<std::uint32_t> server_ms) {
    made_at_ = server_ms;
    if (!server_ms) return;
    // An event arrives after it was made: the least difference on arrival
    // is the nearest to the clocks' true difference. Older least values
    // count for a little more each second, so a drift is followed.
    const std::uint32_t now = clock_.event_ms();
    const auto seen = std::int32_t(now - *server_ms);
    if (!offset_ || seen <= *offset_ + std::int32_t((now - least_seen_ms_) / drift_ms_per_ms)) {
        offset_ = seen;
        least_seen_ms_ = now;
    }
    stamp_offset_ = *offset_ + std::int32_t((now - least_seen_ms_) / drift_ms_per_ms);
}

}  // namespace qar
