#pragma once
// Cell addresses, fine positions, unit steps, and the little-endian readers
// and writers with which map, replay and save-point files store them.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

namespace qar {

struct EngineConfig {
    static constexpr int subdiv = 4096;    // fine units per cell along each axis
    static constexpr int mapsize = 16384;  // most cells a map may hold
};

struct Coord;

// A cell address; x grows to the right, y grows upward.
struct GridRef {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr GridRef() = default;
    constexpr GridRef(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

    static const GridRef invalid;  // (99999, 99999): not placed yet

    Coord center() const;

    friend constexpr bool operator==(GridRef a, GridRef b) { return a.x == b.x && a.y == b.y; }
    friend constexpr GridRef operator+(GridRef a, GridRef b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr GridRef operator-(GridRef a, GridRef b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr GridRef operator-(GridRef a) { return {-a.x, -a.y}; }
    friend constexpr GridRef operator*(GridRef a, int k) { return {a.x * k, a.y * k}; }
    GridRef& operator+=(GridRef o) { x += o.x; y += o.y; return *this; }
    GridRef& operator-=(GridRef o) { x -= o.x; y -= o.y; return *this; }
};
inline constexpr GridRef GridRef::invalid{99999, 99999};

// A fine position in 4096ths of a cell; the centre of cell (x, y) is (4096x, 4096y).
struct Coord {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Coord() = default;
    constexpr Coord(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

    // The cell holding the position. A position halfway between two centres
    // belongs to the upper cell, except that negative exact multiples take the
    // lower one: stored replays depend on this rounding.
    GridRef square() const;

    friend constexpr bool operator==(Coord a, Coord b) { return a.x == b.x && a.y == b.y; }
    friend constexpr Coord operator+(Coord a, Coord b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Coord operator-(Coord a, Coord b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Coord operator*(Coord a, int k) { return {a.x * k, a.y * k}; }
    Coord& operator+=(Coord o) { x += o.x; y += o.y; return *this; }
    Coord& operator-=(Coord o) { x -= o.x; y -= o.y; return *this; }
};

// Far beyond any map (999 cells of 4096 units) and any speed play makes, yet
// small enough that no step of a tick can overflow: a fine position or
// velocity read from a file outside these bounds can only come from damage.
inline constexpr std::int32_t max_record_position = 1 << 26;
inline constexpr std::int32_t max_record_speed = EngineConfig::subdiv;

constexpr bool in_record_bounds(Coord c, std::int32_t limit) {
    return c.x > -limit && c.x < limit && c.y > -limit && c.y < limit;
}

inline Coord GridRef::center() const { return {x * EngineConfig::subdiv, y * EngineConfig::subdiv}; }

// A unit step. Index order up, left, down, right: a quarter turn
// counter-clockwise per step (also the order of the replay action codes).
struct Direction {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Direction() = default;
    constexpr Direction(std::int32_t dx, std::int32_t dy) : x(dx), y(dy) {}
    constexpr explicit Direction(GridRef v) : x(v.x), y(v.y) {}  // not normalised
    constexpr explicit Direction(int index)                     // 0-3, anything else nowhere
        : x(index == 1 ? -1 : index == 3 ? 1 : 0), y(index == 0 ? 1 : index == 2 ? -1 : 0) {}

    static const Direction up;
    static const Direction left;
    static const Direction down;
    static const Direction right;
    static const Direction nowhere;

    // 0-3 for up, left, down, right; every other vector (nowhere too) gives 0.
    constexpr int angle() const {
        if (y == 0 && x == -1) return 1;
        if (x == 0 && y == -1) return 2;
        if (y == 0 && x == 1) return 3;
        return 0;
    }

    constexpr GridRef to_gridref() const { return {x, y}; }

    friend constexpr bool operator==(Direction a, Direction b) { return a.x == b.x && a.y == b.y; }
    friend constexpr Direction operator-(Direction d) { return {-d.x, -d.y}; }
};
inline constexpr Direction Direction::up{0, 1};
inline constexpr Direction Direction::left{-1, 0};
inline constexpr Direction Direction::down{0, -1};
inline constexpr Direction Direction::right{1, 0};
inline constexpr Direction Direction::nowhere{0, 0};

constexpr GridRef operator+(GridRef g, Direction d) { return {g.x + d.x, g.y + d.y}; }
constexpr GridRef operator-(GridRef g, Direction d) { return {g.x - d.x, g.y - d.y}; }

namespace detail {
constexpr std::int32_t round_axis(std::int32_t p) {
    const std::int64_t s = std::int64_t(p) + EngineConfig::subdiv / 2;
    std::int64_t q = s / EngineConfig::subdiv;  // truncates toward zero
    if (s < 0) --q;
    return static_cast<std::int32_t>(q);
}

constexpr Direction quantize_xy(std::int64_t x, std::int64_t y) {
    const std::int64_t ax = x < 0 ? -x : x;
    const std::int64_t ay = y < 0 ? -y : y;
    if (ax > ay) return {x > 0 ? 1 : -1, 0};
    if (ay > ax) return {0, y > 0 ? 1 : -1};
    return Direction::nowhere;
}
}  // namespace detail

inline GridRef Coord::square() const { return {detail::round_axis(x), detail::round_axis(y)}; }

// The unit step of the dominant axis; nowhere when both axes are equal in size.
constexpr Direction quantize(GridRef v) { return detail::quantize_xy(v.x, v.y); }
constexpr Direction quantize(Coord v) { return detail::quantize_xy(v.x, v.y); }

using KeyVal = std::map<std::string, std::string>;

// Limits of the stored forms; writers refuse anything larger instead of
// writing a file that cannot be read back.
constexpr std::size_t max_short_string = 65535;
constexpr std::size_t max_keyval_pairs = 255;

// Little-endian scalars.
void write_u8(std::ostream& os, unsigned v);
void write_u16(std::ostream& os, unsigned v);
void write_i32(std::ostream& os, std::int32_t v);
void write_u32(std::ostream& os, std::uint32_t v);
unsigned read_u8(std::istream& is);
unsigned read_u16(std::istream& is);
std::int32_t read_i32(std::istream& is);
std::uint32_t read_u32(std::istream& is);

// Short string: length below 255 in one byte, otherwise 255 then 16 bits.
// Throws std::length_error for strings longer than 65535 bytes.
void write_short_string(std::ostream& os, const std::string& s);
std::string read_short_string(std::istream& is);

void write(std::ostream& os, GridRef g);
void write(std::ostream& os, Coord c);
void write(std::ostream& os, Direction d);  // one byte: the angle, 4 for nowhere
// Key/value block: pair count, then the pairs in key order. Throws
// std::length_error for more than 255 pairs or an oversized string.
void write(std::ostream& os, const KeyVal& kv);

// Readers do not check the stream; the file readers enable stream exceptions.
GridRef read_gridref(std::istream& is);
Coord read_coord(std::istream& is);
Direction read_direction(std::istream& is);
KeyVal read_keyval(std::istream& is);

std::ostream& operator<<(std::ostream& os, GridRef g);  // "[x y]"
std::ostream& operator<<(std::ostream& os, Coord c);

}  // namespace qar
