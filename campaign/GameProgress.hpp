#pragma once
// The campaign's part in every game (engine/Game.hpp, GameCampaign): the
// game's progress record, the endless level and the unlocks.
#include <memory>

#include "campaign/Quest.hpp"

namespace qar {

class Game;
class GameCampaign;

// The campaign's part of one game.
std::unique_ptr<GameCampaign> make_game_progress();

// The progress record a game writes its wins into; null for a game made
// before install_campaign.
Quest* quest_of(Game& game);

// Gives every game made from now on the campaign's part, and lets the
// endless level follow the player. The program calls it at start-up,
// before it makes the game. (Kept in a file of its own: programs that only
// read a game's quest do not link the entity catalogue through it.)
void install_campaign();

}  // namespace qar
