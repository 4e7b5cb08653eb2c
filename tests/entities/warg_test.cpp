// The Warg, the AI enemy and the drone: possession, steering by the steering
// module, the key left behind, and drones following their leaders.
#include <gtest/gtest.h>

#include <string>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/MapUtils.hpp"
#include "engine/ai.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/enemies.hpp"
#include "entities/explosions.hpp"
#include "entities/levels/TextLevel.hpp"
#include "entities/player.hpp"
#include "enemies_game.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::GamePlay;
using test::Play;

class WargTest : public ::testing::Test {
protected:
    // Drops every signal subscriber and the AI module's notes, so that no test's listeners or
    // steering state carry into the next one.
    void TearDown() override {
        ent::clear_all_signals();
        mod_ai->reset();
    }
};

// The top row of grid is the highest y; legend lines add to the shared ones for floor, wall,
// player, AI, Warg and drone.
std::string level(const std::string& legend, const std::string& grid) {
    return "legend\n. Floor\n# Wall\nP Floor Player\nA Floor AI\nW Floor Warg\nd Floor Drone\n" + legend + "grid\n" +
           grid;
}

GridMover* mover_at(Play& play, GridRef c) { return gm_at(play.map(), c); }

TEST_F(WargTest, AIChargesAlongTheLongerAxisAndRunsFromDanger) {
    const struct {
        const char* what;
        std::string legend, grid;
        GridRef ai;
        Direction expected;
    } cases[] = {
        {"charge: longer axis", "", "...P\nA...\n", {0, 0}, Direction::right},
        {"charge: blocked, the other axis", "", "...P\nA#..\n", {0, 0}, Direction::up},
        {"charge: diagonal goes vertical first", "", "..P\n...\nA..\n", {0, 0}, Direction::up},
        {"flee from a mine: away along the longer axis", "M Mine AI\n", "....\n.M.P\n....\n", {1, 1},
         Direction::left},
        {"flee: both away moves blocked, counter-clockwise", "M Mine AI\n", "....\n#M.P\n....\n", {1, 1},
         Direction::down},
        {"standing still without a player", "", "...\nA..\n", {0, 0}, Direction::nowhere},
    };
    // Each case reads the intent after a single process, with no tick run. In the flee cases the
    // AI stands on a mine at (1, 1) with the player two cells to its right.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play play(level(c.legend, c.grid));
        MapScope scope(play.map());
        GridMover* ai = mover_at(play, c.ai);
        ai->process();  // the module takes note of the enemy it steers
        const Force f = ai->get_intent();
        EXPECT_EQ(f.direction, c.expected);
    }
}

TEST_F(WargTest, AIWillNotStepInFrontOfAFlyingBullet) {
    Play play(level("", "A...P\n.....\n"));
    MapScope scope(play.map());
    GridMover* ai = mover_at(play, {0, 1});
    ai->process();
    // Without the bullet, the enemy at the top left charges right along the row toward the player
    // at (4, 1).
    ASSERT_EQ(ai->get_intent().direction, Direction::right);
    // A bullet flying left toward the cell the enemy would charge into.
    EntityRef bullet = ent::Bullet_a->spawn(play.map(), {2, 1});
    // The bullet flies left from (2, 1) toward the cell the enemy would charge into, so the enemy
    // must pick another direction.
    static_cast<ent::Bullet&>(*bullet).velocity = {-170, 0};
    ai->process();
    EXPECT_NE(ai->get_intent().direction, Direction::right);
}

TEST_F(WargTest, AIWalksUpToThePlayerAndLeavesAKeyWhenItDies) {
    Play play(level("", "#######\n#A...P#\n#######\n"));
    // Sixty ticks are enough for the AI to walk the corridor and kill the player; the loop then
    // looks along row 1 for the cell holding the AI.
    play.tick(60);
    EXPECT_TRUE(play.died);
    GridRef at = GridRef::invalid;
    for (int x = 1; x <= 5; ++x)
        if (play.cell(x, 1).find("AI") != std::string::npos) at = {x, 1};
    ASSERT_EQ(at.y, 1);
    ent::force_explode(play.map(), at, 0);
    // A tick passes before the check, so the explosion can leave Damage and the Key on the cell
    // and drop the map's enemy count to 0.
    play.tick();
    EXPECT_EQ(play.cell(at.x, at.y), "Damage Key");
    EXPECT_EQ(play.map()->enemies, 0);
}

