// The endless level: paths and their hashes, the room chosen for a path, the
// room builders, the wrap-around at the edges, and that the same path always
// gives the same room.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/Rooms.hpp"
#include "campaign/Superstructure.hpp"
#include "campaign_levels.hpp"
#include "campaign_scope.hpp"
#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/MapUtils.hpp"
#include "entities/player.hpp"

namespace qar {
namespace {

using test::Captured;
using test::cell;
using test::picture;

const Direction U = Direction::up, L = Direction::left, D = Direction::down, R = Direction::right;

Hypercoord path(std::initializer_list<Direction> steps) {
    Hypercoord h;
    for (Direction d : steps) h += d;
    return h;
}

std::string text(const Hypercoord& h) {
    std::ostringstream s;
    s << h;
    return s.str();
}

// The endless level's surroundings: 27 x 27 cells around the origin, a
// floor corridor along each axis, void elsewhere; and `extra` (legend lines
// and cell lines) for what a test adds.
std::unique_ptr<Map> endless_map(const std::string& extra_legend = "", const std::string& cells = "") {
    std::string grid;
    for (int y = 13; y >= -13; --y) {
        for (int x = -13; x <= 13; ++x) grid += x == 0 || y == 0 ? '.' : ' ';
        grid += '\n';
    }
    return test::make_map("size 27 27\norigin 13 13\nlegend\n. Floor\nP Floor Player\n" + extra_legend + "grid\n" +
                          grid + "end\n" + cells);
}

// The builders' area: x -4 to 4, y -4 to 9.
std::string room(Map* map) { return picture(map, -4, -4, 4, 9); }

// Builds the room of a path the way the generator does, on the current map.
std::string build(Map* map, const Hypercoord& h) {
    MapScope scope(map);
    g_superstructure.coord = h;
    g_superstructure.update();
    map->remove_dead_entities();
    return room(map);
}

// The room choice's draw x of a path: Boost's bucket method on mt19937,
// written out here from its definition.
int choice(const Hypercoord& h) {
    std::mt19937 gen(h.hash());
    const std::uint32_t bucket = 0xFFFFFFFFu / 9 + (0xFFFFFFFFu % 9 == 8 ? 1 : 0);
    for (;;) {
        const std::uint32_t v = gen() / bucket;
        if (v <= 8) return int(v);
    }
}

struct Generator : testing::Test {
    test::CampaignScope campaign;  // the endless level follows the player
    Generator() { g_superstructure.enabled = true; }
    ~Generator() override {
        g_superstructure.enabled = false;
        g_superstructure.listeners.clear();
        g_superstructure.coord = Hypercoord();
    }
};

TEST(Hypercoord, StepsHashesAndCounts) {
    EXPECT_EQ(Hypercoord().hash(), 0xFFFFFFFFu);
    EXPECT_EQ(Hypercoord().last_dir(), Direction::nowhere);
    EXPECT_EQ(path({R}).hash(), 0xFFFFFFFFu);
    EXPECT_EQ(path({D}).hash(), 0xFFFFFFFEu);
    EXPECT_EQ(path({D, L}).hash(), 0xFFFFFFF9u);
    EXPECT_EQ(path({R, U, L}).hash(), 0xFFFFFFF1u);

    // The exact opposite of the last step removes it.
    EXPECT_EQ(path({R, L}), Hypercoord());
    EXPECT_EQ(path({R, U, D}), path({R}));
    EXPECT_EQ(text(path({R, U, L, L})), "3;0;1;1;");
    EXPECT_EQ(path({R, U, L, L}).count(L), 2);
    EXPECT_EQ(path({R, U, L, L}).dir(1), U);
    EXPECT_EQ(path({R, U, L, L}).dir(4), Direction::nowhere);
    EXPECT_EQ(path({R, U, L, L}).dir(-1), Direction::nowhere);

    // A full path takes no further step but the reverse of its last.
    Hypercoord full;
    for (int i = 0; i < 16; ++i) full += i % 2 ? D : L;
    ASSERT_EQ(full.len(), 16);
    EXPECT_EQ((full + L).len(), 16);
    EXPECT_EQ((full + L), full);
    EXPECT_EQ((full + U).len(), 15);
    EXPECT_EQ(full.hash(), 0x66666666u);  // made of its steps alone
}

TEST(Hypercoord, DrawsFollowTheBucketMethod) {
    // The generator's draws against the method written out, over many seeds.
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        rng.seed(seed * 2654435761u);
        std::mt19937 gen(seed * 2654435761u);
        for (int n : {2, 8, 16}) {
            const std::uint32_t bucket = 0xFFFFFFFFu / (n + 1) + (0xFFFFFFFFu % (n + 1) == std::uint32_t(n) ? 1 : 0);
            std::uint32_t v;
            do v = gen() / bucket;
            while (v > std::uint32_t(n));
            ASSERT_EQ(draw(n), int(v)) << seed << " " << n;
        }
    }
}

TEST_F(Generator, RoomChoiceFollowsThePath) {
    const struct {
        Hypercoord h;
        int x;
        const char* probe;  // a cell that tells the room
        GridRef at;
    } cases[] = {
        {path({D}), 4, "Pit", {-1, -2}},                    // chasm
        {path({L}), 4, "Floor Oscillator", {-2, -2}},       // chasm: one of 17 for a draw of 0
        {path({D, D}), 2, "Floor Flyer", {-1, -1}},         // mini_flyers
        {path({D, L}), 0, "Floor Mimic", {0, 0}},           // small_enemy, the Mimic
        {path({R, U, L}), -1, "Mine", {-2, 0}},             // one right, one left: mine field
        {path({R, U, R, U, L}), -1, "Lock1", {0, 0}},       // two rights, one left: lr_room
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.h));
        if (c.x >= 0) EXPECT_EQ(choice(c.h), c.x);
        auto map = endless_map();
        std::string printed;
        {
            Captured out;
            build(map.get(), c.h);
            printed = out.text();
        }
        EXPECT_EQ(cell(map.get(), c.at), c.probe);
        std::ostringstream hash;
        hash << "hash=" << int(c.h.hash()) << "\n x=" << choice(c.h) << "\n";
        EXPECT_EQ(printed, hash.str());
    }
}

