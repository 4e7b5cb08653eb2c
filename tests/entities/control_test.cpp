// Live input on the running game: actions reach the controlled entity between
// ticks, and an item can hand control to another entity.
#include <gtest/gtest.h>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "entities/levels/TextLevel.hpp"
#include "entities/player.hpp"

namespace qar {
namespace {

Entity* warg_at(Map* map, GridRef cell) {
    Entity* found = nullptr;
    map->for_entities_at(cell, [&](Entity& e) {
        if (e.get_archetype() == Archetype::get("Warg")) found = &e;
    });
    return found;
}

TEST(LiveControl, ActionsBetweenTicksRunOnTheGamesMapAndAWargCanBePossessed) {
    Game game;
    ASSERT_EQ(Game::current(), &game);
    levels::TextLevel level =
        levels::compile_level("legend\n. Floor\nP Floor IWarg Player\nW Floor Warg\ngrid\nP.W\n");
    Map* map = level.map.release();
    game.set_map(map, false);

    // Picking up with no map current must act on the game's map.
    game.controller.pickup_drop();
    auto* player = static_cast<ent::Player*>(game.get_player());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->e_get_inventory(), Archetype::get("IWarg"));

    int possessed = 0;
    ent::possessed.subscribe([&] { ++possessed; });
    game.controller.use_item();
    EXPECT_EQ(possessed, 1);
    EXPECT_EQ(game.get_player(), warg_at(map, {2, 0}));
    ent::clear_all_signals();
}

}  // namespace
}  // namespace qar
