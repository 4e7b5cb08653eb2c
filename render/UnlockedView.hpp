#pragma once
// The unlocked-piece turntable: one archetype's drawing routine shown alone
// on a black screen, swinging into place over a second with a decaying
// wobble.
#include "render/TrackingCamera.hpp"

namespace qar {

class Archetype;

class UnlockedView : public TrackingCamera {
public:
    float target[3] = {0, 0, 6};
    float timer = 0;
    bool special = false;  // "Onion" and "Safety" lean back instead of forward
    float tilt = 0;
    const Archetype* arch = nullptr;

    // The eye stands on the line from the piece through the tracked point,
    // as far again beyond it, so that the piece sits in the middle of the view.
    UnlockedView();

    void set_arch(const Archetype* a);
    // Restarts the swing.
    void trigger() { timer = 0; }
    void process(float dt);
    void draw();

    // Radians about z: 0 at timer 0, -0.7631579 pi from timer 1 on.
    float swing() const;
    // Radians about x.
    float lean() const;
};

}  // namespace qar
