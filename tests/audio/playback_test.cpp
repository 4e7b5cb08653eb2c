// Music and effect playback on a recording back end: where a positional
// effect sounds, which track a level gets, and how the switches and page
// events drive the music.
#include <cstdint>
#include <string>
#include <vector>

#include "RecordingBackend.hpp"
#include "engine/Level.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"

namespace qar::test {
namespace {

using Calls = std::vector<std::string>;

// Starts a level; one with no map file still becomes the current level,
// which is all the choice of track reads.
void enter(Game& game, Level level) {
    // Only CorruptFile is swallowed; any other exception from set_level still fails the test.
    try {
        game.set_level(level, false);
    } catch (const CorruptFile&) {
    }
}

// A source position and the pan expected for a listener at the origin.
struct Placement {
    const char* what;
    Coord source;
    std::string heard;  // "LEFT/RIGHT", or "" for muted
};

TEST_F(AudioTest, PositionalEffectsFadeWithDistanceAndPanTowardTheSource) {
    // No game is needed for positional playback, only a listener position.
    start(nullptr);
    const float listener[3] = {0, 0, 0.5f};
    audio::set_listener_pos(listener);
    // Coordinates are in sub-cell units, so one unit of distance is subdiv.
    constexpr int cell = EngineConfig::subdiv;
    // Straight ahead, both sides are equal. One unit to +x tilts to 191/63 and three units to
    // 223/31. At 11 units ahead both sides drop to 63. At 13.5 units it still sounds at 10/10
    // while 14 is muted, so the cut-off lies between them.
    const Placement cases[] = {
        {"straight ahead within 8 units", {0, 3 * cell}, "127/127"},
        {"one unit to +x is louder on the left", {cell, 0}, "191/63"},
        {"one unit to -x is louder on the right", {-cell, 0}, "63/191"},
        {"three units to +x", {3 * cell, 0}, "223/31"},
        {"11 units ahead: half volume", {0, 11 * cell}, "63/63"},
        {"11 units to +x", {11 * cell, 0}, "122/5"},
        {"just inside the limit", {0, 13 * cell + cell / 2}, "10/10"},
        {"14 units away", {0, -14 * cell}, ""},
        {"far away", {100 * cell, 100 * cell}, ""},
    };
    // load_chunk records a "load 172" even though init loaded that entry; take() drops it so only
    // play calls are compared.
    const audio::Chunk* chunk = audio::load_chunk(172);
    take();
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStdout();
        audio::play(chunk, c.source);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.heard.empty()) {
            EXPECT_EQ(take(), Calls{});
            // The diagnostic starts with the listener position printed to six decimals, then a
            // pos= field.
            EXPECT_NE(out.find("lp=0.000000,0.000000,0.500000\npos="), std::string::npos) << out;
            EXPECT_NE(out.find("> limit (6.00); muted.\n"), std::string::npos) << out;
        } else {
            EXPECT_EQ(take(), Calls{"play 172 " + c.heard});
            EXPECT_EQ(out, "");
        }
    }
}

// With effects off, loads still go through: load_chunk and the published event each load, but no
// play call is recorded, while start_music still halts and starts track 224.
TEST_F(AudioTest, TheEffectsSwitchSilencesEveryEffectButNotTheMusic) {
    Game game;
    enter(game, Level::make(Level::BuiltIn, 102));
    start(&game);
    const audio::Chunk* chunk = audio::load_chunk(172);
    audio::configure(false, true);
    audio::play(chunk);
    audio::play(chunk, Coord{0, 0});
    audio::ui_event("published");
    audio::start_music();
    EXPECT_EQ(take(), (Calls{"load 172", "load 211", "halt", "music 224"}));
    // Switched back on, an effect with no position plays centred.
    audio::configure(true, true);
    audio::play(chunk);
    EXPECT_EQ(take(), Calls{"play 172 128/128"});
}

struct TrackCase {
    const char* what;
    Level level;
    int entry;  // 0: no track
};

// Own levels are numbered by their place in this list; the track comes from the first 16 bytes of
// the instance string. The indices in the comments follow the order init loads tracks: 0 is 135, 1
// is 138, 3 is 154 and 4 is 141.
TEST_F(AudioTest, EachLevelGetsItsTrack) {
    LocalLevel::list() = {
        {"a", "AAAAAAAAAAAAAAAB"},     // sum 1041: index 1
        {"b", "BAAAAAAAAAAAAAAA"},     // the same sum
        {"c", "AAAAAAAAAAAAAAAAzzz"},  // only 16 bytes count: 1040, index 0
        {"d", "\xC8" "AAAAAAAAAAAAAAA"},  // bytes are signed: 919, index 4
        {"e", std::string(16, '\x80')},  // -2048 as an unsigned 32-bit sum: index 3
        {"f", ""},
    };
    LocalEdit::list() = {{7, "AAAAAAAAAAAAAAAB"}};
    const TrackCase cases[] = {
        {"level 1", Level::make(Level::BuiltIn, 1), 138},
        {"level 101 has its own track", Level::make(Level::BuiltIn, 101), 204},
        {"level 102", Level::make(Level::BuiltIn, 102), 224},
        {"level 105", Level::make(Level::BuiltIn, 105), 135},
        {"level 200 has none", Level::make(Level::BuiltIn, 200), 0},
        {"own level", Level::make(Level::Own, 0), 138},
        {"own level with the same sum", Level::make(Level::Own, 1), 138},
        {"own level, long instance", Level::make(Level::Own, 2), 135},
        {"own level, high byte", Level::make(Level::Own, 3), 141},
        {"own level, negative sum", Level::make(Level::Own, 4), 154},
        {"own level without an instance", Level::make(Level::Own, 5), 135},
        {"local edit", Level::make(Level::Edit, 0), 138},
        {"service instance 4081", Level::make(Level::Service, 4081), 141},
    };
    // One game is reused; each case only replaces its current level.
    Game game;
    start(&game);
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.what);
        enter(game, c.level);
        // Null when the level has no track, and then compared as entry 0.
        audio::Music* m = audio::get_music();
        EXPECT_EQ(m ? m->entry : 0, c.entry);
    }
    // The lists are global; emptying them keeps these entries out of later tests.
    LocalLevel::list().clear();
    LocalEdit::list().clear();
}

