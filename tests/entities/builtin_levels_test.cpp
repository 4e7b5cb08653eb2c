// Every built-in level is winnable from every start the hub gives it: its
// text compiles to the map that the asset pack holds, and from each start
// (the hub's entrance, with the progress the campaign has given the player
// by then) its solution from there played on the running game as the
// built-in level (so the campaign's level scripts apply) wins, and the
// recording of that play verifies as a proof of the win. The chain's levels
// 101-104 are not won but left upward through their top entrance, and a
// recording of that is checked as the proof of a level left at that cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/GameProgress.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "engine/VerifyReplay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/Packfile.hpp"
#include "shell/Storage.hpp"
#include "shell/system.hpp"
#include "campaign_scope.hpp"
#include "tools/levelc/builtin_levels.hpp"
#include "tools/levelc/campaign_starts.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

const fs::path k_levels = fs::path(QAR_ENTITY_FIXTURES) / ".." / ".." / ".." / "assets" / "levels";

// Levels 101-104 are passed by leaving them upward (the hub then chains on).
bool left_upward(int n) { return n >= 101 && n <= 104; }

bool holds_hard_ball(int n) { return levels::level_holds_hard_ball(k_levels, n); }

void clear_progress_store() {
    std::vector<std::string> keys;
    for (const auto& kv : g_progress.values()) keys.push_back(kv.first);
    for (const std::string& key : keys) g_progress.set(key, "");
}

TEST(BuiltinLevels, EverySolutionWinsAndItsRecordingProvesTheWin) {
    test::CampaignScope campaign;  // the campaign's level scripts apply, as in the game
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

        // A solution from a start the hub never gives would never be proved.
        for (const auto& [name, moves] : compiled.entrance_solutions) {
            bool used = false;
            for (const levels::HubStart& start : levels::hub_starts(n)) used = used || start.solution == name;
            EXPECT_TRUE(used) << "\"solution-from " << name << "\" names no start the hub gives the level";
        }

        const Level level = Level::make(Level::BuiltIn, n);
        for (const levels::HubStart& start : levels::hub_starts(n)) {
            SCOPED_TRACE("from " + (start.marker.empty() ? std::string("its own start") : levels::start_name(start)));
            const auto from = compiled.entrance_solutions.find(start.solution);
            const std::string& moves = from == compiled.entrance_solutions.end() ? compiled.solution : from->second;
            const levels::HubEntrance entrance(start);
            clear_progress_store();
            Game live;
            levels::give_progress(*quest_of(live), n, start, holds_hard_ball);
            live.set_level(level, false);
            levels::play_moves(live, levels::parse_moves(moves));
            ReplayFile proof;
            if (left_upward(n)) {
                ASSERT_TRUE(live.result.flags & LevelResult::Entrance)
                    << "the solution does not leave the level; flags " << live.result.flags;
                EXPECT_EQ(live.result.direction, Direction::up) << "the chain is left upward";
                const GridRef last = live.get_last_square();
                proof.header["OU"] = "L";
                proof.header["LL"] = std::to_string(last.x) + "/" + std::to_string(last.y);
            } else {
                ASSERT_TRUE(live.result.flags & LevelResult::Won)
                    << "the solution does not win; flags " << live.result.flags;
                proof.header["OU"] = "W";
            }
            proof.records = levels::recorded_replay(live);
            const fs::path file = proofs / (levels::builtin_level_name(n) + start.solution);
            ASSERT_TRUE(write_replay_file(file, proof));

            clear_progress_store();
            Game checker;
            levels::give_progress(*quest_of(checker), n, start, holds_hard_ball);
            checker.set_level(level, false);
            const ReplayVerdict verdict = VerifyReplay(checker, file);
            EXPECT_TRUE(verdict.ok) << verdict.error;
            EXPECT_EQ(verdict.outcome, left_upward(n) ? 'L' : 'W');
        }
    }
}

}  // namespace
}  // namespace qar
