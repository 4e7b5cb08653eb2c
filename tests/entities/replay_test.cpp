// Every fixture played on the running game from its move string, recorded,
// and played again from the recording: both runs end in the same state.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "play.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

// Both runs must agree on these: the result flags and the map saved to bytes, so maps are compared
// byte for byte.
struct EndState {
    std::uint16_t flags = 0;
    std::string map;
};

EndState end_state(Game& game) {
    return {game.result.flags, save_map_bytes(game.get_map())};
}

TEST(FixtureReplay, EveryFixtureReplaysFromItsRecordingToTheSameState) {
    const fs::path save_dir = fs::path(std::getenv("XDG_DATA_HOME")) / "fixture-saves";
    fs::create_directories(save_dir);
    int n = 0;
    // Only .txt fixtures whose compiled level has a solution are played; n counts them, and the
    // final check fails the test if none was found.
    for (const auto& entry : fs::directory_iterator(QAR_ENTITY_FIXTURES)) {
        if (entry.path().extension() != ".txt") continue;
        const std::string text = test::fixture_text(entry.path().filename());
        const levels::TextLevel compiled = levels::compile_level(text);
        if (compiled.solution.empty()) continue;
        ++n;
        SCOPED_TRACE(entry.path().filename().string());
        const fs::path save = save_dir / entry.path().stem();
        // Both games play this one level object, built from the compiled map's bytes with a save
        // path named after the fixture.
        const levels::BytesLevel level(entry.path(), save_map_bytes(compiled.map.get()), save);

        Game live;
        live.set_level(Level::object(&level), false);
        levels::play_moves(live, levels::parse_moves(compiled.solution));
        // Let a level that is still running settle, as a replay's end does.
        if (!(live.result.flags & LevelResult::Ended)) live.process(0);
        const EndState played = end_state(live);
        // The recording is taken from the live game after its end state has been captured.
        const Replay recording = levels::recorded_replay(live);

        // Clearing the save at this path means the replayed game does not start from anything the
        // live run left there.
        SaveState(save).clear();
        Game again;
        again.set_level(Level::object(&level), false);
        again.play_replay(Level::object(&level), recording, 1);
        // Ticks until the replay controller finishes; the cap of 100000 keeps a replay that never
        // finishes from hanging the test.
        for (int t = 0; t < 100000 && !again.controller.is_finished(); ++t) again.process(0);
        // This is the same settling step as the live run, so both end states are taken at the same
        // point.
        if (!(again.result.flags & LevelResult::Ended)) again.process(0);
        const EndState replayed = end_state(again);
        EXPECT_EQ(replayed.flags, played.flags);
        EXPECT_EQ(replayed.map, played.map);
    }
    EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace qar
