// Replay verification: verdicts on recorded and damaged proofs, the tick
// cap, the proof's instance update and the command-line check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <sstream>

#include "engine/Game.hpp"
#include "engine/VerifyReplay.hpp"
#include "game_levels.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh Game and two one-row file levels built under its own folder: "win", which
// the recorded walk to the right wins, and "loss", where the same walk loses.
class Verify : public ::testing::Test {
protected:
    void SetUp() override {
        // The test kinds are registered before the FileLevels below are built from their rows.
        test::register_kinds();
        // The process id and the test name both go into the folder name, so separate runs and
        // separate tests do not share files.
        dir_ = fs::path(::testing::TempDir()) / ("verify_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything left under this name by an earlier run is removed before the new level files
        // are written.
        fs::remove_all(dir_);
        // The user folder ("Replay", "Proofs") of this test alone: test
        // cases of one program may run at the same time.
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        win_level_ = std::make_unique<test::FileLevel>(dir_ / "win", test::Rows{"@..E"});
        loss_level_ = std::make_unique<test::FileLevel>(dir_ / "loss", test::Rows{".@X"});
        game_ = std::make_unique<Game>();
    }
    void TearDown() override {
        // The game is released before the folder holding its level and replay files is removed.
        game_.reset();
        fs::remove_all(dir_);
    }

    // Plays the level live holding right until it ends; the replay file.
    ReplayFile record(const test::FileLevel& level) {
        // The level is loaded fresh, so every recording starts from tick 0 on an untouched map.
        game_->set_level(level.level(), false);
        game_->on_directional_input(Direction::right);
        // At most 100 ticks are run, and the loop stops on the first tick that sets result.flags;
        // the recorded win ends well inside that limit, after 27 ticks.
        for (int t = 0; t < 100 && !game_->result.flags; ++t) game_->process();
        game_->on_directional_input(Direction::nowhere);
        // The live play leaves its replay at the system replay path, which falls in this test's
        // XDG_DATA_HOME; it is read back from there.
        return read_replay_file(system::get_replay_path());
    }

    // Verdicts writes every case to the one name "case", and LossesProveOnlyTheirLastSquare reuses
    // "lost", so each write supplies what the next check reads.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        test::write_file(p, bytes);
        return p;
    }

    // VerifyReplay plays on the game as it stands, so the level is set again before every check.
    ReplayVerdict verify(const test::FileLevel& level, const fs::path& file) {
        game_->set_level(level.level(), false);
        return VerifyReplay(*game_, file);
    }

    fs::path dir_;
    // The levels are held by pointer because they can only be built once SetUp knows dir_.
    std::unique_ptr<test::FileLevel> win_level_;
    std::unique_ptr<test::FileLevel> loss_level_;
    std::unique_ptr<Game> game_;
};

TEST_F(Verify, RecordedWinProvesItself) {
    const ReplayFile won = record(*win_level_);
    // The length 4 is needed because the expected bytes contain NULs, which would otherwise end
    // the literal early.
    EXPECT_EQ(won.records.bytes(), std::string("\x00\x04\x1B\x00", 4));
    const ReplayVerdict v = verify(*win_level_, write("won", replay_file_bytes(won)));
    EXPECT_TRUE(v.ok) << v.error;
    EXPECT_EQ(v.error, "");
    EXPECT_EQ(v.outcome, 'W');
    EXPECT_EQ(v.claimed, "W");
    EXPECT_EQ(v.file_version, 2);
    // A win carries no last location, so the verdict holds GridRef(0, 0) and empty text.
    EXPECT_EQ(v.last, GridRef(0, 0));
    EXPECT_EQ(v.last_text, "");
    EXPECT_EQ(v.ticks, 27);  // the sum of the record ticks
    EXPECT_FALSE(v.no_player);
    // Verifying twice gives the same verdict.
    EXPECT_EQ(verify(*win_level_, dir_ / "won").ticks, 27);
}

