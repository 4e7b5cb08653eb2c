// The view's game-event hooks: time stamps per cell and program-wide, the
// effects they start, the camera and the lighting of a new map.
#include "render/view_hooks.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "campaign/Superstructure.hpp"
#include "engine/Map.hpp"
#include "entities/player.hpp"
#include "render/TrackingCamera.hpp"
#include "tests/render/view_fixture.hpp"

namespace qar::test {
namespace {

// Each test gets a fresh Game whose signals are connected to the view hooks, on a map grown to
// 6×6, with the recorders cleared of anything setup produced and the clock at zero.
class HooksTest : public ::testing::Test {
protected:
    RecordingParts parts;
    std::unique_ptr<Game> game;
    Map* map = nullptr;

    void SetUp() override {
        // Signals and superstructure listeners are cleared first, so only this game's hooks are
        // connected.
        ent::clear_all_signals();
        g_superstructure.listeners.clear();
        game = std::make_unique<Game>();
        subscribe_view_hooks(game.get());
        map = game->get_map();
        ASSERT_TRUE(map->expand_to({6, 6}));
        parts.fx.calls.clear();
        parts.terrain.calls.clear();
        g_time = 0;
    }

    // Places an entity of a kind in a cell and hands it to f; a tile is
    // bound to its cell only while f runs.
    template <class F>
    void with_placed(const char* kind, GridRef g, F&& f) {
        // Uses the first entity of that kind in the cell, skipping any others there, and throws if
        // spawning left none.
        Archetype::get(kind)->spawn(map, g);
        bool found = false;
        map->for_entities_at(g, [&](Entity& e) {
            if (found || e.get_archetype() != Archetype::get(kind)) return;
            found = true;
            f(e);
        });
        if (!found) throw std::runtime_error(std::string("no ") + kind);
    }
};

TEST_F(HooksTest, AnExplosionStampsItsCellOncePerSevenTenths) {
    MapScope scope(map);
    const GridRef cell{2, 3};
    // The expected stamp fits a 0.7 s window: 10.0 stamps, 10.5 falls inside it, 10.8 is 0.8 later
    // and stamps, and 11.0 below is only 0.2 after that.
    for (float t : {10.0f, 10.5f, 10.8f}) {
        g_time = t;
        ent::exploded.raise(cell, 0);
    }
    EXPECT_FLOAT_EQ(map->cell_view(cell).explosion_time, 10.8f);
    g_time = 11.0f;
    ent::exploded.raise(cell, 5);
    EXPECT_FLOAT_EQ(map->cell_view(cell).explosion_time, 10.8f) << "within 0.7 s the older stamp stays";
    // The effect fires on every explosion, including those that leave the stamp alone.
    EXPECT_EQ(parts.fx.calls, (std::vector<std::string>{"explode 2 3 0", "explode 2 3 0", "explode 2 3 0",
                                                         "explode 2 3 5"}));
}

TEST_F(HooksTest, APlayerTeleportingMovesTheCameraTarget) {
    MapScope scope(map);
    camera_target[0] = camera_target[1] = 0;
    // A teleported block moves no camera target, yet every teleport plays the copy effect at its
    // first cell and then its second.
    with_placed("Block", {2, 2}, [](Entity& block) { ent::teleported.raise(block, {5, 5}, {2, 2}); });
    EXPECT_EQ(camera_target[0], 0.0f);
    ent::teleported.raise(*game->get_player(), {3, 4}, {1, 1});
    EXPECT_EQ(camera_target[0], 3.0f);
    EXPECT_EQ(camera_target[1], 4.0f);
    EXPECT_EQ(parts.fx.calls,
              (std::vector<std::string>{"copy 5 5 0", "copy 2 2 0", "copy 3 4 0", "copy 1 1 0"}));
}

TEST_F(HooksTest, AFallenBlockIsRememberedByItsKind) {
    MapScope scope(map);
    const std::vector<const Archetype*> saved = falling_block_archs;
    // With this list, IBlock sits second and its cell's byte becomes 2.
    falling_block_archs = {Archetype::get("Block"), Archetype::get("IBlock")};
    g_time = 3;
    with_placed("IBlock", {1, 2}, [](Entity& e) { ent::fell.raise(e); });
    EXPECT_EQ(map->cell_view({1, 2}).view_byte, 2);
    EXPECT_EQ(map->cell_view({1, 2}).view_time, 3.0f);
    g_time = 4;
    // An unlisted kind still stamps the time but writes no byte: 0 stays 0 here, and below a
    // preset 2 stays 2.
    with_placed("Heavy", {1, 3}, [](Entity& e) { ent::fell.raise(e); });  // not a falling kind here
    EXPECT_EQ(map->cell_view({1, 3}).view_byte, 0);
    EXPECT_EQ(map->cell_view({1, 3}).view_time, 4.0f);
    map->cell_view({1, 3}).view_byte = 2;
    with_placed("Heavy", {1, 3}, [](Entity& e) { ent::fell.raise(e); });
    EXPECT_EQ(map->cell_view({1, 3}).view_byte, 2) << "an unlisted kind keeps the byte";
    // Restored by hand; every check above is non-fatal, so this line is always reached.
    falling_block_archs = saved;
}

TEST_F(HooksTest, CustomsTimeChangesOnlyBetweenEmptyAndCarrying) {
    // The customs time moves only when the inventory goes from empty to held or back, while the
    // pickup time moves on a pickup or a swap.
    auto* player = static_cast<ent::Player*>(game->get_player());
    g_was_holding = false;
    g_time = 1;
    player->inventory = Archetype::get("Key");
    ent::item_picked_up.raise();
    ent::get_inventory_changed_signal().raise(*player);
    EXPECT_EQ(g_customs_time, 1.0f);
    EXPECT_EQ(g_pickup_time, 1.0f);
    g_time = 2;
    player->inventory = Archetype::get("PGun");
    ent::item_swapped.raise();
    ent::get_inventory_changed_signal().raise(*player);
    // A swap from one item to another keeps the customs time at 1, while the pickup time moves to
    // 2.
    EXPECT_EQ(g_customs_time, 1.0f);
    EXPECT_EQ(g_pickup_time, 2.0f);
    g_time = 3;
    player->inventory = nullptr;
    ent::get_inventory_changed_signal().raise(*player);
    EXPECT_EQ(g_customs_time, 3.0f);
    player->inventory = nullptr;
}

TEST_F(HooksTest, TilesChangingKindAnimateByTheirRules) {
    MapScope scope(map);
    g_time = 5;
    struct Case {
        const char* old_kind;
        const char* new_kind;
        const char* effect;  // "" for none
        bool stamped;
    };
    // Lock3 to Floor plays lock with 2, and Lock to Floor or Floor to ExPedestal plays copy. Pit
    // and Grill stamp the time only from some kinds: Floor1 to Pit does, but Floor to Pit does
    // not.
    const Case cases[] = {
        {"Lock3", "Floor", "lock 1 1 2", false},  {"Lock", "Floor", "copy 1 1 0", false},
        {"Floor", "ExPedestal", "copy 1 1 0", false}, {"Floor1", "Pit", "", true},
        {"Floor", "Pit", "", false},                {"Floor", "Grill", "", true},
    };
    for (const Case& c : cases) {
        // The stamp is set far in the past, so a fresh stamp at 5 is unmistakable.
        map->cell_view({1, 1}).view_time = -10000;
        parts.fx.calls.clear();
        with_placed(c.old_kind, {1, 1}, [&](Entity& tile) { ent::became.raise(tile, Archetype::get(c.new_kind)); });
        EXPECT_EQ(parts.fx.calls, c.effect[0] ? std::vector<std::string>{c.effect} : std::vector<std::string>{})
            << c.old_kind << " -> " << c.new_kind;
        EXPECT_EQ(map->cell_view({1, 1}).view_time == 5.0f, c.stamped) << c.old_kind << " -> " << c.new_kind;
    }
}

TEST_F(HooksTest, ProgramWideStampsAndToggles) {
    g_time = 7;
    // Team hooks stamp program-wide times rather than a cell.
    ent::team1_opened.raise();
    ent::team2_closed.raise();
    EXPECT_EQ(g_team_1_time, 7.0f);
    EXPECT_EQ(g_team_2_time, 7.0f);
    const bool before = g_pegs_swapped;
    ent::pegs_swapped.raise();
    // Pegs swapped flips the flag rather than setting it.
    EXPECT_NE(g_pegs_swapped, before);
    MapScope scope(map);
    ent::pmanip_fired.raise({4, 1});
    // The shot is recorded at the fired cell with a direction value of 0.
    EXPECT_EQ(parts.fx.calls, (std::vector<std::string>{"shoot 4 1 0"}));
}

TEST_F(HooksTest, TheCameraKeepsItsPlaceWhenTheEndlessLevelShifts) {
    const float at[3] = {5, 6, 0.5f};
    g_camera.set_track_point(at);
    // Raises the shift the way the superstructure would: a shift of (-3,2) moves the track from
    // (5,6) to (2,8) and leaves z alone.
    for (const auto& listener : g_superstructure.listeners) listener(GridRef{-3, 2});
    EXPECT_EQ(g_camera.track[0], 2.0f);
    EXPECT_EQ(g_camera.track[1], 8.0f);
    EXPECT_EQ(g_camera.track[2], 0.5f);
}

TEST_F(HooksTest, ANewMapMovesTheCameraToItsPlayerAndChoosesItsLighting) {
    const float far[3] = {20, 20, 0};
    g_camera.set_track_point(far);
    auto without_player = std::make_unique<Map>(GridRef{3, 3}, GridRef{0, 0});
    // A map with no player leaves the camera where it was but still chooses lighting, which the
    // terrain records as one build.
    game->set_map(without_player.release(), false);
    EXPECT_EQ(g_camera.track[0], 20.0f) << "no player: the camera stays";
    EXPECT_EQ(parts.terrain.calls.size(), 1u) << "the lighting is still chosen";

    game->set_map(new Map(GridRef{3, 3}, GridRef{0, 0}), true);
    const Coord p = game->get_player()->get_position();
    // After this set_map, the player's position divided by 4096 is the track's x, and the height
    // is reset.
    EXPECT_EQ(g_camera.track[0], float(p.x) / 4096);
    EXPECT_FLOAT_EQ(g_camera.height, 7.61f);
}

}  // namespace
}  // namespace qar::test
