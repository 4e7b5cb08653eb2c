#pragma once
// Music and sound effects.
// Stand-in until the audio subsystem lands: it keeps the switches only.
namespace qar {
class Game;
namespace audio {
// Opens the mixer and subscribes to the game's signals.
void init(Game* game);
// Switches effects and music on or off (both on at start); may run before init.
void configure(bool effects, bool music);
void process(float dt);
void exit();
}  // namespace audio
}  // namespace qar
