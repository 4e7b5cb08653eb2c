// The installer cut short at each of its steps, by a kill (a child process
// ends there) or by a failure (the step throws), in each layout, on one file
// system or across, on a file system that swaps and one that cannot: after
// the next start the folder and the program that runs are one whole copy,
// old or new, and nothing the install did not make is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
const Files old_data = {{"old.txt", "old"}, {"Levels/1.dromquilex", "old level"}};
const Files new_data = {{"new.txt", "new"}, {"Levels/1.dromquilex", "new level"}, {"Levels/2.dromquilex", "more"}};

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

Files with(Files files, const std::string& program) {
    files["dromquilex"] = program;
    return files;
}

struct Layout {
    const char* name;
    bool bin;               // the program in bin/, the data in share/dromquilex
    bool program_in_share;  // share/dromquilex holds a copy of the program too
};
// The last is the tree `cmake --install` makes.
constexpr Layout layouts[] = {
    {"one folder", false, true}, {"bin and share", true, true}, {"bin and share as installed", true, false}};

// What the update brings: a new program, or the running one relabelled with
// other data. Its folder always holds its program.
struct Archive {
    const char* name;
    const std::string& program;
};
const Archive archives[] = {{"a new program", new_program}, {"a relabelled archive", old_program}};

// How the install folder's file system swaps: in one step, or (FAT, exFAT,
// NFS, FUSE) not at all.
struct Swap {
    const char* name;
    bool can;
};
constexpr Swap swaps[] = {{"swapping", true}, {"unable to swap", false}};

int no_exchange(const fs::path&, const fs::path&) { return EINVAL; }

class InstallStepTest : public ::testing::Test {
protected:
    fs::path home = fs::path(std::getenv("HOME"));
    fs::path root = home / "install-steps";
    // Another file system than the install's, when there is one at hand.
    fs::path elsewhere = fs::path("/dev/shm") / ("install-steps-" + std::to_string(::getpid()));
    fs::path folder, program, extracted;
    Files old_folder, new_folder;
    std::string new_bin;
    // Paths beside the install that the game did not make: ".<name>.new"
    // holding a copy of the program, and one that links to such a copy.
    std::map<fs::path, std::string> foreign;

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
    void prepare(const Layout& layout, const Archive& archive, const fs::path& downloads, bool links = false) {
        fs::remove_all(root);
        fs::remove_all(downloads);
        folder = layout.bin ? root / "share/dromquilex" : root / "Dromquilex";
        program = layout.bin ? root / "bin/dromquilex" : folder / "dromquilex";
        old_folder = layout.program_in_share ? with(old_data, old_program) : old_data;
        new_folder = with(new_data, archive.program);
        for (const auto& [path, bytes] : old_folder) write(folder / path, bytes);
        if (layout.bin) write(program, old_program);
        extracted = downloads / "2.3.0" / folder.filename();
        for (const auto& [path, bytes] : new_folder) write(extracted / path, bytes);
        new_bin = archive.program;

        foreign.clear();
        const fs::path copy = root / "a copy" / "dromquilex";
        write(copy, old_program);
        const fs::path folder_new = folder.parent_path() / ("." + folder.filename().string() + ".new");
        if (links)
            fs::create_directory_symlink(copy.parent_path(), folder_new);
        else
            write(folder_new / "dromquilex", old_program);
        foreign[folder_new] = links ? copy.parent_path().string() : "";
        if (layout.bin) {
            const fs::path program_new = program.parent_path() / ".dromquilex.new";
            if (links)
                fs::create_symlink(copy, program_new);
            else
                write(program_new, old_program);
            foreign[program_new] = links ? copy.string() : "";
        }
    }

