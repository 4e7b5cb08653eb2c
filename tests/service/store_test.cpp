// The player's own levels and local edits on disk: what a scan lists and
// leaves out, creating, renaming and deleting, and how edits are found,
// refused when damaged, overwritten and discarded.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/LocalLevel.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "shell/system.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

std::string map_bytes(const KeyVal& kv) {
    auto map = load_map();
    for (const auto& [k, v] : kv) map->keyval[k] = v;
    return save_map_bytes(map.get());
}

void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

KeyVal keyval_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return load_map_keyval(in);
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalLevel::forget_scans();
        LocalEdit::list().clear();
    }
    void TearDown() override { SetUp(); }

    fs::path user = system::get_user_dir();
    fs::path levels = user / "Levels";
    fs::path cache_levels = user / "Cache" / "Levels";
};

TEST_F(StoreTest, EmptyStoreRescansAtEveryCount) {
    EXPECT_EQ(LocalLevel::count(), 0);
    EXPECT_TRUE(fs::is_directory(levels));
    put(levels / "AAAA", map_bytes({{"ID", "AAAA"}, {"IN", "I1"}}));
    EXPECT_EQ(LocalLevel::count(), 1);
}

// An empty list is read again only when something changed since the scan
// that found it empty, and a change of a file alone is one: written in place,
// it leaves its folder's time as it was.
TEST_F(StoreTest, AnEmptyListSeesEveryChange) {
    using namespace std::chrono_literals;
    const struct {
        const char* what;
        const char* name;  // the file written after the scan
        bool in_place;
    } changes[] = {
        {"a level beside a file that is no level", "BBBB", false},
        {"the file that was no level mended in place", "AAAA", true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        LocalLevel::forget_scans();
        fs::remove_all(levels);
        // Files of an earlier session: their times are clear of the scan's.
        const auto earlier = fs::file_time_type::clock::now() - 1s;
        put(levels / "AAAA", map_bytes({{"PN", "no names"}}));
        fs::last_write_time(levels / "AAAA", earlier);
        fs::last_write_time(levels, earlier);
        ASSERT_EQ(LocalLevel::count(), 0);
        put(levels / c.name, map_bytes({{"ID", c.name}, {"IN", "I1"}}));
        if (c.in_place) {
            ASSERT_EQ(fs::last_write_time(levels), earlier);
        }
        ASSERT_EQ(LocalLevel::count(), 1);
        EXPECT_EQ(LocalLevel::get(0).identity, c.name);
    }
}

TEST_F(StoreTest, ScanListsOwnLevelsOnly) {
    put(cache_levels / "OLD1", map_bytes({{"ID", "OLD1"}, {"IN", "I0"}, {"PN", "Old"}}));
    put(levels / "AAAA", map_bytes({{"ID", "AAAA"}, {"IN", "I1"}}));
    put(levels / ".hidden", map_bytes({{"ID", "HIDE"}, {"IN", "I2"}}));
    put(levels / "12", map_bytes({{"ID", "EDIT"}, {"IN", "I3"}, {"PID", "12"}, {"PIN", "4"}}));
    put(levels / "NOIN", map_bytes({{"ID", "NOIN"}}));
    put(levels / "BAD", "QARDQM\x11garbage");
    put(levels / "UP", map_bytes({{"ID", "../up"}, {"IN", "I4"}}));
    std::string newer = map_bytes({{"ID", "NEWR"}, {"IN", "I5"}});
    newer[6] = 18;
    put(levels / "NEWR", newer);

    LocalLevel::refresh();
    ASSERT_EQ(LocalLevel::count(), 2);
    // The older cache folder is scanned first.
    EXPECT_EQ(LocalLevel::get(0).identity, "OLD1");
    EXPECT_EQ(LocalLevel::get(0).title, "Old");
    EXPECT_EQ(LocalLevel::get(0).get_path(), cache_levels / "OLD1");
    EXPECT_EQ(LocalLevel::get(1).title, "Untitled");
    EXPECT_EQ(LocalLevel::get(1).instance, "I1");
    EXPECT_EQ(LocalLevel::find_identity("AAAA"), 1);
    EXPECT_EQ(LocalLevel::find_instance("I0"), 0);
    EXPECT_EQ(LocalLevel::find_identity("HIDE"), -1);
    // Files left out stay on disk; a damaged level is kept aside, not deleted.
    EXPECT_FALSE(fs::exists(levels / "BAD"));
    EXPECT_TRUE(fs::exists(levels / "BAD.corrupt"));
    EXPECT_TRUE(fs::exists(levels / "12"));
    EXPECT_TRUE(fs::exists(levels / "NEWR"));
}

TEST_F(StoreTest, CreateRenameAndDelete) {
    auto map = load_map();
    map->keyval["ID"] = "0123456789DROMQU";
    map->keyval["IN"] = "LEXQ0123456789DR";
    map->keyval["PN"] = "First";
    LocalLevel::create(map.get());
    const int i = LocalLevel::find_identity("0123456789DROMQU");
    ASSERT_GE(i, 0);
    EXPECT_EQ(LocalLevel::get(i).get_path(), levels / "0123456789DROMQU");
    const auto proof = LocalLevel::get(i).get_proof_path();
    const auto save = LocalLevel::get(i).get_save_state_path();

    LocalLevel::get(i).rename("Second name");
    EXPECT_EQ(LocalLevel::get(i).title, "Second name");
    KeyVal kv = keyval_of(levels / "0123456789DROMQU");
    EXPECT_EQ(kv["PN"], "Second name");
    EXPECT_EQ(kv["ID"], "0123456789DROMQU");
    EXPECT_EQ(kv["IN"], "LEXQ0123456789DR");
    EXPECT_EQ(LocalLevel::get(i).get_proof_path(), proof);
    EXPECT_EQ(LocalLevel::get(i).get_save_state_path(), save);

    // A level in the older cache folder is renamed and deleted where it is.
    put(cache_levels / "OLD1", map_bytes({{"ID", "OLD1"}, {"IN", "I0"}}));
    LocalLevel::refresh();
    const int old = LocalLevel::find_identity("OLD1");
    LocalLevel::get(old).rename("Renamed");
    EXPECT_EQ(keyval_of(cache_levels / "OLD1")["PN"], "Renamed");
    EXPECT_FALSE(fs::exists(levels / "OLD1"));
    LocalLevel::get(old).delete_();
    EXPECT_FALSE(fs::exists(cache_levels / "OLD1"));
    EXPECT_EQ(LocalLevel::find_identity("OLD1"), -1);
    EXPECT_EQ(LocalLevel::count(), 1);
}

TEST_F(StoreTest, RenameLeavesAnUnloadableLevelAlone) {
    std::string damaged = map_bytes({{"ID", "DMGD"}, {"IN", "I1"}, {"PN", "Kept"}});
    damaged.resize(damaged.size() - 3);
    put(levels / "DMGD", damaged);
    LocalLevel::refresh();
    ASSERT_EQ(LocalLevel::count(), 1);
    LocalLevel::get(0).rename("Lost");
    EXPECT_EQ(LocalLevel::get(0).title, "Kept");
    EXPECT_EQ(contents(levels / "DMGD"), damaged);

    fs::remove(levels / "DMGD");
    LocalLevel::get(0).rename("Lost");  // unreadable: nothing happens
    EXPECT_EQ(LocalLevel::get(0).title, "Kept");
    EXPECT_FALSE(fs::exists(levels / "DMGD"));
}

TEST_F(StoreTest, EditsAreFoundCreatedAndDiscarded) {
    auto published = load_map();
    published->keyval["ID"] = "PUBLISHEDLEVEL01";
    published->keyval["IN"] = "PUBINSTANCE00001";
    EXPECT_EQ(LocalEdit::find(31), -1);
    const int a = LocalEdit::create(31, 90, published.get());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(LocalEdit::get(a).instance, "");
    EXPECT_EQ(LocalEdit::get(a).get_path(), user / "Edits" / "31");
    KeyVal kv = keyval_of(user / "Edits" / "31");
    EXPECT_EQ(kv["PID"], "31");
    EXPECT_EQ(kv["PIN"], "90");

    // After a restart the edit comes back from its file.
    LocalEdit::list().clear();
    EXPECT_EQ(LocalEdit::find(31, 90), 0);
    EXPECT_EQ(LocalEdit::get(0).instance, "PUBINSTANCE00001");
    // Republished meanwhile: the stale edit is not offered, but kept.
    EXPECT_EQ(LocalEdit::find(31, 91), -1);
    EXPECT_TRUE(fs::exists(user / "Edits" / "31"));
    EXPECT_EQ(LocalEdit::create(31, 91, published.get()), 0);
    EXPECT_EQ(LocalEdit::list().size(), 1u);
    EXPECT_EQ(keyval_of(user / "Edits" / "31")["PIN"], "91");

    const int b = LocalEdit::create(32, 5, published.get());
    EXPECT_EQ(b, 1);
    LocalEdit::get(0).discard();
    EXPECT_FALSE(fs::exists(user / "Edits" / "31"));
    ASSERT_EQ(LocalEdit::list().size(), 1u);
    EXPECT_EQ(LocalEdit::get(0).gorvale_id, 32);
    EXPECT_EQ(LocalEdit::get_proof_path_for_gorvale_id(32), user / "Proofs" / "32");
}

TEST_F(StoreTest, DamagedEditFilesAreDeletedWhenLookedFor) {
    struct Case {
        int id;
        std::string bytes;
    } cases[] = {
        {41, map_bytes({{"PID", "99"}, {"PIN", "1"}, {"IN", "X1"}})},  // misnamed
        {42, map_bytes({{"PID", "42"}, {"IN", "X1"}})},                 // no PIN
        {43, map_bytes({{"PID", "x43"}, {"PIN", "1"}, {"IN", "X1"}})},  // PID not a number
        {44, map_bytes({{"PID", "44"}, {"PIN", "1"}})},                 // no IN
        {45, "QARDQM"},                                                  // cut short
    };
    for (const auto& c : cases) {
        const auto path = LocalEdit::edits_path() / std::to_string(c.id);
        put(path, c.bytes);
        EXPECT_EQ(LocalEdit::find(c.id), -1) << c.id;
        EXPECT_FALSE(fs::exists(path)) << c.id;
    }
    EXPECT_TRUE(LocalEdit::list().empty());
}

}  // namespace
}  // namespace qar
