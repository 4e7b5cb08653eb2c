// Enemy steering: charging, running away, and what makes a cell dangerous.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ai.hpp"
#include "game_fixture.hpp"

namespace qar {
namespace {

using test::Kinds;
using test::Rows;

class Steering : public ::testing::Test {
protected:
    void SetUp() override {
        test::register_kinds();
        g_play_version = 1;
        g_ai.reset();
    }
    void TearDown() override { g_ai.reset(); }

    // Draws the map and lets the steering take note of its enemy.
    Direction decide(const Rows& rows, const std::function<void(Map&)>& extra = {}) {
        map_ = test::draw(rows);
        MapScope scope(map_.get());
        if (extra) extra(*map_);
        Entity* enemy = map_->find_one(test::kinds().enemy);
        EXPECT_NE(enemy, nullptr);
        mod_ai->process(*enemy);
        return mod_ai->decide();
    }

    Entity& player() { return *map_->player; }

    std::unique_ptr<Map> map_;
};

struct ChargeCase {
    const char* what;
    Rows rows;
    Direction expected;
};

TEST_F(Steering, ChargeTable) {
    const ChargeCase cases[] = {
        {"longer axis first",
         {".....",
          "....@",
          ".A...",
          "....."},
         Direction::right},
        {"blocked primary, then secondary",
         {".....",
          "....@",
          ".A#..",
          "....."},
         Direction::up},
        {"both blocked: stand still",
         {"..#..",
          ".#..@",
          ".A#..",
          "....."},
         Direction::nowhere},
        {"ties go vertical",
         {"...@",
          "....",
          ".A..",
          "...."},
         Direction::up},
        {"tie with the vertical step blocked",
         {"...@",
          ".#..",
          ".A..",
          "...."},
         Direction::right},
        {"never into a dangerous cell",
         {".....",
          "....@",
          ".Am..",
          "....."},
         Direction::up},
        {"toward the left",
         {"@....",
          ".....",
          "...A.",
          "....."},
         Direction::left},
    };
    for (const ChargeCase& c : cases) EXPECT_EQ(decide(c.rows), c.expected) << c.what;
}

TEST_F(Steering, EnemyOnThePlayersCellStandsStill) {
    EXPECT_EQ(decide({"...", ".A.", "..."},
                     [](Map& m) { test::kinds().player->spawn(&m, GridRef(1, 1)); }),
              Direction::nowhere);
}

struct RunCase {
    const char* what;
    Rows rows;
    Direction expected;
};

TEST_F(Steering, RunAwayFromAMine) {
    // The enemy stands on a mine, the player three cells to its right and
    // one up: away is left along the longer axis, then down, then a quarter
    // turn counter-clockwise of left (down again, already refused), clockwise
    // (up), and last back toward the player.
    const Direction expected[] = {Direction::left, Direction::down, Direction::up, Direction::right,
                                  Direction::nowhere};
    const Rows layouts[] = {
        {".....",
         "....@",
         ".....",
         "....."},
        {".....",
         "....@",
         "#....",
         "....."},
        {".....",
         "....@",
         "#....",
         ".#..."},
        {".....",
         ".#..@",
         "#....",
         ".#..."},
        {".....",
         ".#..@",
         "#.#..",
         ".#..."},
    };
    for (int i = 0; i < 5; ++i) {
        const Direction d = decide(layouts[i], [](Map& m) {
            test::kinds().mine->spawn(&m, GridRef(1, 1));
            test::kinds().enemy->spawn(&m, GridRef(1, 1));
        });
        EXPECT_EQ(d, expected[i]) << "layout " << i;
    }
}

TEST_F(Steering, BulletsComingIn) {
    const Kinds& k = test::kinds();
    struct Case {
        const char* what;
        GridRef bullet;
        Coord velocity;
        bool dangerous;
    };
    // The enemy's cell is (2, 1) on a 6 x 4 map.
    const Case cases[] = {
        {"in the cell", {2, 1}, {0, 0}, true},
        {"next cell, coming", {1, 1}, {170, 0}, true},
        {"two cells, coming", {0, 1}, {170, 0}, true},
        {"two cells, going away", {0, 1}, {-170, 0}, false},
        {"two cells, slanted", {0, 1}, {170, 3}, false},
        {"three cells", {5, 1}, {-170, 0}, false},
        {"from the right", {4, 1}, {-170, 0}, true},
        {"from above", {2, 3}, {0, -170}, true},
        {"from below, going down", {2, 0}, {0, -170}, false},
        {"diagonal neighbour", {1, 2}, {170, -170}, false},
    };
    for (const Case& c : cases) {
        decide({"......", "......", "..A...", ".....@"});
        MapScope scope(map_.get());
        auto& b = static_cast<test::Thing&>(*k.bullet->spawn(map_.get(), c.bullet));
        b.velocity = c.velocity;
        EXPECT_EQ(g_ai.dangerous({2, 1}), c.dangerous) << c.what;
    }
}

TEST_F(Steering, BulletTwoCellsAwayCountsOnlyThroughAnInsideNeighbour) {
    const Kinds& k = test::kinds();
    decide({"@....", ".....", "A....", "....."});
    MapScope scope(map_.get());
    // A bullet outside the map, two cells left of (1, 1) and of (0, 1).
    auto& b = static_cast<test::Thing&>(*k.bullet->spawn(map_.get(), {-1, 1}));
    b.velocity = {170, 0};
    EXPECT_TRUE(g_ai.dangerous({1, 1}));   // (0, 1) is inside
    EXPECT_FALSE(g_ai.dangerous({0, 1}));  // (-1, 1) is not
}

TEST_F(Steering, MissileLine) {
    const Kinds& k = test::kinds();
    decide({"........", "@......A", "........"});
    MapScope scope(map_.get());
    auto& p = static_cast<test::Player&>(player());
    p.set_orientation(Direction::right);
    for (int x = 1; x <= 4; ++x) EXPECT_FALSE(g_ai.dangerous({x, 1})) << x;
    p.inventory = k.missile;
    for (int x = 1; x <= 3; ++x) EXPECT_TRUE(g_ai.dangerous({x, 1})) << x;
    EXPECT_FALSE(g_ai.dangerous({4, 1}));
    EXPECT_FALSE(g_ai.dangerous({0, 2}));
    // A missile lying under the player threatens only the next cell.
    p.inventory = nullptr;
    k.missile->spawn(map_.get(), {0, 1});
    EXPECT_TRUE(g_ai.dangerous({1, 1}));
    EXPECT_FALSE(g_ai.dangerous({2, 1}));
}

TEST_F(Steering, DangerousCells) {
    decide({"......",
            ".A..@.",
            "......",
            "......"});
    const Kinds& k = test::kinds();
    MapScope scope(map_.get());
    EXPECT_FALSE(g_ai.dangerous({1, 2}));
    k.laser->spawn(map_.get(), {0, 0});
    EXPECT_TRUE(g_ai.dangerous({0, 0}));
    // A cell holding the player is never dangerous, whatever else is there.
    k.mine->spawn(map_.get(), {4, 2});
    EXPECT_FALSE(g_ai.dangerous({4, 2}));
}

TEST_F(Steering, NothingToSteer) {
    EXPECT_EQ(mod_ai->decide(), Direction::nowhere);
    // No player on the map.
    decide({"A.."});
    EXPECT_EQ(mod_ai->decide(), Direction::nowhere);
    // A dead enemy is forgotten.
    decide({"A.@"});
    MapScope scope(map_.get());
    Entity* enemy = map_->find_one(test::kinds().enemy);
    enemy->die();
    mod_ai->process(*enemy);
    EXPECT_EQ(mod_ai->decide(), Direction::nowhere);
    mod_ai->reset();
    EXPECT_EQ(g_ai.map, nullptr);
}

}  // namespace
}  // namespace qar
