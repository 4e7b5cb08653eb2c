#pragma once
// RGBA8 pictures painted by functions of (u, v), tileable value noise and a
// tiny bitmap font; shared by the texture and PNG generators.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace packbuild {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
inline Rgba mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Rgba scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Rgba with_alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }
inline float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A painter gives the colour at texture coordinates (u, v) in [0, 1).
using Painter = std::function<Rgba(float u, float v)>;

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // rows top first, RGBA

    Image() = default;
    Image(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width) * height * 4, 0) {}

    void set(int x, int y, Rgba c) {
        auto to8 = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
        p[0] = to8(c.r);
        p[1] = to8(c.g);
        p[2] = to8(c.b);
        p[3] = to8(c.a);
    }
    Rgba get(int x, int y) const {
        const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    // Alpha-blends c over the pixel.
    void blend(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        Rgba d = get(x, y);
        set(x, y, {d.r + (c.r - d.r) * c.a, d.g + (c.g - d.g) * c.a, d.b + (c.b - d.b) * c.a, std::max(d.a, c.a)});
    }
};

// Samples the painter at every pixel centre.
inline Image paint(int w, int h, const Painter& f) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.set(x, y, f((x + 0.5f) / w, (y + 0.5f) / h));
    return img;
}

inline std::uint32_t hash3(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
inline float hash01(std::int32_t x, std::int32_t y, std::uint32_t seed) { return (hash3(x, y, seed) & 0xffffff) / 16777216.0f; }

// Value noise over a lattice of `period` cells per unit, wrapping at the unit
// square so textures tile.
inline float value_noise(float u, float v, int period, std::uint32_t seed) {
    const float x = u * period, y = v * period;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) { return hash01(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Fractal sum of tileable noise, 0..1.
inline float fbm(float u, float v, int period, int octaves, std::uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * value_noise(u, v, period << o, seed + 101u * o);
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

// 5 x 7 glyphs for digits, a few letters and signs; rows top first, bit 4 leftmost.
inline const std::uint8_t* glyph5x7(char c) {
    static const std::uint8_t digits[10][7] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
    static const std::uint8_t letters[][8] = {
        {'A', 0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {'B', 0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
        {'C', 0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {'D', 0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},
        {'F', 0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, {'S', 0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},
        {'?', 0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, {'!', 0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},
        {'+', 0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}, {'X', 0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    for (const auto& l : letters)
        if (l[0] == static_cast<std::uint8_t>(c)) return l + 1;
    return nullptr;
}

// Coverage (0 or 1) of a glyph drawn in the box [x0, x0 + w) x [y0, y0 + h) of (u, v).
inline float glyph_cover(char c, float u, float v, float x0, float y0, float w, float h) {
    const std::uint8_t* g = glyph5x7(c);
    if (!g || u < x0 || v < y0 || u >= x0 + w || v >= y0 + h) return 0;
    const int col = std::min(4, static_cast<int>((u - x0) / w * 5));
    const int row = std::min(6, static_cast<int>((v - y0) / h * 7));
    return (g[row] >> (4 - col)) & 1 ? 1.0f : 0.0f;
}

}  // namespace packbuild