// Each case damages the recorded win in a single way and checks both the error and the file
// version the verdict reports.
TEST_F(Verify, Verdicts) {
    const ReplayFile won = record(*win_level_);
    // Each change works on a copy of the recording, so every case starts from the undamaged proof.
    auto with = [&](const std::function<void(ReplayFile&)>& change) {
        ReplayFile f = won;
        change(f);
        return replay_file_bytes(f);
    };
    auto records = [](std::initializer_list<std::pair<int, int>> list) {
        Replay r;
        for (auto [ticks, code] : list) r.append(ticks, code);
        return r;
    };
    std::string v3 = replay_file_bytes(won);
    // Index 6 is the byte right after the six-character magic; the "no version byte" case, which
    // stops there, shows this.
    v3[6] = 3;
    std::string vneg = v3;
    // A 0xFF byte comes back as version -1, so the version byte is read as signed.
    vneg[6] = char(0xFF);
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
        int version;
    };
    // Files that fail the magic check report version 0. Once the magic passes, the version that
    // was read is reported even when a later check fails, which is 2 for the recorded file.
    const Case cases[] = {
        {"five bytes", "QARDQ", "Not a replay", 0},
        {"wrong magic", "QARDQM\x02", "Not a replay", 0},
        {"version 3", v3, "Unknown replay version", 3},
        {"version -1", vneg, "Unknown replay version", -1},
        {"no version byte", "QARDQR", "Unknown replay version", 0},
        {"no outcome", with([](ReplayFile& f) { f.header.erase("OU"); }), "Garbage outcome", 2},
        {"garbage outcome", with([](ReplayFile& f) { f.header["OU"] = "X"; }), "Garbage outcome", 2},
        {"win with a last location", with([](ReplayFile& f) { f.header["LL"] = "0/0"; }), "Inconsistent", 2},
        {"loss without one", with([](ReplayFile& f) { f.header["OU"] = "L"; }), "Inconsistent", 2},
        {"claims a loss", with([](ReplayFile& f) { f.header["OU"] = "L", f.header["LL"] = "3/0"; }),
         "Outcome mismatch", 2},
        {"cut before the win", with([&](ReplayFile& f) { f.records = records({{0, 4}, {10, 5}}); }),
         "Replay ends before win/loss with player at [1 0]", 2},
        {"cut record", with([&](ReplayFile& f) { f.records.append(records({{0, 4}})); }) + "\xFF\x2C",
         "Corrupt replay", 2},
        {"cut header", std::string("QARDQR\x02\x01\x02OU", 11), "Corrupt replay", 2},
    };
    for (const Case& c : cases) {
        const ReplayVerdict v = verify(*win_level_, write("case", c.bytes));
        EXPECT_FALSE(v.ok) << c.what;
        EXPECT_EQ(v.error, c.error) << c.what;
        EXPECT_EQ(v.file_version, c.version) << c.what;
    }
    // A path that does not exist gives "Bad file" rather than any of the format errors.
    EXPECT_EQ(verify(*win_level_, dir_ / "missing").error, "Bad file");
}

TEST_F(Verify, LossesProveOnlyTheirLastSquare) {
    ReplayFile lost = record(*loss_level_);
    EXPECT_EQ(lost.header["OU"], "L");
    EXPECT_EQ(lost.header["LL"], "0/0");
    // The game writes every loss at 0/0; this player died on (2, 0).
    ReplayVerdict v = verify(*loss_level_, write("lost", replay_file_bytes(lost)));
    // The verifier replays the loss and compares the claimed LL with the square where the player
    // actually died.
    EXPECT_EQ(v.error, "Claimed LL (0/0) is divergent from 2/0");
    lost.header["LL"] = "2/0";
    v = verify(*loss_level_, write("lost", replay_file_bytes(lost)));
    EXPECT_TRUE(v.ok) << v.error;
    EXPECT_EQ(v.outcome, 'L');
    EXPECT_EQ(v.last, GridRef(2, 0));
    EXPECT_EQ(v.last_text, "2/0");
    // After the loss no player is left, and the verdict marks this with no_player.
    EXPECT_TRUE(v.no_player);
}

