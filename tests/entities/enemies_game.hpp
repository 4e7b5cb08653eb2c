#pragma once
// A running game on a text level for the enemy tests: user input goes
// through the game's controller, so runs can be recorded and replayed.
#include <sstream>
#include <string>
#include <vector>

#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "entities/levels/TextLevel.hpp"
#include "entities/player.hpp"
#include "play.hpp"

namespace qar::test {

struct GamePlay {
    Game game;
    std::vector<std::string> states;  // one line per tick

    explicit GamePlay(const std::string& text) { game.set_map(levels::compile_level(text).map.release(), true); }

    Map* map() { return game.get_map(); }
    GridMover* at(GridRef c) { return gm_at(map(), c); }
    Entity* player() { return ent::Player::get_instance(map()); }
    std::string cell(int x, int y) { return Play::cell_of(map(), x, y); }

    template <class F>
    void input(F&& f) {
        MapScope scope(map());
        f(game.controller);
    }

    // Every entity with a position of its own, and the generator.
    std::string state() {
        std::ostringstream s;
        MapUtils::for_all_entities(map(), [&](Entity& e) {
            if (!e.e_is_tile()) s << e.get_archetype()->name << e.get_position() << ' ';
        });
        s << map()->rng;
        return s.str();
    }

    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            game.process();
            states.push_back(state());
        }
    }

    // A move string as the controller gets it from the user: a direction is
    // held for one move of 9 ticks and released.
    void run(const std::string& moves) {
        for (const levels::Move& m : levels::parse_moves(moves)) {
            switch (m.kind) {
            case levels::Move::Wait: tick(m.ticks); break;
            case levels::Move::PickupDrop: input([](Controller& c) { c.pickup_drop(); }); tick(); break;
            case levels::Move::UseItem: input([](Controller& c) { c.use_item(); }); tick(); break;
            default:
                input([&](Controller& c) { c.move(Direction(static_cast<int>(m.kind))); });
                tick(9);
                input([](Controller& c) { c.move(Direction::nowhere); });
            }
        }
    }
};

}  // namespace qar::test
