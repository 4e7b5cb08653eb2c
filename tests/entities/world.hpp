#pragma once
// Small levels drawn as text for the rule tests: one character per cell,
// first row on top, each character standing for a tile and the list
// entities on it ("Floor Player"). Entities are added as a map loader adds
// them, so nothing is told of their arrival. The world records the event
// signals that the rules raise, in order, as text.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Level.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/SaveState.hpp"
#include "engine/signals.hpp"
#include "entities/levels/TextLevel.hpp"
#include "entities/player.hpp"

namespace qar::test {

using Rows = std::vector<std::string>;
using Legend = std::map<char, std::string>;

inline std::string cell_text(GridRef g) { return "[" + std::to_string(g.x) + " " + std::to_string(g.y) + "]"; }

// The legend every level starts from; a test's own legend adds to it.
inline Legend base_legend() {
    return {
        {' ', ""},
        {'.', "Floor"},
        {'#', "Wall"},
        {'@', "Floor Player"},
        {'B', "Floor Block"},
    };
}

// Records the event signals that the rules raise, in order, as text. Only
// one recorder lives at a time: it starts and ends with no listeners.
class Recorder {
public:
    std::vector<std::string> events;

    Recorder() {
        ent::clear_all_signals();
        listen();
    }
    ~Recorder() { ent::clear_all_signals(); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Drops the recorded events and returns them.
    std::vector<std::string> take() { return std::exchange(events, {}); }

private:
    void note(std::string s) { events.push_back(std::move(s)); }
    static std::string where(const Entity& e) { return cell_text(e.get_position().square()); }

    void listen() {
        using namespace ent;
        exploded.subscribe([this](GridRef g, int kind) { note("exploded " + cell_text(g) + " " + std::to_string(kind)); });
        one_way_opened.subscribe([this](const Entity& e) { note("one_way_opened " + where(e)); });
        one_way_closed.subscribe([this](const Entity& e) { note("one_way_closed " + where(e)); });
        one_way_closed_smoothly.subscribe([this](const Entity& e) { note("one_way_closed_smoothly " + where(e)); });
        teleported.subscribe([this](const Entity& e, GridRef to, GridRef from) {
            note("teleported " + e.get_archetype()->name + " " + cell_text(from) + " " + cell_text(to));
        });
        force_floors_switched.subscribe([this] { note("force_floors_switched"); });
        player_grilled.subscribe([this] { note("player_grilled"); });
        player_died.subscribe([this] { note("player_died"); });
    }
};

class World {
public:
    Recorder recorder;
    std::vector<std::string>& events = recorder.events;
    std::unique_ptr<Map> map;

    World(const Rows& rows, const Legend& extra = {}, int version = 17) {
        Legend legend = base_legend();
        for (const auto& [c, kinds] : extra) legend[c] = kinds;
        const int h = static_cast<int>(rows.size());
        const int w = static_cast<int>(rows.front().size());
        map = std::make_unique<Map>(GridRef{w, h}, GridRef{0, 0});
        map->version = version;
        MapScope scope(map.get());
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const GridRef g{x, h - 1 - r};
                std::istringstream names(legend.at(rows[r].at(x)));
                for (std::string name; names >> name;) add(name, g);
            }
    }

    // Adds one entity of a kind as a loader would.
    Entity* add(const std::string& name, GridRef g) {
        MapScope scope(map.get());
        EntityRef made = Archetype::get(name)->factory(map.get(), g);
        Entity* e = made.get_entity_pointer();
        map->add_entity(e, true);
        return made.kind() == EntityRef::Tile ? nullptr : e;
    }

