#pragma once
// The running game: the one object that holds the level being played, its
// map, the entity under the player's control, the recording of the player's
// input and the campaign's part (its progress record). It adopts maps, listens
// to their hook lists so that entity rules can end the level, advances the
// simulation one tick at a time, writes the replay and the save point, and
// tells the rest of the program through its own signals. It never calls the
// view, the user interface or audio.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/Controller.hpp"
#include "engine/Level.hpp"
#include "engine/Replay.hpp"
#include "engine/Signal.hpp"
#include "engine/grid.hpp"

namespace qar {

class Entity;
class Map;

// What level-end listeners receive.
struct LevelResult {
    enum Flags : std::uint16_t {
        Ended = 1,
        Won = 2,
        Died = 4,
        Unrecorded = 8,   // won without writing a replay
        Wormhole = 16,
        Hardball = 32,    // won while the map holds an "ExHardball"
        Entrance = 64,    // left through the entrance
        Missile = 128,    // ... carrying the item "Missile"
    };
    std::uint16_t flags = 0;
    GridRef last{0, 0};                         // the controlled entity's cell at the start of the last tick
    Direction direction = Direction::nowhere;  // its facing at the end
};

// Raised while many tiles change kind at once (the quest rewriting a level,
// the team turner); the sound of each change stays silent meanwhile.
extern bool g_mass_transforming;

// Achievement hooks; there is no achievement service on this platform.
namespace achievements {
void get(const char* name);
}

// The campaign's part in a game: the progress record that wins are written
// into, which may rewrite a built-in level as it begins, the endless level
// and the unlocks. The campaign sits above the engine and installs its maker
// (Game::make_campaign) at start-up; a game made without one records nothing.
// The game tells it, in this order: the level chosen (before its map loads),
// the map adopted, the built-in level begun (n > 0), the map's quest events,
// the level won, the level ended.
class GameCampaign {
public:
    virtual ~GameCampaign() = default;
    virtual void level_chosen(Level level) {}
    virtual void map_adopted(Map* map) {}
    virtual void begin_level(int n, Map* map) {}
    virtual void event(int n) {}
    // A built-in level n (0 for any other level) was won.
    virtual void won(int n, Level level, Map* map, bool hardball) {}
    virtual void end_level(int n, const LevelResult& result, Map* map) {}
    // The hard balls the record holds: the pedestals fill up to as many.
    virtual int hard_balls() const { return 0; }
};

class Game {
public:
    using CampaignMaker = std::unique_ptr<GameCampaign> (*)();
    // Makes the campaign part of every game made from now on; null: none.
    static CampaignMaker make_campaign;

    Signal<Map*> map_changed;                  // after a map is adopted
    Signal<Level> level_started;               // raised by the user interface
    Signal<const LevelResult&> level_ended;    // every end of a level
    Signal<> playback_started;
    Signal<> playback_finished;                // in the tick the replay runs out

    LevelResult result;
    Controller controller;
    Replay replay;

    // Adopts the blank map with a player at (0, 0).
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Adopts a map (the game owns it from now on); with create_player, a map
    // without a player gets one at (0, 0) on a cleared cell.
    void set_map(Map* map, bool create_player);
    // Starts a level, from its save point when asked and one exists. A map
    // that cannot be loaded throws, after the level identifier was replaced;
    // the previous map stays adopted.
    void set_level(Level level, bool use_save_point);
    void play_replay(Level level, const Replay& replay, int play_version);
    void set_player(Entity* e);
    void on_directional_input(Direction d);
    // One tick; the time argument is not used.
    void process(float dt = 0);
    void pause() { paused_ = true; }
    void unpause() { paused_ = false; }
    bool is_paused() const { return paused_; }

    void win(bool unrecorded);
    void cheat_win() { win(true); }
    void end(std::uint16_t flags);
    void lose(GridRef) { end(LevelResult::Died); }
    void warp();
    void leave();
    // A save point was used.
    void save();
    // Writes "Replay" (and for own levels and edits the proof) for the level
    // that just ended.
    void save_replay(bool won, GridRef last);

    void on_new_entity(Entity* e);
    void on_player_die(Entity* e);

    // The most recently made game that still exists: the program-wide game,
    // or a replay verification's own game while it runs. Entity rules that
    // act on the running game (the pedestals read its quest) find it here;
    // null when there is none.
    static Game* current();

    GameCampaign& campaign() const { return *campaign_; }
    Map* get_map() const { return map_; }
    Level get_level() const { return level_; }
    int get_level_number() const;
    Entity* get_player() const { return player_; }
    GridRef get_last_square() const { return last_square_; }
    bool get_no_player() const { return no_player_ != 0; }

private:
    void take_control(Entity* e);
    // The proof of an own level or edit; empty for other levels.
    std::filesystem::path proof_path() const;

    std::unique_ptr<GameCampaign> campaign_;
    Level level_ = Level::invalid;
    Map* map_ = nullptr;
    Entity* player_ = nullptr;
    GridRef last_square_{0, 0};
    bool paused_ = false;
    int no_player_ = 0;
    Game* previous_ = nullptr;  // current() before this game was made
};

}  // namespace qar
