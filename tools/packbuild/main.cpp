// Writes the asset pack: "QARDQP", two zero bytes, stamp, count, the entry
// table, then every entry in index order, each starting on a multiple of 64.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kEntries = 765;
constexpr std::size_t kAlign = 64;

void put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qar_packbuild OUT\n";
        return 2;
    }
    std::vector<std::vector<unsigned char>> entries(kEntries);

    std::vector<unsigned char> pack(16 + 8 * kEntries, 0);
    const char magic[8] = {'Q', 'A', 'R', 'D', 'Q', 'P', 0, 0};
    std::copy(magic, magic + 8, pack.begin());
    put32(pack, 12, kEntries);
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        pack.resize((pack.size() + kAlign - 1) / kAlign * kAlign, 0);
        put32(pack, 16 + 8 * i, static_cast<std::uint32_t>(pack.size()));
        pack.insert(pack.end(), entries[i].begin(), entries[i].end());
        put32(pack, 16 + 8 * i + 4, static_cast<std::uint32_t>(pack.size()));
    }
    // The stamp identifies the pack's content; the same sources give the same pack.
    put32(pack, 8, fnv1a(pack));

    const std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
        if (!out) {
            std::cerr << "cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::cerr << "cannot rename " << tmp << "\n";
        return 1;
    }
    return 0;
}
