/*
 * Checks the save point file, written as seven magic bytes, a four-byte map length, the map
 * snapshot, and then every record appended so far. Each append rewrites the file with the latest
 * map and keeps the records appended before. A file that does not parse, or a folder in its place,
 * is renamed with ".corrupt" and reported on standard output. A failed write leaves the previous
 * file byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/MapFile.hpp"
#include "engine/SaveState.hpp"
#include "shell/system.hpp"
#include "test_kinds.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary; a missing file yields an empty string.
std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates so that a longer earlier case leaves no trailing bytes behind.
void put_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

Replay records(std::initializer_list<std::pair<int, int>> list) {
    Replay r;
    for (auto [t, a] : list) r.append(t, a);
    return r;
}

class SaveStateTest : public testkinds::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Tests run as parallel processes sharing one folder: a file each.
        path = system::get_save_states_dir() / ("S" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Also removes any earlier ".corrupt" copy, so the comparisons below see only what this
        // test moved aside.
        fs::remove(path);
        fs::remove(fs::path(path) += ".corrupt");
    }
    fs::path path;
};

TEST_F(SaveStateTest, AppendsKeepEveryRecordAndTheLatestMap) {
    SaveState s(path);
    // With no file there is no state, and get_replay yields an empty replay.
    EXPECT_FALSE(s.exists());
    EXPECT_EQ(s.get_state(), nullptr);
    Replay r;
    s.get_replay(r);
    EXPECT_TRUE(r.empty());

    auto map = load_map();
    map->keyval["PN"] = "first";
    const Replay r1 = records({{3, 1}, {300, 4}});
    ASSERT_TRUE(s.append(map.get(), r1));
    s.get_replay(r);
    EXPECT_EQ(r.bytes(), r1.bytes());
    const std::string snapshot = save_map_bytes(map.get());
    const std::string bytes = file_bytes(path);
    EXPECT_EQ(bytes.substr(0, 7), std::string("QARDQS\0", 7));
    // The snapshot starts at offset 11, after the seven magic bytes and four length bytes.
    EXPECT_EQ(bytes.substr(11, snapshot.size()), snapshot);

    map->keyval["PN"] = "second";
    const Replay r2 = records({{9, 7}});
    ASSERT_TRUE(s.append(map.get(), r2));
    s.get_replay(r);
    // The second append keeps the first records and adds the new ones, while the stored map is
    // replaced by the newer one.
    EXPECT_EQ(r.bytes(), r1.bytes() + r2.bytes());
    EXPECT_EQ(s.get_state()->keyval.at("PN"), "second");

    s.clear();
    // Clearing an already cleared save point is allowed.
    s.clear();
    EXPECT_FALSE(s.exists());
}

TEST_F(SaveStateTest, CorruptFilesAreMovedAside) {
    const std::string map = save_map_bytes(load_map().get());
    // Builds magic, the length as four little-endian bytes, the map and one two-byte record;
    // length 1 gives the bytes 01 00 00 00, and -1 gives four 0xFF bytes.
    auto with_length = [&](std::int32_t l) {
        std::string b("QARDQS\0", 7);
        for (int i = 0; i < 4; ++i) b += char((std::uint32_t(l) >> (8 * i)) & 0xff);
        return b + map + std::string("\x05\x01", 2);
    };
    std::string newer_map = with_length(int(map.size()));
    // Offset 17 is six bytes into the snapshot, past the 11-byte header.
    newer_map[11 + 6] = 18;  // a map from a newer build
    const std::string whole = with_length(int(map.size()));
    const std::string cases[] = {
        "QARDQS",                             // only the magic
        std::string("QARDQS\x01", 7) + "xxxx",  // another version
        with_length(-1),                     // a length that does not fit
        with_length(int(map.size()) + 3),
        with_length(0x7fffffff),
        newer_map,                                          // a good header around a map that does not load
        whole.substr(0, 11) + map.substr(0, map.size() - 1) + "\x05\x01",  // the map cut short
        whole.substr(0, whole.size() - 1),                 // the last record cut short
    };
    // For every case: no state, a "kept as" message, a replay emptied even though it was filled
    // first, no file left, and the exact bytes kept under ".corrupt", which each case overwrites.
    for (const auto& bytes : cases) {
        put_file(path, bytes);
        SaveState s(path);
        testing::internal::CaptureStdout();
        EXPECT_EQ(s.get_state(), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("kept as "), std::string::npos);
        Replay r = records({{1, 1}});
        s.get_replay(r);
        EXPECT_TRUE(r.empty());
        EXPECT_FALSE(s.exists());
        EXPECT_EQ(file_bytes(fs::path(path) += ".corrupt"), bytes);
    }

    // A folder in the save point's place is moved aside too.
    fs::create_directories(path / "inner");
    testing::internal::CaptureStdout();
    EXPECT_EQ(SaveState(path).get_state(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("(save point a folder) kept as "), std::string::npos);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_directory(fs::path(path) += ".corrupt"));

    // A good save point loads, and its records read.
    put_file(path, whole);
    // Separate SaveState objects on the same path each load the good file independently.
    EXPECT_NE(SaveState(path).get_state(), nullptr);
    Replay r;
    SaveState(path).get_replay(r);
    EXPECT_EQ(r.bytes(), std::string("\x05\x01", 2));
}

TEST_F(SaveStateTest, AFailedWriteKeepsThePreviousSavePoint) {
    SaveState s(path);
    auto map = load_map();
    ASSERT_TRUE(s.append(map.get(), records({{1, 2}})));
    const std::string before = file_bytes(path);

    Map crowded({1, 1}, {0, 0});
    crowded.begin();
    for (int i = 0; i < 256; ++i) testkinds::spawn_thing(crowded, {0, 0});
    crowded.end();
    testing::internal::CaptureStdout();
    // The crowded map makes append fail; the error goes to the log output, and the file keeps the
    // earlier save point.
    EXPECT_FALSE(s.append(&crowded, records({{3, 4}})));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ERROR] "), std::string::npos);
    EXPECT_EQ(file_bytes(path), before);

    testing::internal::CaptureStdout();
    // A save point in a folder that does not exist cannot be written; the captured output is only
    // drained.
    EXPECT_FALSE(SaveState(system::get_user_dir() / "no such folder" / "S").append(map.get(), Replay()));
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace qar
