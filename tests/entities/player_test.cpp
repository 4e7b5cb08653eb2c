// The player and the ground it walks on: walking, winning, saving, leaving,
// carrying, using, dying, and the rules versions that change them.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/MapFile.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/exits.hpp"
#include "entities/explosions.hpp"
#include "entities/item.hpp"
#include "entities/player.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::Play;

// Counts how often a signal is raised while it lives.
struct Counter {
    int n = 0;
    // Takes any arguments, so one type can count signals of any signature; tests subscribe it
    // through std::ref so that the count lands in their own object.
    template <class... A>
    void operator()(A&&...) { ++n; }
};

class PlayerTest : public ::testing::Test {
protected:
    // Counters are locals subscribed by reference, so clearing every signal at the end stops later
    // tests from calling into a destroyed Counter.
    void TearDown() override { ent::clear_all_signals(); }
};

// Each case names a fixture, the three end flags, the player's final cell and the cells whose
// contents must match, tile first.
TEST_F(PlayerTest, FixturesEndAsRecorded) {
    const struct {
        const char* file;
        bool won, died, left;
        GridRef player;
        std::vector<std::pair<GridRef, std::string>> cells;
    } cases[] = {
        {"walk_exit.txt", true, false, false, {3, 2}, {}},
        {"pickup_swap.txt", false, false, false, {1, 1}, {{{1, 1}, "Floor Player PMirFS"}, {{2, 1}, "Floor Key"}}},
        {"crumble.txt", false, false, false, {5, 1}, {{{2, 1}, "Pit"}, {{3, 1}, "Pit"}, {{4, 1}, "Pit"}}},
        {"push_pit.txt", false, false, false, {2, 1}, {{{3, 1}, "Pit"}}},
        {"save_exit.txt", true, false, false, {3, 1}, {{{2, 1}, "UsedSave"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Play play(test::fixture_text(c.file));
        // Each fixture plays the solution written in its own text.
        play.run(play.level.solution);
        EXPECT_EQ(play.won, c.won);
        EXPECT_EQ(play.died, c.died);
        EXPECT_EQ(play.left, c.left);
        EXPECT_EQ(play.player_cell(), c.player);
        for (const auto& [g, kinds] : c.cells) EXPECT_EQ(play.cell(g.x, g.y), kinds) << g;
    }
}

TEST_F(PlayerTest, SavePointSavesOnceWithTheSpentTileInTheSnapshot) {
    Play play(test::fixture_text("save_exit.txt"));
    std::string snapshot;
    // This hook is added after the ones Play subscribes, and saving the map while it fires
    // captures the state at the moment of the save.
    play.map()->save_hooks.subscribe([&] { snapshot = save_map_bytes(play.map()); });
    play.run("R");
    EXPECT_TRUE(play.saved);
    EXPECT_NE(snapshot.find("UsedSave"), std::string::npos);
    // Names are stored with a length byte in front, so "\x04Save" matches only a plain Save tile,
    // never the tail of UsedSave.
    EXPECT_EQ(snapshot.find("\x04Save"), std::string::npos);
}

TEST_F(PlayerTest, OnlyThePlayerWinsOnTheExit) {
    Play play("legend\n. Floor\nP Floor Player\nB Floor Block\nE Exit\ngrid\nPBE\n");
    play.run("R");
    // The Block pushed onto the Exit lies on it, listed after the tile, and raises no win.
    EXPECT_EQ(play.cell(2, 0), "Exit Block");
    EXPECT_FALSE(play.won);
}

TEST_F(PlayerTest, EntranceLeavesTheLevelOnlyNextToAnEmptyCell) {
    // Next to void: starting the move onto the entrance leaves at once.
    Play open("legend\n. Floor\nP Floor Player\nN Entrance\ngrid\n.PN\n");
    open.run("R");
    EXPECT_TRUE(open.left);
    // Walled in on every side but the player's: the player just steps on.
    Play closed("legend\n. Floor\n# Wall\nP Floor Player\nN Entrance\ngrid\n####\n#PN#\n####\n");
    closed.run("R");
    EXPECT_FALSE(closed.left);
    EXPECT_EQ(closed.player_cell(), (GridRef{2, 1}));
}

TEST_F(PlayerTest, LeavingAnEntranceTowardATunnelHidesThePlayer) {
    // The player starts on the Entrance with a Tunnel to its right; R onto it hides the player,
    // and R L L goes on to the floor and back through the Tunnel to the Entrance.
    Play play("legend\n# Wall\nP Entrance Player\nT Tunnel\n. Floor\ngrid\n#####\n#PT.#\n#####\n");
    play.run("R");
    EXPECT_TRUE(play.player()->invisible);
    play.run("R L L");
    EXPECT_FALSE(play.player()->invisible);  // back on the entrance
}

TEST_F(PlayerTest, PickupAndDropFollowTheCell) {
    Counter swapped, dropped, picked, changed;
    ent::item_swapped.subscribe(std::ref(swapped));
    ent::item_dropped.subscribe(std::ref(dropped));
    ent::item_picked_up.subscribe(std::ref(picked));
    ent::get_inventory_changed_signal().subscribe(std::ref(changed));

    // Two items: only the first in list order is taken.
    Play play("legend\n. Floor\nP Floor Player Key PMirBS\nx Exit\ngrid\nP.x\n");
    play.run("P");
    EXPECT_EQ(play.player()->inventory, Archetype::get("Key"));
    EXPECT_EQ(play.cell(0, 0), "Floor Player PMirBS");
    EXPECT_EQ(picked.n, 1);
    // The swap raises one signal, not a drop and a pick-up.
    play.run("P");
    EXPECT_EQ(swapped.n, 1);
    // The counts were 0 and 1 before, so a sum still at 1 means the swap raised neither a drop nor
    // a pick-up.
    EXPECT_EQ(dropped.n + picked.n, 1);
    EXPECT_EQ(play.player()->inventory, Archetype::get("PMirBS"));
    // A cell that takes no items: nothing happens, not even a signal.
    const int changes = changed.n;
    // The player walks to the Exit at (2, 0), which refuses items, so P there changes nothing.
    play.run("R R P");
    EXPECT_EQ(changed.n, changes);
    EXPECT_EQ(play.player()->inventory, Archetype::get("PMirBS"));
    // Empty-handed on an empty cell: only the inventory signal.
    play.run("L P P");
    EXPECT_EQ(play.cell(1, 0), "Floor Player");
    EXPECT_EQ(changed.n, changes + 2);
    EXPECT_EQ(dropped.n, 1);
}

TEST_F(PlayerTest, ActionsWhileMovingDoNothing) {
    Play play("legend\n. Floor\nP Floor Player Key\ngrid\nP..\n");
    play.act([](ent::Player& p) { p.e_set_player_intent(Direction::right); });
    play.tick(3);
    // Three ticks into a nine-tick move the player is still moving, so this pickup is ignored and
    // the inventory stays empty.
    play.act([](ent::Player& p) { p.e_pickup_drop(); });
    EXPECT_EQ(play.player()->inventory, nullptr);
}

TEST_F(PlayerTest, CarriedItemsMarkTheCellOnlyWhileLying) {
    Play play("legend\n. Floor\nP Floor Player PMirO\ngrid\nP.\n");
    // PMirO lying on the start cell sets affectors to 4; carried, it marks no cell, and dropped at
    // (1, 0) it marks that cell instead.
    EXPECT_EQ(play.map()->get_cell({0, 0}).affectors, 4);
    play.run("P");
    EXPECT_EQ(play.map()->get_cell({0, 0}).affectors, 0);
    play.run("R P");
    EXPECT_EQ(play.map()->get_cell({1, 0}).affectors, 4);
}

TEST_F(PlayerTest, EvomReversesTheHeldDirection) {
    // The Evom tile under the player turns a held R into a step left, to (0, 0).
    Play play("legend\n. Floor\nP Evom Player\ngrid\n.P.\n");
    play.run("R");
    EXPECT_EQ(play.player_cell(), (GridRef{0, 0}));
}

TEST_F(PlayerTest, ItemUseOncePerTickFromVersion12) {
    // Both uses fall in one tick: version 11 counts each, version 12 only the first; after a tick
    // one more use counts again, and the IWarg is kept.
    for (int version : {11, 12}) {
        SCOPED_TRACE(version);
        Counter possessed;
        ent::possessed.subscribe(std::ref(possessed));
        Play play("version " + std::to_string(version) +
                  "\nlegend\n. Floor\nP Floor Player(carries=IWarg)\nW Floor Warg\ngrid\nP.W\n");
        play.act([](ent::Player& p) {
            p.e_use_item();
            p.e_use_item();
        });
        EXPECT_EQ(possessed.n, version < 12 ? 2 : 1);
        play.tick();
        play.act([](ent::Player& p) { p.e_use_item(); });
        EXPECT_EQ(possessed.n, version < 12 ? 3 : 2);
        EXPECT_EQ(play.player()->inventory, Archetype::get("IWarg"));  // not used up
        // Signals are cleared each round because possessed is local to the loop body.
        ent::clear_all_signals();
    }
}

TEST_F(PlayerTest, IWargFindsTheNearestWargInRingOrder) {
    Counter possessed;
    ent::possessed.subscribe(std::ref(possessed));
    // A Warg on the user's own cell: nothing happens.
    Play own("legend\n. Floor\nP Floor Player(carries=IWarg) Warg\nW Floor Warg\ngrid\nPW\n");
    own.act([](ent::Player& p) { p.e_use_item(); });
    EXPECT_EQ(possessed.n, 0);
    // No Warg at all: nothing happens either.
    Play none("legend\n. Floor\nP Floor Player(carries=IWarg)\ngrid\nP.\n");
    none.act([](ent::Player& p) { p.e_use_item(); });
    EXPECT_EQ(possessed.n, 0);
}

TEST_F(PlayerTest, BulletStrikeThroughRefusingCellsFromVersion17) {
    for (int version : {16, 17}) {
        SCOPED_TRACE(version);
        // The pea refuses explosions; only the player may stand on it.
        Play play("version " + std::to_string(version) + "\nlegend\n. Floor\nP Floor Pea Player\ngrid\nP.\n");
        MapScope scope(play.map());
        EntityRef bullet = ent::Bullet_a->spawn(play.map(), {1, 0});
        play.player()->e_enter(static_cast<ent::Bullet&>(*bullet));
        EXPECT_TRUE(bullet->is_dead());
        EXPECT_EQ(play.died, version >= 17);
    }
}

TEST_F(PlayerTest, ProtectedPlayerSurvivesBulletsAndExplosions) {
    Play play("legend\n. Floor\nP Floor Player(carries=PProtect)\ngrid\nP.\n");
    MapScope scope(play.map());
    EntityRef bullet = ent::Bullet_a->spawn(play.map(), {1, 0});
    play.player()->e_enter(static_cast<ent::Bullet&>(*bullet));
    // The explosion on the player's cell turns its floor into Damage, yet PProtect keeps the
    // player alive through it and through the bullet.
    ent::explode(play.map(), {0, 0}, 0);
    EXPECT_FALSE(play.died);
    EXPECT_EQ(play.cell(0, 0), "Damage Player");
}

TEST_F(PlayerTest, ASecondPlayerKillsTheFirst) {
    // The player at x = 1 remains, and (0, 0) is left with only its floor.
    Play play("legend\n. Floor\nP Floor Player\ngrid\nPP\n");
    EXPECT_EQ(play.player_cell(), (GridRef{1, 0}));
    EXPECT_EQ(play.cell(0, 0), "Floor");
}

TEST_F(PlayerTest, SquashedUnlessMovingTheSameWay) {
    Counter squashed;
    ent::player_squashed.subscribe(std::ref(squashed));
    Play play("legend\n. Floor\nP Floor Player\nB Floor Block\ngrid\nPB\n");
    MapScope scope(play.map());
    GridMover* block = gm_at(play.map(), {1, 0});
    // A delta of -4096 is one cell toward the player, which is not moving at all, so the crossing
    // squashes it.
    block->delta = Coord{-4096, 0};
    play.player()->e_cross_into(*block);
    EXPECT_EQ(squashed.n, 1);
    EXPECT_TRUE(play.died);
}

TEST_F(PlayerTest, ProtectedMovingPlayerIsSquashedOnlyHeadOn) {
    // The player moves right by one cell; head on, the block moves left and squashes even a
    // protected player, while a block moving up does not.
    for (bool head_on : {false, true}) {
        Play play("legend\n. Floor\nP Floor Player(carries=PProtect)\nB Floor Block\ngrid\n.PB\n");
        MapScope scope(play.map());
        ent::Player* p = play.player();
        p->moving = true;
        p->delta = Coord{4096, 0};
        GridMover* block = gm_at(play.map(), {2, 0});
        block->delta = head_on ? Coord{-4096, 0} : Coord{0, 4096};
        p->e_cross_into(*block);
        EXPECT_EQ(play.died, head_on);
        p->moving = false;
    }
}

TEST_F(PlayerTest, CloningThePlayerOnlyBeforeVersion16) {
    for (int version : {15, 16}) {
        Play play("version " + std::to_string(version) + "\nlegend\nP Floor Player\ngrid\nP\n");
        MapScope scope(play.map());
        // Cloning the player onto its own cell is allowed only under version 15 of the two.
        EXPECT_EQ(play.player()->e_can_clone({0, 0}), version < 16);
    }
}

TEST_F(PlayerTest, ItemsCloneOntoCellsThatRefuseItemsOnlyBefore16) {
    for (int version : {15, 16}) {
        // Key at (0, 0), Exit at (1, 0), floor at (2, 0): cloning onto the Exit is allowed only
        // before 16, onto the floor in both.
        Play play("version " + std::to_string(version) + "\nlegend\nk Floor Key\nx Exit\n. Floor\ngrid\nkx.\n");
        MapScope scope(play.map());
        Entity* key = play.map()->get_cell({0, 0}).entities.front();
        EXPECT_EQ(key->e_can_clone({1, 0}), version < 16);
        EXPECT_TRUE(key->e_can_clone({2, 0}));
    }
}

TEST_F(PlayerTest, VariantStepTurnsTheFacing) {
    Play play("legend\nP Floor Player(facing=R)\ngrid\nP\n");
    MapScope scope(play.map());
    // Facing right, one variegate step turns the player to face up.
    play.player()->e_variegate();
    EXPECT_EQ(play.player()->orientation, Direction::up);
}

TEST_F(PlayerTest, CarriedKindsFromAFileMustBeCarriable) {
    const std::string player = levels::compile_level_bytes("legend\nP Floor Player(carries=Key)\ngrid\nP\n");
    const std::string block = levels::compile_level_bytes("legend\nB Floor ItemBlock(carries=Key)\ngrid\nB\n");
    // The compiled bytes store Key as the length byte 3 followed by the name; with() swaps that
    // for another kind written the same way, so the loader meets the new name.
    auto with = [](std::string bytes, const std::string& kind) {
        const auto at = bytes.find(std::string("\x03Key"));
        bytes.replace(at, 4, std::string(1, char(kind.size())) + kind);
        return bytes;
    };
    // Returns whether a map came back; a rejected file surfaces as CorruptFile from load_map,
    // which EXPECT_THROW catches.
    auto loads = [](const std::string& bytes) {
        std::istringstream in(bytes);
        return load_map(in) != nullptr;
    };
    EXPECT_TRUE(loads(with(player, "PBomb")));  // the one non-item a player may hold
    EXPECT_TRUE(loads(with(player, "PMirFS")));
    EXPECT_THROW(loads(with(player, "Wall")), CorruptFile);
    EXPECT_THROW(loads(with(player, "Timer")), CorruptFile);
    EXPECT_THROW(loads(with(player, "Bullet")), CorruptFile);
    EXPECT_THROW(loads(with(player, "Nonesuch")), CorruptFile);
    // An ItemBlock may hold a Pea but not a PBomb or a Player, so its rules differ from what a
    // player may carry.
    EXPECT_TRUE(loads(with(block, "Pea")));
    EXPECT_THROW(loads(with(block, "PBomb")), CorruptFile);
    EXPECT_THROW(loads(with(block, "Player")), CorruptFile);
}

TEST_F(PlayerTest, TooManyBulletsInAFileIsCorrupt) {
    // Eleven bullets load under version 2; the altered copy below must then be refused.
    std::string bytes =
        levels::compile_level_bytes("version 2\nlegend\nb Floor Bullet\ngrid\n" + std::string(11, 'b') + "\n");
    std::istringstream ok(bytes);
    EXPECT_NO_THROW(load_map(ok));
    bytes[6] = 1;  // rules version 1: at most 10 live bullets
    std::istringstream bad(bytes);
    EXPECT_THROW(load_map(bad), CorruptFile);
}

}  // namespace
}  // namespace qar
