// The rules' part of the determinism corpus (tests/engine/corpus.hpp): every
// built-in level's solution played on the running game, every fixture level
// with a solution, and crowded rooms of blocks, enemies, drones, lego, ice
// and force floors drawn at random for every map version from 5 to 17 and
// both play versions while the player wanders. Every tick must hash as
// recorded; a level whose text changed must be recorded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "campaign_scope.hpp"
#include "tests/engine/corpus.hpp"
#include "play.hpp"
#include "tools/levelc/builtin_levels.hpp"

namespace qar::test {
namespace {

namespace fs = std::filesystem;

// Both roots come from build definitions; the level assets sit three directories above the entity
// fixtures.
const fs::path k_corpus = QAR_CORPUS_DIR;
const fs::path k_levels = fs::path(QAR_ENTITY_FIXTURES) / ".." / ".." / ".." / "assets" / "levels";

class RulesCorpus : public ::testing::Test {
protected:
    // Restores the global play version after each test, so a CrowdedRooms check that stops before
    // resetting it cannot change later tests.
    void TearDown() override { g_play_version = 1; }
};

// The moves on the running game as `play_moves` makes them, hashing the map
// after every tick until the level ends.
Trace play_on_game(Game& game, const std::vector<levels::Move>& moves) {
    Trace trace;
    auto ended = [&] { return (game.result.flags & LevelResult::Ended) != 0; };
    // Stops as soon as the level ends, so a trace never holds ticks after the end.
    auto run = [&](int n) {
        for (int i = 0; i < n && !ended(); ++i) {
            game.process(0);
            trace.add(state_hash(*game.get_map()));
        }
    };
    // Runs a controller action with the game's map made current.
    auto act = [&](auto&& f) {
        MapScope scope(game.get_map());
        f();
    };
    for (const levels::Move& m : moves) {
        if (ended()) break;
        switch (m.kind) {
        case levels::Move::Wait: run(m.ticks); break;
        case levels::Move::PickupDrop: act([&] { game.controller.pickup_drop(); }); run(1); break;
        case levels::Move::UseItem: act([&] { game.controller.use_item(); }); run(1); break;
        default:
            // A direction is held for nine ticks and then released; the release is skipped once
            // the level has ended.
            game.on_directional_input(Direction(static_cast<int>(m.kind)));
            run(9);
            if (!ended()) game.on_directional_input(Direction::nowhere);
        }
    }
    return trace;
}

// The moves on a bare map, as the rule tests play them.
Trace play_on_map(Play& play, const std::vector<levels::Move>& moves) {
    // Unlike play_on_game, this never checks for an end, so every tick of every move is hashed.
    Trace trace;
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) {
            play.tick();
            trace.add(state_hash(*play.map()));
        }
    };
    for (const levels::Move& m : moves) {
        switch (m.kind) {
        case levels::Move::Wait: tick(m.ticks); break;
        case levels::Move::PickupDrop: play.act([](ent::Player& p) { p.e_pickup_drop(); }); tick(1); break;
        case levels::Move::UseItem: play.act([](ent::Player& p) { p.e_use_item(); }); tick(1); break;
        default:
            play.act([&](ent::Player& p) { p.e_set_player_intent(Direction(static_cast<int>(m.kind))); });
            tick(9);
            play.act([](ent::Player& p) { p.e_set_player_intent(Direction::nowhere); });
        }
    }
    return trace;
}

TEST_F(RulesCorpus, BuiltInLevelSolutionsHashAsRecorded) {
    CampaignScope campaign;  // the campaign's level scripts apply, as in the game
    std::string placeholder;
    // The placeholder text is read once and passed to each builtin_level_text call.
    ASSERT_TRUE(levels::read_level_text(k_levels / "placeholder.txt", placeholder));
    Corpus corpus(k_corpus / "builtin.txt");
    for (const int n : levels::builtin_level_numbers()) {
        const std::string text = levels::builtin_level_text(k_levels, n, placeholder);
        // The key is taken from the level text, so a level whose text changes no longer matches
        // its recorded entry.
        corpus.check(levels::builtin_level_name(n), text_key(text), [&] {
            const std::vector<levels::Move> moves = levels::parse_moves(levels::compile_level(text).solution);
            Game game;
            game.set_level(Level::make(Level::BuiltIn, n), false);
            return play_on_game(game, moves);
        });
    }
    corpus.finish();
}

