#pragma once
// Playing a level headless on the running game from a move string, the way
// `qartool play` and the fixture tests do.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Level.hpp"
#include "engine/Replay.hpp"
#include "entities/levels/TextLevel.hpp"

namespace qar {
class Game;
}

namespace qar::levels {

// A level held as map bytes (a compiled text level or a map file), with the
// save point file of the caller's choice (none when empty).
class BytesLevel : public Level::LevelObject {
public:
    BytesLevel(std::filesystem::path path, std::string bytes, std::filesystem::path save_point = {})
        : path_(std::move(path)), bytes_(std::move(bytes)), save_point_(std::move(save_point)) {}
    std::filesystem::path get_path() const override { return path_; }
    std::unique_ptr<Map> load() const override;
    SaveState get_save_state() const override;

private:
    std::filesystem::path path_;
    std::string bytes_;
    std::filesystem::path save_point_;
};

// Runs the moves on the game until they are used up, the level ends or the
// game's tick reaches `stop_tick` (when not negative): a direction is held
// for one move (9 ticks) and released, P and X act and take one tick, wN
// waits N ticks. A caller that drives more than the game each tick (a view)
// passes its own tick, which must step the game once.
void play_moves(Game& game, const std::vector<Move>& moves, const std::function<void()>& tick = {},
                int stop_tick = -1);

// The whole recording of the level played so far: for a level that ended,
// the replay file the game wrote; otherwise the records kept in its save
// point, then the game's own.
Replay recorded_replay(const Game& game);

}  // namespace qar::levels
