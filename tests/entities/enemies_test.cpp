// The enemy base and the rule-driven enemies: each kind's choice from its
// rule list, deaths and the enemy locks, crossing rules, and random enemies
// that repeat exactly with the same generator state.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/enemies.hpp"
#include "entities/explosions.hpp"
#include "entities/lasers.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "enemies_game.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::Play;

// Each test runs under this fixture, whose TearDown clears every signal subscription, so the
// lambdas that a test subscribes with references to its own locals (as in the bullets test) are
// never called after that test has ended.
class EnemiesTest : public ::testing::Test {
protected:
    void TearDown() override { ent::clear_all_signals(); }
};

// Every level starts with these legend symbols for floor, wall, player and enemy lock, and each
// test adds its own legend lines after them.
const char* const base_legend = "legend\n. Floor\n# Wall\nP Floor Player\nL EnemyLock\n";

// A level from extra legend lines and grid rows (top row first).
std::string level(const std::string& legend, const std::string& grid, const std::string& header = "") {
    // The header goes before the legend. For example, level("o Floor Oscillator\n", ".o.\n")
    // yields the base legend, then the oscillator line, then "grid\n.o.\n". The last test passes a
    // generator line as the header.
    return header + base_legend + legend + "grid\n" + grid;
}

// The handle the tests use for an enemy: the grid mover found in cell c of the play's map.
GridMover* mover_at(Play& play, GridRef c) { return gm_at(play.map(), c); }

// Asking for the intent is what runs the enemy's rule choice. It is done inside a MapScope of the
// map, and it can change the mover: it can draw from the map's generator and set ticks_per_move
// (the shy test checks a change from 11 to 9). So calling this is not a pure read.
Force intent_at(Play& play, GridRef c) {
    MapScope scope(play.map());
    return mover_at(play, c)->get_intent();
}

// The generator state printed as text. Comparing the text before and after a call shows whether
// that call drew a number.
std::string rng_state(Map* map) {
    std::ostringstream s;
    s << map->rng;
    return s.str();
}

// Each fixture file is played with its move string. The test checks won and died, the player's
// cell (GridRef::invalid once the player is gone) and the listed cells, whose text names the kinds
// stacked in the cell, such as "Floor Oscillator".
TEST_F(EnemiesTest, FixturesEndAsRecorded) {
    const struct {
        const char* file;
        const char* moves;
        bool won, died;
        GridRef player;
        std::vector<std::pair<GridRef, std::string>> cells;
    } cases[] = {
        {"enemy_ambush.txt", "w40", false, true, GridRef::invalid, {{{1, 3}, "Damage"}, {{2, 3}, "Floor Oscillator"}}},
        {"enemy_dash.txt", "R R R R", true, false, {5, 3}, {{{2, 3}, "Floor Follower"}}},
        {"drone_train.txt", "R R U U", false, false, {5, 3},
         {{{5, 2}, "Floor Drone"}, {{5, 1}, "Floor Drone"}, {{4, 2}, "EnemyLock"}}},
        {"random_walkers.txt", "w200 U U w100", false, true, GridRef::invalid,
         {{{6, 3}, "Floor RWalker"}, {{8, 3}, "Floor Negotiator"}, {{6, 5}, "Floor RRunner"}}},
        {"diag_room.txt", "R R R R U U", true, false, {5, 3}, {{{5, 1}, "Floor Diag"}}},
    };
    for (const auto& c : cases) {
        // Failures are labelled with the fixture file, since all cases run in one test.
        SCOPED_TRACE(c.file);
        Play play(test::fixture_text(c.file));
        play.run(c.moves);
        EXPECT_EQ(play.won, c.won);
        EXPECT_EQ(play.died, c.died);
        EXPECT_EQ(play.player_cell(), c.player);
        for (const auto& [g, kinds] : c.cells) EXPECT_EQ(play.cell(g.x, g.y), kinds) << g;
    }
}

