#include "campaign/GameProgress.hpp"
#include "campaign/Superstructure.hpp"
#include "engine/Game.hpp"
#include "entities/player.hpp"

namespace qar {

void install_campaign() {
    Game::make_campaign = make_game_progress;
    // The endless level may move the player back into its central room.
    ent::Player::arrival_hook = [](ent::Player& player) { g_superstructure.player_arrive(player); };
}

}  // namespace qar