    // "old" or "new" when the folder and the program that starts are one
    // whole copy, and what the game did not make is untouched.
    std::string running_copy() {
        const Files in_folder = files_in(folder);
        const std::string started = slurp(program);
        std::string copy = in_folder == old_folder && started == old_program ? "old"
                           : in_folder == new_folder && started == new_bin   ? "new"
                                                                             : "mixed:";
        if (copy == "mixed:") {
            for (const auto& [path, bytes] : in_folder) copy += " " + path;
            copy += started == old_program ? ", the old program" : started == new_bin ? ", the new program" : ", no program";
        }
        for (const auto& [path, link] : foreign) {
            std::error_code ec;
            const bool kept = link.empty() ? files_in(path) == Files{{"dromquilex", old_program}} ||
                                                 (fs::is_regular_file(fs::symlink_status(path, ec)) && slurp(path) == old_program)
                                           : fs::read_symlink(path, ec).string() == link;
            if (!kept) copy += "; " + path.filename().string() + " was touched";
        }
        return copy;
    }

    // The next start's step, given the install folder as the program finds
    // it: in bin/ + share/, its own folder while share/dromquilex is missing.
    std::string start_up() {
        std::error_code ec;
        const bool found = program.parent_path() == folder || fs::is_directory(folder, ec);
        return finish_interrupted_install(found ? folder : program.parent_path(), program);
    }

    // What an install cut short leaves beside the folder or the program.
    std::vector<std::string> leftovers() {
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
            if (e.path().filename().string().front() == '.' && !foreign.count(e.path()))
                found.push_back(e.path().lexically_relative(root).string());
        return found;
    }
};

struct Step {
    const char* name;
    int occurrence;       // ended at this call of the step; 0: at each in turn
    bool bin_only;        // reached only when the program lies outside the folder
    bool across_only;     // reached only when the copy crosses file systems
    bool renames_only;    // reached only where the file system cannot swap
    // The copy that runs after the next start: in one folder, and in bin/ +
    // share/, where the old program runs until the new one is renamed in.
    const char* after_kill;
    const char* after_kill_bin;
    bool can_fail;        // a failure there puts the old copy back
};
constexpr Step steps[] = {
    {"stage", 1, false, false, false, "old", "old", true},
    {"copy", 0, false, true, false, "old", "old", true},
    {"stage program", 1, true, false, false, "old", "old", true},
    {"swap", 1, false, false, false, "old", "old", true},
    {"place", 1, false, false, true, "new", "old", true},
    {"replace program", 1, true, false, false, "new", "old", true},
    {"remove old", 1, false, false, false, "new", "new", false},
    {"remove made", 1, false, false, false, "new", "new", false},
    {"start", 1, false, false, false, "new", "new", false},
};

