#pragma once
// The hub's signals: what happens to the ship that others (audio) react to.
// Empty at start; raised by the hub module on the main thread.
#include "engine/Signal.hpp"

namespace qar {

struct OverworldEvents {
    // The flying ship hit a hull hard: where it is now and how hard (0 to 1).
    static Signal<float, float, float> Collided;
    // A jump along a pad's arc starts, and ends.
    static Signal<> JumpPadLaunched;
    static Signal<> JumpPadLanded;
    // The flying ship settled on a dock, and took off from one.
    static Signal<> Docked;
    static Signal<> Undocked;
    // The use control entered the current marker's level.
    static Signal<> EnterLevel;
};

}  // namespace qar
