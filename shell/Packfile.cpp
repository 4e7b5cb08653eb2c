/*
 * Reads a pack laid out as an 8-byte magic, a 32-bit stamp, a 32-bit entry count and then a table
 * of 8-byte entries, each a begin and an end offset from the pack's start. Every number is
 * little-endian, and a bad magic or index aborts.
 */
#include "shell/Packfile.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qar {

namespace {
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
}  // namespace

Packfile::Packfile(const void* data) : base_(static_cast<const unsigned char*>(data)) {
    // Bytes 6-7 are zero and part of the magic: the first 8 bytes compare as one word.
    static const unsigned char magic[8] = {'Q', 'A', 'R', 'D', 'Q', 'P', 0, 0};
    if (std::memcmp(base_, magic, 8) != 0) {
        std::fputs("Corrupt data file (M)", stderr);
        std::abort();
    }
    stamp_ = le32(base_ + 8);
    count_ = le32(base_ + 12);
    std::printf("%u %u\n", stamp_, count_);
    table_ = base_ + 16;
}

const void* Packfile::read(int index, unsigned& size) const {
    // The cast turns a negative index into a huge one: -1 becomes 0xFFFFFFFF, which fails the
    // count check.
    if (static_cast<std::uint32_t>(index) >= count_) {
        std::fputs("Corrupt data file (O)", stderr);
        std::abort();
    }
    const std::uint32_t begin = le32(table_ + 8 * std::size_t(index));
    const std::uint32_t end = le32(table_ + 8 * std::size_t(index) + 4);
    size = end - begin;
    return base_ + begin;
}

}  // namespace qar
