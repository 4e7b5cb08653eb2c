/*
 * Tests the map file format. save_map_bytes and load_map must carry a map's size, origin, version,
 * key/value metadata, generator state and per-cell entity order through a round trip. Hand-built
 * byte strings from header and entry exercise old versions, legacy names and damaged input, which
 * must raise FileTooNew or CorruptFile. The writer must throw length_error before writing any byte
 * when a count is larger than the format holds. Maps are filled between begin() and end() so that
 * spawns land on them.
 */
#include <gtest/gtest.h>

#include <boost/random/uniform_int_distribution.hpp>
#include <sstream>

#include "engine/MapFile.hpp"
#include "engine/MapUtils.hpp"
#include "test_kinds.hpp"

namespace qar {
namespace {

using testkinds::spawn_thing;
using testkinds::Thing;

// Prints the generator's state as text, so that two maps' generators can be compared for equality.
std::string rng_text(const Map& m) {
    std::ostringstream s;
    s << m.rng;
    return s.str();
}

// The bytes of a map file up to its cell records.
std::string header(int version, GridRef size, GridRef origin, const std::vector<std::string>& names,
                   const KeyVal& kv = {}) {
    // The fields go in a fixed order: magic, one version byte, metadata, size, origin, then a
    // 16-bit name count followed by one short string per name.
    std::ostringstream s;
    s << "QARDQM";
    write_u8(s, version);
    write(s, kv);
    write(s, size);
    write(s, origin);
    write_u16(s, names.size());
    for (const auto& n : names) write_short_string(s, n);
    return s.str();
}

// A cell record names each entity's kind by a 16-bit index into the header's name table.
std::string entry(unsigned index) {
    std::ostringstream s;
    write_u16(s, index);
    return s.str();
}

class MapFileTest : public testkinds::EngineTest {};

TEST_F(MapFileTest, BlankMapBytes) {
    auto map = load_map();
    // The parts are 8 bytes of magic, version and metadata, 8 of size, 8 of origin, 8 for a
    // one-name table, a 3-byte cell holding one entity, and a 12-byte length-prefixed generator
    // text: 8+8+8+8+3+12 = 47.
    const std::string expected = std::string("QARDQM\x11\x00", 8) + std::string("\x01\0\0\0\x01\0\0\0", 8) +
                                 std::string(8, '\0') + std::string("\x01\x00\x05" "Floor", 8) +
                                 std::string("\x01\x00\x00", 3) + "\x0b" "341 341 341";
    ASSERT_EQ(expected.size(), 47u);
    EXPECT_EQ(save_map_bytes(map.get()), expected);
    // Neither the default load nor the save leaves a map current.
    EXPECT_EQ(Map::current(), nullptr);
}

TEST_F(MapFileTest, RoundTripKeepsCellsOrderMetadataAndGenerator) {
    Map map({4, 3}, {1, 2});
    map.version = 12;
    // A value longer than 255 characters and an empty key must both survive the round trip.
    map.keyval = {{"ID", "0123456789DROMQU"}, {"PN", std::string(300, 'p')}, {"", "empty key"}};
    boost::random::uniform_int_distribution<int> draw(0, 1000);
    // Five draws move the generator away from its fresh state, so the trailer has to carry its
    // real state.
    for (int i = 0; i < 5; ++i) draw(map.rng);
    map.begin();
    Archetype::get("Wall")->spawn(&map, {-1, -2});
    Archetype::get("Floor")->spawn(&map, {2, 0});
    int value = 1;
    // Values 1 to 4 follow spawn order, so {2,0} gets 1 and 2, ahead of the item spawned next with
    // -7.
    for (GridRef g : {GridRef{2, 0}, GridRef{2, 0}, GridRef{0, 0}, GridRef{-1, 0}}) spawn_thing(map, g).saved_value = value++;
    spawn_thing(map, {2, 0}, Thing::item).saved_value = -7;
    map.end();

    const std::string first = save_map_bytes(&map);
    std::istringstream in(first);
    auto loaded = load_map(in);
    EXPECT_EQ(g_map_version, 12);
    EXPECT_EQ(loaded->version, 12);
    EXPECT_EQ(loaded->keyval, map.keyval);
    EXPECT_EQ(loaded->get_size(), GridRef(4, 3));
    EXPECT_EQ(loaded->get_origin(), GridRef(1, 2));
    EXPECT_EQ(rng_text(*loaded), rng_text(map));
    std::vector<int> values;
    loaded->list_entities_at({2, 0}).for_each([&](ListEntity& e) { values.push_back(static_cast<Thing&>(e).saved_value); });
    EXPECT_EQ(values, (std::vector<int>{1, 2, -7}));
    EXPECT_TRUE(MapUtils::has(loaded.get(), {-1, -2}, Archetype::get("Wall")));
    // Saving the loaded map must give identical bytes, so no field is dropped or reordered.
    EXPECT_EQ(save_map_bytes(loaded.get()), first);
}

TEST_F(MapFileTest, VersionsAndNames) {
    // Above 17: too new, and no metadata.
    std::string v18 = header(18, {1, 1}, {0, 0}, {}, {{"PN", "x"}}) + '\0';
    std::istringstream a(v18), b(v18);
    EXPECT_THROW(load_map(a), FileTooNew);
    EXPECT_TRUE(load_map_keyval(b).empty());

    // Version 3 has no generator trailer; "Explosion" entries are skipped and
    // legacy names load their current kind; a repeated name takes no index.
    std::string v3 = header(3, {2, 1}, {0, 0}, {"Explosion", "OneWayR", "Explosion", "Thing"}, {{"PN", "Old"}}) +
                     '\x02' + entry(0) + entry(1) + '\x01' + entry(2) + std::string("\x05\0\0\0", 4);
    // Traced: cell {0,0} holds index 0 (Explosion, skipped) and index 1 (OneWayR, loaded as
    // OneWayCR). Cell {1,0} holds index 2, which is Thing because the repeated Explosion took no
    // index. The four bytes after it are that Thing's saved value, 5.
    std::istringstream c(v3);
    auto map = load_map(c);
    EXPECT_EQ(map->version, 3);
    // Version 3 has no trailer, so the generator keeps its default state.
    EXPECT_EQ(rng_text(*map), "341 341 341");
    EXPECT_TRUE(MapUtils::has(map.get(), {0, 0}, Archetype::get("OneWayCR")));
    ASSERT_EQ(map->list_entities_at({1, 0}).size(), 1u);
    EXPECT_EQ(static_cast<Thing*>(map->list_entities_at({1, 0}).front())->saved_value, 5);
    std::istringstream d(v3);
    EXPECT_EQ(load_map_keyval(d), (KeyVal{{"PN", "Old"}}));
}

TEST_F(MapFileTest, DamagedFilesAreCorrupt) {
    Map map({2, 2}, {0, 0});
    map.begin();
    Archetype::get("Floor")->spawn(&map, {0, 0});
    spawn_thing(map, {1, 1});
    spawn_thing(map, {1, 1});
    map.end();
    const std::string good = save_map_bytes(&map);

    // Cut anywhere: "Corrupt file", and the sanitizer sees no map left over.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Every prefix of the file, including the empty one, must fail as CorruptFile rather than
        // any other error. The stream's exception mask must be goodbit afterwards.
        std::istringstream in(good.substr(0, n));
        EXPECT_THROW(load_map(in), CorruptFile) << "cut at " << n;
        EXPECT_EQ(Map::current(), nullptr);
        EXPECT_EQ(in.exceptions(), std::ios::goodbit);
    }

