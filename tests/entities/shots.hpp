#pragma once
// Helpers for the tests of what flies and traces: bullets placed by hand,
// counters of the game event signals, the beams of a cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/lasers.hpp"
#include "play.hpp"

namespace qar::test {

// A bullet of the given kind at a fine position, added as play adds one.
inline ent::Bullet* place_bullet(Map* map, Coord position, Coord velocity, bool phased = false,
                                 const char* kind = "Bullet") {
    MapScope scope(map);
    EntityRef made = Archetype::get(kind)->factory(map, position.square());
    auto* b = static_cast<ent::Bullet*>(made.get_entity_pointer());
    b->position = position;
    b->velocity = velocity;
    b->set_phased(phased);
    map->add_entity(b, false);
    return b;
}

// The live bullets of a map in whole-map order.
inline std::vector<ent::Bullet*> bullets_of(Map* map) {
    std::vector<ent::Bullet*> out;
    for (int i = 0; i < map->cell_count(); ++i)
        map->cell_at_index(i).entities.for_each([&](ListEntity& e) {
            if (auto* b = dynamic_cast<ent::Bullet*>(&e); b && !b->is_dead()) out.push_back(b);
        });
    return out;
}

// The outs of the beams in a cell, in list order: "R U D"; "-" for a beam
// that ends there.
inline std::string beams_at(Map* map, GridRef cell) {
    std::string out;
    map->get_cell(cell).entities.for_each([&](ListEntity& e) {
        auto* b = dynamic_cast<ent::LaserBeam*>(&e);
        if (!b || b->is_dead()) return;
        static const char* names = "ULDR";
        if (!out.empty()) out += ' ';
        out += b->out == Direction::nowhere ? '-' : names[b->out.angle()];
    });
    return out;
}

// Number of cells of a row, from x0 to x1, that hold a beam.
inline int beam_cells(Map* map, int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        if (!beams_at(map, {x, y}).empty()) ++n;
    return n;
}

// Counts of the signals these families raise.
struct Heard {
    int died = 0, blocked = 0, deflected = 0, phased = 0, bounced = 0, split = 0;
    int gun_fired = 0, gun_misfired = 0, misfired = 0, missile_fired = 0;
    int exploded = 0, copied = 0, entity_copied = 0;
    std::vector<std::string> order;  // names of the gun and missile signals, in order

    Heard() {
        ent::bullet_died.subscribe([this](const ent::Bullet&) { ++died; });
        ent::bullet_blocked.subscribe([this](const ent::Bullet&) { ++blocked; });
        ent::bullet_deflected.subscribe([this](const ent::Bullet&) { ++deflected; });
        ent::bullet_phased.subscribe([this](const ent::Bullet&) { ++phased; });
        ent::bullet_bounced.subscribe([this](const ent::Bullet&) { ++bounced; });
        ent::pmanip_fired.subscribe([this](GridRef) { ++split; });
        ent::gun_fired.subscribe([this](const ent::Gun&) { ++gun_fired; order.push_back("gun_fired"); });
        ent::gun_misfired.subscribe([this](const ent::Gun&) { ++gun_misfired; order.push_back("gun_misfired"); });
        ent::misfired.subscribe([this](const Entity&) { ++misfired; order.push_back("misfired"); });
        ent::missile_fired.subscribe([this](const Entity&) { ++missile_fired; order.push_back("missile_fired"); });
        ent::exploded.subscribe([this](GridRef, int) { ++exploded; });
        ent::copier_copied.subscribe([this](const ent::Copier&) { ++copied; });
        ent::entity_copied.subscribe([this](const Entity&) { ++entity_copied; });
    }
    ~Heard() { ent::clear_all_signals(); }
};

// A text fixture played with a move string (null: its solution), and what
// must hold at the end: won or died, kinds in given cells, no bullet left.
struct FixtureEnd {
    const char* file;
    const char* moves;
    bool won, died;
    std::vector<std::pair<GridRef, std::string>> cells;
};

inline void check_fixture_ends(const std::vector<FixtureEnd>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Play play(fixture_text(c.file));
        play.run(c.moves ? c.moves : play.level.solution);
        EXPECT_EQ(play.won, c.won);
        EXPECT_EQ(play.died, c.died);
        for (const auto& [g, kinds] : c.cells) EXPECT_EQ(play.cell(g.x, g.y), kinds) << g;
        EXPECT_EQ(ent::count_bullets(play.map()), 0);
    }
}

}  // namespace qar::test