    // Makes a new entity of a kind in play (its arrival is told).
    void spawn(const std::string& name, GridRef g) {
        MapScope scope(map.get());
        Archetype::get(name)->spawn(map.get(), g);
    }

    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            map->process();
            map->remove_dead_entities();
        }
    }

    ent::Player* player() const { return ent::Player::get_instance(map.get()); }

    // Holds the direction for n ticks, then lets go.
    void walk(Direction d, int ticks) {
        player()->intent = d;
        tick(ticks);
        if (ent::Player* p = player()) p->intent = Direction::nowhere;
    }

    // The cell as text: the tile's kind, then the list's kinds in order
    // ("Floor Player"); "-" for a cell with nothing.
    std::string at(GridRef g) const {
        std::string s;
        map->for_entities_at(g, [&](Entity& e) {
            if (e.is_dead()) return;
            if (!s.empty()) s += ' ';
            s += e.get_archetype()->name;
        });
        return s.empty() ? "-" : s;
    }

    GridMover* mover_at(GridRef g) { return gm_at(map.get(), g); }

    std::uint8_t affectors(GridRef g) const { return map->get_cell(g).affectors; }
    std::uint8_t force(GridRef g) const { return map->get_cell(g).force; }
};

// A text level as a level of this process, for the running game.
class TextLevelObject : public Level::LevelObject {
public:
    explicit TextLevelObject(const std::string& text)
        : bytes_(levels::compile_level_bytes(text)),
          dir_(std::filesystem::path(::testing::TempDir()) / ("text_level_" + std::to_string(::getpid()))) {}
    std::filesystem::path get_path() const override { return dir_ / "level.map"; }
    std::unique_ptr<Map> load() const override {
        std::istringstream in(bytes_);
        return load_map(in);
    }
    SaveState get_save_state() const override { return SaveState(dir_ / "save"); }
    Level level() const { return Level::object(this); }

private:
    std::string bytes_;
    std::filesystem::path dir_;
};

// How a play on the running game ended: the map's bytes and the result.
struct Outcome {
    std::string map_bytes;
    std::uint16_t flags = 0;
    int ticks = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline Outcome outcome_of(Game& game, int ticks) {
    MapScope scope(game.get_map());
    return {save_map_bytes(game.get_map()), game.result.flags, ticks};
}

// Plays a move string on the running game while it records the player's
// input, then plays that recording on a fresh game for as many ticks.
inline std::pair<Outcome, Outcome> record_and_replay(const std::string& text, const std::string& moves) {
    // The user folder ("Replay") of this process alone: test cases of one
    // program may run at the same time.
    const std::filesystem::path home =
        std::filesystem::path(::testing::TempDir()) / ("entities_" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    TextLevelObject level(text);
    Outcome live, replayed;
    Replay recording;
    {
        Game game;
        game.set_level(level.level(), false);
        int ticks = 0;
        auto run = [&](int n) {
            for (int i = 0; i < n; ++i, ++ticks) game.process();
        };
        for (const levels::Move& m : levels::parse_moves(moves)) {
            switch (m.kind) {
            case levels::Move::Wait: run(m.ticks); break;
            case levels::Move::PickupDrop: game.controller.pickup_drop(); run(1); break;
            case levels::Move::UseItem: game.controller.use_item(); run(1); break;
            default:
                game.on_directional_input(Direction(static_cast<int>(m.kind)));
                run(9);
                game.on_directional_input(Direction::nowhere);
            }
        }
        game.controller.noop();
        live = outcome_of(game, ticks);
        recording = game.replay;
    }
    {
        Game game;
        game.play_replay(level.level(), recording, 1);
        for (int i = 0; i < live.ticks; ++i) game.process();
        replayed = outcome_of(game, live.ticks);
    }
    return {live, replayed};
}

// Plays a fixture's solution live and from its recording: both must end in
// the same map and result; returns the live outcome.
inline Outcome expect_replays_alike(const std::string& fixture, const std::string& text, const std::string& moves) {
    auto [live, replayed] = record_and_replay(text, moves);
    EXPECT_EQ(live.flags, replayed.flags) << fixture;
    EXPECT_TRUE(live.map_bytes == replayed.map_bytes) << fixture << ": the replay ends in another map";
    return live;
}

inline std::ostream& operator<<(std::ostream& os, Direction d) { return os << "(" << d.x << "," << d.y << ")"; }

}  // namespace qar::test
