// Every built-in level is winnable: its text compiles to the map that the
// asset pack holds, its solution played on the running game as the built-in
// level (so the campaign's level scripts apply) wins, and the recording of
// that play verifies as a proof of the win.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "engine/VerifyReplay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"
#include "tools/levelc/builtin_levels.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

const fs::path k_levels = fs::path(QAR_ENTITY_FIXTURES) / ".." / ".." / ".." / "assets" / "levels";

TEST(BuiltinLevels, EverySolutionWinsAndItsRecordingProvesTheWin) {
    std::string placeholder;
    ASSERT_TRUE(levels::read_level_text(k_levels / "placeholder.txt", placeholder));
    const fs::path proofs = fs::path(std::getenv("XDG_DATA_HOME")) / "builtin-proofs";
    fs::create_directories(proofs);

    for (const int n : levels::builtin_level_numbers()) {
        bool own = false;
        const std::string text = levels::builtin_level_text(k_levels, n, placeholder, &own);
        SCOPED_TRACE("level " + std::to_string(n) + (own ? "" : " (placeholder)"));
        levels::TextLevel compiled;
        try {
            compiled = levels::compile_level(text);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_FALSE(compiled.solution.empty()) << "a built-in level needs a solution";

        // The pack holds exactly this level.
        unsigned size = 0;
        const void* data = system::get_packfile().read(Level::pack_entry(n), size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(data), size), save_map_bytes(compiled.map.get()))
            << "the pack is stale";

        const Level level = Level::make(Level::BuiltIn, n);
        Game live;
        live.set_level(level, false);
        levels::play_moves(live, levels::parse_moves(compiled.solution));
        ASSERT_TRUE(live.result.flags & LevelResult::Won) << "the solution does not win; flags " << live.result.flags;

        ReplayFile proof;
        proof.header["OU"] = "W";
        proof.records = levels::recorded_replay(live);
        const fs::path file = proofs / levels::builtin_level_name(n);
        ASSERT_TRUE(write_replay_file(file, proof));

        Game checker;
        checker.set_level(level, false);
        const ReplayVerdict verdict = VerifyReplay(checker, file);
        EXPECT_TRUE(verdict.ok) << verdict.error;
        EXPECT_EQ(verdict.outcome, 'W');
    }
}

}  // namespace
}  // namespace qar
