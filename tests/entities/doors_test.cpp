// The doors family: the key and its lock, the condition doors and their
// pings, colour doors with their locks and the lockdown, pegs and the
// switcher, container walls and the raiser.
#include <gtest/gtest.h>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "entities/bullet.hpp"
#include "entities/diag.hpp"
#include "entities/doors.hpp"
#include "entities/player.hpp"
#include "doors_events.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::DoorsTest;
using test::events;
using test::events_of;
using test::excite;
using test::Play;
using Events = std::vector<std::string>;

// The tile of a cell, bound to it, with its map current.
struct BoundTile {
    // Declared before tile, so the map is already current when the binding is made. Members are
    // destroyed in reverse order, so it stays current until the binding is gone.
    MapScope scope;
    TileBinding tile;
    BoundTile(Map* map, GridRef g) : scope(map), tile(map->get_cell(g).tile, g) {}
    // Lets a test call the bound tile's members directly, as t->e_can_enter(...).
    SimpleTile* operator->() const { return tile.operator->(); }
};

// The cell's tile must be a door; the cast is not checked.
bool door_open(Map* map, GridRef g) {
    BoundTile t(map, g);
    return static_cast<ent::BaseDoor&>(*t.tile).is_open();
}

// Spawns a bullet in a cell and lets the cell's tile take it in.
void shoot(Map* map, GridRef g) {
    MapScope scope(map);
    EntityRef ref = ent::Bullet_a->spawn(map, g);
    auto& bullet = static_cast<ent::Bullet&>(*ref);
    TileBinding tile(map->get_cell(g).tile, g);
    // The bullet is handed to the tile directly instead of flying in, and every tile shot this way
    // is expected to take it and leave it dead.
    tile->e_enter(bullet);
    EXPECT_TRUE(bullet.is_dead());
}

