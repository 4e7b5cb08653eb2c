#pragma once
// The controller between the player's actions and the controlled entity:
// live, it applies actions; recording, it also appends each one to the
// game's replay with the ticks since the previous record; playing, it takes
// the actions from a replay tick by tick and ignores live input.
//
// Action codes (as stored in replays): 0 none (a time marker), 1-4 intent
// up/left/down/right (the direction's angle + 1), 5 stop, 6 pick up or drop,
// 7 use the carried item.
#include "engine/grid.hpp"

namespace qar {

class Entity;
class Map;
class Replay;

class Controller {
public:
    enum Mode { Live = 0, Recording = 1, Playing = 2, Finished = 3 };

    void set_player(Entity* e) { player_ = e; }
    Entity* get_player() const { return player_; }
    // The map the controlled entity lives on. Live actions arrive between
    // ticks, when no map is current, so the controller makes it current
    // around each action.
    void set_map(Map* map) { map_ = map; }

    // Starts recording into the replay: tick and last recorded tick 0.
    void record(Replay* replay);
    // Starts playing the replay from its current read position.
    void play(Replay* replay);
    // Back to live.
    void stop() { mode_ = Live; }

    void move(Direction d);
    // Records (when recording) and applies a code; ignored while a replay
    // plays or has finished.
    void input(int code);
    void pickup_drop() { input(6); }
    void use_item() { input(7); }
    // When recording and time has passed since the last record, records a
    // time marker.
    void noop();
    // Records the code with the ticks since the last record, in any mode.
    void record(int code);
    // Applies a code to the controlled entity without recording.
    void do_action(int code);
    // One tick, before the map is processed. While playing, applies every
    // record that falls due in this tick; a cut record throws "Corrupt replay".
    void process();

    int get_mode() const { return mode_; }
    bool is_recording() const { return mode_ == Recording; }
    bool is_playing() const { return mode_ == Playing; }
    bool is_finished() const { return mode_ == Finished; }
    int get_tick() const { return tick_; }

private:
    Entity* player_ = nullptr;
    Map* map_ = nullptr;
    int mode_ = Live;
    Replay* replay_ = nullptr;
    int tick_ = 0;
    int last_recorded_ = 0;
    int pending_wait_ = 0;
    int pending_action_ = 0;
};

}  // namespace qar