// A live game records its controller input while the moves run. A fresh game on the same text then
// plays the recording back, and its per-tick state lines must equal the live ones.
TEST_F(EnemiesTest, FixturesReplayFromTheirRecordingsTickForTick) {
    const struct {
        const char* file;
        const char* moves;
    } cases[] = {
        {"enemy_ambush.txt", "w40"},
        {"enemy_dash.txt", "R R R R"},
        {"drone_train.txt", "R R U U L"},
        {"random_walkers.txt", "w200 U U w100"},
        {"diag_room.txt", "R R R R U U"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Replay recording;
        test::GamePlay live(test::fixture_text(c.file));
        live.game.controller.record(&recording);
        live.run(c.moves);
        live.input([](Controller& ctl) { ctl.noop(); });

        test::GamePlay replayed(test::fixture_text(c.file));
        replayed.game.controller.play(&recording);
        // The replay runs exactly as many ticks as the live run recorded states, so the two
        // vectors line up tick for tick.
        replayed.tick(static_cast<int>(live.states.size()));
        EXPECT_EQ(replayed.states, live.states);
        // This guards against an empty pass: if nothing had moved, equal traces would prove
        // nothing.
        EXPECT_NE(live.states.front(), live.states.back());
    }
}

// The level is compiled to bytes and played live with "w150 L" to get a recording. That recording
// is then replayed at a chosen play version, and the saved map bytes are compared.
TEST_F(EnemiesTest, RandomWalkersReplayAlikeAtPlayVersionZeroWhereTheResolverRunsLast) {
    const std::string text = test::fixture_text("random_walkers.txt");
    const std::string bytes = levels::compile_level_bytes(text);
    const levels::BytesLevel level("random_walkers.txt", bytes);
    Replay recording;
    {
        Game live;
        live.set_level(Level::object(&level), false);
        levels::play_moves(live, levels::parse_moves("w150 L"));
        recording = levels::recorded_replay(live);
    }
    // The end map after the recording is played at a play version.
    auto replayed = [&](int play_version) {
        Game game;
        game.play_replay(Level::object(&level), recording, play_version);
        // The game is processed until the controller has finished the recording, capped at 1000
        // ticks so a recording that never finishes cannot hang the test, and then one more tick is
        // processed.
        for (int t = 0; t < 1000 && !game.controller.is_finished(); ++t) game.process(0);
        game.process(0);
        std::string out = save_map_bytes(game.get_map());
        // g_play_version is a global. It is set back to 1 after each replay so that the version
        // used here does not carry into the next call or into later tests.
        g_play_version = 1;
        return out;
    };
    const std::string v0 = replayed(0);
    // The same recording at the same version must give identical bytes. This determinism is what
    // makes the inequality below meaningful.
    EXPECT_EQ(replayed(0), v0);
    // A move arrives a tick later at version 0, and the walkers draw in other
    // ticks: the same recording ends elsewhere.
    EXPECT_NE(replayed(1), v0);
}

// Each case places one enemy and reads the intent it picks. The enemy's GridRef counts rows from
// the bottom, although the grid text lists the top row first. In the follower tie, F is at (0,0)
// and P is at (3,3): dx and dy are both 3, and the tie goes up. In "longer axis first", P is at
// (3,1): dx is 3 and dy is 1, so the follower goes right.
TEST_F(EnemiesTest, EachKindTakesTheFirstWalkableAnswerOfItsRules) {
    const Direction up = Direction::up, left = Direction::left, down = Direction::down, right = Direction::right,
                    none = Direction::nowhere;
    const struct {
        const char* what;
        std::string legend, grid;
        GridRef enemy;
        Direction expected;
    } cases[] = {
        {"oscillator walks on up a corridor", "o Floor Oscillator(facing=U)\n", "#.#\n#o#\n#.#\n", {1, 1}, up},
        {"oscillator turns back at the end", "o Floor Oscillator(facing=U)\n", "###\n#o#\n#.#\n", {1, 1}, down},
        {"oscillator facing right in a room", "o Floor Oscillator(facing=R)\n", "...\n.o.\n...\n", {1, 1}, right},
        {"oscillator blocked ahead goes back", "o Floor Oscillator(facing=R)\n", "...\n.o#\n...\n", {1, 1}, left},
        {"oscillator boxed in sideways goes north", "o Floor Oscillator(facing=R)\n", "...\n#o#\n...\n", {1, 1}, up},
        {"oscillator north blocked goes south", "o Floor Oscillator(facing=R)\n", "###\n#o#\n...\n", {1, 1}, down},
        {"oscillatrix walks on", "o Floor Oscillatrix(facing=U)\n", "#.#\n.o.\n#.#\n", {1, 1}, up},
        {"oscillatrix with no way on or back", "o Floor Oscillatrix(facing=U)\n", "###\n.o.\n###\n", {1, 1}, right},
        {"twirlybob turns left first", "t Floor Twirlybob(facing=U)\n", "...\n.t.\n...\n", {1, 1}, left},
        {"flyer goes straight first", "f Floor Flyer(facing=U)\n", "...\n.f.\n...\n", {1, 1}, up},
        {"flyer: L is a turn to the right", "f Floor Flyer(facing=U)\n", ".#.\n.f.\n...\n", {1, 1}, right},
        {"rwalker boxed on three sides steps back", "r Floor RWalker(facing=U)\n", "###\n#r#\n#.#\n", {1, 1}, down},
        {"follower: ties go vertical", "F Floor Follower\n", "...P\n....\n....\nF...\n", {0, 0}, up},
        {"follower: longer axis first", "F Floor Follower\n", "....\n...P\nF...\n", {0, 0}, right},
        {"follower: blocked primary, secondary", "F Floor Follower\n", ".P..\n....\n#...\nF...\n", {0, 0}, right},
        {"follower without a player", "F Floor Follower\n", "...\nF..\n", {0, 0}, none},
        {"negotiator never turns back to the player", "n Floor Negotiator(facing=R)\n", "#####\nP.n..\n#####\n",
         {2, 1}, right},
        {"negotiator steps back only when boxed in", "n Floor Negotiator(facing=R)\n", "###\nPn#\n###\n", {1, 1}, left},
        {"negotiator heads for the player", "n Floor Negotiator(facing=U)\n", "...\nn.P\n...\n", {0, 1}, right},
        {"shy runs from the player below", "s Floor Shy\n", "...\n.s.\n.P.\n", {1, 1}, up},
        {"shy with nobody near", "s Floor Shy\n", "...\n.s.\n..P\n", {1, 1}, none},
        {"nothing walkable: stands still", "o Floor Oscillator(facing=U)\n", "###\n#o#\n###\n", {1, 1}, none},
        {"mimic with the player standing", "m Floor Mimic\n", "P.m\n", {2, 0}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play play(level(c.legend, c.grid));
        const Force f = intent_at(play, c.enemy);
        EXPECT_EQ(f.direction, c.expected);
        // A chosen direction comes with strength 2. Standing still comes with strength 0.
        EXPECT_EQ(f.strength, c.expected == none ? 0 : 2);
    }
}

// Each case checks two things: that the picked direction is one of the allowed ones, and whether
// the generator state moved. A boxed-in walker or a runner with a clear way ahead has a single
// answer and must not consume a random number.
TEST_F(EnemiesTest, RandomRulesDrawOnceAmongTheWalkableAndOnlyWhenThereIsAChoice) {
    const struct {
        const char* what;
        std::string legend, grid;
        bool draws;
        std::vector<Direction> allowed;
    } cases[] = {
        // No facing: X and B give nothing, Q picks among the four.
        {"rwalker without facing", "r Floor RWalker\n", "...\n.r.\n...\n", true,
         {Direction::up, Direction::left, Direction::down, Direction::right}},
        {"rwalker ahead or aside", "r Floor RWalker(facing=U)\n", "...\n.r.\n...\n", true,
         {Direction::up, Direction::left, Direction::right}},
        {"rwalker boxed: back without a draw", "r Floor RWalker(facing=U)\n", "###\n#r#\n#.#\n", false,
         {Direction::down}},
        {"rrunner straight on without a draw", "r Floor RRunner(facing=U)\n", "...\n.r.\n...\n", false,
         {Direction::up}},
        {"rrunner blocked ahead draws", "r Floor RRunner(facing=U)\n", "###\n.r.\n...\n", true,
         {Direction::left, Direction::down, Direction::right}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play play(level(c.legend, c.grid));
        const std::string before = rng_state(play.map());
        const Force f = intent_at(play, {1, 1});
        // The direction must be in the allowed set. Which member of the set was drawn is not
        // pinned down.
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), f.direction), c.allowed.end());
        // A changed generator text means a draw happened. This must match draws exactly, both
        // ways.
        EXPECT_EQ(rng_state(play.map()) != before, c.draws);
    }
}

