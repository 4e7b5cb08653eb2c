#pragma once
// Unlocking of editor pieces by campaign progress.
// Stand-in until the campaign lands: nothing is locked at start-up yet.
#include "engine/Level.hpp"

namespace qar {
class Map;
}

namespace qar::Unlock {
// Marks the pieces that the progress store does not list as unlocked.
void init();
// A level was won: for a built-in level every locked kind on the map becomes
// available, is logged ("Unlock " and its name) and is recorded in the
// progress store.
void level_won(Level level, Map* map);
}  // namespace qar::Unlock
