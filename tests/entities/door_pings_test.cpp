// The pings of the customs and safety doors across a map: they reach every
// door of the kind in sweep order, also while the pinged beams change the
// map under them, and a map loaded with many players is neither swept once
// for each player nor left holding them all. A ping visits only the doors
// where something answers it (here a Spy or a Mason, in play a laser beam).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/MapFile.hpp"
#include "engine/MapUtils.hpp"
#include "entities/doors.hpp"
#include "entities/lasers.hpp"
#include "entities/fixtures.hpp"
#include "crowds.hpp"
#include "doors_events.hpp"

namespace qar {
namespace {

using test::Crowd;
using test::events_of;
using test::Play;
using Events = std::vector<std::string>;

// A list entity of a test kind standing in one cell, with an empty record.
template <class Base>
class InCell : public Base {
public:
    GridRef where{0, 0};

    void save(std::ostream&) const override {}
    void load(std::istream&, GridRef g) override { set_location(g); }
    Coord get_position() const override { return where.center(); }
    void set_location(GridRef g) override { where = g; }
};

// A list entity that counts how often its kind is asked: every sweep of the
// map asks every entity it visits.
class Tally : public InCell<StaticEntity> {
public:
    static inline Archetype* archetype = nullptr;
    static inline long asked = 0;

    const Archetype* get_archetype() const override {
        ++asked;
        return archetype;
    }
};

// A list entity that, pinged, runs what the test sets: it stands for a beam
// whose answer changes the map while the ping goes on.
class Mason : public InCell<test::PingListener> {
public:
    static inline Archetype* archetype = nullptr;
    static inline std::function<void()> on_ping;

    const Archetype* get_archetype() const override { return archetype; }
    void e_cellmate_transformed(Entity&) override {
        if (on_ping) std::exchange(on_ping, nullptr)();
    }
};

// A list entity that notes every beam leaving its cell; it answers no ping.
class Witness : public InCell<StaticEntity> {
public:
    static inline Archetype* archetype = nullptr;

    const Archetype* get_archetype() const override { return archetype; }
    void e_cellmate_died(Entity& e) override {
        if (e.get_archetype() == ent::LaserBeam_a) test::note("died " + test::at(where));
    }
};

class DoorPings : public test::DoorsTest {
protected:
    static void SetUpTestSuite() {
        DoorsTest::SetUpTestSuite();
        if (!Tally::archetype) Tally::archetype = Archetype::create("Tally", "Hidden", &FatEntity::ctor<Tally>, nullptr, 0);
        if (!Mason::archetype) {
            Mason::archetype = Archetype::create("Mason", "Hidden", &FatEntity::ctor<Mason>, nullptr, 0);
            ent::answers_pings(Mason::archetype);
        }
        if (!Witness::archetype)
            Witness::archetype = Archetype::create("Witness", "Hidden", &FatEntity::ctor<Witness>, nullptr, 0);
    }
    void SetUp() override {
        DoorsTest::SetUp();
        Tally::asked = 0;
        Mason::on_ping = nullptr;
    }
};

// A side x side map of tiles and extras, loaded with players.
std::unique_ptr<Map> load(int side, int players, const std::string& tile, const std::string& first,
                          const std::string& extra) {
    Crowd crowd;
    crowd.side = side;
    crowd.players = players;
    crowd.tile = tile;
    crowd.first = first;
    crowd.extra = {extra};
    std::istringstream in(test::crowd_bytes(crowd));
    return load_map(in);
}

void ping_customs(Map* map) {
    MapScope scope(map);
    ent::ping_archetype(ent::Customs_a);
}

void place(Map* map, const Archetype* kind, GridRef g) {
    MapScope scope(map);
    kind->spawn(map, g);
}

std::string at(int i, int side) { return test::at(GridRef{i % side, i / side}); }

// Each player added pings the customs doors; where the map has none, or one,
// loading asks each entity about as often as the map has cells, however many
// players there are (it was players x cells). Doors in every cell are no
// different while no one stands there to answer a ping.
TEST_F(DoorPings, LoadingACrowdIsNotSweptPerPlayer) {
    const struct {
        const char* name;
        const char* tile;
        const char* first;
    } cases[] = {{"no door", "Floor", ""},
                 {"one door in the first cell", "Floor", "Customs"},
                 {"a door in every cell", "Customs", ""}};
    // First a map whose every door has a listener, pinged and freed: a map
    // made later in its place is not taken for it.
    load(20, 1, "Customs", "", "Spy");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int players : {1, 400}) {
            Tally::asked = 0;
            const auto map = load(20, players, c.tile, c.first, "Tally");
            ASSERT_NE(ent::Player::get_instance(map.get()), nullptr);
            EXPECT_LE(Tally::asked, 20 * 20 + players) << players << " players";
        }
    }
}

// Every player loaded kills the one before; the loader frees them as it
// goes, so the file's last player is all that is left of the crowd.
TEST_F(DoorPings, LoadingACrowdKeepsNoDeadPlayers) {
    const auto map = load(4, 40, "Floor", "", "Tally");
    EXPECT_EQ(map->dead_count(), 0u);
    const ent::Player* player = ent::Player::get_instance(map.get());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->get_position().square(), (GridRef{3, 3}));
}