// Runs Install in a child that the step `s` ends at its `occurrence`-th
// call; returns the child's exit status (86 when it ended there, 0 when it
// ran to the start).
int install_killed_at(const fs::path& extracted, const fs::path& folder, const fs::path& program, const Step& s,
                      int occurrence, const Swap& swap, const char* fail_at = nullptr) {
    const pid_t child = ::fork();
    if (child == 0) {
        UpdateSystem system;
        int seen = 0;
        system.log = [](int, const std::string&) {};
        system.exec = [](const char*, char* const*) -> int { ::_exit(0); };
        system.exit = [](int status) { ::_exit(status); };
        system.step = [&](const char* step) {
            if (std::strcmp(step, s.name) == 0 && ++seen == occurrence) ::_exit(86);
            if (fail_at && std::strcmp(step, fail_at) == 0) throw std::runtime_error("no room");
        };
        if (!swap.can) system.exchange = no_exchange;
        Install(extracted, folder, program, system);
        ::_exit(3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Every case of layout, file systems, archive and swap that a machine offers.
template <typename Each>
void for_each_case(bool across, Each each) {
    for (const Layout& layout : layouts)
        for (const bool cross : {false, true})
            for (const Archive& archive : archives)
                for (const Swap& swap : swaps) {
                    if (cross && !across) continue;
                    each(layout, cross, archive, swap,
                         std::string(layout.name) + (cross ? ", across file systems, " : ", ") + archive.name + ", " +
                             swap.name);
                }
}

bool reached(const Step& s, const Layout& layout, bool cross, const Swap& swap) {
    return !(s.bin_only && !layout.bin) && !(s.across_only && !cross) && !(s.renames_only && swap.can);
}

TEST_F(InstallStepTest, AKillAtAnyStepLeavesOneWholeCopyAfterTheNextStart) {
    const bool across = can_cross_file_systems();
    if (!across) std::printf("no second file system at hand: the copy across file systems is not tried\n");
    for_each_case(across, [&](const Layout& layout, bool cross, const Archive& archive, const Swap& swap,
                              const std::string& name) {
        for (const Step& s : steps) {
            if (!reached(s, layout, cross, swap)) continue;
            for (int n = std::max(s.occurrence, 1); n == 1 || n <= s.occurrence || !s.occurrence; ++n) {
                SCOPED_TRACE(name + ", killed at " + s.name + " #" + std::to_string(n));
                prepare(layout, archive, (cross ? elsewhere : root) / "downloads");
                const int status = install_killed_at(extracted, folder, program, s, n, swap);
                if (!s.occurrence && n > 1 && status == 0) break;  // after the last call
                ASSERT_EQ(status, 86) << "the step was reached";
                // The next start.
                start_up();
                EXPECT_EQ(running_copy(), layout.bin ? s.after_kill_bin : s.after_kill);
                EXPECT_EQ(leftovers(), std::vector<std::string>{});
                EXPECT_EQ(start_up(), "") << "nothing is left for a later start";
            }
        }
    });
}

TEST_F(InstallStepTest, AStepThatFailsPutsTheOldCopyBackAndLeavesNothing) {
    for_each_case(can_cross_file_systems(), [&](const Layout& layout, bool cross, const Archive& archive,
                                                const Swap& swap, const std::string& name) {
        for (const Step& s : steps) {
            if (!s.can_fail || !reached(s, layout, cross, swap)) continue;
            SCOPED_TRACE(name + ", failing at " + s.name);
            prepare(layout, archive, (cross ? elsewhere : root) / "downloads");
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
                if (std::strcmp(step, s.name) == 0 && ++seen == std::max(s.occurrence, 1))
                    throw std::runtime_error("no room");
            };
            if (!swap.can) system.exchange = no_exchange;
            EXPECT_EQ(Install(extracted, folder, program, system), "The update could not be installed (no room).");
            EXPECT_EQ(log, std::vector<std::string>{"Updater: Install failed: no room"});
            EXPECT_EQ(running_copy(), "old") << "before any recovery";
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
            EXPECT_EQ(start_up(), "");
        }
    });
}

// A failed install puts the old copy back and removes what it made: a kill
// in the midst of that leaves the old copy after the next start.
TEST_F(InstallStepTest, AKillWhileAFailedInstallIsUndoneLeavesTheOldCopy) {
    for_each_case(can_cross_file_systems(), [&](const Layout& layout, bool cross, const Archive& archive,
                                                const Swap& swap, const std::string& name) {
        // The last step before the new copy is wholly in place.
        const char* fail_at = layout.bin ? "replace program" : swap.can ? "swap" : "place";
        SCOPED_TRACE(name + ", failing at " + fail_at);
        prepare(layout, archive, (cross ? elsewhere : root) / "downloads");
        const Step& removing = *std::find_if(std::begin(steps), std::end(steps),
                                             [](const Step& s) { return std::strcmp(s.name, "remove made") == 0; });
        ASSERT_EQ(install_killed_at(extracted, folder, program, removing, 1, swap, fail_at), 86);
        start_up();
        EXPECT_EQ(running_copy(), "old");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(start_up(), "");
    });
}

// Where the file system cannot swap two paths, the update still installs,
// by two renames once the whole new copy is beside the old one.
TEST_F(InstallStepTest, AFileSystemThatCannotSwapStillInstalls) {
    for_each_case(can_cross_file_systems(), [&](const Layout& layout, bool cross, const Archive& archive,
                                                const Swap& swap, const std::string& name) {
        if (swap.can) return;
        SCOPED_TRACE(name);
        prepare(layout, archive, (cross ? elsewhere : root) / "downloads");
        std::vector<std::string> log, started;
        UpdateSystem system;
        system.log = [&](int, const std::string& line) { log.push_back(line); };
        system.exec = [&](const char* path, char* const*) -> int {
            started.push_back(path);
            return -1;
        };
        system.exit = [](int) {};
        system.exchange = no_exchange;
        Install(extracted, folder, program, system);
        EXPECT_EQ(started, std::vector<std::string>{program.string()});
        EXPECT_EQ(running_copy(), "new");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], "Updater: Restarting to finish update");
    });
}

