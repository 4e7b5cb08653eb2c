// The "UI State" store (never a password) and the level preview cache: one
// render per frame, the fade-in, new instances, eviction in turn, corrupt
// files, built-in and service levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "shell/system.hpp"
#include "ui/PreviewImage.hpp"
#include "ui/UIState.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The store binds to the user folder on first use: every case starts unbound.
class UIStateTest : public ::testing::Test {
protected:
    void SetUp() override { UIState::reset(); }
    void TearDown() override { UIState::reset(); }
};

TEST_F(UIStateTest, KeepsChoicesAcrossRunsButNeverAPassword) {
    const fs::path file = system::get_user_dir() / "UI State";
    {
        std::ofstream out(file);
        out << "cr0 ABCD\ncr1 SECRET\n";
    }
    UIState::load();
    EXPECT_EQ(UIState::get("cr0"), "ABCD");
    EXPECT_EQ(UIState::get("cr1"), "");  // an older file's password is dropped ...
    EXPECT_EQ(read_file(file).find("SECRET"), std::string::npos);  // ... from the file too

    EXPECT_TRUE(UIState::set("gorvale-page", "gorvale-search"));
    EXPECT_FALSE(UIState::set("cr1", "hunter2"));
    EXPECT_EQ(read_file(file), "cr0 ABCD\ngorvale-page gorvale-search\n");
    EXPECT_EQ(UIState::get("gorvale-page"), "gorvale-search");
}

TEST_F(UIStateTest, AMissingFileLeavesTheStoreEmpty) {
    UIState::load();
    EXPECT_EQ(UIState::get("cr0"), "");
    EXPECT_EQ(UIState::get("gorvale-page"), "");
}

class PreviewTest : public UiTest {
protected:
    void SetUp() override {
        LocalLevel::list().clear();
        UiTest::SetUp();
    }
    void TearDown() override {
        UiTest::TearDown();
        LocalLevel::list().clear();
    }
    // An own level whose file holds the blank map, under an instance name.
    Level own(const std::string& identity, const std::string& instance, bool corrupt = false) {
        LocalLevel l;
        l.identity = identity;
        l.instance = instance;
        LocalLevel::list().push_back(l);
        fs::create_directories(l.get_path().parent_path());
        std::ofstream out(l.get_path(), std::ios::binary);
        if (corrupt)
            out << "not a map";
        else
            save_map(out, load_map().get());
        return Level::make(Level::Own, int(LocalLevel::list().size()) - 1);
    }
    int draw(Level level) { return PreviewImage::draw(root().ctx, 0, 0, 64, 64, level); }
    void frame(float dt) { PreviewImage::process(root().ctx, dt); }
};

TEST_F(PreviewTest, AnOwnLevelIsRenderedInTheNextFrameAndFadesIn) {
    const Level level = own("L1", "AAAAAAAAAAAAAAAA");
    EXPECT_EQ(draw(level), PreviewImage::Placeholder);
    EXPECT_EQ(draw(level), PreviewImage::Placeholder);  // waiting: claimed once
    EXPECT_EQ(host.view.previews, 0);
    frame(0.1f);
    EXPECT_EQ(host.view.previews, 1);
    // The renderer draws it when this frame is submitted: shown from the next.
    EXPECT_EQ(draw(level), PreviewImage::Placeholder);
    frame(0.1f);
    EXPECT_EQ(host.view.previews, 1);  // nothing else waits

    vg::begin_frame(root().ctx, 64, 64, 1);
    EXPECT_EQ(draw(level), PreviewImage::Drawn);
    vg::end_frame(root().ctx);
    // Right after rendering the black fade covers the picture almost whole.
    EXPECT_GT(pixel(32, 32).a, 200);
    EXPECT_LT(pixel(32, 32).r, 20);

    // Saved as a new instance: a new preview; renumbering keeps the old one.
    LocalLevel::list()[0].instance = "BBBBBBBBBBBBBBBB";
    EXPECT_EQ(draw(level), PreviewImage::Placeholder);
    LocalLevel::list()[0].instance = "AAAAAAAAAAAAAAAA";
    EXPECT_EQ(draw(level), PreviewImage::Drawn);

    PreviewImage::invalidate(root().ctx, level);
    EXPECT_EQ(draw(level), PreviewImage::Placeholder);
}

