#pragma once
// The moments at which input was made. The window library stamps an event
// when it reads it from the window system, at the start of the loop's turn:
// at a low frame rate that is up to a frame after the key went down, and a
// press and its release read in two turns look a frame longer than they
// were. Under X each key, button and pointer event carries the server's
// time of the press or movement; events are stamped again with that time,
// moved onto the window library's millisecond clock.
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "desktop/FrameLoop.hpp"

namespace qar {

class InputTimes {
public:
    // Asks the window library for the window system's own events.
    explicit InputTimes(LoopClock& clock);
    ~InputTimes();
    InputTimes(const InputTimes&) = delete;
    InputTimes& operator=(const InputTimes&) = delete;

    // The next event, as SDL_PollEvent gives it, with its input's own time
    // where the window system told it; the window system's events are
    // taken in and not handed on.
    bool poll(SDL_Event& e);

private:
    // A window-system event that tells the server's clock (milliseconds).
    void note_server_time(std::uint32_t server_ms);

    LoopClock& clock_;
    Uint8 previous_state_;
    // The server time of the window-system input event that the next events
    // come from; none when they come from an event without one.
    std::optional<std::uint32_t> made_at_;
    // The event clock minus the server clock: the least difference seen on
    // arrival, when it was seen, and what it has grown to since.
    std::optional<std::int32_t> offset_;
    std::uint32_t least_seen_ms_ = 0;
    std::int32_t stamp_offset_ = 0;
};

}  // namespace qar
