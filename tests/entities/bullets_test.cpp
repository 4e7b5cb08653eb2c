// Bullets: firing and its limit, flight, mirrors with their version-dependent
// turn points and corrections, the splitter, the round deflector, phase,
// speed and death.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/affectors.hpp"
#include "shots.hpp"

namespace qar {
namespace {

using test::Heard;
using test::place_bullet;
using test::Play;

// Positions are in subcell units with cell centres at multiples of S, so cells meet S/2 from a
// centre; the fired bullet's x = S/2 + 1 from cell (0, 0) therefore already lies in the right-hand
// neighbour.
constexpr int S = EngineConfig::subdiv;

// Builds level text with a version line and a legend that always defines Floor and Wall; any extra
// legend text must end in a newline, because the grid line follows it directly.
std::string level(int version, const std::string& legend, const std::string& grid) {
    return "version " + std::to_string(version) + "\nlegend\n. Floor\n# Wall\n" + legend + "grid\n" + grid;
}

// Fills the map to its limit by firing from one cell, then checks that one more shot returns
// nullptr; version 1 allows 10 live bullets, while versions 2 and 17 both allow 25.
TEST(BulletTest, LiveBulletLimitByRulesVersion) {
    const struct {
        int version, limit;
    } cases[] = {{1, 10}, {2, 25}, {17, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Play play(level(c.version, "", ".....\n.....\n.....\n"));
        Map* map = play.map();
        for (int i = 0; i < c.limit; ++i) ASSERT_NE(ent::do_fire(map, {2, 1}, Direction::nowhere), nullptr);
        EXPECT_EQ(ent::count_bullets(map), c.limit);
        // Copying the generator state lets the test show that the refusal happens before any
        // random draw.
        const auto before = map->rng;
        EXPECT_EQ(ent::do_fire(map, {2, 1}, Direction::up), nullptr);
        EXPECT_TRUE(map->rng == before);  // a refused shot draws nothing
    }
}

// The changed rng shows that the sideways offset, at most S/8 either way, is drawn at random,
// while the forward speed is fixed at bullet_speed along the firing direction.
TEST(BulletTest, FiredBulletStartsInsideTheNeighbourWithSidewaysSpread) {
    Play play(level(17, "", "...\n...\n"));
    Map* map = play.map();
    const auto before = map->rng;
    ent::Bullet* b = ent::do_fire(map, {0, 0}, Direction::right);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->position.x, S / 2 + 1);
    EXPECT_LE(std::abs(b->position.y), S / 8);
    EXPECT_EQ(b->velocity, (Coord{ent::bullet_speed, 0}));
    EXPECT_EQ(ent::bullet_speed, 170);
    EXPECT_FALSE(map->rng == before);
    EXPECT_FALSE(b->is_phased());
}

// Version 15 worked through: four steps of 170 from S - 1000 reach S - 320, within the tolerance
// of 341, so the fifth tick moves x a quarter of the remaining 320 towards the centre (S - 240)
// and steps up to y = 170. Version 7 instead steps back one velocity to S - 490. Version 6 turns
// only after six steps, at S - 1000 + 6 * 170 = S + 20.
TEST(BulletTest, DiagonalMirrorTurnPointAndCorrectionByVersion) {
    // A bullet moving right from 1000 units left of a MirFS cell's centre.
    const struct {
        int version, ticks;
        Coord turned;  // position after the turning tick
    } cases[] = {
        {6, 7, {S + 20, 170}},          // turns once past the diagonal, no correction
        {7, 5, {S - 490, 170}},         // tolerance 341, one velocity back
        {14, 5, {S - 490, 170}},
        {15, 5, {S - 240, 170}},        // a quarter of the way to the centre
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Heard heard;
        Play play(level(c.version, "m MirFS\n", "...\n.m.\n"));
        ent::Bullet* b = place_bullet(play.map(), {S - 1000, 0}, {170, 0});
        // Just before the turning tick, the bullet still moves right.
        play.tick(c.ticks - 1);
        EXPECT_EQ(b->velocity, (Coord{170, 0}));
        play.tick();
        EXPECT_EQ(b->position, c.turned);
        EXPECT_EQ(b->velocity, (Coord{0, 170}));
        // Moving up it would pass the mirror's test again: once per visit.
        play.tick(14);
        EXPECT_EQ(b->position.square(), (GridRef{1, 1}));
        EXPECT_EQ(b->velocity, (Coord{0, 170}));
        EXPECT_EQ(heard.deflected, 1);
    }
}

// Ten ticks from 1500 left of the centre cell carry the bullet past the centre. The names with an
// extra trailing S (MirFSS, MirBSS, MirOS) turn only phased bullets, and MirFS, MirBS and MirO
// turn only unphased ones; a bullet of the other phase keeps {170, 0}.
TEST(BulletTest, MirrorsTurnOnlyBulletsOfTheirPhase) {
    const struct {
        const char* tile;
        bool phased;
        Coord after;
    } cases[] = {
        {"MirFS", false, {0, 170}},   {"MirFS", true, {170, 0}},   {"MirBS", false, {0, -170}},
        {"MirFSS", true, {0, 170}},   {"MirFSS", false, {170, 0}}, {"MirBSS", true, {0, -170}},
        {"MirO", false, {-170, 0}},   {"MirO", true, {170, 0}},    {"MirOS", true, {-170, 0}},
        {"MirOS", false, {170, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + (c.phased ? " phased" : ""));
        Play play(level(17, std::string("m ") + c.tile + "\n", "...\n.m.\n...\n"));
        ent::Bullet* b = place_bullet(play.map(), {S - 1500, S}, {170, 0}, c.phased);
        play.tick(10);
        EXPECT_EQ(b->velocity, c.after);
    }
}

// The splitter is a MirFS tile carrying a PMirBS item. A phased bullet keeps its course, and two
// unphased bullets leave at right angles to it; for {120, 120} the diagonal counts as up, so the
// new bullets go left and right.
TEST(BulletTest, SplitterFiresUnphasedBulletsSidewaysOncePerVisit) {
    const struct {
        Coord velocity;
        Coord first, second;  // velocities of the two new bullets, in firing order
    } cases[] = {
        {{170, 0}, {0, 170}, {0, -170}},
        {{120, 120}, {-170, 0}, {170, 0}},  // exactly diagonal counts as up
    };
    for (const auto& c : cases) {
        Heard heard;
        Play play(level(17, "s MirFS PMirBS\n", "...\n.s.\n...\n"));
        Map* map = play.map();
        // When the velocity has a vertical part, the start drops 1500 below the centre row too, so
        // the diagonal path runs through the splitter's centre at (S, S).
        place_bullet(map, {S - 1500, S - 1500 * (c.velocity.y != 0)}, c.velocity, true);
        play.tick(8);
        const auto all = test::bullets_of(map);
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(heard.split, 1);
        std::vector<Coord> fresh;
        for (ent::Bullet* b : all)
            if (!b->is_phased()) fresh.push_back(b->velocity);
            else EXPECT_EQ(b->velocity, c.velocity);  // the bullet keeps its course
        ASSERT_EQ(fresh.size(), 2u);
        // Only the pair of velocities is checked here, not their firing order.
        EXPECT_TRUE((fresh[0] == c.first && fresh[1] == c.second) || (fresh[0] == c.second && fresh[1] == c.first));
    }
}

TEST(BulletTest, SplitterFiresFewerAtTheLimit) {
    Heard heard;
    Play play(level(17, "s MirFS PMirBS\n", "...\n.s.\n...\n"));
    Map* map = play.map();
    place_bullet(map, {S - 1500, S}, {170, 0});
    // With a single free slot, the splitter can fire only one of its two shots, and the test
    // expects that shot to be the upward one.
    map->bullets += ent::get_max_bullets(map) - 2;  // room for one more
    play.tick(2);
    const auto all = test::bullets_of(map);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(heard.split, 1);
    bool up = false;
    for (ent::Bullet* b : all) up = up || b->velocity == Coord{0, 170};
    EXPECT_TRUE(up);  // up is fired before down
}

// Each expected value reflects v about the unit vector along d. For d = {300, 400} the normal is
// (0.6, 0.8) and v·n = 102 - 136 = -34, so v - 2(v·n)n = (210.8, -115.6), which truncates to {210,
// -115}; a zero d has no normal, so v is reversed.
TEST(BulletTest, RoundDeflectorReflection) {
    const struct {
        Coord d, v, expected;
    } cases[] = {
        {{300, 400}, {170, -170}, {210, -115}},  // single-precision steps, truncated
        {{-500, 20}, {170, 0}, {-170, 0}},       // axial: straight back
        {{0, 0}, {120, -120}, {-120, 120}},      // the exact centre: straight back (no normal)
        {{0, 0}, {0, 170}, {0, -170}},
    };
    for (const auto& c : cases) EXPECT_EQ(ent::round_deflect(c.d, c.v), c.expected);
}

// A bullet placed exactly on the deflector's centre reverses on its first tick and takes one step
// along the reversed velocity, to (S - 120, S - 120).
TEST(BulletTest, DiagonalBulletAtTheDeflectorsCentreGoesBack) {
    Heard heard;
    Play play(level(17, "o MirO\n", "...\n.o.\n...\n"));
    ent::Bullet* b = place_bullet(play.map(), {S, S}, {120, 120});
    play.tick();
    EXPECT_EQ(b->velocity, (Coord{-120, -120}));
    EXPECT_EQ(b->position, (Coord{S - 120, S - 120}));
    EXPECT_EQ(heard.deflected, 1);
}

// Each window of 24 ticks gives exactly one toggle, checked both through the phase flag and
// through the heard count.
TEST(BulletTest, PhaseShiftCellsTogglePhaseOncePerVisit) {
    Heard heard;
    Play play(level(17, "w Floor Sw\n", ".ww.\n"));
    ent::Bullet* b = place_bullet(play.map(), {0, 0}, {170, 0});
    play.tick(24);
    EXPECT_TRUE(b->is_phased());
    EXPECT_EQ(heard.phased, 1);
    play.tick(24);
    EXPECT_FALSE(b->is_phased());
    EXPECT_EQ(heard.phased, 2);
}

// Slow halves the step and Fast doubles it, so 171 becomes 85 or 342. With both bits the step is
// 170 rather than 171, which matches truncating 85.5 to 85 before doubling.
TEST(BulletTest, SlowAndFastCells) {
    const struct {
        int bits;
        int step;
    } cases[] = {{0, 171}, {Affectors::Slow, 85}, {Affectors::Fast, 342}, {Affectors::Slow | Affectors::Fast, 170}};
    for (const auto& c : cases) {
        Play play(level(17, "", "...\n"));
        Map* map = play.map();
        {
            // affectors_at takes no map argument, so the write happens inside a MapScope for this
            // map, and the scope closes before the bullet is placed.
            MapScope scope(map);
            affectors_at(GridRef{1, 0}) |= c.bits;
        }
        ent::Bullet* b = place_bullet(map, {S - 1000, 0}, {171, 0});
        play.tick();
        EXPECT_EQ(b->position.x - (S - 1000), c.step) << c.bits;
    }
}

TEST(BulletTest, WallsAndTheMapEdgeStopBullets) {
    Heard heard;
    // Records each change of the bullet-safety signal: it goes on once while bullets exist, goes
    // off when the count returns to zero, and comes on again with the next shot.
    std::vector<bool> safety;
    ent::get_bullet_safety_signal().subscribe([&](Map*, bool on) { safety.push_back(on); });
    Play play(level(17, "", ".#\n..\n"));
    Map* map = play.map();
    place_bullet(map, {0, S}, {170, 0});        // into the wall
    place_bullet(map, {S, 0}, {170, 0});        // off the map
    ent::do_fire(map, {1, 0}, Direction::up);   // fired straight into the wall: dies at once
    EXPECT_EQ(heard.blocked, 1);
    // Thirty ticks carry both placed bullets into the wall and past the map edge; each of the
    // three stops is heard as blocked and as a death.
    play.tick(30);
    EXPECT_EQ(heard.died, 3);
    EXPECT_EQ(heard.blocked, 3);
    EXPECT_EQ(ent::count_bullets(map), 0);
    EXPECT_EQ(safety, (std::vector<bool>{true, false}));
    ent::do_fire(map, {0, 0}, Direction::right);
    EXPECT_EQ(safety, (std::vector<bool>{true, false, true}));
}

// A player stepping right into a cell that holds a resting bullet is killed, and the bullet's
// death is heard too.
TEST(BulletTest, MoverCrossingIntoABulletsCell) {
    {
        Heard heard;
        Play play(level(17, "P Floor Player\n", "P..\n"));
        place_bullet(play.map(), {S, 0}, {0, 0});
        play.run("R");
        EXPECT_TRUE(play.died);
        EXPECT_EQ(heard.died, 1);
    }
    {
        Heard heard;
        Play play(level(17, "P Floor Player\nB Floor Block\n", "PB..\n"));
        place_bullet(play.map(), {2 * S, 0}, {0, 0});
        play.run("R");
        EXPECT_EQ(heard.blocked, 1);  // a block refuses bullets
        EXPECT_FALSE(play.died);
    }
}

// Writes a position, a velocity and a zero flag byte, then loads them. A speed above S or a
// coordinate of 1 << 27 must set the stream's fail bit, while an ordinary position and speed load
// cleanly.
TEST(BulletTest, RecordsBeyondAnyPlayAreRefused) {
    const struct {
        Coord position, velocity;
        bool ok;
    } cases[] = {{{4096, 0}, {170, 0}, true}, {{4096, 0}, {S + 1, 0}, false}, {{1 << 27, 0}, {0, 0}, false}};
    for (const auto& c : cases) {
        std::stringstream s;
        write(s, c.position);
        write(s, c.velocity);
        write_u8(s, 0);
        ent::Bullet b;
        b.load(s, {0, 0});
        EXPECT_EQ(!s.fail(), c.ok);
    }
}

}  // namespace
}  // namespace qar
