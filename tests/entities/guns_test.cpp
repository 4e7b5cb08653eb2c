// Guns: gun tiles fired by arrivals, timers and excitation, single-shot guns,
// the missile and the hand gun, and misfires at the bullet limit.
#include <gtest/gtest.h>

#include "entities/guns.hpp"
#include "entities/player.hpp"
#include "shots.hpp"

namespace qar {
namespace {

using test::Heard;
using test::Play;

constexpr int S = EngineConfig::subdiv;

TEST(GunTest, SteppingOntoAGunFiresEveryTime) {
    Heard heard;
    Play play("legend\n. Floor\nP Floor Player\ng GunR\ngrid\n...\nPg.\n");
    Map* map = play.map();
    play.run("R");
    ASSERT_EQ(heard.gun_fired, 1);
    auto all = test::bullets_of(map);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->position.square(), (GridRef{2, 0}));  // it starts inside the next cell
    EXPECT_FALSE(all[0]->is_phased());
    play.run("U D");
    EXPECT_EQ(heard.gun_fired, 2);
}

TEST(GunTest, BulletsPassingOverAGunArmItsTimer) {
    // The first bullet enters the gun's cell in tick 13; a second one enters
    // in tick 15 and sets the count back to 6, so the gun fires once, later.
    const struct {
        std::vector<int> starts;
        int fired_at;
    } cases[] = {{{0}, 19}, {{0, -400}, 21}};
    for (const auto& c : cases) {
        Heard heard;
        Play play("legend\n. Floor\ng GunU\ngrid\n.....\n.g...\n");
        int fired_at = 0;
        ent::gun_fired.subscribe([&](const ent::Gun&) { fired_at = play.ticks + 1; });
        for (int x : c.starts) test::place_bullet(play.map(), {x, 0}, {170, 0});
        play.tick(40);
        EXPECT_EQ(heard.gun_fired, 1);
        EXPECT_EQ(fired_at, c.fired_at);
    }
}

TEST(GunTest, SingleShotGunMisfiresAtTheLimitAndStillTurnsToFloor) {
    Heard heard;
    Play play("legend\n. Floor\nP Floor Player\ng Gun1U\ngrid\n...\nPg.\n");
    Map* map = play.map();
    map->bullets = ent::get_max_bullets(map);
    play.run("R");
    EXPECT_EQ(heard.order, (std::vector<std::string>{"misfired", "gun_misfired"}));
    EXPECT_EQ(play.cell(1, 0), "Floor Player");
}

TEST(GunTest, GunFacingAWallFiresAndItsBulletDiesAtOnce) {
    Heard heard;
    Play play("legend\n. Floor\n# Wall\nP Floor Player\ng GunU\ngrid\n.#\nPg\n");
    play.run("R");
    EXPECT_EQ(heard.gun_fired, 1);
    EXPECT_EQ(heard.blocked, 1);
    EXPECT_EQ(ent::count_bullets(play.map()), 0);
}

TEST(GunTest, MissileAndHandGun) {
    const struct {
        const char* item;
        bool at_limit;
        std::vector<std::string> order;
        bool kept;
    } cases[] = {
        {"Missile", false, {"missile_fired"}, false},
        {"Missile", true, {"missile_fired", "misfired"}, false},
        {"PGun", false, {"missile_fired"}, true},
        {"PGun", true, {"misfired"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.at_limit ? " at the limit" : ""));
        Heard heard;
        Play play(std::string("legend\n. Floor\nP Floor Player(carries=") + c.item +
                  ",phased,facing=R)\ngrid\nP...\n");
        Map* map = play.map();
        if (c.at_limit) map->bullets = ent::get_max_bullets(map);
        play.run("X");
        EXPECT_EQ(heard.order, c.order);
        EXPECT_EQ(play.player()->inventory != nullptr, c.kept);
        if (!c.at_limit) {
            auto all = test::bullets_of(map);
            ASSERT_EQ(all.size(), 1u);
            EXPECT_TRUE(all[0]->is_phased());  // the user's phase
            EXPECT_EQ(all[0]->velocity, (Coord{170, 0}));
        }
    }
}

// Text fixtures played with their move strings, and their end states.
TEST(GunTest, Fixtures) {
    test::check_fixture_ends({
        {"gun_twall.txt", nullptr, true, false, {{{5, 1}, "ExTWall"}, {{2, 1}, "GunR"}}},
        // Walking straight after the bullet runs into it.
        {"gun_twall.txt", "R R R R R R", false, true, {}},
        {"in_flight.txt", "w120", false, false, {{{4, 2}, "ExTWall"}}},
    });
}

}  // namespace
}  // namespace qar
