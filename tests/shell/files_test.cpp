// The user's files: whole-file writes through hidden temporaries, the
// temporaries of killed runs removed at start, whole-file reads that tell
// damage from absence, and damaged files kept aside.
#include <fcntl.h>
#include <unistd.h>

#include "shell/cache_store.hpp"
#include "shell/files.hpp"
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
        {"/dev/null", 100, UserFile::Damaged, "", "not a plain file"},
    };
    for (const Case& c : cases) {
        const UserFile f = qar::read_user_file(c.path, c.limit);
        EXPECT_EQ(f.status, c.status) << c.path;
        EXPECT_EQ(f.bytes, c.bytes) << c.path;
        EXPECT_EQ(f.problem, c.problem) << c.path;
    }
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