TEST_F(Generator, ChasmAndMineFieldOfKnownPaths) {
    auto pits = [](Map* map, const char* kind) {
        std::vector<GridRef> found;
        for (int y = -2; y <= 2; ++y)
            for (int x = -2; x <= 2; ++x)
                if (MapUtils::has(map, {x, y}, Archetype::get(kind))) found.push_back({x, y});
        return found;
    };
    auto map = endless_map();
    build(map.get(), path({D}));
    EXPECT_EQ(pits(map.get(), "Pit"), (std::vector<GridRef>{{-1, -2}, {-2, 1}, {1, 1}, {2, 1}, {2, 2}}));
    EXPECT_EQ(pits(map.get(), "Oscillator"), std::vector<GridRef>{});

    auto field = endless_map();
    build(field.get(), path({R, U, L}));
    EXPECT_EQ(pits(field.get(), "Mine"),
              (std::vector<GridRef>{{-1, -2}, {1, -2}, {-2, -1}, {-2, 0}, {-1, 0}, {-1, 1}, {0, 2}, {2, 2}}));
}

TEST_F(Generator, SamePathGivesTheSameRoomWhateverCameBefore) {
    // Paths covering every room; each is built twice on fresh maps, the
    // second time after the others, and must come out the same.
    std::vector<Hypercoord> paths;
    std::mt19937 walk(7);
    Hypercoord h;
    for (int i = 0; i < 120; ++i) {
        h += Direction(int(walk() % 4));
        paths.push_back(h);
    }
    std::map<int, int> rooms_by_choice;
    std::vector<std::string> first;
    for (const Hypercoord& p : paths) {
        auto map = endless_map();
        first.push_back(build(map.get(), p));
        ++rooms_by_choice[choice(p)];
    }
    for (std::size_t i = paths.size(); i-- > 0;) {
        auto map = endless_map();
        ASSERT_EQ(build(map.get(), paths[i]), first[i]) << text(paths[i]);
    }
    EXPECT_GE(rooms_by_choice.size(), 8u);
}

