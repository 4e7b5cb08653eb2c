// Playing a replay file on the running game, the way a downloaded replay is
// played, and showing it on the playing page.
#include <string>

#include "desktop/Desktop.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "ui/GUI.hpp"

namespace qar::Desktop {

namespace {

// A file that is not a replay at all is a corrupt replay; one written by a
// newer program is a file this program cannot read.
ReplayFile read_for_playing(const std::filesystem::path& path) {
    try {
        return read_replay_file(path);
    } catch (const ReplayError& e) {
        const std::string error = e.what();
        if (error == "Not a replay") throw ReplayError("Corrupt replay");
        if (error == "Unknown replay version") throw CorruptFile();
        throw;
    }
}

}  // namespace

void replay(Level level, const std::filesystem::path& path) {
    const ReplayFile file = read_for_playing(path);
    get_game()->play_replay(level, file.records, file.version);
    GUI::navigate("playing");
}

}  // namespace qar::Desktop
