#pragma once
// Replay verification: a proof (a replay file) is played on the running
// game without a view and checked against the outcome and last location it
// claims. UpdateProof rewrites the instance name stored in a proof.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "engine/grid.hpp"

namespace qar {

class Game;

struct ReplayVerdict {
    bool ok = false;
    std::string error;      // why verification failed; empty when ok
    int file_version = 0;   // the version byte, sign-extended
    char outcome = 0;       // 'W' or 'L': what the play gave
    bool no_player = false; // the map holds no player at the end
    GridRef last{0, 0};     // a loss's last square; (0, 0) for a win
    std::string last_text;  // that square as x/y; empty for a win
    std::string claimed;    // the file's "OU"
    int ticks = 0;          // ticks played
};

// The most ticks a replay may ask for (about 4.85 hours of play): records of
// long waits cost a few bytes each, so a small file could otherwise keep the
// main thread busy for hours. Longer replays are refused with "Replay too
// long" before anything is played.
constexpr std::int64_t max_verified_ticks = std::int64_t(1) << 20;

// Plays the replay file on the game, which the caller has set to the
// replay's level and unpaused. Leaves g_play_version at the file's version.
ReplayVerdict VerifyReplay(Game& game, const std::filesystem::path& path);

// Sets the "IN" header value of a replay file, keeping every other byte;
// problems are only logged.
void UpdateProof(const std::filesystem::path& path, const char* instance);

// Verifies a replay against a map file on a new game: writes the verdict to
// out and returns 0 when the replay proves its claim, 1 when it does not,
// 2 when the map or the replay cannot be read.
int verify_files(const std::filesystem::path& map, const std::filesystem::path& replay, std::ostream& out);

}  // namespace qar