    const std::string bad[] = {
        "QARDQX" + good.substr(6),                                                  // magic
        header(17, {1000, 1}, {0, 0}, {}) + std::string(1000, '\0') + '\0',         // too wide
        header(17, {2, 2}, {2, 0}, {}) + std::string(4, '\0') + '\0',               // origin outside
        header(17, {1, 1}, {0, 0}, {"Floor"}) + '\x01' + entry(1) + '\0',           // index past the table
        header(17, {1, 1}, {0, 0}, {"Nonesuch"}) + '\x01' + entry(0) + '\0',        // unknown kind
        header(17, {1, 1}, {0, 0}, {}) + '\0' + "\x05" "1 2 x",                     // generator words
        header(17, {999, 999}, {0, 0}, {}) + std::string(10, '\0'),                 // cells the file cannot hold
    };
    // The unknown kind is reported on stdout, so stdout is captured to check the message.
    testing::internal::CaptureStdout();
    for (const auto& bytes : bad) {
        std::istringstream in(bytes);
        EXPECT_THROW(load_map(in), CorruptFile);
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Missing Archetype (Nonesuch)"), std::string::npos);
    std::istringstream not_a_map("QARDQX");
    EXPECT_THROW(load_map_keyval(not_a_map), CorruptFile);
    // Ten bytes keep the magic, the version byte and three bytes of metadata, so reading the
    // metadata runs out.
    std::istringstream cut_keyval(header(17, {1, 1}, {0, 0}, {}, {{"ID", "x"}}).substr(0, 10));
    EXPECT_THROW(load_map_keyval(cut_keyval), CorruptFile);
}

TEST_F(MapFileTest, WriterRefusesWhatTheFormatCannotHold) {
    Map crowded({1, 1}, {0, 0});
    crowded.begin();
    // 256 entities in one cell are more than the format allows.
    for (int i = 0; i < 256; ++i) spawn_thing(crowded, {0, 0});
    crowded.end();
    std::ostringstream out;
    EXPECT_THROW(save_map(out, &crowded), std::length_error);
    // The stream is still empty, so the count is checked before any byte is written.
    EXPECT_TRUE(out.str().empty());

    Map wordy({1, 1}, {0, 0});
    for (int i = 0; i < 256; ++i) wordy.keyval[std::to_string(i)] = "";
    EXPECT_THROW(save_map(out, &wordy), std::length_error);
    EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace qar
