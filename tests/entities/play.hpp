#pragma once
// A small headless driver for entity tests: compiles a text level, runs a
// move string tick by tick the way the controller does (a direction is held
// for one move of 9 ticks and released), and reports what the map's hooks
// said.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/signals.hpp"
#include "entities/levels/TextLevel.hpp"
#include "entities/player.hpp"

namespace qar::test {

inline std::string fixture_text(const std::string& name) {
    std::ifstream in(std::string(QAR_ENTITY_FIXTURES) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Play {
    levels::TextLevel level;
    bool won = false, died = false, left = false, saved = false;
    int ticks = 0;

    explicit Play(const std::string& text) : level(levels::compile_level(text)) { subscribe(); }

    Map* map() const { return level.map.get(); }
    ent::Player* player() const { return ent::Player::get_instance(map()); }

    void subscribe() {
        map()->win_hooks.subscribe([this] { won = true; });
        map()->leave_hooks.subscribe([this] { left = true; });
        map()->save_hooks.subscribe([this] { saved = true; });
        map()->player_die_hooks.subscribe([this](Entity*) { died = true; });
    }

    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            map()->process();
            map()->remove_dead_entities();
            ++ticks;
        }
    }

    // With the map current: applies one action to the player, if any.
    template <class F>
    void act(F&& f) {
        MapScope scope(map());
        if (ent::Player* p = player()) f(*p);
    }

    void run(const std::string& moves) {
        for (const levels::Move& m : levels::parse_moves(moves)) {
            switch (m.kind) {
            case levels::Move::Wait: tick(m.ticks); break;
            case levels::Move::PickupDrop: act([](ent::Player& p) { p.e_pickup_drop(); }); tick(); break;
            case levels::Move::UseItem: act([](ent::Player& p) { p.e_use_item(); }); tick(); break;
            default:
                act([&](ent::Player& p) { p.e_set_player_intent(Direction(static_cast<int>(m.kind))); });
                tick(9);
                act([](ent::Player& p) { p.e_set_player_intent(Direction::nowhere); });
            }
        }
    }

    // The kinds in a cell, tile first: "Floor Block".
    static std::string cell_of(Map* map, int x, int y) {
        std::string out;
        map->for_entities_at({x, y}, [&](Entity& e) {
            if (!out.empty()) out += ' ';
            out += e.get_archetype()->name;
        });
        return out;
    }
    std::string cell(int x, int y) const { return cell_of(map(), x, y); }

    GridRef player_cell() const { return player() ? player()->get_position().square() : GridRef::invalid; }
};

// Map bytes after a load of the given bytes.
inline std::string resaved(const std::string& bytes) {
    std::istringstream in(bytes);
    auto map = load_map(in);
    return save_map_bytes(map.get());
}

}  // namespace qar::test