// Each kind stands at (0, 0) beside a player at (1, 0) and a block at (2, 0). Player and block
// count as admitted only if the tile both lets them in and is floor for them.
TEST_F(DoorsTest, KindAnswers) {
    const struct {
        const char* kind;
        bool player, block, bullet, transparent, item, abrupt;
    } cases[] = {
        //                     player block  bullet transp item   abrupt
        {"Lock", false, false, false, false, false, true},
        {"Door3", false, false, false, false, false, true},
        {"ExDoor3", true, true, true, true, false, false},
        {"Lock3", false, false, true, false, false, true},
        {"SpentColourLock", true, true, true, true, false, false},
        {"CLockdown", false, false, true, false, false, true},
        {"PegU", false, false, false, false, false, false},
        {"PegD", true, true, true, true, false, false},
        {"Switcher", false, false, true, false, false, true},
        {"ContU", false, false, true, false, false, false},
        {"ContD", true, true, true, true, false, false},
        {"Raiser", false, false, true, false, false, true},
        // The player stands beside the happy and sad doors.
        {"HappyDoor", true, true, true, true, false, false},
        {"SadDoor", false, false, false, false, false, false},
        // The player carries nothing.
        {"Customs", true, true, true, true, false, false},
        {"Safety", true, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Play play(std::string("legend\nx ") + c.kind + "\nP Floor Player\nB Floor Block\ngrid\nxPB\n");
        BoundTile t(play.map(), {0, 0});
        const GridMover& player = *play.player();
        const GridMover& block = *gm_at(play.map(), {2, 0});
        // A bullet made off the map, used only to pick the tile's bullet overload of e_can_enter.
        ent::Bullet bullet;
        EXPECT_EQ(t->e_can_enter(player) && t->e_is_floor(player), c.player);
        EXPECT_EQ(t->e_can_enter(block) && t->e_is_floor(block), c.block);
        EXPECT_EQ(t->e_can_enter(static_cast<const ent::Bullet&>(bullet)), c.bullet);
        EXPECT_EQ(t->e_is_transparent(), c.transparent);
        EXPECT_EQ(t->e_will_accept_item(), c.item);
        EXPECT_EQ(t->e_laser_abrupt(), c.abrupt);
    }
}

// The player at (1, 1) carries the key. The lock is at (2, 1) and the customs door, with a Spy to
// hear its pings, is at (4, 1).
TEST_F(DoorsTest, KeyOpensTheLockAndCustomsFollowsTheInventory) {
    Play play(R"(legend
. Floor
# Wall
P Floor Player(carries=Key)
L Lock
C Customs Spy
grid
#######
#PL.C.#
#######
)");
    EXPECT_FALSE(door_open(play.map(), {4, 1}));  // a key is an item too
    events().clear();
    play.run("R");
    EXPECT_EQ(play.player_cell(), (GridRef{2, 1}));
    EXPECT_EQ(play.cell(2, 1), "Floor Player");
    EXPECT_EQ(play.player()->inventory, nullptr);
    // Spending the key empties the inventory, and the customs door is pinged before the lock turns
    // to floor.
    EXPECT_EQ(events(), (Events{"ping Customs 4,1", "became Lock>Floor 2,1"}));
    EXPECT_TRUE(door_open(play.map(), {4, 1}));
    // With empty hands the player passes the now open customs door to (5, 1).
    play.run("R R R");
    EXPECT_EQ(play.player_cell(), (GridRef{5, 1}));
}

// Only a key carrier walking straight into the lock passes. In every case here the player stays at
// (1, 1), and a lock remains at (2, 1) or (3, 1).
TEST_F(DoorsTest, LockRefusesAllButAKeyCarryingPlayer) {
    const struct {
        const char* row;
        GridRef player;
    } cases[] = {
        {"#EL...#", {1, 1}},   // empty hands
        {"#RL...#", {1, 1}},   // another item
        {"#PBL..#", {1, 1}},   // a pushed block, even by a key carrier
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Play play(std::string("legend\n. Floor\n# Wall\nP Floor Player(carries=Key)\nE Floor Player\n"
                              "R Floor Player(carries=RC)\nB Floor Block\nL Lock\ngrid\n#######\n") +
                  c.row + "\n#######\n");
        play.run("R");
        EXPECT_EQ(play.player_cell(), c.player);
        EXPECT_TRUE(play.cell(2, 1) == "Lock" || play.cell(3, 1) == "Lock");
    }
}

TEST_F(DoorsTest, CustomsClosesOnPickupAndIsOpenWithoutPlayer) {
    Play play("legend\n. Floor\nP Floor Player Key\nC Customs Spy\ngrid\nP.C\n");
    EXPECT_TRUE(door_open(play.map(), {2, 0}));
    events().clear();
    // P picks up the key in the player's own cell, which closes the door.
    play.run("P");
    EXPECT_EQ(play.player()->inventory, ent::Key_a);
    EXPECT_EQ(events(), (Events{"ping Customs 2,0"}));
    EXPECT_FALSE(door_open(play.map(), {2, 0}));
    {
        BoundTile t(play.map(), {2, 0});
        ent::Bullet bullet;
        EXPECT_FALSE(t->e_can_enter(static_cast<const ent::Bullet&>(bullet)));
        EXPECT_FALSE(t->e_is_transparent());
    }
    // The first step reaches (1, 0); the second is refused at the closed door at (2, 0).
    play.run("R");
    EXPECT_EQ(play.player_cell(), (GridRef{1, 0}));
    play.run("R");
    EXPECT_EQ(play.player_cell(), (GridRef{1, 0}));

    // With no player on the map the customs door stands open.
    Play empty("legend\nC Customs\ngrid\nC\n");
    EXPECT_TRUE(door_open(empty.map(), {0, 0}));
}

// Spawning the first bullet pings the door. Spawning a second and killing the first sends nothing,
// because a bullet still lives.
TEST_F(DoorsTest, SafetyClosesWhileABulletLives) {
    Play play("legend\n. Floor\nS Safety Spy\ngrid\n..S\n");
    EXPECT_TRUE(door_open(play.map(), {2, 0}));
    Entity* bullet;
    {
        MapScope scope(play.map());
        bullet = ent::Bullet_a->spawn(play.map(), {0, 0}).get_entity_pointer();
    }
    EXPECT_EQ(events(), (Events{"ping Safety 2,0"}));
    EXPECT_FALSE(door_open(play.map(), {2, 0}));
    {
        MapScope scope(play.map());
        ent::Bullet_a->spawn(play.map(), {1, 0});
        bullet->die();
    }
    EXPECT_EQ(events().size(), 1u);  // only the first and the last bullet count
    EXPECT_FALSE(door_open(play.map(), {2, 0}));
    {
        MapScope scope(play.map());
        // Killing the last bullet pings again and opens the door.
        play.map()->walk_entities(play.map()->get_cell({1, 0}), [](ListEntity& e) { e.die(); });
    }
    EXPECT_EQ(events(), (Events{"ping Safety 2,0", "ping Safety 2,0"}));
    EXPECT_TRUE(door_open(play.map(), {2, 0}));
}

// The player starts at (1, 1), the happy door is at (4, 1) and the sad door at (7, 1).
TEST_F(DoorsTest, HappyDoorOpensAndSadDoorClosesNearThePlayer) {
    Play play(R"(legend
. Floor
# Wall
P Floor Player(carries=Key)
H HappyDoor Spy
S SadDoor Spy
grid
#########
#P..H..S#
#########
)");
    EXPECT_FALSE(door_open(play.map(), {4, 1}));
    EXPECT_TRUE(door_open(play.map(), {7, 1}));
    events().clear();
    play.run("R");  // not yet near
    EXPECT_TRUE(events().empty());
    play.run("R");
    EXPECT_EQ(events(), (Events{"ping HappyDoor 4,1", "happy_door_transformed HappyDoor"}));
    EXPECT_TRUE(door_open(play.map(), {4, 1}));
    play.run("R P");  // in the open door; nothing can be dropped there
    EXPECT_EQ(play.player_cell(), (GridRef{4, 1}));
    EXPECT_EQ(play.player()->inventory, ent::Key_a);
    events().clear();
    // Walking on closes the happy door once the player has left it behind. It also closes the sad
    // door as the player comes beside it, so the third step is refused.
    play.run("R R R");
    EXPECT_EQ(events(), (Events{"ping HappyDoor 4,1", "happy_door_transformed HappyDoor", "ping SadDoor 7,1",
                                "happy_door_transformed SadDoor"}));
    EXPECT_FALSE(door_open(play.map(), {4, 1}));
    EXPECT_FALSE(door_open(play.map(), {7, 1}));
    EXPECT_EQ(play.player_cell(), (GridRef{6, 1}));  // never into the sad door
}

// A diagonal mover flies into the door diagonally ahead of it whatever the
// door's state; a lock stops it even beside a player holding the key.
TEST_F(DoorsTest, DiagonalMoversPassDoorsOpenOrClosedAndBounceOffALock) {
    // The Diag starts at (1, 1) flying toward the door at (2, 2). The setter s is at (0, 3), far
    // from the door, or at (3, 1), diagonally beside it.
    const int s = ent::diag_speed;
    const struct {
        const char* door;
        const char* setter;  // what stands at s, far from the door or beside it
        bool near;
        bool open;
    } cases[] = {
        {"Customs", "Floor Player", false, true},
        {"Customs", "Floor Player(carries=Key)", false, false},
        {"Safety", "Floor", false, true},
        {"Safety", "Floor Bullet", false, false},
        {"HappyDoor", "Floor Player", true, true},
        {"HappyDoor", "Floor Player", false, false},
        {"SadDoor", "Floor Player", false, true},
        {"SadDoor", "Floor Player", true, false},
    };
    auto level = [](const std::string& door, const std::string& setter, bool near) {
        return "legend\n. Floor\nD Floor Diag\nX " + door + "\ns " + setter + "\ngrid\n" +
               (near ? "....\n..X.\n.D.s\n....\n" : "s...\n..X.\n.D..\n....\n");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.door) + (c.open ? " open" : " closed"));
        Play play(level(c.door, c.setter, c.near));
        auto* diag = static_cast<ent::Diag*>(play.map()->find_one(ent::Diag_a));
        // Ten ticks carry it into the door's square with its velocity unchanged, whether the door
        // was open or closed.
        play.tick(10);
        EXPECT_EQ(play.cell(2, 2), std::string(c.door) + " Diag");
        EXPECT_EQ(diag->velocity, (Coord{s, s}));
        EXPECT_EQ(door_open(play.map(), {2, 2}), c.open);
    }

    // A lock beside a key carrier still turns the Diag back at once: both axes flip and it does
    // not advance that tick.
    Play play(level("Lock", "Floor Player(carries=Key)", true));
    auto* diag = static_cast<ent::Diag*>(play.map()->find_one(ent::Diag_a));
    play.tick();
    EXPECT_EQ(diag->velocity, (Coord{-s, -s}));
    EXPECT_EQ(diag->position, (Coord{4096, 4096}));
    play.tick(20);
    // Twenty more ticks leave the lock whole.
    EXPECT_EQ(play.cell(2, 2), "Lock");
}

