/*
 * Tests how a Level value names its file, save point and description, and how load and save reach
 * the pack, the user's own levels, edits and service levels. A stored value is the level number
 * shifted above a three-bit kind. from_stored accepts only values whose kind and number name
 * something real. The fixture empties the lists of own levels and edits, so each test fills them
 * itself. The helpers read pack entries directly, to compare them with what Level prints and
 * names.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/Level.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/membuf.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"
#include "test_kinds.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

// read fills size with the entry's byte count; the data pointer is not needed here.
unsigned pack_size(int entry) {
    unsigned size = 0;
    system::get_packfile().read(entry, size);
    return size;
}

// Wraps the entry's bytes in a memory stream and reads only the map's key-value header.
KeyVal pack_keyval(int entry) {
    unsigned size = 0;
    const void* data = system::get_packfile().read(entry, size);
    membuf buf(data, size);
    std::istream in(&buf);
    return load_map_keyval(in);
}

class LevelTest : public testkinds::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LocalLevel::list().clear();
        LocalEdit::list().clear();
    }
};

TEST_F(LevelTest, ValuesKindsAndNumbers) {
    const Level five = Level::make(Level::BuiltIn, 5);
    // 41 is 5 * 8 + 1: the number shifted up three bits, with the built-in kind in the low bits.
    EXPECT_EQ(five.value(), 41u);
    EXPECT_EQ(five.kind(), Level::BuiltIn);
    EXPECT_EQ(five.number(), 5);
    // The invalid level stores as 1, which from_stored refuses below.
    EXPECT_EQ(Level::invalid.value(), 1u);
    EXPECT_EQ(Level::make(Level::Service, -3).number(), -3);
    // Built-in numbers up to 108 are their own pack entries. Numbers from 200 follow on after
    // them, so 200 is entry 109 and 214 is entry 123.
    EXPECT_EQ(Level::pack_entry(108), 108);
    EXPECT_EQ(Level::pack_entry(200), 109);
    EXPECT_EQ(Level::pack_entry(214), 123);

    // Values from outside: kind 0 (an address) and unknown kinds never pass.
    struct Case {
        std::uint64_t v;
        bool ok;
    } cases[] = {
        {41, true},           {8 * 108 + 1, true},  {8 * 200 + 1, true},  {8 * 214 + 1, true},
        {0, false},           {8 * 1000, false},     {1, false},          {8 * 109 + 1, false},
        {8 * 199 + 1, false}, {8 * 215 + 1, false}, {8 * 7 + 2, true},   {2, false},
        {8 * 3 + 3, true},    {8 * 3 + 4, true},     {8 * 3 + 5, false},  {8 * 3 + 7, false},
        {(std::uint64_t(0xffffffffu) << 3) | 2, false},
    };
    // Refused values include built-in numbers in the gap 109 to 199 or past 214, and kinds 5 and
    // 7. So are kind 2 with number 0 and kind 2 with number 0xffffffff.
    for (const auto& c : cases) EXPECT_EQ(Level::from_stored(c.v).has_value(), c.ok) << c.v;
}

TEST_F(LevelTest, BuiltInLevelsComeFromThePackAndNameTheirSavePoints) {
    const Level five = Level::make(Level::BuiltIn, 5);
    EXPECT_EQ(five.describe(), "Level 5");
    EXPECT_EQ(five.get_path(), system::get_app_dir() / "Levels" / "5.dromquilex");
    // The built-in levels hold the real kinds, which the engine tests do not
    // register: the map is read from the pack entry (its whole size) and
    // then refused as naming unknown kinds.
    testing::internal::CaptureStdout();
    EXPECT_THROW(five.load(), CorruptFile);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // The loader's trace must begin with these lines, and the size it reports must be the whole
    // pack entry.
    EXPECT_EQ(out.rfind("Load level 5 from packfile\nRead\n", 0), 0u) << out;
    EXPECT_NE(out.find("Data sz " + std::to_string(pack_size(5)) + "\n"), std::string::npos) << out;

    // The installed level file gives the save point its name, so two
    // built-in levels never share one.
    const KeyVal kv = pack_keyval(5);
    ASSERT_TRUE(kv.count("IN"));
    // The save point's file name is "S" followed by the level's IN value.
    EXPECT_EQ(five.get_save_state().get_path(), system::get_save_states_dir() / ("S" + kv.at("IN")));
    EXPECT_NE(five.get_save_state().get_path(), Level::make(Level::BuiltIn, 6).get_save_state().get_path());

    testing::internal::CaptureStdout();
    // Level 200 is read from pack entry 109, as pack_entry maps it.
    EXPECT_THROW(Level::make(Level::BuiltIn, 200).load(), CorruptFile);
    std::fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Data sz " + std::to_string(pack_size(109)) + "\n"),
              std::string::npos);
}

TEST_F(LevelTest, NumbersOutsideTheShippedRangesNeverReachThePack) {
    for (std::uint64_t v : {std::uint64_t(0), std::uint64_t(8 * 109 + 1), std::uint64_t(8 * 300 + 1),
                            std::uint64_t(8 * 5 + 6)}) {
        // 0 stands for a default Level. The other values are raw bits: a built-in number in the
        // gap, one past the end, and kind 6.
        std::optional<Level> l = v == 0 ? std::optional<Level>(Level()) : std::nullopt;
        const Level level = l ? *l : Level::make(Level::Kind(v & 7), int(v >> 3));
        testing::internal::CaptureStdout();
        EXPECT_THROW(level.load(), CorruptFile) << v;
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(LevelTest, OwnLevelsAndEdits) {
    // The first entry has a plain name; the second holds a path leading out of the levels folder,
    // and get_path refuses it.
    LocalLevel::list().push_back({"0123456789DROMQU", "IN1"});
    LocalLevel::list().push_back({"../escape", "IN2"});
    LocalEdit::list().push_back({4242, "EDITIN"});
    const Level own = Level::make(Level::Own, 0);
    const Level bad = Level::make(Level::Own, 1);
    const Level edit = Level::make(Level::Edit, 0);
    // With no file present, describe falls back to Untitled and load fails.
    fs::remove(own.get_path());

    EXPECT_EQ(own.get_path(), system::get_user_dir() / "Levels" / "0123456789DROMQU");
    EXPECT_EQ(own.describe(), "Untitled");  // no file yet
    EXPECT_EQ(own.get_save_state().get_path(), system::get_save_states_dir() / "SIN1");
    EXPECT_EQ(edit.get_save_state().get_path(), system::get_save_states_dir() / "SEDITIN");
    EXPECT_EQ(LocalEdit::get(0).get_proof_path(), system::get_user_dir() / "Proofs" / "4242");
    EXPECT_THROW(bad.get_path(), std::runtime_error);
    EXPECT_THROW(LocalLevel::get(1).get_proof_path(), std::runtime_error);
    EXPECT_THROW(own.load(), CorruptFile);  // a missing file fails in the loader

    // Saving writes the file and only then tells the store.
    Map map({1, 1}, {0, 0});
    map.keyval = {{"PN", "Mine"}};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(own.save(&map));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saving to \"" + own.get_path().string() + "\"\n");
    // After the save, the store's entry has an empty instance and the map gains an IN key.
    EXPECT_EQ(LocalLevel::get(0).instance, "");
    EXPECT_EQ(map.keyval.count("IN"), 1u);
    EXPECT_EQ(own.describe(), "Mine");
    EXPECT_EQ(own.load()->keyval, (KeyVal{{"PN", "Mine"}}));  // written before the store added "IN"
    EXPECT_THROW(bad.save(&map), std::runtime_error);
    EXPECT_TRUE(edit.save(&map));
    // An edit is saved under Edits by its number.
    EXPECT_TRUE(fs::exists(system::get_user_dir() / "Edits" / "4242"));

    // A service level is never saved.
    const Level service = Level::make(Level::Service, 77);
    // A service level's save point is "P" followed by its number, and its path lies in the cache.
    EXPECT_FALSE(service.save(&map));
    EXPECT_EQ(service.get_save_state().get_path(), system::get_save_states_dir() / "P77");
    EXPECT_EQ(service.get_path(), system::get_cache_dir() / "Gorvale" / "77");
    EXPECT_EQ(service.load(), nullptr);
    EXPECT_EQ(service.describe(), "Untitled");
}

TEST_F(LevelTest, ValuesWithNoFileEndTheProgram) {
    // These values name no file at all, so the calls end the process with code 1 rather than
    // throw; EXPECT_EXIT runs each one in a child.
    EXPECT_EXIT(Level().get_path(), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(Level::make(Level::Kind(6), 3).get_save_state(), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(Level().describe(), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(LocalLevel::get(3), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(LocalEdit::get(-1), testing::ExitedWithCode(1), "");
}

TEST(PlainNames, OnlyLettersAndDigits) {
    EXPECT_TRUE(is_plain_name("0123456789DROMQUILEX"));
    EXPECT_TRUE(is_plain_name("abcXYZ09"));
    // Empty names, dots, slashes, spaces, signs, newlines and non-ASCII bytes all fail.
    for (const char* bad : {"", "..", "a/b", "a b", "a.b", "-1", "x\n", "\xC3\xA9"}) EXPECT_FALSE(is_plain_name(bad)) << bad;
    // A 65-letter name is refused for its length alone.
    EXPECT_FALSE(is_plain_name(std::string(65, 'a')));
}

}  // namespace
}  // namespace qar
