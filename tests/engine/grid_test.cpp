/*
 * Checks grid geometry and the binary stream helpers. It covers how fine coordinates round to
 * squares and how vectors quantize to directions. It also covers how directions, short strings,
 * key-value blocks, grid refs and coords are written and read back. Writers must refuse anything
 * their reader could not recover, and must refuse before writing a byte.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/grid.hpp"

namespace qar {
namespace {

TEST(Geometry, SquareRounding) {
    struct Case {
        Coord in;
        GridRef out;
    } cases[] = {
        {{2048, 2048}, {1, 1}}, {{2047, -2048}, {0, 0}}, {{-2049, 0}, {-1, 0}},  {{-6144, 0}, {-2, 0}},
        {{-6145, 0}, {-2, 0}},  {{4096, -4096}, {1, -1}}, {{6143, 0}, {1, 0}}, {{-2147483647 - 1, 0}, {-524288, 0}},
    };
    // The most negative coordinate divides exactly into -524288 squares, so rounding at the int
    // limit is covered.
    for (const auto& c : cases) EXPECT_EQ(c.in.square(), c.out) << c.in;
    // A square's centre is its index times 4096.
    EXPECT_EQ(GridRef(3, -2).center(), Coord(3 * 4096, -2 * 4096));
}

TEST(Geometry, QuantizeAndAngles) {
    // When both components are equal the result is nowhere. Otherwise the larger one picks the
    // direction, so (-5, 2) gives left and (1, -9000) gives down.
    EXPECT_EQ(quantize(GridRef(3, -3)), Direction::nowhere);
    EXPECT_EQ(quantize(GridRef(-5, 2)), Direction::left);
    EXPECT_EQ(quantize(GridRef(0, 0)), Direction::nowhere);
    EXPECT_EQ(quantize(Coord(1, -9000)), Direction::down);
    EXPECT_EQ(quantize(Coord(-2147483647 - 1, 5)), Direction::left);
    EXPECT_EQ(Direction(2, 0).angle(), 0);
    const Direction dirs[] = {Direction::up, Direction::left, Direction::down, Direction::right};
    // Angles 0 to 3 are up, left, down and right, and Direction(int) maps them back; ints outside
    // 0..3 give nowhere.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Direction(i), dirs[i]);
        EXPECT_EQ(dirs[i].angle(), i);
    }
    EXPECT_EQ(Direction(4), Direction::nowhere);
    EXPECT_EQ(Direction(-1), Direction::nowhere);
}

TEST(Geometry, DirectionBytes) {
    std::stringstream s;
    write(s, Direction::nowhere);
    write(s, Direction::right);
    EXPECT_EQ(s.str(), std::string("\x04\x03", 2));
    // Any byte past the four directions reads as nowhere.
    for (int b : {7, 4, 255}) {
        std::stringstream in(std::string(1, char(b)));
        EXPECT_EQ(read_direction(in), Direction::nowhere) << b;
    }
    std::stringstream in(std::string(1, '\x01'));
    EXPECT_EQ(read_direction(in), Direction::left);
}

TEST(Geometry, ShortStringsAndBlocks) {
    std::stringstream a;
    // Below 255 the length takes one byte. From 255 up, the byte 0xFF is followed by a two-byte
    // little-endian length, which is why 65536 is refused further down.
    write_short_string(a, std::string(254, 'x'));
    EXPECT_EQ(a.str(), "\xFE" + std::string(254, 'x'));

    std::stringstream b;
    write_short_string(b, std::string(255, 'y'));
    EXPECT_EQ(b.str(), std::string("\xFF\xFF\x00", 3) + std::string(255, 'y'));
    EXPECT_EQ(read_short_string(b), std::string(255, 'y'));

    std::stringstream empty;
    write(empty, KeyVal{});
    EXPECT_EQ(empty.str(), std::string(1, '\0'));

    KeyVal kv{{"b", "2"}, {"a", ""}, {"long", std::string(300, 'z')}};
    std::stringstream block;
    write(block, kv);
    EXPECT_EQ(block.str().substr(0, 4), std::string("\x03\x01" "a\x00", 4));  // count, then key order
    EXPECT_EQ(read_keyval(block), kv);

    // A key written twice keeps the later value.
    std::stringstream twice(std::string("\x02\x01k\x01" "1\x01k\x01" "2", 10));
    EXPECT_EQ(read_keyval(twice), (KeyVal{{"k", "2"}}));
}

TEST(Geometry, WritersRefuseWhatCannotBeReadBack) {
    std::stringstream s;
    EXPECT_THROW(write_short_string(s, std::string(65536, 'x')), std::length_error);
    KeyVal many;
    // 256 keys overflow the one-byte count, and a value of 70000 bytes overflows the two-byte
    // string length.
    for (int i = 0; i < 256; ++i) many[std::to_string(i)] = "";
    EXPECT_THROW(write(s, many), std::length_error);
    EXPECT_THROW(write(s, KeyVal{{"k", std::string(70000, 'v')}}), std::length_error);
    EXPECT_TRUE(s.str().empty());  // nothing written before refusing
}

TEST(Geometry, ScalarsAndText) {
    std::stringstream s;
    write(s, GridRef(3, -2));
    write(s, Coord(-1, 65536));
    // Each component is a four-byte little-endian integer, x before y.
    EXPECT_EQ(s.str(), std::string("\x03\0\0\0\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\1\0", 16));
    EXPECT_EQ(read_gridref(s), GridRef(3, -2));
    EXPECT_EQ(read_coord(s), Coord(-1, 65536));
    std::ostringstream t;
    t << GridRef(3, -2);
    EXPECT_EQ(t.str(), "[3 -2]");
}

}  // namespace
}  // namespace qar