// The shy enemy starts at 11 ticks per move. Deciding, which intent_at triggers, sets it to 9. So
// the pace depends on whether the rules have run yet.
TEST_F(EnemiesTest, ShyRunsAtNineTicksPerMoveOnceItHasDecided) {
    Play play(level("s Floor Shy\n", "...\n.s.\n...\n"));
    GridMover* shy = mover_at(play, {1, 1});
    EXPECT_EQ(shy->ticks_per_move, 11);
    intent_at(play, {1, 1});
    EXPECT_EQ(shy->ticks_per_move, 9);
}

TEST_F(EnemiesTest, MimicCopiesTheMovingPlayerAndItsPace) {
    // With rows counted from the bottom, P is at (0,2), the mimic at (3,2) and the antimimic at
    // (3,0). One tick after the player's right intent, the player is moving. The mimic copies both
    // its direction and its 9-tick pace, and the antimimic takes the opposite direction.
    Play play(level("m Floor Mimic\na Floor Antimimic\n", "P..m..\n......\n...a..\n"));
    play.act([](ent::Player& p) { p.e_set_player_intent(Direction::right); });
    play.tick();
    ASSERT_TRUE(play.player()->moving);
    EXPECT_EQ(intent_at(play, {3, 2}).direction, Direction::right);
    EXPECT_EQ(mover_at(play, {3, 2})->ticks_per_move, 9);
    EXPECT_EQ(intent_at(play, {3, 0}).direction, Direction::left);
}