TEST_F(WargTest, DroneFollowsItsLeaderAtTheLeadersPaceAndFacing) {
    const struct {
        const char* what;
        std::string legend, grid;
        int ticks;
        GridRef drone_from, drone_to;
        int pace;
        Direction facing;
    } cases[] = {
        {"behind the player", "", "dP...\n", 0, {0, 0}, {1, 0}, 9, Direction::right},
        {"beside an oscillator", "o Floor Oscillator(facing=R)\n", ".....\n.o...\n.d...\n", 12, {1, 0}, {1, 1}, 11,
         Direction::right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play play(level(c.legend, c.grid));
        // A zero tick count marks the player case, where one step right drives the drone; the
        // oscillator case only waits.
        if (c.ticks == 0) play.run("R");
        play.tick(c.ticks);
        // The drone must now stand in its leader's old cell, with the leader's pace and facing,
        // and its start cell must be bare floor.
        GridMover* drone = mover_at(play, c.drone_to);
        ASSERT_NE(drone, nullptr);
        EXPECT_EQ(drone->get_archetype(), ent::Drone_a);
        EXPECT_EQ(drone->ticks_per_move, c.pace);
        EXPECT_EQ(drone->orientation, c.facing);
        EXPECT_EQ(play.cell(c.drone_from.x, c.drone_from.y), "Floor");
    }
}

TEST_F(WargTest, DroneWithoutALeaderWhenItStartsMovesAtElevenTicks) {
    Play play(level("", "d..\nP..\n"));
    MapScope scope(play.map());
    GridMover* drone = mover_at(play, {0, 1});
    // Starts with pace 5, so the value of 11 that follows must come from on_depart.
    drone->ticks_per_move = 5;
    drone->delta = Coord{4096, 0};
    drone->on_depart();
    EXPECT_EQ(drone->ticks_per_move, 11);
    // Now the step is down into the player's cell while the player moves right, so the drone takes
    // pace 9 and faces right.
    drone->delta = Coord{0, -4096};
    play.player()->delta = Coord{4096, 0};
    drone->on_depart();
    EXPECT_EQ(drone->ticks_per_move, 9);
    EXPECT_EQ(drone->orientation, Direction::right);
}

TEST_F(WargTest, AnUnpossessedWargKeepsWalkingItsLastIntentAndCannotPush) {
    Play play(level("B Floor Block\n", "#......#\nW....B.#\n"));
    MapScope scope(play.map());
    GridMover* warg = mover_at(play, {0, 0});
    // Gives the unpossessed Warg an intent to walk right; the pickup call that follows must change
    // nothing.
    warg->e_set_player_intent(Direction::right);
    warg->e_pickup_drop();  // nothing
    play.tick(80);
    // After 80 ticks the Warg stands next to the block at (5, 0), which has not moved.
    EXPECT_EQ(play.cell(4, 0), "Floor Warg");
    EXPECT_EQ(play.cell(5, 0), "Floor Block");
}

TEST_F(WargTest, UsingAnItemAsTheWargRaisesPossessedOnlyWithAPlayer) {
    for (bool with_player : {true, false}) {
        SCOPED_TRACE(with_player);
        int raised = 0;
        // Subscribes afresh on each pass, and clear_all_signals at the end of the pass drops the
        // counter before its variable goes out of scope.
        ent::possessed.subscribe([&] { ++raised; });
        Play play(level("", with_player ? "W.P\n" : "W..\n"));
        MapScope scope(play.map());
        mover_at(play, {0, 0})->e_use_item();
        EXPECT_EQ(raised, with_player ? 1 : 0);
        ent::clear_all_signals();
    }
}

TEST_F(WargTest, TheWargItemPossessesTheNearestWarg) {
    // The Warg at (6, 0) is 3 cells from the player at (3, 0); the one at (0, 1) also differs in
    // y, so (6, 0) is the one possessed.
    GamePlay play(level("I Floor Player(carries=IWarg)\n", "W......\n...I..W\n"));
    int possessed = 0;
    ent::possessed.subscribe([&] { ++possessed; });
    play.input([](Controller& c) { c.use_item(); });
    EXPECT_EQ(play.game.get_player(), play.at({6, 0}));
    EXPECT_EQ(possessed, 1);
    // The item stays with the player; using an item as the Warg comes back.
    play.input([](Controller& c) { c.use_item(); });
    EXPECT_EQ(play.game.get_player(), play.player());
    EXPECT_EQ(possessed, 2);
}

TEST_F(WargTest, APossessedWargWalksWhereSteeredAndUsingAnItemReleasesIt) {
    GamePlay play(level("B Floor Block\n", "P.....\nW...B.\n"));
    int possessed = 0;
    ent::possessed.subscribe([&] { ++possessed; });
    GridMover* warg = play.at({0, 0});
    // Setting the player directly raises no possessed signal, so the later count of 1 comes only
    // from the release.
    play.game.set_player(warg);  // as the item that starts a possession does
    play.input([](Controller& c) { c.move(Direction::right); });
    play.tick(50);
    // It cannot push the block.
    EXPECT_EQ(play.cell(3, 0), "Floor Warg");
    EXPECT_EQ(play.cell(4, 0), "Floor Block");
    // Pickup does nothing while the Warg is steered, and it stays at (3, 0).
    play.input([](Controller& c) { c.pickup_drop(); });
    EXPECT_EQ(play.cell(3, 0), "Floor Warg");
    play.input([](Controller& c) { c.use_item(); });
    EXPECT_EQ(play.game.get_player(), play.player());
    EXPECT_EQ(possessed, 1);
    // The user now steers the player again.
    play.input([](Controller& c) { c.move(Direction::right); });
    // Nine ticks are one step for the player, from (0, 1) to (1, 1).
    play.tick(9);
    EXPECT_EQ(play.cell(1, 1), "Floor Player");
}

TEST_F(WargTest, AReleasedWargGoesOnWalkingTheWayItWasSteered) {
    GamePlay play(level("", "P.......\nW.......\n"));
    play.game.set_player(play.at({0, 0}));
    play.input([](Controller& c) { c.move(Direction::right); });
    // The Warg is released three ticks into its steered walk, and by tick 60 it has gone on to (6,
    // 0) while the player stayed where it was.
    play.tick(3);
    play.input([](Controller& c) { c.use_item(); });
    play.tick(60);
    EXPECT_EQ(play.cell(6, 0), "Floor Warg");
    EXPECT_EQ(play.cell(0, 1), "Floor Player");
}

TEST_F(WargTest, APossessedWargThatDiesHandsControlBackSilently) {
    GamePlay play(level("", "P..\nW..\n"));
    int possessed = 0;
    ent::possessed.subscribe([&] { ++possessed; });
    play.game.set_player(play.at({0, 0}));
    // Explodes the possessed Warg at (0, 0); control must return with no possessed signal.
    ent::force_explode(play.map(), {0, 0}, 0);
    EXPECT_EQ(play.game.get_player(), play.player());
    EXPECT_EQ(possessed, 0);
}

TEST_F(WargTest, MimicsCopyTheControlledEntityEvenWhenItIsAWarg) {
    GamePlay play(level("m Floor Mimic\n", "P.......\n........\nW..m....\n"));
    play.game.set_player(play.at({0, 0}));
    play.input([](Controller& c) { c.move(Direction::right); });
    // After 25 ticks the Warg, from (0, 0), and the mimic, from (3, 0), have each gone two cells
    // right, and the player at (0, 2) has not moved.
    play.tick(25);
    // Both walked right, the mimic a tick behind at the Warg's pace.
    EXPECT_EQ(play.cell(2, 0), "Floor Warg");
    EXPECT_EQ(play.cell(5, 0), "Floor Mimic");
    EXPECT_EQ(play.cell(0, 2), "Floor Player");
}

}  // namespace
}  // namespace qar
