#pragma once
// The view's listeners on game and entity event signals. Game rules never
// call the renderer: these hooks start effects, move the game camera, choose
// the lighting of a new map and record the time stamps (per cell or
// program-wide) from which drawing routines animate what just happened.
// They only read game state and write renderer state.
namespace qar {

class Game;

// Appends the hooks to their signals' listener lists, in a fixed order:
// the game's map-changed signal first (when there is a game), then the
// entity event signals, then the endless level's shift listeners. They stay
// for the whole run.
void subscribe_view_hooks(Game* game);

}  // namespace qar
