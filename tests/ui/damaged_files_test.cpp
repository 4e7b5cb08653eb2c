// Every file of the player's damaged in every way, run through the steps of
// start-up that read it and through the real hub: the game keeps running,
// the damaged file is kept aside as "<name>.corrupt", what could be read is
// kept, and the next save writes a complete file. (An empty text store is
// what the game writes for no entries: it is read as such.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "campaign/Overworld.hpp"
#include "desktop/Desktop.hpp"
#include "engine/Game.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "engine/SaveState.hpp"
#include "shell/Options.hpp"
#include "shell/Storage.hpp"
#include "shell/files.hpp"
#include "shell/notices.hpp"
#include "shell/system.hpp"
#include "ui/HubPages.hpp"
#include "ui/UIState.hpp"
#include "plain_user.hpp"
#include "hub_level_fixture.hpp"

namespace qar::test {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

fs::path aside(const fs::path& p) { return fs::path(p) += ".corrupt"; }

enum class Damage { CutByOne, Random, Empty, Huge, Folder };
constexpr Damage damages[] = {Damage::CutByOne, Damage::Random, Damage::Empty, Damage::Huge, Damage::Folder};
const char* name_of(Damage d) {
    static const char* names[] = {"cut short by one byte", "random bytes", "empty", "64 MB", "a folder"};
    return names[int(d)];
}

// Damages the file in place; returns the bytes it now holds (empty for
// the folder and the 64 MB file, which are checked by kind and size).
std::string damage(const fs::path& path, Damage d) {
    std::string bytes = read_bytes(path);
    fs::remove(path);
    switch (d) {
    case Damage::CutByOne: bytes.pop_back(); break;
    case Damage::Random: {
        std::mt19937 random(7);
        bytes.assign(4096, '\0');
        for (char& c : bytes) c = char(random());
        break;
    }
    case Damage::Empty: bytes.clear(); break;
    case Damage::Huge:
        write_bytes(path, "");
        fs::resize_file(path, 64u << 20);
        return {};
    case Damage::Folder: fs::create_directories(path / "inside"); return {};
    }
    write_bytes(path, bytes);
    return bytes;
}

// One of the player's files: how the game writes it, the steps that read
// it, what must be kept after each damage, and the next save.
struct UserFileCase {
    const char* name;
    std::function<fs::path()> path;
    std::function<void(const std::string& tag)> write_good;
    std::function<void()> read;                                       // the real start-up or hub step
    std::function<void(Damage, const std::string& tag)> check_kept;  // what could be read is kept
    std::function<void()> save_next;
    // The game writes an empty text store itself: such a file is no damage.
    bool empty_is_valid = false;
};

class DamagedFilesTest : public HubLevelTest {
protected:
    void run(const UserFileCase& c) {
        for (Damage d : damages) {
            SCOPED_TRACE(std::string(c.name) + ", " + name_of(d));
            const std::string tag = std::to_string(int(d)) + "x";
            const fs::path path = c.path();
            fs::remove_all(aside(path));
            c.write_good(tag);
            ASSERT_TRUE(fs::is_regular_file(path));
            const std::string damaged = damage(path, d);
            ASSERT_NO_THROW(c.read());
            if (d == Damage::Empty && c.empty_is_valid) {
                EXPECT_FALSE(fs::exists(aside(path)));
            } else if (d == Damage::Folder) {
                EXPECT_TRUE(fs::is_directory(aside(path)));
            } else if (d == Damage::Huge) {
                EXPECT_EQ(fs::file_size(aside(path)), 64u << 20);
            } else {
                EXPECT_EQ(read_bytes(aside(path)), damaged);
            }
            c.check_kept(d, tag);
            ASSERT_NO_THROW(c.save_next());
            // The file saved is whole: read again, nothing is set aside.
            fs::remove_all(aside(path));
            ASSERT_TRUE(fs::is_regular_file(path));
            ASSERT_NO_THROW(c.read());
            EXPECT_FALSE(fs::exists(aside(path)));
            fs::remove_all(path);
        }
    }
};

TEST_F(DamagedFilesTest, Progress) {
    const fs::path path = system::get_user_dir() / "Progress";
    run({"Progress", [=] { return path; },
         [=](const std::string& tag) {
             SecretStorage good(path.string());
             good.set("A", tag);
             good.set("B", "2");
             good.save();
         },
         [] {
             g_progress.clear();
             g_progress.load();
         },
         [](Damage d, const std::string& tag) {
             if (d == Damage::CutByOne) {
                 EXPECT_EQ(g_progress.get_string("A"), tag);
             }
         },
         [] {
             g_progress.set("LastLevel", 3);
             g_progress.save();
         }});
}

TEST_F(DamagedFilesTest, UiState) {
    const fs::path path = system::get_user_dir() / "UI State";
    run({"UI State", [=] { return path; },
         [=](const std::string& tag) {
             Storage good(path.string());
             good.set("first", tag);
             good.set("second", "2");
             good.save();
         },
         [] {
             UIState::reset();
             UIState::load();
         },
         [](Damage d, const std::string& tag) {
             if (d == Damage::CutByOne) {
                 EXPECT_EQ(UIState::get("first"), tag);
             }
         },
         [] { UIState::set("next", "1"); },
         true});
}

TEST_F(DamagedFilesTest, Preferences) {
    const fs::path path = system::get_user_dir() / "Preferences";
    run({"Preferences", [=] { return path; },
         [](const std::string& tag) {
             config.clear();
             config["Alpha"] = tag;
             config["Beta"] = "2";
             qar::save();
             config.clear();
         },
         [] {
             config.clear();
             load_preferences();
         },
         [](Damage d, const std::string& tag) {
             if (d == Damage::CutByOne) {
                 EXPECT_EQ(config["Alpha"], tag);
             }
         },
         [] { qar::save(); },
         true});
}

TEST_F(DamagedFilesTest, Controls) {
    const fs::path path = system::get_user_dir() / "Controls";
    run({"Controls", [=] { return path; },
         [](const std::string&) {
             ControlScheme& c = Desktop::get_controls();
             c = ControlScheme();
             c.bind_key(KeyCodes::F1, Control::Menu);
             c.bind_key(KeyCodes::W, Control::None);
             Desktop::save_controls();
             c = ControlScheme();
         },
         [] { Desktop::load_controls(); },
         [](Damage d, const std::string&) {
             if (d != Damage::CutByOne) return;
             EXPECT_EQ(Desktop::get_controls().key(KeyCodes::F1), Control::Menu);
             EXPECT_EQ(Desktop::get_controls().key(KeyCodes::W), Control::None);
         },
         [] { Desktop::save_controls(); },
         true});
}

TEST_F(DamagedFilesTest, SavePointEnteredFromTheHub) {
    const Level level = Level::make(Level::BuiltIn, hub_level);
    run({"save point", [=] { return level.get_save_state().get_path(); },
         [=](const std::string& tag) {
             std::unique_ptr<Map> map = level.load();
             map->keyval["PN"] = tag;
             ASSERT_TRUE(level.get_save_state().append(map.get(), Replay()));
         },
         [&] { enter_hub_level(); },
         [&](Damage, const std::string& tag) {
             // The level started afresh from its own file.
             EXPECT_EQ(game.get_level(), level);
             EXPECT_EQ(root().stack.back(), "ready");
             EXPECT_NE(game.get_map()->keyval["PN"], tag);
         },
         [&] { game.save(); }});
}

TEST_F(DamagedFilesTest, OwnLevel) {
    const fs::path path = system::get_user_dir() / "Levels" / "MINE";
    auto write = [](const std::string& tag) {
        std::unique_ptr<Map> map = Level::make(Level::BuiltIn, 1).load();
        map->keyval["ID"] = "MINE";
        map->keyval["IN"] = "I1";
        map->keyval["PN"] = tag;
        LocalLevel::create(map.get());
    };
    run({"own level", [=] { return path; }, write,
         [&] {
             // The list of own levels, and playing each listed one.
             LocalLevel::refresh();
             for (int i = 0; i < int(LocalLevel::list().size()); ++i) {
                 root().stack.clear();
                 root().push("main-menu");
                 root().current->play(Level::make(Level::Own, i));
             }
         },
         [&](Damage d, const std::string&) {
             // Cut short, it is still listed by its header; playing it shows
             // the error, and it is kept aside then. Otherwise the list
             // already leaves it out.
             if (d == Damage::CutByOne)
                 EXPECT_EQ(root().stack.back().rfind("error?", 0), 0u);
             else
                 EXPECT_TRUE(LocalLevel::list().empty());
         },
         [&] { write("again"); }});
}

TEST_F(DamagedFilesTest, Replay) {
    const fs::path path = system::get_replay_path();
    auto level_end = [&] {
        game.set_level(Level::make(Level::BuiltIn, 1), false);
        game.save_replay(true, {0, 0});
    };
    run({"Replay", [=] { return path; }, [&](const std::string&) { level_end(); },
         [&] {
             // The next level end reads nothing at start; it keeps a damaged
             // file aside before it writes.
             level_end();
         },
         [](Damage, const std::string&) {},
         [&] { level_end(); }});
}

// A file where one of the player's folders should be is kept aside and the
// folder made again: levels start, save and keep their proofs as before.
TEST_F(DamagedFilesTest, FilesWhereFoldersShouldBe) {
    const fs::path user = system::get_user_dir();
    write_bytes(user / "Save States", "a file");
    enter_hub_level();
    EXPECT_EQ(root().stack.back(), "ready");
    game.save();
    EXPECT_TRUE(fs::is_regular_file(Level::make(Level::BuiltIn, hub_level).get_save_state().get_path()));
    EXPECT_EQ(read_bytes(aside(user / "Save States")), "a file");

    write_bytes(user / "Proofs", "a file");
    std::unique_ptr<Map> map = Level::make(Level::BuiltIn, 1).load();
    map->keyval["ID"] = "MINE";
    map->keyval["IN"] = "I1";
    LocalLevel::create(map.get());
    ASSERT_EQ(LocalLevel::count(), 1);
    game.set_level(Level::make(Level::Own, 0), false);
    game.save_replay(true, {0, 0});
    const fs::path proof = user / "Proofs" / "MINE";
    EXPECT_EQ(read_replay_file(proof).header["OU"], "W");
    EXPECT_EQ(read_bytes(aside(user / "Proofs")), "a file");

    // A proof that does not read may be the only record of a win: the next
    // level end keeps it aside before writing its own.
    write_bytes(proof, "QARDQR damaged");
    game.save_replay(false, {0, 0});
    EXPECT_EQ(read_bytes(aside(proof)), "QARDQR damaged");
    EXPECT_EQ(read_replay_file(proof).header["OU"], "L");

    std::string notice;
    EXPECT_FALSE(next_player_notice(notice)) << "all was put right: " << notice;
}

// A file the game may not read (mode 000) is kept aside, and the player is
// told in the message box over the page: a store read at start-up, and a
// save point read as its level starts from the hub (which then starts afresh).
TEST_F(DamagedFilesTest, AnUnreadableFileIsToldToThePlayer) {
    const Level level = Level::make(Level::BuiltIn, hub_level);
    const struct {
        const char* name;
        fs::path path;
        std::function<void()> write;
        std::function<void()> read;
    } cases[] = {
        {"Progress", system::get_user_dir() / "Progress",
         [] {
             g_progress.set("A", "1");
             g_progress.save();
         },
         [] {
             g_progress.clear();
             g_progress.load();
         }},
        {"save point", level.get_save_state().get_path(),
         [&] { ASSERT_TRUE(level.get_save_state().append(level.load().get(), Replay())); },
         [&] {
             enter_hub_level();
             EXPECT_EQ(root().stack.back(), "ready");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        fs::permissions(c.path, fs::perms::none);
        {
            PlainUserScope plain;
            c.read();
        }
        EXPECT_TRUE(fs::exists(aside(c.path)));
        EXPECT_FALSE(root().message.is_visible());
        GUI::process(1.0f / 60);
        ASSERT_TRUE(root().message.is_visible());
        const std::string name = c.path.filename().string();
        EXPECT_EQ(std::string(root().message.msg_text),
                  "Your file \"" + name + "\" could not be read (Permission denied). It is kept as \"" + name +
                      ".corrupt\" in the same folder; the game goes on without it.");
        root().message.visible = false;
    }
}

}  // namespace
}  // namespace qar::test
