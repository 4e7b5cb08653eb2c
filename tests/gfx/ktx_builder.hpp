#pragma once
// Writes small KTX 1.1 files for the tests: RGBA8, with key/value pairs.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qar::gfx::test {

inline void put_u32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xff);
}

inline void append_u32(std::string& s, std::uint32_t v) {
    s.resize(s.size() + 4);
    put_u32(s, s.size() - 4, v);
}

// The texel at (x, y) of mip level `level`: a pattern that differs everywhere.
inline std::array<std::uint8_t, 4> texel(std::uint32_t x, std::uint32_t y, std::uint32_t level) {
    return {std::uint8_t(10 + 40 * x), std::uint8_t(20 + 50 * y), std::uint8_t(30 + 60 * level), 255};
}

// Levels are stored as KTX keeps them: the first row is at t = 0.
inline std::string make_ktx(std::uint32_t w, std::uint32_t h, const std::vector<std::string>& pairs,
                            std::uint32_t levels = 1,
                            std::array<std::uint8_t, 4> (*pixel)(std::uint32_t, std::uint32_t,
                                                                 std::uint32_t) = texel) {
    std::string s = {char(0xAB), 'K', 'T', 'X', ' ', '1', '1', char(0xBB), '\r', '\n', char(0x1A), '\n'};
    for (std::uint32_t v : {0x04030201u, 0x1401u, 1u, 0x1908u, 0x8058u, 0x1908u, w, h, 0u, 0u, 1u, levels, 0u})
        append_u32(s, v);
    std::string kv;
    for (const std::string& p : pairs) {
        append_u32(kv, std::uint32_t(p.size()));
        kv += p;
        while (kv.size() % 4) kv += '\0';
    }
    put_u32(s, 60, std::uint32_t(kv.size()));
    s += kv;
    for (std::uint32_t level = 0; level < levels; ++level) {
        append_u32(s, w * h * 4);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                for (std::uint8_t b : pixel(x, y, level)) s += char(b);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return s;
}

}  // namespace qar::gfx::test
