#pragma once
// The held-direction input: the direction controls currently held, resolved
// into one movement direction for the page that takes game input.
#include <boost/circular_buffer.hpp>

#include "engine/grid.hpp"
#include "shell/Controls.hpp"

namespace qar {

// Up, Down, Left, Right give their direction; every other control nowhere.
Direction direction_for_control(Control::Enum control);

class Input {
public:
    class Listener {
    public:
        virtual void direction_changed(Direction d) = 0;

    protected:
        ~Listener() = default;
    };

    Input();

    void on_control_down(Control::Enum control);
    void on_control_up(Control::Enum control);
    // Adds d as held (when not yet held) or removes it, then resolves.
    void update_direction(Direction d, bool held);
    // Resolves the held set and tells the listener, changed or not.
    void update_direction();

    void set_listener(Listener* listener) { listener_ = listener; }
    Listener* get_listener() const { return listener_; }
    Direction get_direction() const { return direction_; }

private:
    Listener* listener_ = nullptr;
    Direction direction_;
    boost::circular_buffer<Direction> held_;  // newest first
};

extern Input g_input;

}  // namespace qar