// will_accept_orientation is asked with strength 2. Each case checks that the answer matches the
// kind's rules, and that the generator never changes, even for the random walker, which accepts
// any facing without drawing.
TEST_F(EnemiesTest, OrientationIsAcceptedOnlyForWhatARuleYields) {
    const struct {
        const char* what;
        std::string legend;
        Direction asked;
        bool accepted;
    } cases[] = {
        {"oscillator: N always yields up", "e Floor Oscillator(facing=R)\n", Direction::up, true},
        {"oscillator: straight on", "e Floor Oscillator(facing=R)\n", Direction::right, true},
        {"oscillatrix: no rule yields up", "e Floor Oscillatrix(facing=R)\n", Direction::up, false},
        {"rwalker turns to anything", "e Floor RWalker(facing=R)\n", Direction::up, true},
        {"follower turns to anything", "e Floor Follower\n", Direction::down, true},
        {"shy with nobody near", "e Floor Shy\n", Direction::down, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play play(level(c.legend, "...\n.e.\n...\n"));
        MapScope scope(play.map());
        const std::string before = rng_state(play.map());
        EXPECT_EQ(mover_at(play, {1, 1})->will_accept_orientation(c.asked, 2), c.accepted);
        EXPECT_EQ(rng_state(play.map()), before);  // never a draw here
    }
}

// Each case builds a one-cell level, sets the starting facing and lets the enemy vary it. In
// several cases (Oscillator up, Oscillatrix left, Follower up) the facing is expected to stay as
// it was.
TEST_F(EnemiesTest, VariantStepTurnsOnlyOntoFacingsTheRulesName) {
    const struct {
        const char* kind;
        Direction from, to;
    } cases[] = {
        {"Twirlybob", Direction::up, Direction::left},     {"Twirlybob", Direction::right, Direction::up},
        {"Flyer", Direction::nowhere, Direction::left},    {"Oscillator", Direction::right, Direction::up},
        {"Oscillator", Direction::up, Direction::up},      {"Oscillatrix", Direction::up, Direction::left},
        {"Oscillatrix", Direction::left, Direction::left}, {"Follower", Direction::up, Direction::up},
    };
    for (const auto& c : cases) {
        // The trace label joins the kind with the starting facing's angle, because cases repeat
        // kinds.
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.from.angle()));
        Play play(level(std::string("e Floor ") + c.kind + "\n", "e\n"));
        MapScope scope(play.map());
        GridMover* e = mover_at(play, {0, 0});
        e->set_orientation(c.from);
        e->e_variegate();
        EXPECT_EQ(e->orientation, c.to);
    }
}

