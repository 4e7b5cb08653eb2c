/*
 * Turns action codes into calls on the controlled entity and, depending on the mode, appends them
 * to a replay or reads them from one. record or play picks the mode and resets the tick. process
 * advances the tick once per game tick and, while playing, draws the due actions from the replay.
 */
#include "engine/Controller.hpp"

#include <optional>

#include "engine/Entity.hpp"
#include "engine/Map.hpp"
#include "engine/Replay.hpp"

namespace qar {

void Controller::record(Replay* replay) {
    replay_ = replay;
    mode_ = Recording;
    tick_ = 0;
    last_recorded_ = 0;
}

void Controller::play(Replay* replay) {
    replay_ = replay;
    mode_ = Playing;
    tick_ = 0;
    pending_wait_ = 0;
    pending_action_ = 0;
}

// Example: a direction of angle 2 becomes code 3, and Direction::nowhere becomes code 5 (stop).
void Controller::move(Direction d) { input(d == Direction::nowhere ? 5 : d.angle() + 1); }

void Controller::input(int code) {
    if (mode_ == Playing || mode_ == Finished) return;
    if (mode_ == Recording) record(code);
    do_action(code);
}

void Controller::noop() {
    // Skipped when a record was already written in this tick, since it would carry a wait of zero.
    if (mode_ == Recording && tick_ != last_recorded_) record(0);
}

void Controller::record(int code) {
    if (!replay_) return;  // nothing to record into before the first level
    // Example: with the last record at tick 4, a code at tick 9 is stored with a wait of 5.
    replay_->append(tick_ - last_recorded_, code);
    last_recorded_ = tick_;
}

void Controller::do_action(int code) {
    if (!player_) return;
    std::optional<MapScope> scope;
    // Without a set map, the action runs against whatever map is already current.
    if (map_) scope.emplace(map_);
    switch (code) {
    case 1: case 2: case 3: case 4: player_->e_set_player_intent(Direction(code - 1)); break;
    case 5: player_->e_set_player_intent(Direction::nowhere); break;
    case 6: player_->e_pickup_drop(); break;
    case 7: player_->e_use_item(); break;
    default: break;  // 0 and unknown codes carry only time
    }
}

void Controller::process() {
    if (mode_ != Recording && mode_ != Playing) return;
    ++tick_;
    if (mode_ == Recording) return;
    // pending_action_ starts at 0, so the first pass applies nothing and only reads the first
    // record. A record read with wait 0 is applied in the same pass. A record read at tick 1 with
    // wait 3 counts down to 2, 1 and 0 over ticks 1 to 3, and is applied at tick 4.
    for (;;) {
        if (pending_wait_ > 0) {
            --pending_wait_;
            return;
        }
        do_action(pending_action_);
        bool end = false;
        replay_->read(pending_action_, pending_wait_, end);
        if (end) {
            mode_ = Finished;
            return;
        }
    }
}

}  // namespace qar