// With the bottom text row as y = 0: Lock2 is at (0, 0), Door2 at (1, 0), (3, 0) and (0, 1),
// ExDoor3 at (4, 0), and the lockdown at (4, 1).
TEST_F(DoorsTest, ColourLockOpensItsColourAndLockdownClosesAll) {
    Play play(R"(legend
. Floor
1 Door1
2 Door2
3 ExDoor3
l Lock2
k CLockdown
grid
2.1.k
l2.23
)");
    excite(play.map(), {0, 0});
    // Spending the lock raises its explosion, then opens doors of its own colour only, from y = 0
    // upward. The Door1 at (2, 1) stays shut.
    EXPECT_EQ(events(), (Events{"became Lock2>SpentColourLock 0,0", "exploded 3 0,0", "colour_doors_opened",
                                "became Door2>ExDoor2 1,0", "became Door2>ExDoor2 3,0",
                                "became Door2>ExDoor2 0,1"}));
    EXPECT_EQ(play.cell(2, 1), "Door1");

    events().clear();
    excite(play.map(), {4, 1});
    // The lockdown closes every open colour door, the ExDoor3 too, in the same sweep order.
    EXPECT_EQ(events(), (Events{"doors_locked", "became ExDoor2>Door2 1,0", "became ExDoor2>Door2 3,0",
                                "became ExDoor3>Door3 4,0", "became ExDoor2>Door2 0,1"}));
    EXPECT_EQ(play.cell(4, 1), "CLockdown");

    // Nothing left to close, and the spent lock opens nothing again.
    events().clear();
    excite(play.map(), {4, 1});
    excite(play.map(), {0, 0});
    // A second lockdown only raises its signal, and the spent lock does nothing when excited.
    EXPECT_EQ(events(), (Events{"doors_locked"}));
    EXPECT_EQ(play.cell(1, 0), "Door2");
}

