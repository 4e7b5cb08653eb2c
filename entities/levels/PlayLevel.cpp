#include "entities/levels/PlayLevel.hpp"

#include <sstream>

#include "engine/Game.hpp"
#include "engine/MapFile.hpp"
#include "engine/SaveState.hpp"
#include "shell/system.hpp"

namespace qar::levels {

namespace {
constexpr int ticks_per_move = 9;
}

std::unique_ptr<Map> BytesLevel::load() const {
    std::istringstream in(bytes_);
    return load_map(in);
}

SaveState BytesLevel::get_save_state() const { return SaveState(save_point_); }

void play_moves(Game& game, const std::vector<Move>& moves, const std::function<void()>& tick, int stop_tick) {
    auto over = [&] { return (game.result.flags & LevelResult::Ended) != 0; };
    auto ended = [&] { return over() || (stop_tick >= 0 && game.controller.get_tick() >= stop_tick); };
    auto run = [&](int n) {
        for (int i = 0; i < n && !ended(); ++i) tick ? tick() : game.process(0);
    };
    // Item actions reach the entity at once: its rules need the map current.
    auto act = [&](auto&& f) {
        MapScope scope(game.get_map());
        f();
    };
    for (const Move& m : moves) {
        if (ended()) break;
        switch (m.kind) {
        case Move::Wait: run(m.ticks); break;
        case Move::PickupDrop:
            act([&] { game.controller.pickup_drop(); });
            run(1);
            break;
        case Move::UseItem:
            act([&] { game.controller.use_item(); });
            run(1);
            break;
        default:
            game.on_directional_input(Direction(static_cast<int>(m.kind)));
            run(ticks_per_move);
            if (!ended()) game.on_directional_input(Direction::nowhere);
        }
    }
    // The recording covers the ticks waited at the end too.
    if (!over()) game.controller.noop();
}

}  // namespace qar::levels

namespace qar::levels {

Replay recorded_replay(const Game& game) {
    // A level that ended has had its whole recording written to "Replay"
    // (its save point may be gone by then).
    if (game.result.flags & LevelResult::Ended) {
        try {
            return read_replay_file(system::get_replay_path()).records;
        } catch (const ReplayError&) {
            return game.replay;
        }
    }
    Replay all;
    if (!(game.get_level() == Level::invalid)) game.get_level().get_save_state().get_replay(all);
    all.append(game.replay);
    return all;
}

}  // namespace qar::levels
