#pragma once
// Editor pieces earned by play. Thirty-two kinds stay out of the level
// editor's palette until the player wins a built-in level that holds them;
// kinds of the palette category "Hidden" are never offered. The lock state
// lives in each archetype (0 unlocked, 1 locked, 2 hidden) and the unlocked
// ones are kept in the progress store under "U", in table order.
#include <array>
#include <string>

#include "engine/Level.hpp"

namespace qar {

class Map;

class Unlock {
public:
    // The pieces to earn, in the order of the store's text.
    static const std::array<const char*, 32> unlockables;

    // At start-up, after the progress store was loaded: locks the table's
    // kinds, hides the "Hidden" ones and unlocks those named in "U" (names of
    // no registered kind are skipped).
    static void init();
    // A level was won: for a built-in level every locked kind in its map is
    // unlocked, logged ("Unlock " and the name) and recorded in "U" (in
    // memory; it reaches the disk with the quest's next save).
    static void level_won(Level level, Map* map);

    // The text of "U": the table's unlocked names joined by single spaces.
    static std::string unlocked_text();
};

}  // namespace qar