TEST_F(DoorsTest, ABulletSpendsAColourLockWhoseDoorsAreOpen) {
    // The lock's door is already open, yet the bullet still spends the lock and raises the signal.
    Play play("legend\nl Lock4\nd ExDoor4\ngrid\nld\n");
    shoot(play.map(), {0, 0});
    EXPECT_EQ(play.cell(0, 0), "SpentColourLock");
    EXPECT_EQ(events_of("colour"), (Events{"colour_doors_opened"}));
    EXPECT_EQ(play.cell(1, 0), "ExDoor4");
}

TEST_F(DoorsTest, ItemsDropOntoOpenColourDoorsOnlyBeforeVersion9) {
    for (const int version : {8, 9}) {
        SCOPED_TRACE(version);
        // The version line chooses the rules. From version 9 the dropped key does not stay on the
        // open door.
        Play play("version " + std::to_string(version) + "\nlegend\nP ExDoor1 Player(carries=Key)\ngrid\nP\n");
        play.run("P");
        EXPECT_EQ(play.cell(0, 0), version < 9 ? "ExDoor1 Player Key" : "ExDoor1 Player");
    }
}

TEST_F(DoorsTest, SwitcherSwapsEveryPegOnce) {
    // The Switcher is at (0, 0). Every peg flips once in sweep order from y = 0, and a second
    // excitation flips them back.
    Play play("legend\nu PegU\nd PegD\ns Switcher\ngrid\nud\nsdu\n");
    excite(play.map(), {0, 0});
    EXPECT_EQ(events(), (Events{"pegs_swapped", "became PegD>PegU 1,0", "became PegU>PegD 2,0",
                                "became PegU>PegD 0,1", "became PegD>PegU 1,1"}));
    excite(play.map(), {0, 0});
    EXPECT_EQ(play.cell(0, 1) + " " + play.cell(1, 1), "PegU PegD");
}