// Every player loaded pings every customs door loaded before it, in sweep
// order, its own cell's door too.
TEST_F(DoorPings, LoadedPlayersPingTheDoorsLoadedBeforeThem) {
    const auto map = load(3, 4, "Customs", "", "Spy");
    Events expected;
    for (int player = 0; player < 4; ++player)
        for (int door = 0; door <= player; ++door) expected.push_back("ping Customs " + at(door, 3));
    EXPECT_EQ(events_of("ping"), expected);
}

// The doors a ping reaches follow the map: doors placed or removed after an
// earlier ping, on the map pinged last or while another map was.
TEST_F(DoorPings, PingsFollowDoorsPlacedAndRemoved) {
    Play a("legend\n. Floor Spy\nC Customs Spy\ngrid\nC...\n");
    Play b("legend\n. Floor Spy\nC Customs Spy\ngrid\n.C\n");
    const struct {
        const char* step;
        std::function<void()> change;
        Events pinged;
    } steps[] = {
        {"first ping", [] {}, {"ping Customs 0,0"}},
        {"a door placed", [&] { place(a.map(), ent::Customs_a, {2, 0}); }, {"ping Customs 0,0", "ping Customs 2,0"}},
        {"a door turned to floor", [&] { place(a.map(), ent::Floor_a, {0, 0}); }, {"ping Customs 2,0"}},
        {"a door placed while the other map was pinged",
         [&] {
             ping_customs(b.map());
             test::events().clear();
             place(a.map(), ent::Customs_a, {3, 0});
         },
         {"ping Customs 2,0", "ping Customs 3,0"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        test::events().clear();
        ping_customs(a.map());
        EXPECT_EQ(events_of("ping"), s.pinged);
    }
}

// What a pinged entity changes further on is seen by the same ping: a door
// placed ahead is pinged, one removed ahead is not, one placed behind waits
// for the next ping.
TEST_F(DoorPings, APingSeesTheDoorsItsAnswersChange) {
    Play play("legend\n. Floor Spy\nC Customs Spy\nM Customs Mason\ngrid\nC.M.C\n");
    Mason::on_ping = [&] {
        Map* map = play.map();
        ent::Customs_a->spawn(map, {1, 0});
        ent::Customs_a->spawn(map, {3, 0});
        TileBinding door(map->get_cell({4, 0}).tile, {4, 0});
        door->become(ent::Floor_a);
    };
    ping_customs(play.map());
    EXPECT_EQ(events_of("ping"), (Events{"ping Customs 0,0", "ping Floor 4,0", "ping Customs 3,0"}));
    test::events().clear();
    ping_customs(play.map());
    EXPECT_EQ(events_of("ping"), (Events{"ping Customs 0,0", "ping Customs 1,0", "ping Customs 3,0"}));
}

// One of two copies of a map of beams crossing customs doors; the beams
// laid and removed are noted in order.
struct BeamPlay : Play {
    explicit BeamPlay(const std::string& text) : Play(text) {
        map()->new_entity_hooks.subscribe([](Entity* e) {
            if (e->get_archetype() == ent::LaserBeam_a) test::note("laid " + test::at(e->get_position().square()));
        });
    }
};

// Every customs door pinged in sweep order, with nothing skipped.
void sweep_customs(Map* map) {
    MapScope scope(map);
    MapUtils::for_all_entities(map, [&](Entity& e) {
        if (e.get_archetype() == ent::Customs_a) ent::ping(map, e.get_position().square(), e);
    });
}

// The beams in door cells answer a ping just as they would if every door of
// the map were pinged in sweep order: the same beams are removed and laid in
// the same order, whether laid before the map was first pinged, during a
// ping (a beam extended through the doors that opened) or after one, and
// whether the ping's answers remove beams ahead (doors that closed) or
// another map was pinged in between.
TEST_F(DoorPings, BeamsInDoorCellsAnswerAsInAFullSweep) {
    const std::string text =
        "legend\n. Floor Witness\n# Wall Witness\nC Customs Witness\nD Floor TurD Witness\n"
        "R Floor TurR Witness\nP Floor Player Witness\ngrid\n"
        "....D...\nR.C.C.C#\n....C...\nP...#...\n";
    BeamPlay pinged(text), swept(text);
    Play other("legend\n. Floor Spy\nC Customs Spy\ngrid\nC.\n");
    auto close = [](Play& p, bool closed) { p.player()->inventory = closed ? ent::Key_a : nullptr; };
    const struct {
        const char* step;
        std::function<void(Play&)> change;
    } steps[] = {
        {"beams laid before the first ping; the doors close", [&](Play& p) { p.tick(), close(p, true); }},
        {"the doors open: beams are laid during the ping", [&](Play& p) { close(p, false); }},
        {"a beam laid after the last ping; the doors close",
         [&](Play& p) {
             place(p.map(), Archetype::get("TurL"), {7, 2});
             p.tick();
             close(p, true);
         }},
        {"another map pinged in between; the doors open",
         [&](Play& p) {
             ping_customs(other.map());
             close(p, false);
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        Events trace[2];
        for (int i = 0; i < 2; ++i) {
            Play& p = i == 0 ? static_cast<Play&>(pinged) : swept;
            s.change(p);
            test::events().clear();
            if (i == 0)
                ping_customs(p.map());
            else
                sweep_customs(p.map());
            trace[i] = test::events();
        }
        EXPECT_FALSE(trace[1].empty());
        EXPECT_EQ(trace[0], trace[1]);
        EXPECT_EQ(save_map_bytes(pinged.map()), save_map_bytes(swept.map()));
    }
}

}  // namespace
}  // namespace qar