TEST_F(Generator, ChoiceEightLeavesTheAreaAsItWas) {
    // A path that the room choice sends to x = 8 (no right step: rules 3 and
    // 4 do not apply).
    Hypercoord eight;
    for (int i = 1; i < 4096 && eight.len() == 0; ++i) {
        Hypercoord p;
        for (int k = 0; k < 6; ++k) p += (i >> k & 1) ? L : D;
        if (choice(p) == 8) eight = p;
    }
    ASSERT_GT(eight.len(), 0);
    auto map = endless_map("w Floor Warg\n", "cell 1 1 Floor Warg\n");
    build(map.get(), path({D, D}));
    {
        MapScope scope(map.get());
        Archetype::get("Warg")->spawn(map.get(), {2, 2});
    }
    const std::string before = room(map.get());
    EXPECT_EQ(build(map.get(), eight), before);
}

// The plain rooms, rows from y = 4 down to y = -4.
const std::string big_room =
    " |  |  | Wall | Suction | Wall |  |  | \n"
    " | Wall | Wall | Wall | Safe | Wall | Wall | Wall | \n"
    " | Wall | Floor | Floor | Floor | Floor | Floor | Wall | \n"
    "Wall | Wall | Floor | Floor | Floor | Floor | Floor | Wall | Wall\n"
    "Suction | Safe | Floor | Floor | Floor | Floor | Floor | Safe | Suction\n"
    "Wall | Wall | Floor | Floor | Floor | Floor | Floor | Wall | Wall\n"
    " | Wall | Floor | Floor | Floor | Floor | Floor | Wall | \n"
    " | Wall | Wall | Wall | Safe | Wall | Wall | Wall | \n"
    " |  |  | Wall | Suction | Wall |  |  | \n";
const std::string small_room =
    " |  |  | Wall | Suction | Wall |  |  | \n"
    " |  |  | Wall | Suction | Wall |  |  | \n"
    " |  | Wall | Wall | Safe | Wall | Wall |  | \n"
    "Wall | Wall | Wall | Floor | Floor | Floor | Wall | Wall | Wall\n"
    "Suction | Suction | Safe | Floor | Floor | Floor | Safe | Suction | Suction\n"
    "Wall | Wall | Wall | Floor | Floor | Floor | Wall | Wall | Wall\n"
    " |  | Wall | Wall | Safe | Wall | Wall |  | \n"
    " |  |  | Wall | Suction | Wall |  |  | \n"
    " |  |  | Wall | Suction | Wall |  |  | \n";
const std::string top_corridor = " |  |  | Wall | Suction | Wall |  |  | \n";

std::string with_player_at_centre(std::string room) {
    const std::string row = "Suction | Safe | Floor | Floor | Floor | Floor | Floor | Safe | Suction";
    room.replace(room.find(row), row.size(), "Suction | Safe | Floor | Floor | Floor Player | Floor | Floor | Safe | Suction");
    return room;
}

TEST(Rooms, BigSparesThePlayerAndSmallClearsEverything) {
    auto map = endless_map("", "cell 0 0 Floor Player\ncell 1 0 Floor Block\ncell 3 3 Pit\n");
    {
        MapScope scope(map.get());
        big();
        map->remove_dead_entities();
    }
    EXPECT_EQ(picture(map.get(), -4, -4, 4, 4), with_player_at_centre(big_room));
    {
        MapScope scope(map.get());
        small();
        map->remove_dead_entities();
    }
    EXPECT_EQ(ent::Player::get_instance(map.get()), nullptr);
    std::string expected;
    for (int i = 0; i < 5; ++i) expected += top_corridor;
    EXPECT_EQ(picture(map.get(), -4, -4, 4, 9), expected + small_room);
    // Outside the area nothing changed.
    EXPECT_EQ(cell(map.get(), {5, 0}), "Floor");
    EXPECT_EQ(cell(map.get(), {0, -5}), "Floor");
}

