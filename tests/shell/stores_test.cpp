/*
 * Exercises the two on-disk key-value stores: the line-based Storage and the scrambled binary
 * SecretStorage. It also covers the log's truncation at start and the random name generator. Most
 * tests save, reload into a fresh object and compare, so each round trip checks both the writer
 * and the reader. Damage cases check three things: an unreadable file is renamed with a .corrupt
 * suffix, whatever could be read is merged into the entries already set, and the next save writes
 * a file that loads cleanly.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "shell/Storage.hpp"
#include "shell/files.hpp"
#include "shell_fixture.hpp"

using qar::SecretStorage;
using qar::Storage;
using qar::test::read_file;
using qar::test::write_file;

namespace {

class Stores : public qar::test::ShellTest {};

// Every start opens the log afresh: the previous run's lines are gone.
TEST_F(Stores, EachStartEmptiesTheLog) {
    const auto path = qar::system::get_log_dir() / "Game Log.txt";
    write_file(path, "a line of the previous run\n");
    // Two inits in one process show that the truncation comes from init_log itself and not from a
    // fresh process.
    for (const char* run : {"first run\n", "second run\n"}) {
        qar::init_log();
        qar::log << run;
        EXPECT_EQ(read_file(path), run);
    }
}

TEST_F(Stores, TextStoreSavesOneLinePerEntryAndLoadsBack) {
    const auto path = dir() / "UI State";
    Storage s(path.string());
    EXPECT_TRUE(s.set("b", "2"));
    EXPECT_TRUE(s.set("a", ""));
    EXPECT_TRUE(s.set("c", "inner  blanks stay"));
    EXPECT_TRUE(s.set("long", std::string(100000, 'x')));
    s.save();
    // Entries come out in key order, one key-space-value line each, so the empty value of a still
    // gets its space. Only a prefix is compared, to avoid spelling out the long line.
    EXPECT_EQ(read_file(path).substr(0, 19), "a \nb 2\nc inner  bla");

    Storage back(path.string());
    // Set before load to show that loading keeps entries the file lacks: four entries from the
    // file plus this one make five.
    back.set("kept", "from memory");
    back.load();
    EXPECT_EQ(back.values().size(), 5u);  // load merges
    EXPECT_EQ(back.get_string("a"), "");
    EXPECT_EQ(back.get_string("b"), "2");
    EXPECT_EQ(back.get_string("c"), "inner  blanks stay");
    EXPECT_EQ(back.get_string("long"), std::string(100000, 'x'));
    EXPECT_EQ(back.get_string("kept"), "from memory");
    EXPECT_EQ(back.get_string("absent"), "");
}

TEST_F(Stores, TextStoreReadsLooseText) {
    const auto path = dir() / "loose";
    // Blank lines are skipped, and so are the blanks before the key and between key and value. A
    // key alone reads as an empty value, and the later of two lines with the same key wins.
    write_file(path, "\n\n  k    leading blanks go\nk2\nk3 later\nk3 wins\n");
    Storage s(path.string());
    s.load();
    EXPECT_EQ(s.get_string("k"), "leading blanks go");
    EXPECT_EQ(s.get_string("k2"), "");
    EXPECT_EQ(s.get_string("k3"), "wins");
    // Loose text like this is not damage, so the file is not set aside.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".corrupt"));

    // A missing file loads nothing and leaves entries already set untouched.
    Storage missing((dir() / "nothing").string());
    missing.set("x", "1");
    missing.load();
    EXPECT_EQ(missing.get_string("x"), "1");
}

TEST_F(Stores, TextStoreRefusesEntriesThatWouldInjectKeys) {
    Storage s((dir() / "s").string());
    struct Case {
        std::string key, value;
    };
    // Each of these breaks the one-entry-per-line form: keys with a space, tab or line end, the
    // empty key, and a value with a line end. So each set returns false, stores nothing and logs
    // an error.
    for (const Case& c : {Case{"two words", "v"}, Case{"tab\tkey", "v"}, Case{"line\nkey", "v"}, Case{"", "v"},
                          Case{"k", "value\ninjected 1"}}) {
        EXPECT_FALSE(s.set(c.key, c.value)) << c.key;
    }
    EXPECT_TRUE(s.values().empty());
    EXPECT_NE(log_text().find("[ERROR] "), std::string::npos);
}

TEST_F(Stores, FailedSaveKeepsTheOldFileAndLogsAnError) {
    const auto path = dir() / "Progress";
    write_file(path, "old contents");
    // A file-size limit makes the writes fail, even for root.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the test
    // process.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 4096 bytes is less than either 10000-byte value, so both saves must fail.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    SecretStorage s(path.string());
    s.set("k", std::string(10000, 'v'));
    s.save();
    Storage t(path.string());
    t.set("k", std::string(10000, 'v'));
    t.save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_file(path), "old contents");
    EXPECT_NE(log_text().find("[ERROR] Could not write "), std::string::npos);
    int files = 0;
    // Counts entries other than the log and the data folder. Only the untouched Progress file may
    // remain.
    for (const auto& e : std::filesystem::directory_iterator(dir())) files += e.path().filename() != "test.log" && e.path().filename() != "data";
    EXPECT_EQ(files, 1);  // no temporary left behind
}

TEST_F(Stores, SaveReplacesTheFileWhole) {
    const auto path = dir() / "store";
    // The older 5000-byte file shrinks to the four bytes of the one entry, so the file is replaced
    // whole, not overwritten in place.
    write_file(path, std::string(5000, 'z'));
    Storage s(path.string());
    s.set("k", "v");
    s.save();
    EXPECT_EQ(read_file(path), "k v\n");
}

TEST_F(Stores, ScrambledStoreLayout) {
    const auto path = dir() / "Progress";
    SecretStorage s(path.string());
    s.set("k", std::string(300, 'v'));
    s.save();
    const std::string bytes = read_file(path);
    // The size is made up of 9 header bytes, the key-length byte, the one-byte key, 3 bytes before
    // the value, and the 300 value bytes.
    ASSERT_EQ(bytes.size(), 9u + 1 + 1 + 3 + 300);
    EXPECT_EQ(bytes.substr(0, 7), std::string("QARDQK\x01", 7));
    EXPECT_EQ(bytes.substr(7, 2), std::string("\x01\x00", 2));  // count
    EXPECT_EQ(bytes[9], '\x01');                               // key length, one byte
    EXPECT_NE(bytes[10], 'k');                                 // masked
    EXPECT_EQ(bytes.substr(11, 3), std::string("\xFF\x2C\x01", 3));
    // No run of ten plain v's appears, so the value is masked too, not only the key.
    EXPECT_EQ(bytes.find(std::string(10, 'v')), std::string::npos);

    SecretStorage back(path.string());
    back.load();
    EXPECT_EQ(back.get_string("k"), std::string(300, 'v'));
}

TEST_F(Stores, ScrambledStoreRoundTripsLongAndBinaryValues) {
    const auto path = dir() / "Progress";
    SecretStorage s(path.string());
    std::string binary;
    for (int i = 0; i < 256; ++i) binary.push_back(char(i));
    s.set("binary", binary);
    s.set("longest", std::string(65535, 'q'));
    s.set("n", -12);
    // 65535 is the longest accepted value. One byte more is refused, so only three entries come
    // back.
    EXPECT_FALSE(s.set("too long", std::string(65536, 'q')));
    s.save();
    SecretStorage back(path.string());
    back.load();
    EXPECT_EQ(back.get_string("binary"), binary);
    EXPECT_EQ(back.get_string("longest"), std::string(65535, 'q'));
    EXPECT_EQ(back.get_int("n"), -12);
    EXPECT_EQ(back.values().size(), 3u);
}

TEST_F(Stores, AScrambledStoreKeptInMemoryLeavesTheFileAlone) {
    const auto path = dir() / "Progress";
    SecretStorage s(path.string());
    s.set("k", "on disk");
    s.save();
    // While kept in memory, save leaves the file as it is but reads see the new value. Turning it
    // off and saving writes what was held.
    s.keep_in_memory(true);
    s.set("k", "in memory");
    s.save();
    EXPECT_EQ(s.get_string("k"), "in memory");
    SecretStorage back(path.string());
    back.load();
    EXPECT_EQ(back.get_string("k"), "on disk");

    s.keep_in_memory(false);
    s.save();
    back.load();
    EXPECT_EQ(back.get_string("k"), "in memory");
}

TEST_F(Stores, ScrambledStoreGetInt) {
    // Nothing is loaded or saved here, so the path needs no file.
    SecretStorage s("unused");
    s.set("a", "42xy");
    s.set("b", " -7");
    s.set("c", "abc");
    s.set("d", "");
    // Reads a leading integer after blanks and stops at the first non-digit. A value with no
    // number, an empty value or an absent key gives 0.
    EXPECT_EQ(s.get_int("a"), 42);
    EXPECT_EQ(s.get_int("b"), -7);
    EXPECT_EQ(s.get_int("c"), 0);
    EXPECT_EQ(s.get_int("d"), 0);
    EXPECT_EQ(s.get_int("absent"), 0);
}

TEST_F(Stores, DamagedStoresAreKeptAsideWithWhatCouldBeRead) {
    const auto good = dir() / "good";
    {
        SecretStorage s(good.string());
        s.set("a", "1");
        s.set("b", "2");
        s.save();
    }
    const std::string whole = read_file(good);
    using Values = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        std::string bytes;
        Values kept;      // besides the entry the store had before loading
        const char* log;  // a line the log must hold
    };
    // Cutting inside the count keeps nothing, and cutting one byte off the last entry keeps only
    // the first. Trailing bytes keep both entries but still count as damage.
    const Case cases[] = {
        {"foreign", "QARDQX\x01\0\0", {}, "Corrupt kfile: "},
        {"version 2", std::string("QARDQK\x02\0\0", 9), {}, "Unknown kfile version '2': "},
        {"empty", "", {}, "Corrupt kfile: "},
        {"cut in count", whole.substr(0, 8), {}, "Kept 0 of 0 entries"},
        {"cut in entry", whole.substr(0, whole.size() - 1), {{"a", "1"}}, "Kept 1 of 2 entries"},
        {"trailing bytes", whole + "zz", {{"a", "1"}, {"b", "2"}}, "lost nothing but 2 bytes after them"},
    };
    for (const Case& c : cases) {
        const auto path = dir() / c.name;
        write_file(path, c.bytes);
        // init_log empties case.log, so the check sees only this case's lines.
        qar::init_log(dir() / "case.log");
        SecretStorage s(path.string());
        // Set before load, so each case also shows that entries already held survive a damaged
        // file.
        s.set("mine", "kept");
        s.load();
        Values expected = c.kept;
        expected["mine"] = "kept";
        EXPECT_EQ(s.values(), expected) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        EXPECT_EQ(read_file(path.string() + ".corrupt"), c.bytes) << c.name;
        const std::string log = read_file(dir() / "case.log");
        EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find("kept as "), std::string::npos) << c.name;
        // The next save writes a complete file that loads without damage.
        s.save();
        SecretStorage back(path.string());
        back.load();
        EXPECT_EQ(back.values(), expected) << c.name;
    }

    // A missing file is no damage.
    SecretStorage missing((dir() / "missing").string());
    missing.load();
    EXPECT_FALSE(std::filesystem::exists(dir() / "missing.corrupt"));
}

TEST_F(Stores, TextStoresKeepTheWholeLinesOfADamagedFile) {
    const auto path = dir() / "UI State";
    struct Case {
        const char* name;
        std::string bytes;
        std::map<std::string, std::string> kept;
    };
    const Case cases[] = {
        {"cut inside the last line", "a 1\nb 22", {{"a", "1"}}},
        {"a zero byte", std::string("a 1\nb \0 2\nc 3\n", 13), {{"a", "1"}}},
    };
    for (const Case& c : cases) {
        write_file(path, c.bytes);
        std::filesystem::remove(path.string() + ".corrupt");
        Storage s(path.string());
        s.load();
        EXPECT_EQ(s.values(), c.kept) << c.name;
        EXPECT_EQ(read_file(path.string() + ".corrupt"), c.bytes) << c.name;
        s.save();
        Storage back(path.string());
        back.load();
        EXPECT_EQ(back.values(), c.kept) << c.name;
    }
    // An empty file is an empty store, as the game writes one.
    std::filesystem::remove(path.string() + ".corrupt");
    write_file(path, "");
    Storage empty(path.string());
    empty.load();
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".corrupt"));
}

TEST_F(Stores, FoldersAndHugeFilesAreDamageNotAnError) {
    for (const char* name : {"Progress", "UI State"}) {
        const auto path = dir() / name;
        // A folder in the store's place cannot be read. Either kind renames it aside, and a later
        // save writes a fresh store there.
        std::filesystem::create_directories(path / "inner");
        SecretStorage secret(path.string());
        Storage text(path.string());
        secret.set("k", "v");
        if (std::string(name) == "Progress")
            secret.load();
        else
            text.load();
        EXPECT_TRUE(std::filesystem::is_directory(path.string() + ".corrupt")) << name;
        EXPECT_FALSE(std::filesystem::exists(path)) << name;
        secret.save();
        EXPECT_EQ(read_file(path).substr(0, 6), "QARDQK");
        std::filesystem::remove_all(path.string() + ".corrupt");
    }
    const auto huge = dir() / "huge";
    // The comma expression writes a one-byte file and then yields the path. resize_file grows that
    // file past the limit without writing the extra bytes.
    std::filesystem::resize_file((write_file(huge, "x"), huge), qar::max_user_file_size + 1);
    Storage s(huge.string());
    // A file over max_user_file_size is set aside whole and unread, and is logged as too large.
    s.load();
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(std::filesystem::file_size(huge.string() + ".corrupt"), qar::max_user_file_size + 1);
    EXPECT_NE(log_text().find("(too large) kept as "), std::string::npos);
}

TEST(RandomNames, UseTheNameAlphabet) {
    qar::seed_random_names();
    // A length of zero or less gives an empty name.
    EXPECT_EQ(qar::generate_random_name(0), "");
    EXPECT_EQ(qar::generate_random_name(-3), "");
    std::set<char> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string name = qar::generate_random_name(16);
        ASSERT_EQ(name.size(), 16u);
        for (char c : name) {
            EXPECT_NE(std::string("0123456789DROMQUILEX").find(c), std::string::npos) << c;
            seen.insert(c);
        }
    }
    // Fifty 16-character names make 800 draws from 20 symbols, and the test expects every symbol
    // to appear at least once.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(RandomNames, TwoStartsInTheSameSecondDiffer) {
    // Each child seeds as a fresh start would; fork keeps them within one second.
    std::set<std::string> names;
    for (int i = 0; i < 4; ++i) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        // The child seeds and draws as a new start would, and _exit skips the framework's exit
        // handlers so only the parent reports.
        if (pid == 0) {
            qar::seed_random_names();
            const std::string name = qar::generate_random_name(16);
            (void)!::write(fds[1], name.data(), name.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        char buf[16];
        ASSERT_EQ(::read(fds[0], buf, 16), 16);
        ::close(fds[0]);
        ::waitpid(pid, nullptr, 0);
        names.insert(std::string(buf, 16));
    }
    // Four distinct names show that starts within the same second still differ.
    EXPECT_EQ(names.size(), 4u);
}

}  // namespace