TEST_F(PreviewTest, CorruptFilesBuiltInLevelsAndAViewWithoutTexture) {
    const Level bad = own("L2", "CCCCCCCCCCCCCCCC", true);
    EXPECT_EQ(draw(bad), PreviewImage::Placeholder);
    testing::internal::CaptureStdout();
    frame(0.1f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PreviewImage: corrupt file: "), std::string::npos);
    EXPECT_EQ(draw(bad), PreviewImage::Drawn);  // the "CORRUPT FILE" notice
    EXPECT_EQ(host.view.previews, 0);

    const Level builtin = Level::make(Level::BuiltIn, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(draw(builtin), PreviewImage::Placeholder);
    frame(0.1f);
    EXPECT_EQ(host.view.previews, 0);  // built-in levels never get a preview

    host.view.next_texture = 0xFFFF;
    const Level good = own("L3", "DDDDDDDDDDDDDDDD");
    draw(good);
    testing::internal::CaptureStdout();
    frame(0.1f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot render preview"), std::string::npos);
    EXPECT_FALSE(PreviewImage::cache_dirty);  // not tried again every frame
}

TEST_F(PreviewTest, OneLevelIsLoadedAFrameAndOneThatCannotBeRenderedWaitsForTheNextClaim) {
    // Levels tried in one frame: each either rendered or said not to be.
    auto tries = [&] {
        const int before = host.view.previews;
        testing::internal::CaptureStdout();
        frame(0.1f);
        const std::string out = testing::internal::GetCapturedStdout();
        int failed = 0;
        for (std::size_t at = out.find("Cannot render preview"); at != std::string::npos;
             at = out.find("Cannot render preview", at + 1))
            ++failed;
        return host.view.previews - before + failed;
    };
    // Downloaded by the cache's account, but their files are gone: no map.
    host.service_status = {{7, 2}, {8, 2}};
    draw(Level::make(Level::Service, 7));
    draw(Level::make(Level::Service, 8));
    draw(own("L4", "EEEEEEEEEEEEEEEE"));
    std::vector<int> per_frame;
    for (int i = 0; i < 5; ++i) per_frame.push_back(tries());
    EXPECT_EQ(per_frame, (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_EQ(host.view.previews, 1);
    EXPECT_FALSE(PreviewImage::cache_dirty);

    // A later claim tries them again, still one a frame.
    draw(own("L5", "FFFFFFFFFFFFFFFF"));
    per_frame.clear();
    for (int i = 0; i < 4; ++i) per_frame.push_back(tries());
    EXPECT_EQ(per_frame, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(host.view.previews, 2);
}

TEST_F(PreviewTest, ServiceLevelsByDownloadStateAndEvictionInTurn) {
    host.service_status = {{5, 3}, {6, 0}};
    EXPECT_EQ(draw(Level::make(Level::Service, 5)), PreviewImage::TooNew);
    testing::internal::CaptureStdout();
    EXPECT_EQ(draw(Level::make(Level::Service, 6)), PreviewImage::Placeholder);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Queue 6\n"), std::string::npos);
    EXPECT_EQ(host.out, std::vector<std::string>{"queue 6"});

    for (int n = 100; n < 100 + PreviewImage::slot_count + 2; ++n) host.service_status[n] = 2;
    for (int n = 100; n < 100 + PreviewImage::slot_count; ++n) draw(Level::make(Level::Service, n));
    for (int k = 0; k < 2; ++k) {
        testing::internal::CaptureStdout();
        const Level level = Level::make(Level::Service, 100 + PreviewImage::slot_count + k);
        draw(level);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Evict from preview cache"), std::string::npos);
        std::uint8_t key[16];
        PreviewImage::key_of(level, key);
        EXPECT_EQ(std::memcmp(PreviewImage::cache[k].key, key, 16), 0) << k;
    }
}

}  // namespace
}  // namespace qar::test
