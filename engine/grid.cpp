/*
 * Writes and reads little-endian integers byte by byte; short strings, key/value blocks and the
 * grid types are built on them. The readers do not check the stream: their buffers start at zero,
 * so a short read gives zeros and leaves the stream failed. The writers check every limit before
 * writing a byte.
 */
#include "engine/grid.hpp"

#include <istream>
#include <ostream>
#include <stdexcept>

namespace qar {

// Keeps only the low eight bits, so 300 writes 44.
void write_u8(std::ostream& os, unsigned v) { os.put(static_cast<char>(v & 0xff)); }

void write_u16(std::ostream& os, unsigned v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
    os.write(b, 2);
}

void write_u32(std::ostream& os, std::uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    os.write(b, 4);
}

void write_i32(std::ostream& os, std::int32_t v) { write_u32(os, static_cast<std::uint32_t>(v)); }

unsigned read_u8(std::istream& is) {
    unsigned char b = 0;
    is.read(reinterpret_cast<char*>(&b), 1);
    return b;
}

unsigned read_u16(std::istream& is) {
    unsigned char b[2] = {0, 0};
    is.read(reinterpret_cast<char*>(b), 2);
    // The bytes 0x34 then 0x12 give 0x1234.
    return unsigned(b[0]) | (unsigned(b[1]) << 8);
}

std::uint32_t read_u32(std::istream& is) {
    unsigned char b[4] = {0, 0, 0, 0};
    is.read(reinterpret_cast<char*>(b), 4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

// Two's complement: 0xFFFFFFFF gives -1.
std::int32_t read_i32(std::istream& is) { return static_cast<std::int32_t>(read_u32(is)); }

void write_short_string(std::ostream& os, const std::string& s) {
    if (s.size() > max_short_string) throw std::length_error("String too long to store");
    // Lengths up to 254 take one byte; 255 itself uses the long form. A length of 300 is stored as
    // 255, 0x2C, 0x01.
    if (s.size() < 255) {
        write_u8(os, static_cast<unsigned>(s.size()));
    } else {
        write_u8(os, 255);
        write_u16(os, static_cast<unsigned>(s.size()));
    }
    os.write(s.data(), static_cast<std::streamsize>(s.size()));
}

std::string read_short_string(std::istream& is) {
    unsigned n = read_u8(is);
    if (n == 255) n = read_u16(is);
    // A truncated length gives an empty string with the stream failed.
    if (!is) return {};
    std::string s(n, '\0');
    is.read(s.data(), n);
    return s;
}

void write(std::ostream& os, GridRef g) {
    write_i32(os, g.x);
    write_i32(os, g.y);
}

void write(std::ostream& os, Coord c) {
    write_i32(os, c.x);
    write_i32(os, c.y);
}

void write(std::ostream& os, Direction d) { write_u8(os, d == Direction::nowhere ? 4u : unsigned(d.angle())); }

void write(std::ostream& os, const KeyVal& kv) {
    // All limits are checked before anything is written, so a refused block leaves the stream
    // untouched.
    if (kv.size() > max_keyval_pairs) throw std::length_error("Too many keys to store");
    for (const auto& [k, v] : kv)
        if (k.size() > max_short_string || v.size() > max_short_string)
            throw std::length_error("String too long to store");
    write_u8(os, static_cast<unsigned>(kv.size()));
    for (const auto& [k, v] : kv) {
        write_short_string(os, k);
        write_short_string(os, v);
    }
}

GridRef read_gridref(std::istream& is) {
    const std::int32_t x = read_i32(is);
    // x is read in its own statement so that it comes before y, in file order.
    return {x, read_i32(is)};
}

Coord read_coord(std::istream& is) {
    const std::int32_t x = read_i32(is);
    return {x, read_i32(is)};
}

Direction read_direction(std::istream& is) {
    const unsigned b = read_u8(is);
    // Bytes from 4 to 255 all give nowhere.
    return b < 4 ? Direction(int(b)) : Direction::nowhere;
}

KeyVal read_keyval(std::istream& is) {
    KeyVal kv;
    const unsigned n = read_u8(is);
    // The count is one byte, so at most 255 pairs are read; a failed read stops early and keeps
    // the pairs read so far.
    for (unsigned i = 0; i < n && is; ++i) {
        std::string k = read_short_string(is);
        std::string v = read_short_string(is);
        if (!is) break;
        // With a repeated key, the later value replaces the earlier one.
        kv[std::move(k)] = std::move(v);
    }
    return kv;
}

std::ostream& operator<<(std::ostream& os, GridRef g) { return os << '[' << g.x << ' ' << g.y << ']'; }
std::ostream& operator<<(std::ostream& os, Coord c) { return os << '[' << c.x << ' ' << c.y << ']'; }

}  // namespace qar
