#pragma once
// Input events as the shell hands them to the user interface.
#include "shell/Controls.hpp"

union SDL_Event;

namespace qar {

struct Key {
    enum Modifier { Shift = 1, Alt = 2, Ctrl = 4, Super = 8 };
    int modifiers;
    int symbol;               // the window library's key symbol as delivered
    const SDL_Event* event;   // valid only during the call that receives the key
    KeyCodes::KeyCode code;
};

struct Mouse {
    int x, y;    // window pixels, origin top left
    int button;  // pressed/released button number, or the held-button mask of a movement
};

// Wheel distances reach the pages in points, as precise (touchpad)
// scrolling gives them; one notch of a line-based wheel scrolls about as far
// as a desktop browser scrolls for it.
constexpr float wheel_notch_points = 50;

}  // namespace qar