TEST_F(RulesCorpus, FixtureSolutionsHashAsRecorded) {
    std::vector<fs::path> files;
    // Directory iteration order is unspecified, so the files are sorted to give a stable check
    // order.
    for (const auto& f : fs::directory_iterator(QAR_ENTITY_FIXTURES))
        if (f.path().extension() == ".txt") files.push_back(f.path());
    std::sort(files.begin(), files.end());
    Corpus corpus(k_corpus / "fixtures.txt");
    for (const fs::path& file : files) {
        const std::string text = fixture_text(file.filename().string());
        Play probe(text);
        // A probe play reads the level's solution, and fixtures without one are skipped.
        if (probe.level.solution.empty()) continue;
        corpus.check(file.stem().string(), text_key(text), [&] {
            Play play(text);
            return play_on_map(play, levels::parse_moves(play.level.solution));
        });
    }
    corpus.finish();
}

// A walled room of side 6-17 crowded at random, with one player.
std::string draw_room(std::uint32_t seed, int version) {
    std::mt19937 rng(seed);
    // draw(n) gives 0 to n - 1 by modulo, so the width and height each fall between 6 and 17.
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    const int w = 6 + draw(12), h = 6 + draw(12);
    std::string text = "version " + std::to_string(version) + "\n";
    // Three generator values, each between 16 and 100015.
    text += "generator " + std::to_string(16 + draw(100000)) + " " + std::to_string(16 + draw(100000)) + " " +
            std::to_string(16 + draw(100000)) + "\n";
    text += R"(legend
. Floor
# Wall
~ Ice
> ForceR
< ForceL
^ ForceU
v ForceD
o Pit
B Floor Block
H Floor Heavy
I Ice Block
O Floor Oscillator
X Floor Oscillatrix
T Floor Twirlybob
F Floor Flyer
W Floor RWalker
R Floor RRunner
N Floor Negotiator
f Floor Follower
s Floor Shy
m Floor Mimic
a Floor Antimimic
g Floor Warg
A Floor AI
d Floor Drone
r Floor RedLego
P Floor Player
grid
)";
    // Each interior cell draws one character uniformly from this string, with sizeof - 1 leaving
    // out the terminator. Repeated characters weight the draw, and the fourteen dots make Floor
    // the most common.
    const char things[] = "..............#~~><^vo BBBBHHIIOXTFWRNfsmagAdddrrr";
    std::vector<std::string> rows(h, std::string(w, '#'));
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) rows[y][x] = things[draw(sizeof things - 1)];
    // P occurs nowhere in the drawing string, so this places exactly one player, in a random
    // interior cell.
    rows[1 + draw(h - 2)][1 + draw(w - 2)] = 'P';
    for (const std::string& row : rows) text += row + "\n";
    text += "end\n";
    return text;
}

std::vector<levels::Move> wander(std::uint32_t seed, int ticks) {
    // The XOR with a constant gives the move stream a different seed from the room drawn with the
    // same seed.
    std::mt19937 rng(seed ^ 0x85ebca6bu);
    std::vector<levels::Move> moves;
    for (int t = 0; t < ticks;) {
        levels::Move m;
        // Four of the seven values choose a direction move counted as 9 ticks, and the other three
        // set only a wait of 1 to 12 ticks. The loop stops once the count reaches ticks, so a
        // script can run up to 11 ticks past it.
        const int k = static_cast<int>(rng() % 7);
        if (k < 4) {
            // Values 0 to 3 are used directly as move kinds, and both players cast a direction
            // move's kind to Direction.
            m.kind = static_cast<levels::Move::Kind>(k);
            t += 9;
        } else {
            m.ticks = 1 + static_cast<int>(rng() % 12);
            t += m.ticks;
        }
        moves.push_back(m);
    }
    return moves;
}

class CrowdedRooms : public RulesCorpus, public ::testing::WithParamInterface<int> {};

TEST_P(CrowdedRooms, EveryTickHashesAsRecorded) {
    const int play_version = GetParam();
    Corpus corpus(k_corpus / ("rooms-play" + std::to_string(play_version) + ".txt"));
    for (int version = 5; version <= 17; ++version)
        for (int i = 0; i < 8; ++i) {
            // 31 * i + play_version stays below 7000 and is distinct for each room and play
            // version, so every version, room and play version gets its own seed; version 5, room
            // 0 under play version 1 gives 35001.
            const std::uint32_t seed = static_cast<std::uint32_t>(7000 * version + 31 * i + play_version);
            const std::string text = draw_room(seed, version);
            corpus.check("v" + std::to_string(version) + "-" + std::to_string(i), text_key(text), [&] {
                // The global is set inside the lambda and restored afterwards, and TearDown
                // restores it again if an assertion cuts the lambda short.
                g_play_version = play_version;
                Play play(text);
                Trace t = play_on_map(play, wander(seed, 300));
                g_play_version = 1;
                return t;
            });
        }
    corpus.finish();
}

// Play versions 0 and 1 each keep their own corpus file of 13 versions times 8 rooms, with 300
// wandering ticks per room.
INSTANTIATE_TEST_SUITE_P(PlayVersions, CrowdedRooms, ::testing::Values(0, 1));

}  // namespace
}  // namespace qar::test
