/*
 * Lays out the finished pack. put() stores each entry once at its index. assemble() writes a
 * 16-byte header and an 8-byte (begin, end) offset pair per entry. It then appends the entries in
 * index order, each on a 64-byte boundary, and stamps the header with an FNV-1a hash of the whole
 * image. read_file loads source files whole for the generators.
 */
#include "tools/packbuild/Pack.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace packbuild {

namespace {

constexpr std::size_t kAlign = 64;

// Overwrites four existing bytes in place, little-endian; it never appends.
void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t fnv1a(const Bytes& bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

}  // namespace

void Pack::put(int index, Bytes bytes) {
    if (index < 0 || index >= entry_count)
        throw std::runtime_error("entry index " + std::to_string(index) + " is outside the pack");
    if (filled_[static_cast<std::size_t>(index)])
        throw std::runtime_error("entry " + std::to_string(index) + " is written twice");
    filled_[static_cast<std::size_t>(index)] = true;
    entries_[static_cast<std::size_t>(index)] = std::move(bytes);
}

Bytes Pack::assemble() const {
    Bytes pack(16 + 8 * entry_count, 0);
    const char magic[8] = {'Q', 'A', 'R', 'D', 'Q', 'P', 0, 0};
    std::copy(magic, magic + 8, pack.begin());
    put32(pack, 12, entry_count);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // With 765 entries the table ends at 16 + 8 * 765 = 6136 bytes, so entry 0 starts at 6144.
        pack.resize((pack.size() + kAlign - 1) / kAlign * kAlign, 0);
        // Checked before inserting, so that the end offset written below still fits in 32 bits.
        if (pack.size() > 0xffffffffu - entries_[i].size()) throw std::runtime_error("pack exceeds 4 GiB");
        put32(pack, 16 + 8 * i, static_cast<std::uint32_t>(pack.size()));
        pack.insert(pack.end(), entries_[i].begin(), entries_[i].end());
        // An entry that was never put stays empty, so its begin equals its end.
        put32(pack, 16 + 8 * i + 4, static_cast<std::uint32_t>(pack.size()));
    }
    // The stamp identifies the pack's content; the same sources give the same pack.
    put32(pack, 8, fnv1a(pack));
    return pack;
}

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Opening can succeed and reading still fail; bad() catches an error during the copy.
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return data;
}

}  // namespace packbuild