TEST_F(EnemiesTest, OscillatorWalksToTheEndOfItsCorridorAndBack) {
    Play play(level("o Floor Oscillator(facing=R)\n", "#####\n#o..#\n#####\n"));
    // The corridor is x=1 to 3 on row 1. After 25 ticks the oscillator has reached the far end,
    // and after 22 more it is back at x=1.
    play.tick(25);
    EXPECT_EQ(play.cell(3, 1), "Floor Oscillator");
    play.tick(22);
    EXPECT_EQ(play.cell(1, 1), "Floor Oscillator");
    // Blocked ahead again, it has turned to go back.
    EXPECT_EQ(mover_at(play, {1, 1})->orientation, Direction::right);
}

// The enemy walks left into the player. The player dies and is removed from the map, while the
// enemy count stays at 1: the killer survives.
TEST_F(EnemiesTest, AnEnemyWalkingIntoThePlayerKillsIt) {
    Play play(level("o Floor Oscillator(facing=L)\n", "#####\n#P.o#\n#####\n"));
    play.tick(30);
    EXPECT_TRUE(play.died);
    EXPECT_EQ(play.player(), nullptr);
    EXPECT_EQ(play.map()->enemies, 1);
}

TEST_F(EnemiesTest, BulletsAndExplosionsKillEnemiesAndTheLastDeathOpensTheLocks) {
    // With rows counted from the bottom, the oscillator is at (1,1), the drone at (1,0), and locks
    // are at (0,1), (2,1) and (2,0). The drone counts as one of the two enemies.
    Play play(level("o Floor Oscillator\nd Floor Drone\n", "LoL\n.dL\n"));
    int died = 0, opened = 0;
    // These subscriptions capture locals by reference. The fixture's TearDown clears them.
    ent::enemy_died.subscribe([&](const Entity&) { ++died; });
    ent::enemy_doors_opened.subscribe([&] { ++opened; });
    EXPECT_EQ(play.map()->enemies, 2);
    {
        // A bullet entering an enemy's cell explodes the whole cell.
        MapScope scope(play.map());
        // A bullet added in the enemy's cell enters it at once.
        EntityRef bullet = ent::Bullet_a->spawn(play.map(), {1, 1});
        EXPECT_TRUE(bullet->is_dead());
    }
    EXPECT_EQ(play.cell(1, 1), "Damage");
    EXPECT_EQ(died, 1);
    // The drone still counts: the locks stay shut.
    EXPECT_EQ(play.map()->enemies, 1);
    EXPECT_EQ(play.cell(0, 1), "EnemyLock");
    // Exploding the drone's cell kills the last enemy. The count reaches 0, the doors-opened
    // signal fires once, and all three locks turn into ExEnemyLock.
    ent::force_explode(play.map(), {1, 0}, 0);
    EXPECT_EQ(play.map()->enemies, 0);
    EXPECT_EQ(opened, 1);
    for (GridRef g : {GridRef{0, 1}, GridRef{2, 1}, GridRef{2, 0}}) EXPECT_EQ(play.cell(g.x, g.y), "ExEnemyLock");
}

// A beam entering an enemy explodes the enemy's cell, and the enemy count drops from 1 to 0.
TEST_F(EnemiesTest, ALiveBeamEnteringAnEnemyExplodesItsCell) {
    Play play(level("o Floor Oscillator\n", ".o.\n"));
    MapScope scope(play.map());
    ent::LaserBeam beam;
    mover_at(play, {1, 0})->e_enter(beam);
    EXPECT_EQ(play.cell(1, 0), "Damage");
    EXPECT_EQ(play.map()->enemies, 0);
}

// With no enemy ever placed, the count starts at zero, and the locks still stay shut after 20
// ticks. They open on the last enemy's death, not just because the count is zero.
TEST_F(EnemiesTest, LocksWithoutEnemiesStayShut) {
    Play play(level("", "PL.\n"));
    play.tick(20);
    EXPECT_EQ(play.cell(1, 0), "EnemyLock");
}

// Only the player and the drone may enter the oscillator's cell. A mimic admits another mimic only
// while the first mimic is moving.
TEST_F(EnemiesTest, EnemyCellsAdmitOnlyPlayersDronesAndMimicsInStep) {
    Play play(level("o Floor Oscillator\nd Floor Drone\nm Floor Mimic\nn Floor Mimic\n", "Pdomn\n"));
    MapScope scope(play.map());
    GridMover* osc = mover_at(play, {2, 0});
    GridMover* mimic = mover_at(play, {3, 0});
    GridMover* other = mover_at(play, {4, 0});
    EXPECT_TRUE(osc->e_can_enter(*play.player()));
    EXPECT_TRUE(osc->e_can_enter(*mover_at(play, {1, 0})));
    EXPECT_FALSE(osc->e_can_enter(*mimic));
    EXPECT_FALSE(mimic->e_can_enter(*other));
    mimic->moving = true;
    EXPECT_TRUE(mimic->e_can_enter(*other));
    mimic->moving = false;
}