// With no game, no track is chosen and start_music records nothing, not even a halt.
TEST_F(AudioTest, NoGameNoTrack) {
    start(nullptr);
    EXPECT_EQ(audio::get_music(), nullptr);
    audio::start_music();
    EXPECT_EQ(take(), Calls{});
}

// Entering level 200, which has no track, leaves 204 playing: the second start_music adds no call.
TEST_F(AudioTest, ALevelWithoutATrackLeavesTheMusicPlaying) {
    Game game;
    start(&game);
    enter(game, Level::make(Level::BuiltIn, 101));
    audio::start_music();
    enter(game, Level::make(Level::BuiltIn, 200));
    audio::start_music();
    EXPECT_EQ(take(), (Calls{"halt", "music 204"}));
}

struct Step {
    const char* action;  // "ui NAME", "configure SOUND MUSIC", "start", "stop"
    Calls calls;
};

// Maps a step's text onto one audio call. rfind from position 0 is a prefix test, and "ui " is
// stripped before the event name is passed on.
void act(const std::string& action) {
    if (action.rfind("ui ", 0) == 0) return audio::ui_event(action.c_str() + 3);
    if (action == "start") return audio::start_music();
    if (action == "stop") return audio::stop_music();
    // In "configure 1 0" the sound digit sits at index 10 and the music digit at index 12.
    if (action.rfind("configure ", 0) == 0) return audio::configure(action[10] == '1', action[12] == '1');
    // FAIL only returns from this helper; the sequence goes on with its remaining steps.
    FAIL() << "unknown action " << action;
}

// paused and stopped are the audio flags expected after the last step.
struct Sequence {
    const char* what;
    std::vector<Step> steps;
    bool paused;
    bool stopped;
};

// Turning the music off and on restarts the track, and pauses it again if it was paused. The pause
// sound 181 and the publish sound 211 load on first use only. enter-ready replays the track only
// after stop has marked it stopped.
TEST_F(AudioTest, SwitchesAndPageEventsDriveTheMusic) {
    const Sequence sequences[] = {
        {"the same music value never restarts the track",
         {{"start", {"halt", "music 224"}}, {"configure 1 1", {}}, {"configure 0 1", {}}},
         false, false},
        {"off and on again restarts the track",
         {{"start", {"halt", "music 224"}}, {"configure 1 0", {"halt"}}, {"configure 1 1", {"halt", "music 224"}}},
         false, false},
        {"a paused track comes back paused",
         {{"ui pause", {"load 181", "play 181 128/128", "pause"}},
          {"configure 1 0", {"halt"}},
          {"configure 1 1", {"halt", "music 224", "pause"}}},
         true, false},
        {"the pause sound is loaded once",
         {{"ui pause", {"load 181", "play 181 128/128", "pause"}},
          {"ui pause", {"play 181 128/128", "pause"}},
          {"ui unpause", {"resume"}}},
         false, false},
        {"unpause with the music off changes nothing",
         {{"stop", {"fade 100"}}, {"ui pause", {"load 181", "play 181 128/128", "pause"}},
          {"configure 1 0", {"halt"}}, {"ui unpause", {}}},
         true, true},
        {"switching the music on clears the stopped mark",
         {{"configure 1 0", {"halt"}}, {"stop", {"fade 100"}}, {"configure 1 1", {"halt", "music 224"}}},
         false, false},
        {"ready replays a stopped track only",
         {{"ui enter-ready", {}}, {"stop", {"fade 100"}}, {"ui enter-ready", {"halt", "music 224"}},
          {"ui enter-ready", {}}},
         false, false},
        {"ready with the music off",
         {{"stop", {"fade 100"}}, {"configure 1 0", {"halt"}}, {"ui enter-ready", {}}},
         false, true},
        {"the hub and two service pages fade the music out",
         {{"ui enter-overworld", {"fade 100"}}, {"ui enter-gorvale-leaderboard", {"fade 100"}},
          {"ui enter-gorvale-level", {"fade 100"}}, {"ui enter-options", {}}, {"ui enter-overworld2", {}}},
         false, true},
        {"publishing sounds, loaded once",
         {{"ui published", {"load 211", "play 211 128/128"}}, {"ui published-changes", {"play 211 128/128"}}},
         false, false},
    };
    // TearDown and SetUp are called by hand to give each sequence a fresh back end and signals,
    // with level 102 current so the track is 224.
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        TearDown();
        SetUp();
        Game game;
        enter(game, Level::make(Level::BuiltIn, 102));
        start(&game);
        for (const Step& step : s.steps) {
            SCOPED_TRACE(step.action);
            act(step.action);
            EXPECT_EQ(take(), step.calls);
        }
        // In "ready with the music off", stopped stays true because enter-ready replays nothing
        // while the music switch is off.
        EXPECT_EQ(audio::paused, s.paused);
        EXPECT_EQ(audio::music_stopped, s.stopped);
    }
}

}  // namespace
}  // namespace qar::test
