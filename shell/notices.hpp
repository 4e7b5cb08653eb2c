#pragma once
// Words for the player about their files that the game could not put right
// by itself (a folder it could not make, a store it could not read). They
// are logged at once and wait until the interface can show them.
#include <string>

namespace qar {

// Logs the text and queues it for the player; a text already queued or
// shown in this run is not queued again.
void tell_player(const std::string& text);

// Takes the oldest queued text; false when none waits.
bool next_player_notice(std::string& text);

// Forgets every text, queued or shown, as at start-up (tests).
void reset_player_notices();

}  // namespace qar