// ".<name>.new" beside the folder or the program, made by someone else (a
// folder holding a copy of the program, or a link to one): no start takes
// it for a cut install, and an install neither uses nor removes it.
TEST_F(InstallStepTest, WhatTheGameDidNotMakeIsNeverSwappedInOrRemoved) {
    for (const Layout& layout : layouts) {
        for (const bool links : {false, true}) {
            SCOPED_TRACE(std::string(layout.name) + (links ? ", links" : ", folders"));
            prepare(layout, archives[1], root / "downloads", links);
            EXPECT_EQ(start_up(), "");
            EXPECT_EQ(running_copy(), "old");
            std::vector<std::string> started;
            UpdateSystem system;
            system.log = [](int, const std::string&) {};
            system.exec = [&](const char* path, char* const*) -> int {
                started.push_back(path);
                return -1;
            };
            system.exit = [](int) {};
            Install(extracted, folder, program, system);
            EXPECT_EQ(started.size(), 1u);
            EXPECT_EQ(running_copy(), "new");
            EXPECT_EQ(start_up(), "");
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
        }
    }
}

// A journal the start cannot trust, left where a cut install's lies: the
// start says so and touches nothing, not even what the install made.
TEST_F(InstallStepTest, AJournalThatIsNoneOfThisInstallsTouchesNothing) {
    const Layout& layout = layouts[2];
    const fs::path journal = root / "share/.dromquilex.install";
    const auto replace_line = [&](const std::string& key, const std::string& value) {
        std::string text = slurp(journal), out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            out += (line.rfind(key + " ", 0) == 0 ? key + " " + value : line) + "\n";
        fs::remove(journal);
        write(journal, out);
    };
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"a pipe", [&] { fs::remove(journal), ::mkfifo(journal.c_str(), 0600); }},
        {"a link", [&] {
             fs::rename(journal, root / "journal");
             fs::create_symlink(root / "journal", journal);
         }},
        {"a folder", [&] { fs::remove(journal), fs::create_directory(journal); }},
        {"cut short", [&] { fs::resize_file(journal, fs::file_size(journal) - 3); }},
        {"naming another folder", [&] { replace_line("area", (root / "share/.dromquilex.new").string()); }},
        {"naming another program", [&] { replace_line("program", (root / "a copy/dromquilex").string()); }},
        {"naming a file not made by the install",
         [&] { replace_line("staged-program", (root / "bin/.dromquilex.new").string()); }},
        {"naming neither copy", [&] { replace_line("old-id", "1"), replace_line("staged-id", "2"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(layout, archives[0], root / "downloads");
        const Step& swap = steps[3];
        ASSERT_EQ(install_killed_at(extracted, folder, program, swap, 1, swaps[0]), 86);
        const std::vector<std::string> made = leftovers();
        c.spoil();
        const std::string line = start_up();
        EXPECT_NE(line.find("nothing is touched"), std::string::npos) << line;
        EXPECT_EQ(running_copy(), "old");
        EXPECT_EQ(leftovers(), made);
    }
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
