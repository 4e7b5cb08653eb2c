#pragma once
// The built-in levels' solutions recorded as proofs, for the benchmarks that
// time their verification. Needs the campaign installed and the progress
// kept in memory by the caller.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/Replay.hpp"
#include "engine/VerifyReplay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "tools/levelc/builtin_levels.hpp"

namespace qar::bench {

struct BuiltinProof {
    int level;
    std::filesystem::path file;
};

inline ReplayVerdict verify_builtin(int level, const std::filesystem::path& proof) {
    Game checker;
    checker.set_level(Level::make(Level::BuiltIn, level), false);
    return VerifyReplay(checker, proof);
}

// Each level's solution after the moves `before` (empty, or ending in a
// blank), written into `dir`. Only wins count: the chain's levels are left
// rather than won, and a few need the campaign's progress. The wins save the
// campaign's progress, and a level whose script reads it may play otherwise
// afterwards: only the proofs that still hold are kept.
inline std::vector<BuiltinProof> record_builtin_proofs(const std::filesystem::path& dir, const std::string& before) {
    const std::filesystem::path levels_dir = std::filesystem::path(QAR_SOURCE_DIR) / "assets" / "levels";
    std::vector<BuiltinProof> proofs;
    for (const int n : levels::builtin_level_numbers()) {
        bool own = false;
        const std::string text = levels::builtin_level_text(levels_dir, n, "", &own);
        if (!own) continue;
        Game live;
        live.set_level(Level::make(Level::BuiltIn, n), false);
        levels::play_moves(live, levels::parse_moves(before + levels::compile_level(text).solution));
        if (!(live.result.flags & LevelResult::Won)) continue;
        ReplayFile proof;
        proof.header["OU"] = "W";
        proof.records = levels::recorded_replay(live);
        const std::filesystem::path file = dir / levels::builtin_level_name(n);
        write_replay_file(file, proof);
        proofs.push_back({n, file});
    }
    std::erase_if(proofs, [](const BuiltinProof& p) { return !verify_builtin(p.level, p.file).ok; });
    return proofs;
}

}  // namespace qar::bench
