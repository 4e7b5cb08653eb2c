// The installer cut short at each of its steps, by a kill (a child process
// ends there) or by a failure (the step throws): the install folder always
// holds a whole copy, and after the next start's recovery the program that
// runs is the one that copy holds, old or new.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/InstallRecord.hpp"
#include "updater/Updater.hpp"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;  // relative path -> bytes

const std::string old_program = "#!/bin/sh\necho old\n";
const std::string new_program = "#!/bin/sh\necho new\n";
const Files old_files = {{"dromquilex", old_program}, {"old.txt", "old"}, {"Levels/1.dromquilex", "old level"}};
const Files new_files = {{"dromquilex", new_program}, {"new.txt", "new"}, {"Levels/1.dromquilex", "new level"}};

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    fs::permissions(p, fs::perms::owner_all);
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Files files_in(const fs::path& dir) {
    Files files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files[it->path().lexically_relative(dir).string()] = slurp(it->path());
    return files;
}

std::string name_of(const Files& files) {
    if (files == old_files) return "old";
    if (files == new_files) return "new";
    std::string text = "mixed:";
    for (const auto& [path, bytes] : files) text += " " + path;
    return text;
}

struct Layout {
    const char* name;
    bool bin;  // the program in bin/, the data in share/dromquilex
};
constexpr Layout layouts[] = {{"one folder", false}, {"bin and share", true}};

class InstallStepTest : public ::testing::Test {
protected:
    fs::path home = fs::path(std::getenv("HOME"));
    fs::path root = home / "install-steps";
    // Another file system than the install's, when there is one at hand.
    fs::path elsewhere = fs::path("/dev/shm") / ("install-steps-" + std::to_string(::getpid()));
    fs::path folder, program, extracted;

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(elsewhere, ec);
    }

    bool can_cross_file_systems() {
        struct stat a {}, b {};
        return ::stat(home.c_str(), &a) == 0 && ::stat("/dev/shm", &b) == 0 && a.st_dev != b.st_dev &&
               ::access("/dev/shm", W_OK) == 0;
    }

    // The old copy installed; the new one unpacked under `downloads`.
    void prepare(const Layout& layout, const fs::path& downloads) {
        fs::remove_all(root);
        fs::remove_all(downloads);
        folder = layout.bin ? root / "share/dromquilex" : root / "Dromquilex";
        program = layout.bin ? root / "bin/dromquilex" : folder / "dromquilex";
        for (const auto& [path, bytes] : old_files) write(folder / path, bytes);
        if (layout.bin) write(program, old_program);
        extracted = downloads / "2.3.0" / folder.filename();
        for (const auto& [path, bytes] : new_files) write(extracted / path, bytes);
    }

    // "old" or "new" when the folder and the program it starts are one whole copy.
    std::string running_copy() {
        const std::string in_folder = name_of(files_in(folder));
        const std::string started = slurp(program) == old_program ? "old" : slurp(program) == new_program ? "new" : "none";
        return in_folder == started ? in_folder : "folder " + in_folder + ", program " + started;
    }

    // What an install cut short leaves beside the folder or the program.
    std::vector<std::string> leftovers() {
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
            if (e.path().filename().string().front() == '.') found.push_back(e.path().lexically_relative(root).string());
        return found;
    }
};

struct Step {
    const char* name;
    int occurrence;    // ended at this call of the step
    bool bin_only;     // reached only when the program lies outside the folder
    bool across_only;  // reached only when the copy crosses file systems
    const char* after_kill;  // the copy that runs at the next start
};
constexpr Step steps[] = {
    {"stage", 1, false, false, "old"},         {"copy", 2, false, true, "old"},
    {"stage program", 1, true, false, "old"},  {"swap", 1, false, false, "old"},
    {"replace program", 1, true, false, "old"}, {"remove old", 1, false, false, "new"},
    {"start", 1, false, false, "new"},
};

