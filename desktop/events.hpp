#pragma once
// Translation of the window library's events into the desktop's input entry
// points, and the precise-scrolling path.
#include <SDL.h>

#include "shell/Controls.hpp"

namespace qar {

// The program key code of a key symbol; Unknown for every key without one.
KeyCodes::KeyCode keycode_for_symbol(SDL_Keycode symbol);
// Shift 1, Alt 2, Ctrl 4, Super 8, either key of a pair.
int key_modifiers(Uint16 mod);

// Handles one window event as the main loop's event table says. Wheel
// notches (whole numbers) become points (wheel_notch_points each); a
// touchpad's fractional deltas keep their values.
void handle_event(const SDL_Event& event);

// From now on wheel events are turned into the precise-scroll user event
// (fractional deltas from SDL 2.0.18's preciseX / preciseY), which reaches the
// user interface with y inverted, as native precise scrolling does.
void fix_sdl_scrolling(SDL_Window* window);

}  // namespace qar
