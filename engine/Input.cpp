/*
 * Keeps the held direction controls newest first, each at most once. After every change it
 * resolves them into one movement direction and reports it to the single listener. g_input is the
 * program-wide instance.
 */
#include "engine/Input.hpp"

#include <algorithm>
#include <stdexcept>

namespace qar {

Input g_input;

Direction direction_for_control(Control::Enum control) {
    switch (control) {
        case Control::Up: return Direction::up;
        case Control::Down: return Direction::down;
        case Control::Left: return Direction::left;
        case Control::Right: return Direction::right;
        default: return Direction::nowhere;
    }
}

// Capacity 4, one slot per direction. Because duplicates are refused, the buffer never fills past
// it and never drops an entry.
Input::Input() : held_(4) {}

void Input::on_control_down(Control::Enum control) {
    const Direction d = direction_for_control(control);
    if (d == Direction::nowhere) return;
    // A repeated key-down for an already held direction changes nothing.
    if (std::find(held_.begin(), held_.end(), d) != held_.end()) return;
    held_.push_front(d);
    update_direction();
}

void Input::on_control_up(Control::Enum control) {
    const Direction d = direction_for_control(control);
    if (d == Direction::nowhere || held_.empty()) return;
    auto it = std::find(held_.begin(), held_.end(), d);
    if (it == held_.end()) return;
    held_.erase(it);
    update_direction();
}

void Input::update_direction(Direction d, bool held) {
    auto it = std::find(held_.begin(), held_.end(), d);
    if (held && it == held_.end() && d != Direction::nowhere) held_.push_front(d);
    if (!held && it != held_.end()) held_.erase(it);
    update_direction();
}

void Input::update_direction() {
    // With 2 held, opposites cancel and otherwise the newest wins. With 3 held, two of them must
    // be opposite, so the sum leaves the third. With 4 held, everything cancels.
    switch (held_.size()) {
        case 0: direction_ = Direction::nowhere; break;
        case 1: direction_ = held_[0]; break;
        case 2: direction_ = held_[0] == -held_[1] ? Direction::nowhere : held_[0]; break;
        case 3:
            direction_ = Direction(held_[0].x + held_[1].x + held_[2].x, held_[0].y + held_[1].y + held_[2].y);
            break;
        case 4: direction_ = Direction::nowhere; break;
        // Unreachable while the buffer's capacity is 4.
        default: throw std::logic_error("Everything is on fire");
    }
    if (listener_) listener_->direction_changed(direction_);
}

}  // namespace qar
