// What the game could not save, told in the message box over the real
// pages: an own level won while its proof cannot be written shows the box
// over the level page the win leads back to, and the keys the player goes
// on pressing as the level ends and the screen is wiped do not close it
// before it has stood there, whole and uncovered, for a second.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "../plain_user.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Input.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "pages_fixture.hpp"
#include "shell/system.hpp"

namespace qar::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* identity = "NOTICE0000000001";

class NoticesTest : public PagesTest {
protected:
    void SetUp() override {
        host.game = &game;
        game.level_ended.subscribe([](const LevelResult& r) { GUI::level_ended(r); });
        PagesTest::SetUp();
        g_enable_internet = false;
        LocalLevel::forget_scans();
        // The player, and one step to the right the exit.
        auto map = std::make_unique<Map>(GridRef{2, 1}, GridRef{0, 0});
        {
            MapScope scope(map.get());
            Archetype::get("Floor")->spawn(map.get(), {0, 0});
            Archetype::get("Player")->spawn(map.get(), {0, 0});
            Archetype::get("Exit")->spawn(map.get(), {1, 0});
        }
        map->keyval = {{"ID", identity}, {"IN", "IN0000000000001"}, {"PN", "Near"}};
        fs::create_directories(levels);
        ASSERT_TRUE(write_map_file(levels / identity, map.get()));
        fs::last_write_time(levels, fs::file_time_type::clock::now() - 1s);
        LocalLevel::refresh();
        ASSERT_EQ(LocalLevel::find_identity(identity), 0);
    }
    void TearDown() override {
        fs::permissions(proofs, fs::perms::owner_all);
        root().stack.assign(1, "main-menu");
        root().navigate("main-menu");
        PagesTest::TearDown();
        g_input.set_listener(nullptr);
        LocalLevel::forget_scans();
    }
    // Frames of the interface, each followed by a tick of the game, as the
    // view runs them; with `tapping`, the arrow key is pressed again every
    // quarter of a second.
    void run(float seconds, bool tapping = false) {
        const int frames = int(seconds * 60 + 0.5f);
        for (int i = 1; i <= frames; ++i) {
            if (tapping && ++taps % 15 == 0) {
                GUI::inject_key_down(key(KeyCodes::Right));
                GUI::inject_key_up(key(KeyCodes::Right));
            }
            follow_wipe(1.0f / 60);
            frame();
            game.process(1.0f / 60);
        }
    }
    // The renderer's wipe as the pages drive it: a wipe out covers the
    // interface until a wipe in has run its seconds; a fade in over a
    // screen already shown clears it at once.
    void follow_wipe(float dt) {
        for (; wipes_seen < host.out.size(); ++wipes_seen) {
            const std::string& call = host.out[wipes_seen];
            if (call.rfind("wipe_out ", 0) == 0) cover_left = 1e9f;
            if (call.rfind("wipe_in ", 0) == 0) cover_left = std::stof(call.substr(8));
        }
        for (; fades_seen < host.view.calls.size(); ++fades_seen)
            if (host.view.calls[fades_seen].rfind("fade_in ", 0) == 0) cover_left = 0;
        host.covered = cover_left > 0;
        cover_left -= dt;
    }
    // The box's dark fill near its lower left corner, where the page shows
    // its light background.
    static bool box_drawn() {
        const Pixel p = pixel(45, 410);
        return p.r < 60 && p.g < 60 && p.b < 60;
    }

    const fs::path levels = system::get_user_dir() / "Levels";
    const fs::path proofs = system::get_user_dir() / "Proofs";
    const std::string level_page = std::string("gorvale-level?") + identity;
    Game game;
    int taps = 0;
    std::size_t wipes_seen = 0, fades_seen = 0;
    float cover_left = 0;
};

TEST_F(NoticesTest, AWinWhoseProofIsNotSavedIsToldOverTheLevelPageUntilRead) {
    fs::create_directories(proofs);
    fs::permissions(proofs, fs::perms::owner_read | fs::perms::owner_exec);
    PlainUserScope plain;
    root().push(level_page.c_str());
    run(0.1f);
    EXPECT_FALSE(box_drawn());
    click(400, 220);  // the preview: Play
    ASSERT_EQ(top(), "ready");
    GUI::inject_key_down(key(KeyCodes::Right));
    for (int t = 0; t < 60 && !game.result.flags; ++t) run(1.0f / 60);
    GUI::inject_key_up(key(KeyCodes::Right));
    ASSERT_TRUE(game.result.flags & LevelResult::Won);

    // The player goes on pressing the arrow while the level ends and the
    // screen is wiped: the box is there when the level page comes back.
    for (int quarters = 0; top() != level_page; ++quarters) {
        ASSERT_LT(quarters, 40) << "still on " << top();
        run(0.25f, true);
    }
    run(0.1f);
    ASSERT_TRUE(root().message.is_visible());
    EXPECT_STREQ(root().message.msg_text,
                 "The game could not save in its folder \"Proofs\" (Permission denied). This level's proof is not "
                 "saved.");
    EXPECT_TRUE(box_drawn());
    // Still tapping: the whole text stands on the level page, uncovered,
    // for a second before a tap closes it, and the page is seen again.
    const Message& box = root().message;
    float in_sight = 0;
    for (int frames = 0; box.is_visible(); ++frames) {
        ASSERT_LT(frames, 60 * 10);
        const bool whole = box.shown_end[box.row_count - 1] == box.rows[box.row_count - 1].end;
        run(1.0f / 60, true);
        ASSERT_EQ(top(), level_page);
        if (whole && !host.covered && box_drawn()) in_sight += 1.0f / 60;
    }
    EXPECT_GE(in_sight, 0.95f);
    EXPECT_LE(in_sight, 1.5f);
    run(0.1f);
    EXPECT_FALSE(box_drawn());
    EXPECT_EQ(top(), level_page);
}

}  // namespace
}  // namespace qar::test
