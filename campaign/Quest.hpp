#pragma once
// The player's progress through the built-in levels: which were won, which
// of their coins were collected, how many were won holding a hard ball, and
// five story events. The record lives inside the running game and is kept in
// the progress store ("Progress" in the user folder, `g_progress`), which
// also holds the keys of other owners:
//
//   "QV"         1, the version of the quest keys          (the quest)
//   "QLF" "QLM"  level flags and coin masks as " k v" pairs (the quest)
//   "QHB" "QF"   hard-ball count and story-event bits       (the quest)
//   "U"          the unlocked editor pieces                 (Unlock)
//   "LastLevel" "LastObject" "CamRotated" "O_<name>"        (the hub)
//
// Besides recording, the quest scripts a built-in level's map when it is
// adopted: kinds are swapped by the progress, the player is placed at the
// entrance through which the hub entered the level, and coins collected
// before are shown collected.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/grid.hpp"

namespace qar {

class Map;
struct LevelResult;

// While set, an adopted built-in map runs no quest script: the editor sets
// it while it reloads the current level for editing.
extern bool g_scripts_disabled;

// The quest's program-wide state as a fresh start has it: the progress store
// empty (its file untouched), scripts on, no entrance source. Tests start
// every case from here.
void reset_quest_state();

class Quest {
public:
    // Bits of `level_flags`.
    static constexpr std::uint8_t won = 1;
    static constexpr std::uint8_t won_hardball = 2;  // won while the map held an "ExHardball"
    static constexpr std::uint8_t left_201 = 4;      // level 201 ended moving left
    static constexpr int levels = 256;

    // How the hub says the level now starting was entered: the name of the
    // hub marker it reached ("" for none) and the direction of the
    // transition that reached it.
    struct Entrance {
        std::string name;
        Direction dir = Direction::nowhere;
    };
    // Where begin_level asks for the entrance. The start-up connects it to
    // the hub; unconnected (tools, tests) no level was entered from the hub.
    static std::function<Entrance()> entrance_source;

    // Indexed by built-in level number; entry 0 stands for every level that
    // is not built-in.
    std::array<std::uint8_t, levels> level_flags{};
    // Levels first won with an "ExHardball" in the map.
    std::uint8_t hard_balls = 0;
    // Story events: bit 0 level 200, 1 level 201, 2 level 204, 3 level 206,
    // 4 level 210.
    std::uint8_t event_flags = 0;
    // Indexed by built-in level number: bit k = that level's k-th coin (in
    // scan order, modulo 32) was collected.
    std::array<std::uint32_t, levels> coin_masks{};

    // Earlier names of two fields, still used by the hub's code: `record` is
    // `level_flags` and `flags` is `event_flags`.
    static constexpr int hardball_count = levels;
    std::array<std::uint8_t, levels>& record = level_flags;
    std::uint8_t& flags = event_flags;

    // Zero-filled, then load().
    Quest();
    // The record belongs to its game: never copied.
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    // Reads the quest keys from the progress store in memory (the shell
    // loaded the store from disk before the game was made).
    void load();
    // Writes the quest keys and saves the whole store to disk.
    void save() const;
    // Clears all progress (other owners' keys stay) and saves.
    void reset();

    // The game adopted the map of built-in level `level` (not 0).
    void begin_level(int level, Map* map);
    // A built-in level ended (won, lost or left), with its map current.
    void end_level(int level, const LevelResult& result, Map* map);
    // A story event of the current level (a CPU was shot); the argument is
    // not used.
    void event(int);
    // The story event of built-in level `level`, whose map is `map`.
    void event_of(int level, Map* map);
    // The kinds that the level scripts above look for in a map (what they
    // turn, move or count): the built-in levels must show each of them.
    static const std::vector<std::string>& script_kinds();

    // The text of "QLF" or "QLM": " k v" for every non-zero entry 0-254.
    std::string flags_text() const;
    std::string masks_text() const;
};

}  // namespace qar