// Runs Install in a child that the step `kill_at` ends at its `occurrence`-th
// call; returns the child's exit status (86 when it ended there).
int install_killed_at(const fs::path& extracted, const fs::path& folder, const fs::path& program, const Step& s) {
    const pid_t child = ::fork();
    if (child == 0) {
        UpdateSystem system;
        int seen = 0;
        system.log = [](int, const std::string&) {};
        system.exec = [](const char*, char* const*) -> int { ::_exit(0); };
        system.exit = [](int status) { ::_exit(status); };
        system.step = [&](const char* step) {
            if (std::strcmp(step, s.name) == 0 && ++seen == s.occurrence) ::_exit(86);
        };
        Install(extracted, folder, program, system);
        ::_exit(3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(InstallStepTest, AKillAtAnyStepLeavesAWholeCopyAndTheNextStartRunsIt) {
    const bool across = can_cross_file_systems();
    if (!across) std::printf("no second file system at hand: the copy across file systems is not tried\n");
    for (const Layout& layout : layouts) {
        for (const bool cross : {false, true}) {
            if (cross && !across) continue;
            for (const Step& s : steps) {
                if ((s.bin_only && !layout.bin) || (s.across_only && !cross)) continue;
                SCOPED_TRACE(std::string(layout.name) + (cross ? ", across file systems" : "") + ", killed at " + s.name);
                prepare(layout, (cross ? elsewhere : root) / "downloads");
                ASSERT_EQ(install_killed_at(extracted, folder, program, s), 86) << "the step was reached";
                // The folder never holds half a copy, with or without recovery.
                const std::string in_folder = name_of(files_in(folder));
                EXPECT_TRUE(in_folder == "old" || in_folder == "new") << in_folder;
                // The next start.
                finish_interrupted_install(folder, program);
                EXPECT_EQ(running_copy(), s.after_kill);
                EXPECT_EQ(leftovers(), std::vector<std::string>{});
                EXPECT_EQ(finish_interrupted_install(folder, program), "") << "nothing is left for a later start";
            }
        }
    }
}

TEST_F(InstallStepTest, AStepThatFailsPutsTheOldCopyBackAndLeavesNothing) {
    const bool across = can_cross_file_systems();
    for (const Layout& layout : layouts) {
        for (const bool cross : {false, true}) {
            if (cross && !across) continue;
            for (const Step& s : steps) {
                // Only the steps before the new copy is wholly in place can fail it.
                if ((s.bin_only && !layout.bin) || (s.across_only && !cross) || std::string(s.after_kill) == "new")
                    continue;
                SCOPED_TRACE(std::string(layout.name) + (cross ? ", across file systems" : "") + ", failing at " + s.name);
                prepare(layout, (cross ? elsewhere : root) / "downloads");
                std::vector<std::string> log;
                int seen = 0;
                UpdateSystem system;
                system.log = [&](int, const std::string& line) { log.push_back(line); };
                system.exec = [](const char*, char* const*) -> int {
                    ADD_FAILURE() << "started after a failed install";
                    return -1;
                };
                system.exit = [](int) { ADD_FAILURE() << "exited after a failed install"; };
                system.step = [&](const char* step) {
                    if (std::strcmp(step, s.name) == 0 && ++seen == s.occurrence) throw std::runtime_error("no room");
                };
                Install(extracted, folder, program, system);
                EXPECT_EQ(log, std::vector<std::string>{"Updater: Install failed: no room"});
                EXPECT_EQ(running_copy(), "old") << "before any recovery";
                EXPECT_EQ(leftovers(), std::vector<std::string>{});
            }
        }
    }
}

// The state a kill between the swap and the program's replacement leaves
// (bin and share), reached by hand: the old copy goes back only when it
// matches the program that runs.
TEST_F(InstallStepTest, RecoveryPutsBackOnlyTheCopyThatMatchesTheProgram) {
    prepare(layouts[1], root / "downloads");
    fs::rename(folder, root / "share/.dromquilex.new");
    fs::rename(extracted, folder);
    EXPECT_NE(finish_interrupted_install(folder, program), "");
    EXPECT_EQ(running_copy(), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // A program the player put in place by hand matches neither: the new
    // copy stays, only the leftovers go.
    prepare(layouts[1], root / "downloads");
    fs::rename(folder, root / "share/.dromquilex.new");
    fs::rename(extracted, folder);
    write(program, "their own program");
    finish_interrupted_install(folder, program);
    EXPECT_EQ(name_of(files_in(folder)), "new");
    EXPECT_EQ(slurp(program), "their own program");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// However many archives one folder has installed, its record reads back
// and still knows the newest of them.
TEST(InstallRecordTest, ARecordOfManyInstallsStaysReadable) {
    const fs::path file = fs::path(std::getenv("HOME")) / "Installed update";
    const auto digest = [](int n) {
        char text[65];
        std::snprintf(text, sizeof text, "%064x", n);
        return std::string(text);
    };
    InstallRecord record;
    record.program = digest(7);
    for (int n = 1; n <= 1000; ++n) add_installed_archive(record, digest(n));
    write(file, format_install_record(record));
    const InstallRecord read = read_install_record(file);
    EXPECT_EQ(read.program, record.program);
    EXPECT_EQ(read.archives, record.archives);
    ASSERT_FALSE(read.archives.empty());
    EXPECT_EQ(read.archives.back(), digest(1000));
}

}  // namespace
