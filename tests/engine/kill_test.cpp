// A child process saves the player's files in a loop and is killed with
// SIGKILL at random moments: afterwards every file loads whole as one of the
// versions written, nothing is kept aside as damaged, and the temporaries of
// the interrupted writes are neither listed nor loaded, and go at start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/SaveState.hpp"
#include "shell/Storage.hpp"
#include "shell/files.hpp"
#include "shell/system.hpp"
#include "test_kinds.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

constexpr int kills = 300;

struct Files {
    fs::path user = system::get_user_dir();
    fs::path progress = user / "Progress";
    fs::path ui_state = user / "UI State";
    fs::path save_point = system::get_save_states_dir() / "SKILL";
    fs::path level = user / "Levels" / "KILLTEST";
    Files() { fs::create_directories(level.parent_path()); }
};

// One generation of every file, each written whole; `g` is in every one.
void save_all(const Files& f, int g) {
    SecretStorage progress(f.progress.string());
    progress.set("generation", g);
    progress.set("padding", std::string(2000 + g % 500, 'p'));
    progress.save();
    Storage ui(f.ui_state.string());
    ui.set("generation", std::to_string(g));
    ui.save();
    auto map = load_map();
    map->keyval["ID"] = "KILLTEST";
    map->keyval["IN"] = "KILL";
    map->keyval["PN"] = std::to_string(g);
    write_map_file(f.level, map.get());
    SaveState(f.save_point).append(map.get(), Replay());
}

[[noreturn]] void save_forever(const Files& f, int from) {
    for (int g = from;; ++g) save_all(f, g);
}

// The generation each file holds; -1 when it does not load whole.
struct Seen {
    int progress = -1, ui = -1, level = -1, save_point = -1;
};

Seen read_all(const Files& f) {
    Seen s;
    SecretStorage progress(f.progress.string());
    progress.load();
    if (progress.values().count("generation")) s.progress = progress.get_int("generation");
    Storage ui(f.ui_state.string());
    ui.load();
    if (ui.values().count("generation")) s.ui = std::stoi(ui.get_string("generation"));
    const UserFile level = read_user_file(f.level);
    std::istringstream in(level.bytes);
    s.level = std::stoi(load_map(in)->keyval.at("PN"));
    if (auto state = SaveState(f.save_point).get_state()) s.save_point = std::stoi(state->keyval.at("PN"));
    return s;
}

int count_temporaries(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        n += is_temporary_name(e.path().filename().string());
    return n;
}

int count_aside(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        n += e.path().extension() == ".corrupt";
    return n;
}

class KillTest : public testkinds::EngineTest {};

TEST_F(KillTest, FilesSurviveKillsWhileSaving) {
    const Files f;
    LocalLevel::list().clear();
    save_all(f, 0);
    Seen last = read_all(f);
    std::mt19937 random(12345);
    for (int k = 0; k < kills; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) save_forever(f, last.progress + 1);
        // Between 0.2 and 5 ms: long enough to be inside a write at times.
        const timespec wait{0, long(200000 + random() % 4800000)};
        ::nanosleep(&wait, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const Seen now = read_all(f);
        // Old or new: each file loads whole, and never goes back.
        EXPECT_GE(now.progress, last.progress) << k;
        EXPECT_GE(now.ui, last.ui) << k;
        EXPECT_GE(now.level, last.level) << k;
        EXPECT_GE(now.save_point, last.save_point) << k;
        last = now;
        ASSERT_EQ(count_aside(f.user), 0) << "a file was damaged after kill " << k;
        if (HasFailure()) break;
    }
    // The game lists the one own level, whatever the kills left beside it.
    LocalLevel::refresh();
    ASSERT_EQ(LocalLevel::list().size(), 1u);
    EXPECT_EQ(LocalLevel::list()[0].path, f.level);
    const int left = count_temporaries(f.user);
    RecordProperty("temporaries_left", left);
    EXPECT_EQ(remove_stale_temporaries(f.user), left);
    EXPECT_EQ(count_temporaries(f.user), 0);
    LocalLevel::list().clear();
}

}  // namespace
}  // namespace qar
