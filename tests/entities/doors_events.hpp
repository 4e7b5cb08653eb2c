#pragma once
// What the gating families tell the rest of the program, as one ordered list
// of words per test: the game event signals they raise (a change of kind made
// while many tiles change at once is marked "(mass)"), the pings they send
// (received by a "Spy" placed in a cell) and the cells that were excited.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/signals.hpp"
#include "entities/doors.hpp"
#include "play.hpp"

namespace qar::test {

inline std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
}

inline void note(const std::string& s) { events().push_back(s); }

inline std::string at(GridRef g) {
    std::ostringstream s;
    s << g.x << ',' << g.y;
    return s.str();
}

// A list entity that answers pings: it tells the doors where it stands, as
// every such kind must.
class PingListener : public StaticEntity {
public:
    void on_add() override { ent::ping_listener_added(get_map(), get_last_location()); }
    void on_die() override {
        const Map* map = get_map();
        StaticEntity::on_die();
        ent::ping_listener_died(map, get_last_location());
    }
};

// A list entity that records the pings and excitations its cell receives.
class Spy : public PingListener {
public:
    static inline Archetype* archetype = nullptr;
    Coord position{0, 0};

    const Archetype* get_archetype() const override { return archetype; }
    void save(std::ostream&) const override {}
    void load(std::istream&, GridRef g) override { set_location(g); }
    Coord get_position() const override { return position; }
    void set_location(GridRef g) override { position = g.center(); }
    void e_cellmate_transformed(Entity& e) override {
        note("ping " + e.get_archetype()->name + " " + at(get_last_location()));
    }
    void e_excite() override { note("excite " + at(get_last_location())); }
};

// Subscribes once per test program; every test starts with an empty list
// (DoorsTest below). Nothing here clears the signals: the doors family's own
// listeners of the two rule signals must stay.
inline void record_events() {
    static bool done = false;
    if (done) return;
    done = true;
    using namespace ent;
    became.subscribe([](const Entity& e, const Archetype* a) {
        note("became " + e.get_archetype()->name + ">" + a->name + " " + at(e.get_last_location()) +
             (g_mass_transforming ? " (mass)" : ""));
    });
    exploded.subscribe([](GridRef g, int kind) { note("exploded " + std::to_string(kind) + " " + at(g)); });
    colour_doors_opened.subscribe([] { note("colour_doors_opened"); });
    doors_locked.subscribe([] { note("doors_locked"); });
    pegs_swapped.subscribe([] { note("pegs_swapped"); });
    diamond_doors_opened.subscribe([] { note("diamond_doors_opened"); });
    happy_door_transformed.subscribe(
        [](const Entity& e) { note("happy_door_transformed " + e.get_archetype()->name); });
    teams_flipped.subscribe([] { note("teams_flipped"); });
    team1_opened.subscribe([] { note("team1_opened"); });
    team1_closed.subscribe([] { note("team1_closed"); });
    team2_opened.subscribe([] { note("team2_opened"); });
    team2_closed.subscribe([] { note("team2_closed"); });
    warped.subscribe([](const Entity& e) { note("warped " + e.get_archetype()->name); });
}

// The events whose text starts with a prefix, in order.
inline std::vector<std::string> events_of(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : events())
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

class DoorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Spy::archetype) {
            Spy::archetype = Archetype::create("Spy", "Hidden", &FatEntity::ctor<Spy>, nullptr, 0);
            ent::answers_pings(Spy::archetype);
        }
        record_events();
    }
    void SetUp() override { events().clear(); }
};

// Every entity in a cell receives e_excite, the tile first, as a remote
// signal or a shot would set it off.
inline void excite(Map* map, GridRef cell) {
    MapScope scope(map);
    map->for_entities_at(cell, [](Entity& e) { e.e_excite(); });
}

}  // namespace qar::test
