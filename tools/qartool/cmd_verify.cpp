// qartool verify MAP REPLAY: plays a replay on a map file as the game's
// proof check does and prints the verdict. Exit status 0 when the replay
// proves its claim, 1 when it does not, 2 when a file cannot be read.
//
// qartool verify LEVEL REPLAY --state FILE: plays the whole recording on the
// level (a map file or a text level), whether or not the level ends in it,
// and compares the level's state then with FILE, the output of
// `qartool play --state` (its lines from "tick" on). Prints "state matches",
// or "state differs" and the lines that differ; exit status 0 or 1, and 2
// when a file cannot be read.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Game.hpp"
#include "engine/Replay.hpp"
#include "engine/VerifyReplay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/PlayTrace.hpp"
#include "tools/qartool/headless.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The state block of `qartool play` output: from its "tick" line on.
std::vector<std::string> state_lines(const std::string& text) {
    std::vector<std::string> all = lines_of(text);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].rfind("tick ", 0) == 0) return {all.begin() + long(i), all.end()};
    return {};
}

int compare_state(const std::string& level_path, const std::string& replay_path, const std::string& state_path,
                  std::ostream& out) {
    std::ifstream state_file(state_path, std::ios::binary);
    if (!state_file) {
        std::cerr << "cannot open " << state_path << "\n";
        return 2;
    }
    std::stringstream expected_text;
    expected_text << state_file.rdbuf();
    const std::vector<std::string> expected = state_lines(expected_text.str());
    if (expected.empty()) {
        std::cerr << state_path << ": no state (a \"tick\" line) in it\n";
        return 2;
    }
    std::string bytes;
    if (!qartool::read_level_bytes(level_path, bytes)) return 2;

    qartool::PrivateHome home;
    if (home.dir().empty()) {
        std::cerr << "cannot make a private folder\n";
        return 2;
    }
    qar::levels::BytesLevel level(level_path, bytes, home.dir() / "Save");
    qar::Game game;
    try {
        game.set_level(qar::Level::object(&level), false);
        game.replay = qar::read_replay_file(std::filesystem::path(replay_path)).records;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 2;
    }
    if (game.replay.count_frames() > qar::max_verified_ticks) {
        std::cerr << "error: Replay too long\n";
        return 2;
    }
    // The recording spans its frames; the record that closes it comes with
    // the tick after, which the play that made it never ran.
    const auto frames = game.replay.count_frames();
    game.controller.play(&game.replay);
    try {
        while (game.controller.get_tick() < frames && !game.controller.is_finished() &&
               !(game.result.flags & qar::LevelResult::Ended))
            game.process(0);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 2;
    }
    const std::vector<std::string> actual = lines_of(qar::levels::state_text(game));
    if (actual == expected) {
        out << "state matches\n";
        return 0;
    }
    out << "state differs\n";
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string a = i < actual.size() ? actual[i] : "(none)";
        const std::string e = i < expected.size() ? expected[i] : "(none)";
        if (a != e) out << "- " << e << "\n+ " << a << "\n";
    }
    return 1;
}

qartool::Registration reg{
    "verify", "verify MAP REPLAY | verify LEVEL REPLAY --state FILE", [](const std::vector<std::string>& args) {
        if (args.size() == 4 && args[2] == "--state") {
            qartool::QuietLog quiet;
            return compare_state(args[0], args[1], args[3], quiet.out());
        }
        if (args.size() != 2) {
            std::cerr << "usage: qartool verify MAP REPLAY | verify LEVEL REPLAY --state FILE\n";
            return 2;
        }
        // A level that ends writes its "Replay" file: into the private folder.
        qartool::PrivateHome home;
        if (home.dir().empty()) {
            std::cerr << "cannot make a private folder\n";
            return 2;
        }
        qartool::QuietLog quiet;
        return qar::verify_files(args[0], args[1], quiet.out());
    }};

}  // namespace
