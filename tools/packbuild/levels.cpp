// Built-in level entries 1-123: levels 1-108 at entries 1-108, levels 200-214
// at entries 109-123. Until the text level format is compiled here, each
// entry is a small valid "QARDQM" map with no entities; the writer below is
// kept on its own so that compiled levels can replace it in one place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

constexpr int kMapVersion = 17;
constexpr int kSide = 7;

int level_number(int entry) { return entry <= 108 ? entry : entry + 91; }

// A stable 16-symbol identity over the alphabet of generated names, derived
// from the level number and a salt so that "ID" and "IN" differ.
std::string identity(int level, std::uint64_t salt) {
    static constexpr char alphabet[] = "0123456789DROMQUILEX";
    std::uint64_t x = static_cast<std::uint64_t>(level) * 0x9E3779B97F4A7C15ull ^ salt;
    std::string out;
    for (int i = 0; i < 16; ++i) {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        x ^= x >> 31;
        out += alphabet[x % 20];
    }
    return out;
}

Bytes placeholder_map(int level) {
    ByteWriter w;
    w.raw("QARDQM");
    w.u8(kMapVersion);
    const std::map<std::string, std::string> meta{{"ID", identity(level, 0x51)}, {"IN", identity(level, 0xA7)}};
    w.u8(static_cast<unsigned>(meta.size()));  // std::map keeps the keys in bytewise order
    for (const auto& [key, value] : meta) {
        w.short_string(key);
        w.short_string(value);
    }
    w.i32(kSide);
    w.i32(kSide);
    w.i32(kSide / 2);  // grid (0, 0) is the centre cell
    w.i32(kSide / 2);
    w.u16(0);  // no archetype names
    for (int cell = 0; cell < kSide * kSide; ++cell) w.u8(0);
    w.short_string("341 341 341");  // a new map's generator state
    return w.take();
}

}  // namespace

// The maps compiled from the text levels of assets/levels by qar_levelc, in
// the folder the build names in QAR_COMPILED_LEVELS ("NNN.qardqm" for level
// NNN). Run by hand without it, the builder writes the small empty maps.
void build_levels(Pack& pack, const Sources&) {
    const char* compiled = std::getenv("QAR_COMPILED_LEVELS");
    for (int entry = 1; entry <= 123; ++entry) {
        const int level = level_number(entry);
        if (!compiled) {
            pack.put(entry, placeholder_map(level));
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%03d.qardqm", level);
        pack.put(entry, read_file(std::filesystem::path(compiled) / name));
    }
}

}  // namespace packbuild