// Container walls in a row and one touching the row's end only diagonally;
// the tick each one collapses.
TEST_F(DoorsTest, ContainersCollapseInAChainAndTheRaiserStandsThemUp) {
    // Containers fill y = 0 from x 0 to 4, and the raiser is at (0, 1). A lone container at (5, 1)
    // touches (4, 0) only at a corner.
    const char* level = "legend\n. Floor\nc ContU\nr Raiser\ngrid\nr....c\nccccc.\n";
    Play play(level);
    // Shooting (0, 0) collapses it at once. Each further wall follows two ticks after its
    // neighbour, giving ticks 0, 2, 4, 6 and 8.
    shoot(play.map(), {0, 0});
    std::vector<int> fell(6, -1);
    for (int t = 0; t <= 12; ++t) {
        if (t > 0) play.tick();
        for (int x = 0; x < 5; ++x)
            if (fell[x] < 0 && play.cell(x, 0) == "ContD") fell[x] = t;
    }
    EXPECT_EQ(fell, (std::vector<int>{0, 2, 4, 6, 8, -1}));
    EXPECT_EQ(play.cell(5, 1), "ContU");
    // A remote signal does not collapse a container wall.
    excite(play.map(), {5, 1});
    EXPECT_EQ(play.cell(5, 1), "ContU");

    events().clear();
    // The raiser stands every wall up again and raises doors_locked.
    excite(play.map(), {0, 1});
    EXPECT_EQ(events_of("doors"), (Events{"doors_locked"}));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(play.cell(x, 0), "ContU") << x;
    events().clear();
    excite(play.map(), {0, 1});
    // Raising again only repeats the signal.
    EXPECT_EQ(events(), (Events{"doors_locked"}));
}

TEST_F(DoorsTest, RaisingDoesNotStopACollapseUnderWay) {
    // Containers at y = 0 from x 0 to 3, with the raiser above (0, 0).
    Play play("legend\n. Floor\nc ContU\nr Raiser\ngrid\nr...\ncccc\n");
    shoot(play.map(), {0, 0});
    play.tick(2);  // (1, 0) has collapsed and armed (2, 0)
    // The raise stands up the two fallen walls but does not disarm (2, 0).
    excite(play.map(), {0, 1});
    EXPECT_EQ(play.cell(0, 0) + " " + play.cell(1, 0), "ContU ContU");
    play.tick(2);  // (2, 0) collapses and arms both its raised neighbours
    EXPECT_EQ(play.cell(2, 0), "ContD");
    play.tick(2);
    EXPECT_EQ(play.cell(1, 0) + " " + play.cell(3, 0), "ContD ContD");
    play.tick(2);
    // The chain, now running back, brings (0, 0) down again two ticks later.
    EXPECT_EQ(play.cell(0, 0), "ContD");
}

// Whole levels of gates, played by their solutions: each gate opens in turn
// and the exit is reached.
TEST_F(DoorsTest, GateLevelsAreWonByTheirSolutions) {
    const struct {
        const char* file;
        Events signals;  // the family signals raised on the way
    } cases[] = {
        {"doors_gauntlet.txt", {"colour_doors_opened", "diamond_doors_opened"}},
        {"team_pegs.txt", {"team2_closed", "team1_opened", "pegs_swapped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Play play(test::fixture_text(c.file));
        events().clear();
        // Plays the level's own solution moves.
        play.run(play.level.solution);
        EXPECT_TRUE(play.won);
        Events raised;
        // Keeps only the bare signal names, since every other event text holds a space.
        for (const std::string& e : events())
            if (e.find(' ') == std::string::npos) raised.push_back(e);
        EXPECT_EQ(raised, c.signals);
    }
}

}  // namespace
}  // namespace qar
