// The three enemies with rules of their own: the Warg the player can
// possess, the AI enemy steered by the steering module, and the drone that
// follows whoever leaves the cell ahead of it.
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "engine/ai.hpp"
#include "engine/signals.hpp"
#include "entities/enemies.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"

namespace qar::ent {

void Warg::e_use_item() {
    Player* player = Player::get_instance(get_map());
    if (!player) return;
    hand_control_to(get_map(), player);
    possessed.raise();
}

void Warg::on_die() {
    Map* map = get_map();
    if (controlled_entity(map) == this) hand_control_to(map, Player::get_instance(map));
    Enemy::on_die();
}

void AI::on_add() {
    mod_ai->reset();
    Enemy::on_add();
}

void AI::on_die() {
    kind<"Key">()->spawn(get_map(), square());
    mod_ai->reset();
    Enemy::on_die();
}

void AI::process() {
    GridMover::process();
    mod_ai->process(*this);
}

// The module answers for the AI enemy processed last, whichever one asks.
Direction AI::decide() const { return mod_ai->decide(); }

void Drone::on_depart() {
    // The leader is the mover in the cell the drone moves into; the drone
    // takes its way and its pace.
    const Direction own = quantize(delta);
    if (const GridMover* leader = gm_at(get_map(), square() + own)) {
        set_orientation(quantize(leader->delta));
        ticks_per_move = leader->ticks_per_move;
    } else {
        ticks_per_move = enemy_ticks_per_move;
    }
}

}  // namespace qar::ent

namespace qar::ent {

namespace {

// The program-wide game, when it is running this map.
Game* game_of(Map* map) {
    Game* game = Game::current();
    return game && map && game->get_map() == map ? game : nullptr;
}

}  // namespace

// Control lives in the game; without one running the map (a map examined on
// its own) the map's player counts as controlled.
Entity* controlled_entity(Map* map) {
    if (Game* game = game_of(map)) return game->get_player();
    return Player::get_instance(map);
}

void hand_control_to(Map* map, Entity* e) {
    if (Game* game = game_of(map)) game->set_player(e);
}

}  // namespace qar::ent
