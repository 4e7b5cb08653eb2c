// "My Levels" offline, over a levels folder holding files it cannot list: it
// reads the folder once per change, and reads and logs each such file once.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "engine/LocalLevel.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "pages_fixture.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"
#include "ui/GorvaleListPages.hpp"

namespace qar::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class MyLevelsTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        LocalLevel::forget_scans();
        g_enable_internet = false;
        init_log(log_path);
        fs::create_directories(levels);
    }
    void TearDown() override {
        PagesTest::TearDown();
        LocalLevel::forget_scans();
    }

    // Each file, and the folder after a change, is dated a second back, as
    // the files of an earlier session are: file times come in coarse steps,
    // and only a time clear of the scan's own tells that nothing changed.
    void write_level(const char* name, std::initializer_list<std::pair<const char*, const char*>> keys) {
        std::unique_ptr<Map> map = load_map();
        for (const auto& [key, value] : keys) map->keyval[key] = value;
        std::ofstream(levels / name, std::ios::binary) << save_map_bytes(map.get());
        fs::last_write_time(levels / name, fs::file_time_type::clock::now() - 1s);
    }
    void age_folder() { fs::last_write_time(levels, fs::file_time_type::clock::now() - 1s); }
    int log_lines(const std::string& text) const {
        std::ifstream in(log_path);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
        return n;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    const fs::path log_path = system::get_user_dir() / "test.log";
    const fs::path levels = system::get_user_dir() / "Levels";
};

TEST_F(MyLevelsTest, TheFolderIsReadOncePerChange) {
    write_level("BADNAME", {{"ID", "not plain"}, {"IN", "I1"}});
    write_level("NONAMES", {});
    write_level("EDIT", {{"PID", "5"}, {"ID", "E"}, {"IN", "I1"}});
    age_folder();
    root().push("gorvale-my-levels");
    ASSERT_EQ(top(), "gorvale-my-levels");
    auto& page = this->page<GorvalePageMyLevels>("gorvale-my-levels");
    frames(30);
    EXPECT_EQ(page.levelListSize(), 0);
    EXPECT_EQ(log_lines("Bad level name in levels dir"), 1);
    EXPECT_EQ(log_lines("Level without names in levels dir"), 1);

    // A level of the player's own appears beside them: it is listed, and the
    // files that stay unlisted are not read again.
    write_level("GOOD", {{"ID", "GOOD"}, {"IN", "I1"}, {"PN", "Mine"}});
    age_folder();
    frames(30);
    ASSERT_EQ(page.levelListSize(), 1);
    EXPECT_STREQ(page.levelListName(0), "Mine");
    EXPECT_EQ(log_lines(": IN=I1 ID=GOOD "), 1);
    EXPECT_EQ(log_lines("Bad level name in levels dir"), 1);

    // A file that changed is read again: its name mended, it is listed.
    write_level("BADNAME", {{"ID", "MENDED"}, {"IN", "I1"}});
    age_folder();
    LocalLevel::get(0).delete_();
    frames(30);
    ASSERT_EQ(page.levelListSize(), 1);
    EXPECT_EQ(LocalLevel::get(0).identity, "MENDED");
    EXPECT_EQ(log_lines("Bad level name in levels dir"), 1);
    EXPECT_EQ(log_lines("Level without names in levels dir"), 1);
}

}  // namespace
}  // namespace qar::test
