#pragma once
// Music and sound effects. One looping music track at a time, chosen from the
// level being played, and short effects, centred or placed relative to a
// listener. Driven only from outside: the shell starts and switches it, the
// game's and the entities' event signals start tracks and effects through the
// listeners that init installs, pages tell it events by name and the game
// drawing moves the listener. Main thread only; nothing here is ever freed.
#include <vector>

#include "engine/grid.hpp"

namespace qar {
class Entity;
class Game;
namespace audio {

// An effect loaded whole, and a track the mixer streams; `handle` is the
// back end's own object (null when the entry did not load: playing it does
// nothing).
struct Chunk {
    int entry = 0;
    void* handle = nullptr;
};
struct Music {
    int entry = 0;
    void* handle = nullptr;
};

extern bool sound_on;               // effects switch; every effect play tests it
extern bool music_on;               // music switch
extern std::vector<Music*> musics;  // the five level tracks
extern Music* music_pulse;          // the track of built-in level 101
extern Game* game;
extern float listener_pos[3];       // world units, one cell = one unit
extern bool paused;                 // paused by the page event "pause"
extern bool music_stopped;          // faded out by a level end or by a page

// Opens the mixer, loads the tracks and installs the event sound listeners.
void init(Game* game);
// The track for the current level, or null.
Music* get_music();
void start_music();
void stop_music();
void pause_music();
void resume_music();
// Centred.
void play(const Chunk* chunk);
// At a fine position (4096 per cell): attenuated with distance and panned.
void play(const Chunk* chunk, Coord position);
// Switches effects and music (both on at start); may run before init.
void configure(bool sound, bool music);
// A page event: "enter-" and a page name, "pause", "unpause", "published"...
void ui_event(const char* name);
void set_listener_pos(const float* pos);
void process(float dt);
void exit();
void track_entity(Entity* entity);
void untrack_all();

}  // namespace audio
}  // namespace qar
