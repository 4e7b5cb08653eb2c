// Onion walls and crazy bullets: the burst, its limit, and bouncing.
#include <gtest/gtest.h>

#include "shots.hpp"

namespace qar {
namespace {

using test::Heard;
using test::Play;

constexpr int S = EngineConfig::subdiv;

TEST(OnionTest, ShotOnionBurstsIntoTwelveCrazyBulletsWithTheShootersPhase) {
    Heard heard;
    Play play("legend\n. Floor\no Onion\ngrid\n...\n.o.\n...\n");
    Map* map = play.map();
    test::place_bullet(map, {S / 2 - 1, S}, {170, 0}, true);
    play.tick(4);
    EXPECT_EQ(heard.exploded, 1);
    EXPECT_EQ(play.cell(1, 1).substr(0, 6), "Damage");  // floor, then scorched by its own blast
    auto all = test::bullets_of(map);
    ASSERT_EQ(all.size(), 12u);
    for (ent::Bullet* b : all) {
        EXPECT_TRUE(b->is_phased());
        EXPECT_EQ(b->get_archetype()->name, "CrazyBullet");
        EXPECT_NE(b->velocity.x, 0);
        EXPECT_NE(b->velocity.y, 0);
    }
}

TEST(OnionTest, ExcitedOnionNearTheLimitFiresTheFirstOfTheStar) {
    Play play("legend\n. Floor\no Onion\ngrid\n...\n.o.\n...\n");
    Map* map = play.map();
    map->bullets = ent::get_max_bullets(map) - 3;
    {
        MapScope scope(map);
        TileBinding tile(map->get_cell({1, 1}).tile, {1, 1});
        tile->e_excite();
    }
    auto all = test::bullets_of(map);
    ASSERT_EQ(all.size(), 3u);
    std::vector<Coord> v;
    for (ent::Bullet* b : all) {
        EXPECT_FALSE(b->is_phased());
        v.push_back(b->velocity);
    }
    for (Coord expected : {Coord{-163, -163}, Coord{-170, -81}, Coord{-81, -170}})
        EXPECT_NE(std::find(v.begin(), v.end(), expected), v.end());
}

TEST(OnionTest, CrazyBulletBounces) {
    const struct {
        const char* grid;
        Coord start, velocity, after;
    } cases[] = {
        // A straight wall to the right reverses only vx.
        {"..#\n..#\n", {S + 1900, 0}, {170, 81}, {-170, 81}},
        // A corner ahead: both reversed.
        {"###\n..#\n", {S + 1900, 1900}, {170, 170}, {-170, -170}},
    };
    for (const auto& c : cases) {
        Heard heard;
        Play play(std::string("legend\n. Floor\n# Wall\ngrid\n") + c.grid);
        ent::Bullet* b = test::place_bullet(play.map(), c.start, c.velocity, false, "CrazyBullet");
        play.tick();
        EXPECT_EQ(heard.bounced, 1);
        EXPECT_EQ(b->position, c.start);  // it stays where it was for this tick
        EXPECT_EQ(b->velocity, c.after);
        EXPECT_FALSE(b->is_dead());
    }
}

TEST(OnionTest, FifthBounceKills) {
    Heard heard;
    Play play("legend\n. Floor\n# Wall\ngrid\n#.#\n");
    test::place_bullet(play.map(), {S, 0}, {170, 0}, false, "CrazyBullet");
    play.tick(200);
    EXPECT_EQ(heard.bounced, 4);
    EXPECT_EQ(heard.died, 1);
    EXPECT_EQ(heard.blocked, 0);
}

// Text fixtures played with their move strings, and their end states.
TEST(OnionTest, Fixtures) {
    test::check_fixture_ends({
        {"onion_burst.txt", nullptr, false, false, {{{4, 1}, "Damage"}, {{2, 1}, "GunR Player"}}},
    });
}

}  // namespace
}  // namespace qar