TEST_F(Verify, RefusesReplaysLongerThanTheCap) {
    // Seventeen filler records ask for 17 x 65535 ticks in 68 bytes.
    ReplayFile f;
    f.header["OU"] = "W";
    // This one append asks for 17 x 65535 ticks, which the file stores as the seventeen records
    // described above.
    f.records.append(17 * 65535, 0);
    const ReplayVerdict v = verify(*win_level_, write("long", replay_file_bytes(f)));
    EXPECT_EQ(v.error, "Replay too long");
    // Tick 0 shows that the length is refused before any tick is played.
    EXPECT_EQ(game_->controller.get_tick(), 0);  // nothing was played
}

TEST_F(Verify, PlayVersionComesFromTheFile) {
    ReplayFile won = record(*win_level_);
    won.version = 0;
    const ReplayVerdict v = verify(*win_level_, write("v0", replay_file_bytes(won)));
    EXPECT_EQ(v.file_version, 0);
    // Verifying a version-0 file leaves the global play version at 0, and the next set_level puts
    // it back to 1.
    EXPECT_EQ(g_play_version, 0);
    game_->set_level(win_level_->level(), false);
    EXPECT_EQ(g_play_version, 1);
}

// Only the "IN" value may change; the whole file is compared with the expected bytes.
TEST_F(Verify, UpdateProofChangesOnlyTheInstance) {
    ReplayFile f = record(*win_level_);
    f.header["ID"] = "ABC123";
    f.header["IN"] = "OLD";
    const fs::path p = write("proof", replay_file_bytes(f));
    UpdateProof(p, "NEWINSTANCE");
    ReplayFile expected = f;
    expected.header["IN"] = "NEWINSTANCE";
    EXPECT_EQ(test::read_file(p), replay_file_bytes(expected));
    // A header without "IN" gains one.
    f.header.erase("IN");
    // Version 1 is also covered, so the rewrite keeps whatever version the file declares.
    f.version = 1;
    write("proof", replay_file_bytes(f));
    UpdateProof(p, "X1");
    expected = f;
    expected.header["IN"] = "X1";
    EXPECT_EQ(test::read_file(p), replay_file_bytes(expected));
}

TEST_F(Verify, UpdateProofLeavesBadFilesAlone) {
    std::string v3 = replay_file_bytes(record(*win_level_));
    v3[6] = 3;
    // The three bad files are: too short, version 3, and a header cut after its count byte.
    for (const std::string& bytes : {std::string("QARDQ"), v3, std::string("QARDQR\x02\x03", 8)}) {
        const fs::path p = write("bad", bytes);
        UpdateProof(p, "NEW");
        EXPECT_EQ(test::read_file(p), bytes);
    }
    UpdateProof(dir_ / "missing", "NEW");
    // A missing proof is not created by the update.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// The exit status is 0 when the replay is proved, 1 when it is read but refused, and 2 when either
// file cannot be used.
TEST_F(Verify, CommandLineExitStatus) {
    const fs::path won = write("won", replay_file_bytes(record(*win_level_)));
    std::ostringstream out;
    EXPECT_EQ(verify_files(win_level_->get_path(), won, out), 0);
    EXPECT_NE(out.str().find("verdict: proved\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("ticks: 27\n"), std::string::npos) << out.str();
    out.str("");
    // The win recording checked against the loss level is read but refused, so the status is 1.
    EXPECT_EQ(verify_files(loss_level_->get_path(), won, out), 1);
    EXPECT_NE(out.str().find("error: Outcome mismatch\n"), std::string::npos) << out.str();
    EXPECT_EQ(verify_files(win_level_->get_path(), write("junk", "junk"), out), 2);
    EXPECT_EQ(verify_files(dir_ / "no map", won, out), 2);
    EXPECT_EQ(verify_files(write("junkmap", "QARDQM\x11"), won, out), 2);
}

}  // namespace
}  // namespace qar