TEST(Rooms, DoorsFollowTheDoorsAlreadyOpenInTheMap) {
    const struct {
        const char* cells;  // an open door somewhere outside the area
        const char* left;   // the start room's doors at (-2, 1) and (-2, 2)
        const char* lock;   // the lr_room's centre and the cell below it
        const char* gun;
    } cases[] = {
        {"", "Door2 Door1", "Lock1", "Gun1U"},
        {"cell 10 0 ExDoor2\n", "ExDoor2 Door1", "Lock1", "Gun1U"},
        {"cell 10 0 ExDoor1\n", "Door2 ExDoor1", "SpentColourLock", "Floor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        auto map = endless_map("", c.cells);
        {
            MapScope scope(map.get());
            start_room();
        }
        EXPECT_EQ(cell(map.get(), {-2, 1}) + " " + cell(map.get(), {-2, 2}), c.left);
        EXPECT_EQ(cell(map.get(), {0, 4}), "Entrance");
        EXPECT_EQ(cell(map.get(), {2, -3}), "Entrance");
        EXPECT_EQ(cell(map.get(), {0, 7}), "");  // the corridor above is gone
        EXPECT_EQ(cell(map.get(), {0, 3}), "Floor");
        {
            MapScope scope(map.get());
            lr_room(path({R, U, R, U, L}));  // last step left: colour 1
        }
        EXPECT_EQ(cell(map.get(), {0, 0}), c.lock);
        EXPECT_EQ(cell(map.get(), {0, -1}), c.gun);
        EXPECT_EQ(cell(map.get(), {0, 3}) + " " + cell(map.get(), {0, -3}), "Wall Wall");
        EXPECT_EQ(cell(map.get(), {2, 2}), "Safe");
    }
}

TEST(Rooms, MiniFlyersGrowWithThePath) {
    const struct {
        int len;
        const char* centre;
        int flyers;
    } cases[] = {{3, "Floor", 1}, {5, "Wall", 2}, {7, "Pit", 3}, {15, "Grill", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.len);
        Hypercoord h;
        for (int i = 0; i < c.len; ++i) h += D;
        auto map = endless_map();
        {
            MapScope scope(map.get());
            mini_flyers(h);
        }
        EXPECT_EQ(MapUtils::count(map.get(), Archetype::get("Flyer")), c.flyers);
        const struct {
            GridRef at;
            Direction facing;
        } flyers[] = {{{-1, -1}, U}, {{-1, 1}, R}, {{1, -1}, L}, {{1, 1}, D}};
        for (int i = 0; i < c.flyers; ++i) {
            GridMover* mover = gm_at(map.get(), flyers[i].at);
            ASSERT_NE(mover, nullptr) << i;
            EXPECT_EQ(mover->orientation, flyers[i].facing) << i;
        }
        const std::string centre = cell(map.get(), {0, 0});
        EXPECT_TRUE(centre == c.centre || centre == std::string("Floor ") + c.centre) << centre;
    }
}

TEST(Rooms, SealedEndWallsUpEveryFloorAndGuardStationWallsInItsWalkers) {
    auto map = endless_map();
    {
        MapScope scope(map.get());
        sealed_end();
    }
    EXPECT_EQ(MapUtils::count(map.get(), Archetype::get("Floor")), 0);
    EXPECT_EQ(cell(map.get(), {0, 0}), "AWall");
    EXPECT_EQ(cell(map.get(), {12, 0}), "AWall");
    EXPECT_EQ(cell(map.get(), {0, -3}), "Suction");

    auto station = endless_map("", "cell 10 0 ExDoor4\n");
    {
        MapScope scope(station.get());
        guard_station(path({D}));
    }
    EXPECT_EQ(picture(station.get(), -2, -2, 2, 2),
              "Floor RWalker | Door3 | Floor | ExDoor4 | Floor RWalker\n"
              "Door3 | Door3 | Floor | ExDoor4 | ExDoor4\n"
              "Floor | Floor | Floor | Floor | Floor\n"
              "Door1 | Door1 | Floor | Door2 | Door2\n"
              "Floor RWalker | Door1 | Floor | Door2 | Floor RWalker\n");
}

// Whether the player could walk from one cell to another over cells it may
// enter and that do not kill it, by the engine's own step rule.
bool walkable(Map* map, GridRef from, GridRef to) {
    MapScope scope(map);
    ent::Player* player = ent::Player::get_instance(map);
    if (!player) return false;
    std::set<std::pair<int, int>> seen{{from.x, from.y}};
    std::deque<GridRef> open{from};
    while (!open.empty()) {
        const GridRef g = open.front();
        open.pop_front();
        if (g == to) return true;
        for (Direction d : {U, L, D, R}) {
            const GridRef n = g + d;
            if (seen.count({n.x, n.y}) || !player->can_walk(n)) continue;
            if (MapUtils::has(map, n, [](const Entity& e) { return e.e_is_deadly(); })) continue;
            seen.insert({n.x, n.y});
            open.push_back(n);
        }
    }
    return false;
}

TEST_F(Generator, RoomsArePassedFromSideToSide) {
    const struct {
        const char* name;
        Hypercoord h;
    } cases[] = {
        {"start room", Hypercoord()},
        {"lr_room", path({R, U, R, U, L})},
        {"small", path({D, D, D, D})},
        {"guard station", path({D, D, D})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = endless_map("", "cell -12 0 Floor Player\n");
        build(map.get(), c.h);
        EXPECT_TRUE(walkable(map.get(), {-12, 0}, {12, 0}));
        EXPECT_TRUE(walkable(map.get(), {12, 0}, {-12, 0}));
    }
    // The lr_room is closed above and below.
    auto map = endless_map("", "cell -12 0 Floor Player\n");
    build(map.get(), path({R, U, R, U, L}));
    EXPECT_FALSE(walkable(map.get(), {-12, 0}, {0, 12}));
    EXPECT_FALSE(walkable(map.get(), {-12, 0}, {0, -12}));
}

// Holds a direction for one move, the way the controller does.
void walk(Map* map, Direction d, int moves = 1) {
    for (int m = 0; m < moves; ++m) {
        MapScope scope(map);
        ent::Player* player = ent::Player::get_instance(map);
        ASSERT_NE(player, nullptr);
        player->e_set_player_intent(d);
        for (int t = 0; t < 9; ++t) {
            map->process();
            map->remove_dead_entities();
        }
        if ((player = ent::Player::get_instance(map))) player->e_set_player_intent(Direction::nowhere);
    }
}

GridRef player_cell(Map* map) {
    MapScope scope(map);
    ent::Player* player = ent::Player::get_instance(map);
    return player ? player->get_position().square() : GridRef::invalid;
}

TEST_F(Generator, WalkingOffAnEdgeWrapsIntoTheNextRoomAndBack) {
    std::vector<GridRef> shifts;
    g_superstructure.listeners.push_back([&](GridRef d) { shifts.push_back(d); });
    auto map = endless_map("", "cell -12 0 Floor Player\n");
    {
        MapScope scope(map.get());
        g_superstructure.init_map();
    }
    const std::string start = room(map.get());
    ASSERT_EQ(cell(map.get(), {2, -3}), "Entrance");

    // Right through the start room and off the right edge.
    walk(map.get(), R, 25);
    EXPECT_EQ(player_cell(map.get()), GridRef(-12, 0));
    EXPECT_EQ(shifts, std::vector<GridRef>{GridRef(-25, 0)});
    EXPECT_EQ(g_superstructure.coord, path({R}));

    // One step back left: the empty path and the start room again.
    walk(map.get(), L);
    EXPECT_EQ(player_cell(map.get()), GridRef(12, 0));
    EXPECT_EQ(shifts, (std::vector<GridRef>{{-25, 0}, {25, 0}}));
    EXPECT_EQ(g_superstructure.coord, Hypercoord());
    EXPECT_EQ(room(map.get()), start);
}

TEST_F(Generator, TheTopOfTheStartRoomLeadsNowhereAndTheBottomWraps) {
    std::vector<GridRef> shifts;
    g_superstructure.listeners.push_back([&](GridRef d) { shifts.push_back(d); });
    auto map = endless_map("", "cell 0 12 Floor Player\n");
    {
        MapScope scope(map.get());
        g_superstructure.init_map();
    }
    walk(map.get(), U);
    EXPECT_EQ(player_cell(map.get()), GridRef(0, 13));
    EXPECT_TRUE(shifts.empty());

    auto below = endless_map("", "cell 0 -12 Floor Player\n");
    {
        MapScope scope(below.get());
        g_superstructure.init_map();
    }
    walk(below.get(), D);
    EXPECT_EQ(player_cell(below.get()), GridRef(0, 12));
    EXPECT_EQ(shifts, std::vector<GridRef>{GridRef(0, 25)});
    EXPECT_EQ(g_superstructure.coord, path({D}));
}

TEST(Superstructure, DisabledGeneratorDoesNothing) {
    g_superstructure.enabled = false;
    auto map = endless_map("", "cell 0 -12 Floor Player\n");
    const std::string before = room(map.get());
    {
        MapScope scope(map.get());
        g_superstructure.init_map();
    }
    walk(map.get(), D);
    EXPECT_EQ(player_cell(map.get()), GridRef(0, -13));
    EXPECT_EQ(room(map.get()), before);
    EXPECT_EQ(g_superstructure.coord, Hypercoord());
}

}  // namespace
}  // namespace qar