// r, l and u are deltas of equal length to the right, left and up. An enemy is crossed into by a
// mover with a set delta. A mimic is spared only when moving in step with a player or mimic. A
// drone is spared by a moving enemy unless it comes head-on. Any standing enemy explodes.
TEST_F(EnemiesTest, CrossingIntoAnEnemyExplodesItUnlessTheyTravelTogether) {
    const Coord r{4096, 0}, l{-4096, 0}, u{0, 4096};
    const struct {
        const char* what;
        const char* enemy;
        bool enemy_moving;
        Coord enemy_delta;
        const char* mover;
        Coord mover_delta;
        bool explodes;
    } cases[] = {
        {"player into a mimic in step", "Mimic", true, r, "Player", r, false},
        {"mimic into a mimic in step", "Mimic", true, r, "Mimic", r, false},
        {"player into a mimic out of step", "Mimic", true, r, "Player", u, true},
        {"player into a standing mimic", "Mimic", false, r, "Player", r, true},
        {"player into an oscillator in step", "Oscillator", true, r, "Player", r, true},
        {"drone behind a moving enemy", "Oscillator", true, r, "Drone", r, false},
        {"drone across a moving enemy", "Oscillator", true, r, "Drone", u, false},
        {"drone head-on", "Oscillator", true, r, "Drone", l, true},
        {"drone into a standing enemy", "Oscillator", false, r, "Drone", r, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play play(level(std::string("e Floor ") + c.enemy + "\nm Floor " + c.mover + "\n", "e.m\n"));
        MapScope scope(play.map());
        GridMover* enemy = mover_at(play, {0, 0});
        GridMover* mover = mover_at(play, {2, 0});
        enemy->moving = c.enemy_moving;
        enemy->delta = c.enemy_delta;
        mover->delta = c.mover_delta;
        enemy->e_cross_into(*mover);
        EXPECT_EQ(enemy->is_dead(), c.explodes);
        // An exploded enemy leaves a Damage cell. Otherwise the cell still holds floor and the
        // enemy.
        EXPECT_EQ(play.cell(0, 0), c.explodes ? "Damage" : std::string("Floor ") + c.enemy);
        enemy->moving = false;
    }
}

// Every enemy's cell and facing after each tick, and the generator state.
std::vector<std::string> trace(const std::string& text, int ticks) {
    Play play(text);
    std::vector<std::string> out;
    for (int i = 0; i < ticks; ++i) {
        play.tick();
        std::ostringstream s;
        // Only entities that are grid movers are written: their kind, position and facing angle.
        // Enemies with the same cells but other facings therefore still give different lines.
        MapUtils::for_all_entities(play.map(), [&](Entity& e) {
            if (const GridMover* m = e.e_as_gm())
                s << e.get_archetype()->name << m->position << m->orientation.angle() << ' ';
        });
        s << rng_state(play.map());
        out.push_back(s.str());
    }
    return out;
}

// The same level traced twice for 300 ticks must match line for line, generator state included. A
// header line that sets another generator state must change the trace, so the random enemies
// depend on the generator alone.
TEST_F(EnemiesTest, RandomEnemiesRepeatWithTheSameGeneratorAndDifferWithAnother) {
    const std::string legend = "r Floor RWalker(facing=U)\nR Floor RRunner(facing=L)\nn Floor Negotiator\n";
    const std::string grid = "#########\n#r..#...#\n#.#...#.#\n#...R...#\n#.#.#.#n#\n#.......#\n#########\n";
    const auto first = trace(level(legend, grid), 300);
    EXPECT_EQ(trace(level(legend, grid), 300), first);
    EXPECT_NE(trace(level(legend, grid, "generator 1 2 3\n"), 300), first);
    // They did wander: the first and last ticks differ.
    EXPECT_NE(first.front(), first.back());
}

}  // namespace
}  // namespace qar
