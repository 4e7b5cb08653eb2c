// The user's files: whole-file writes through hidden temporaries, the
// temporaries of killed runs removed at start, whole-file reads that tell
// damage from absence, and damaged files kept aside.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "pipe_watch.hpp"
#include "plain_user.hpp"
#include "shell/Storage.hpp"
#include "shell/cache_store.hpp"
#include "shell/files.hpp"
#include "shell/notices.hpp"
#include "shell_fixture.hpp"

using qar::UserFile;
using qar::test::read_file;
using qar::test::write_file;
namespace fs = std::filesystem;

namespace {

class Files : public qar::test::ShellTest {};

TEST_F(Files, WritesLeaveNoVisibleFileButTheTarget) {
    const fs::path path = dir() / "Progress";
    ASSERT_TRUE(qar::write_file_whole(path, "new"));
    EXPECT_EQ(read_file(path), "new");
    // A write killed before its rename leaves a hidden temporary of this form.
    std::string tmp = (dir() / ".Progress.XXXXXX").string();
    const int fd = ::mkstemp(tmp.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(qar::is_temporary_name(fs::path(tmp).filename().string()));
    for (const char* name : {"Progress", ".hidden", "Progress.Ab12Cd", ".Progress", ".Progress.Ab12C!", "Progress.corrupt"})
        EXPECT_FALSE(qar::is_temporary_name(name)) << name;
}

TEST_F(Files, StaleTemporariesAreRemovedEverywhereBelowTheFolder) {
    const fs::path user = user_dir();
    fs::create_directories(user / "Levels");
    fs::create_directories(user / "Save States" / ".S1.abcdef");  // a folder: not ours
    write_file(user / ".Progress.Ab12Cd", "half");
    write_file(user / "Levels" / ".LEVEL1.zz99Yy", "half");
    write_file(user / "Levels" / "LEVEL1", "whole");
    write_file(user / ".hidden", "the player's");
    EXPECT_EQ(qar::remove_stale_temporaries(user), 2);
    EXPECT_FALSE(fs::exists(user / ".Progress.Ab12Cd"));
    EXPECT_FALSE(fs::exists(user / "Levels" / ".LEVEL1.zz99Yy"));
    EXPECT_TRUE(fs::exists(user / "Levels" / "LEVEL1"));
    EXPECT_TRUE(fs::exists(user / ".hidden"));
    EXPECT_TRUE(fs::is_directory(user / "Save States" / ".S1.abcdef"));
    EXPECT_NE(log_text().find("Removed an unfinished write: "), std::string::npos);
}

TEST_F(Files, ReadsTellDamageFromAbsence) {
    const fs::path file = dir() / "file";
    write_file(file, "0123456789");
    fs::create_directories(dir() / "folder");
    struct Case {
        fs::path path;
        std::uintmax_t limit;
        UserFile::Status status;
        std::string bytes, problem;
    };
    const Case cases[] = {
        {dir() / "missing", 100, UserFile::Missing, "", ""},
        {dir() / "missing" / "below", 100, UserFile::Missing, "", ""},
        {file, 10, UserFile::Read, "0123456789", ""},
        {file, 9, UserFile::Damaged, "", "too large"},
        {dir() / "folder", 100, UserFile::Damaged, "", "a folder"},
        {"/dev/null", 100, UserFile::Damaged, "", "unreadable: not a plain file"},
    };
    for (const Case& c : cases) {
        const UserFile f = qar::read_user_file(c.path, c.limit);
        EXPECT_EQ(f.status, c.status) << c.path;
        EXPECT_EQ(f.bytes, c.bytes) << c.path;
        EXPECT_EQ(f.problem, c.problem) << c.path;
    }
}

// A pipe where a file belongs (nobody at its other end) is never opened, so
// nothing waits on it: a read finds it damaged in words the player is told,
// an open to write refuses it, and a whole write replaces it by its rename.
TEST_F(Files, APipeInAFilesPlaceIsNeverOpened) {
    const fs::path path = dir() / "Preferences";
    const struct {
        const char* name;
        std::function<void()> step;
    } cases[] = {
        {"read",
         [&] {
             const UserFile f = qar::read_user_file(path);
             EXPECT_EQ(f.status, UserFile::Damaged);
             EXPECT_EQ(f.problem, "unreadable: not a plain file");
         }},
        {"opened to write",
         [&] {
             std::string problem;
             EXPECT_EQ(qar::open_plain_file(path, O_WRONLY | O_CREAT | O_TRUNC, problem), -1);
             EXPECT_EQ(problem, "unreadable: not a plain file");
         }},
        {"written whole",
         [&] {
             EXPECT_TRUE(qar::write_file_whole(path, "new"));
             EXPECT_EQ(read_file(path), "new");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qar::test::WatchedPipe pipe(path);
        ASSERT_TRUE(pipe.ready());
        EXPECT_TRUE(pipe.returns_promptly(c.step));
        EXPECT_FALSE(pipe.opened());
    }
}

// A folder in the log's place is kept aside like a damaged file; the new log
// starts with what was logged before it opened, the keeping aside included.
TEST_F(Files, TheLogIsWrittenOnlyToAPlainFile) {
    const fs::path path = dir() / "Game Log.txt";
    fs::create_directories(path / "inside");
    qar::init_log(path);
    qar::log << "after\n";
    EXPECT_TRUE(fs::is_directory(path.string() + ".corrupt/inside"));
    ASSERT_TRUE(fs::is_regular_file(path));
    const std::string text = read_file(path);
    EXPECT_NE(text.find("(a folder) kept as "), std::string::npos) << text;
    EXPECT_NE(text.find("after\n"), std::string::npos) << text;
}

TEST_F(Files, DamagedFilesAndFoldersAreKeptAsideReplacingOlderOnes) {
    const fs::path path = dir() / "Controls";
    fs::create_directories(path.string() + ".corrupt/old");
    write_file(path, "damaged");
    EXPECT_EQ(qar::set_aside(path, "why"), fs::path(path.string() + ".corrupt"));
    EXPECT_EQ(read_file(path.string() + ".corrupt"), "damaged");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NE(log_text().find("(why) kept as "), std::string::npos);

    // A whole-file write over a folder keeps the folder aside and writes.
    fs::create_directories(path / "inner");
    ASSERT_TRUE(qar::write_file_whole(path, "bindings\n"));
    EXPECT_EQ(read_file(path), "bindings\n");
    EXPECT_TRUE(fs::is_directory(path.string() + ".corrupt/inner"));
}

// A file where one of the game's folders should be stops nothing: it is kept
// aside like a damaged file and the folder is made, with nothing to tell.
TEST_F(Files, AFileWhereAFolderShouldBeIsKeptAsideAndTheFolderMade) {
    const struct {
        const char* name;
        std::function<fs::path()> get;
    } folders[] = {
        {"Logs", qar::system::get_log_dir},
        {"Save States", qar::system::get_save_states_dir},
        {"Cache", qar::system::get_cache_dir},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.name);
        const fs::path path = user_dir() / f.name;
        write_file(path, "a file");
        EXPECT_EQ(f.get(), path);
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_EQ(read_file(path.string() + ".corrupt"), "a file");
    }
    // The user folder itself.
    fs::remove_all(user_dir());
    write_file(user_dir(), "a file");
    EXPECT_EQ(qar::system::get_log_dir(), user_dir() / "Logs");
    EXPECT_TRUE(fs::is_directory(user_dir() / "Logs"));
    EXPECT_EQ(read_file(user_dir().string() + ".corrupt"), "a file");
    EXPECT_NE(log_text().find("(a file where a folder should be) kept as "), std::string::npos);
    std::string notice;
    EXPECT_FALSE(qar::next_player_notice(notice)) << notice;
}

// Where no folder can be made (the data folder lies below a file), every
// path is still answered and the player is told once, of the cause alone.
TEST_F(Files, AFolderThatCannotBeMadeIsToldToThePlayerOnce) {
    write_file(dir() / "blocked", "");
    ::setenv("XDG_DATA_HOME", (dir() / "blocked" / "data").c_str(), 1);
    const fs::path user = dir() / "blocked" / "data" / "Dromquilex";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(qar::system::get_user_dir(), user);
        EXPECT_EQ(qar::system::get_log_dir(), user / "Logs");
        EXPECT_EQ(qar::system::get_save_states_dir(), user / "Save States");
    }
    EXPECT_FALSE(qar::make_user_folder(user / "Proofs"));
    std::string notice;
    ASSERT_TRUE(qar::next_player_notice(notice));
    EXPECT_EQ(notice, "The game could not make its folder \"Dromquilex\" (Not a directory). What belongs there is "
                      "not saved.");
    ASSERT_TRUE(qar::next_player_notice(notice));
    EXPECT_EQ(notice.rfind("The game could not make its folder \"Proofs\"", 0), 0u) << notice;
    EXPECT_FALSE(qar::next_player_notice(notice)) << notice;
    EXPECT_NE(log_text().find("Told the player: The game could not make its folder \"Dromquilex\""), std::string::npos);
}

// A file of the player's whose folder cannot be made is told as that
// folder, ending with what the file held, as often as its writer asks.
TEST_F(Files, AFileWhoseFolderCannotBeMadeSaysWhatItHeld) {
    write_file(dir() / "blocked", "");
    const fs::path folder = dir() / "blocked" / "Proofs";
    const std::string made = "The game could not make its folder \"Proofs\" (Not a directory). ";
    const std::string proof = "This level's proof is not saved.", progress = "Your progress is not saved.";
    using Texts = std::vector<std::string>;
    for (int wins = 0; wins < 2; ++wins) {
        qar::NoticeOccasion win;
        EXPECT_FALSE(qar::write_players_file(folder / "MINE", "proof", proof));
        EXPECT_FALSE(qar::write_players_file(folder / "Progress", "progress", progress, qar::Telling::OncePerOccasion));
        Texts told;
        for (std::string text; qar::next_player_notice(text);) told.push_back(text);
        EXPECT_EQ(told, (wins == 0 ? Texts{made + proof, made + progress} : Texts{made + progress})) << "win " << wins;
    }
}

// A file of the player's that cannot be written is told in its writer's
// words: once in the run, or again in each occasion (a win) when the writer
// asks, once within it; a text still waiting to be shown never twice.
TEST_F(Files, WhatAFileThatCannotBeWrittenHeldIsToldAsOftenAsItsWriterAsks) {
    const fs::path path = dir() / std::string(300, 'x');  // a name too long for any write
    const std::string level = "Your level is not saved.", progress = "Your progress is not saved.";
    auto write = [&](const std::string& lost, qar::Telling telling) {
        EXPECT_FALSE(qar::write_players_file(path, "bytes", lost, telling));
    };
    auto told = [&] {
        std::vector<std::string> texts;
        for (std::string text; qar::next_player_notice(text);) texts.push_back(text);
        return texts;
    };
    auto notice = [&](const std::string& lost) {
        return "The game could not save in its folder \"" + dir().filename().string() + "\" (File name too long). " +
               lost;
    };
    using Texts = std::vector<std::string>;
    write(progress, qar::Telling::OncePerOccasion);
    {
        qar::NoticeOccasion win;
        write(progress, qar::Telling::OncePerOccasion);  // still waiting to be shown
    }
    EXPECT_EQ(told(), Texts{notice(progress)});
    for (int i = 0; i < 2; ++i) {
        write(level, qar::Telling::OncePerRun);
        write(progress, qar::Telling::OncePerOccasion);  // told before, outside an occasion
    }
    EXPECT_EQ(told(), Texts{notice(level)});
    for (int wins = 0; wins < 2; ++wins) {
        qar::NoticeOccasion win;
        for (int i = 0; i < 2; ++i) {
            qar::NoticeOccasion within;  // part of the win
            write(level, qar::Telling::OncePerRun);
            write(progress, qar::Telling::OncePerOccasion);
            EXPECT_EQ(told(), i == 0 ? Texts{notice(progress)} : Texts{}) << "win " << wins << ", write " << i;
        }
    }
    EXPECT_NE(log_text().find("Told the player: " + notice(progress)), std::string::npos);
}

// A store the game may not read (mode 000) is one the player can mend: it is
// kept aside as damaged files are, and they are told where it went.
TEST_F(Files, AnUnreadableStoreIsKeptAsideAndToldToThePlayer) {
    const fs::path path = user_dir() / "Progress";
    write_file(path, "QARDQK");
    fs::permissions(path, fs::perms::none);
    qar::SecretStorage store(path.string());
    {
        qar::test::PlainUserScope plain;
        store.load();
    }
    EXPECT_TRUE(fs::exists(path.string() + ".corrupt"));
    EXPECT_FALSE(fs::exists(path));
    std::string notice;
    ASSERT_TRUE(qar::next_player_notice(notice));
    EXPECT_EQ(notice, "Your file \"Progress\" could not be read (Permission denied). It is kept as "
                      "\"Progress.corrupt\" in the same folder; the game goes on without it.");
    // Damage of another kind is only logged: nothing the player could mend.
    write_file(path, "not a store");
    store.load();
    EXPECT_FALSE(qar::next_player_notice(notice)) << notice;
}

}  // namespace

// The cache folder's entries: file names from the id alone, written whole,
// and read back only as the plain file they were written as.
TEST_F(Files, CacheEntriesAreNamedByTheirIdAndWrittenWhole) {
    const fs::path cache_dir = qar::system::get_programs_cache_dir();
    EXPECT_EQ(cache_dir, fs::path(std::getenv("XDG_CACHE_HOME")) / "Dromquilex" / "Programs");
    qar::CacheStore store(cache_dir);
    const std::uint64_t id = 0x00ab'cdef'0123'4567ull;
    EXPECT_EQ(store.read(id), "") << "missing";
    ASSERT_TRUE(store.write(id, std::string("bin\0ary", 7)));
    EXPECT_EQ(store.read(id), std::string("bin\0ary", 7));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(cache_dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"00abcdef01234567"});

    fs::remove(store.path_of(id));
    fs::create_directory(store.path_of(id));
    EXPECT_EQ(store.read(id), "") << "a folder in the entry's place";
    EXPECT_TRUE(store.write(id, "again"));  // the folder is set aside
    EXPECT_EQ(store.read(id), "again");

    // A store that cannot write stops trying for the run.
    qar::CacheStore gone(cache_dir / "missing");
    EXPECT_FALSE(gone.write(1, "x"));
    fs::create_directory(cache_dir / "missing");
    EXPECT_FALSE(gone.write(1, "x"));
    EXPECT_FALSE(fs::exists(gone.path_of(1)));
}
