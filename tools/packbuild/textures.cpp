// Texture entries 240-541: KTX 1.1 containers holding RGBA8 with a full mip
// chain. Colour data is sampled as sRGB; data textures carry the pair
// "DQColorSpace" "Linear", and textures that must not wrap "DQClamp" "UV" or
// "V". Every picture is painted by code from the recipes below.
#include <cmath>
#include <numbers>
#include <string>

#include "tools/packbuild/Image.hpp"
#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

enum Flag : unsigned { kLinear = 1, kClampUV = 2, kClampV = 4 };

constexpr float kPi = std::numbers::pi_v<float>;

// ---- KTX 1.1 ---------------------------------------------------------------

Image half_size(const Image& src) {
    Image dst(std::max(1, src.w / 2), std::max(1, src.h / 2));
    for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) {
            Rgba sum{0, 0, 0, 0};
            int n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = std::min(src.w - 1, 2 * x + dx), sy = std::min(src.h - 1, 2 * y + dy);
                    const Rgba c = src.get(sx, sy);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                    ++n;
                }
            dst.set(x, y, {sum.r / n, sum.g / n, sum.b / n, sum.a / n});
        }
    return dst;
}

void key_value(ByteWriter& kv, std::string_view key, std::string_view value) {
    kv.u32(static_cast<std::uint32_t>(key.size() + 1 + value.size()));
    kv.raw(key);
    kv.u8(0);
    kv.raw(value);
    kv.pad_to(4);  // the block starts at offset 64, so this aligns in the entry too
}

Bytes ktx(const Image& base, unsigned flags) {
    ByteWriter kv;
    if (flags & kLinear) key_value(kv, "DQColorSpace", "Linear");
    if (flags & kClampUV) key_value(kv, "DQClamp", "UV");
    if (flags & kClampV) key_value(kv, "DQClamp", "V");

    std::vector<Image> levels{base};
    while (levels.back().w > 1 || levels.back().h > 1) levels.push_back(half_size(levels.back()));

    ByteWriter w;
    const std::uint8_t id[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    for (std::uint8_t b : id) w.u8(b);
    w.u32(0x04030201);  // endianness: little
    w.u32(0x1401);      // glType GL_UNSIGNED_BYTE
    w.u32(1);           // glTypeSize
    w.u32(0x1908);      // glFormat GL_RGBA
    w.u32(0x8058);      // glInternalFormat GL_RGBA8
    w.u32(0x1908);      // glBaseInternalFormat GL_RGBA
    w.u32(static_cast<std::uint32_t>(base.w));
    w.u32(static_cast<std::uint32_t>(base.h));
    w.u32(0);  // pixelDepth
    w.u32(0);  // numberOfArrayElements
    w.u32(1);  // numberOfFaces
    w.u32(static_cast<std::uint32_t>(levels.size()));
    w.u32(static_cast<std::uint32_t>(kv.size()));
    w.raw(kv.bytes());
    for (const Image& level : levels) {
        w.u32(static_cast<std::uint32_t>(level.px.size()));
        // Row y of a painted picture holds v = (y + 0.5) / h, and OpenGL puts
        // the first row at t = 0, so painter coordinates are texture coordinates.
        w.raw(std::string_view(reinterpret_cast<const char*>(level.px.data()), level.px.size()));
    }
    return w.take();
}

// ---- painters ----------------------------------------------------------------

Painter solid(Rgba c) {
    return [c](float, float) { return c; };
}

// A base colour with tileable grain of strength k.
Painter grain(Rgba c, float k, std::uint32_t seed, int period = 4) {
    return [=](float u, float v) { return with_alpha(scale(c, 1 + k * (fbm(u, v, period, 3, seed) - 0.5f) * 2), c.a); };
}

// Two colours mixed by tileable noise.
Painter clouds(Rgba a, Rgba b, int period, std::uint32_t seed) {
    return [=](float u, float v) { return mix(a, b, smooth(0.3f, 0.7f, fbm(u, v, period, 4, seed))); };
}

// n x n bevelled tiles with dark joints.
Painter tiles(Rgba face, Rgba joint, int n, std::uint32_t seed) {
    return [=](float u, float v) {
        const float fu = u * n - std::floor(u * n), fv = v * n - std::floor(v * n);
        const float edge = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
        const float noise = fbm(u, v, 8, 2, seed) - 0.5f;
        Rgba c = scale(face, 1 + 0.15f * noise);
        if (edge < 0.04f) return joint;
        if (edge < 0.1f) c = scale(c, fu < 0.1f || fv < 0.1f ? 1.12f : 0.85f);
        return c;
    };
}

Painter checker(Rgba a, Rgba b, int n) {
    return [=](float u, float v) {
        return ((static_cast<int>(u * n) + static_cast<int>(v * n)) & 1) ? b : a;
    };
}

Painter stripes(Rgba a, Rgba b, int n, bool diagonal) {
    return [=](float u, float v) {
        const float t = diagonal ? u + v : v;
        return static_cast<int>(std::floor(t * n)) & 1 ? b : a;
    };
}

// Radial falloff from the centre: colour c with alpha 1 inside r0, 0 past r1.
Painter blob(Rgba c, float r0, float r1) {
    return [=](float u, float v) {
        const float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        return with_alpha(c, c.a * (1 - smooth(r0, r1, d)));
    };
}

Painter ring(Rgba c, float r, float width) {
    return [=](float u, float v) {
        const float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        return with_alpha(c, c.a * (1 - smooth(0, width, std::fabs(d - r))));
    };
}

// Soft-edged rounded square, for square shadows.
Painter soft_square(Rgba c, float half, float soft) {
    return [=](float u, float v) {
        const float d = std::max(std::fabs(u - 0.5f), std::fabs(v - 0.5f)) * 2;
        return with_alpha(c, c.a * (1 - smooth(half, half + soft, d)));
    };
}

// Coverage shapes for emblems, all in (u, v) of the unit square.
using Shape = std::function<float(float u, float v)>;

Shape disc(float r) {
    return [r](float u, float v) { return 1 - smooth(r - 0.02f, r + 0.02f, std::hypot(u - 0.5f, v - 0.5f)); };
}
Shape annulus(float r, float w) {
    return [=](float u, float v) { return 1 - smooth(w - 0.02f, w + 0.02f, std::fabs(std::hypot(u - 0.5f, v - 0.5f) - r)); };
}
Shape text(std::string s, float x0, float y0, float cw, float ch) {
    return [=](float u, float v) {
        float cover = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            cover = std::max(cover, glyph_cover(s[i], u, 1 - v, x0 + cw * 1.2f * i, y0, cw, ch));  // glyph rows run down
        return cover;
    };
}
Shape centred_text(std::string s, float height) {
    const float cw = height * 5 / 7, total = cw * (1.2f * s.size() - 0.2f);
    return text(s, 0.5f - total / 2, 0.5f - height / 2, cw, height);
}
// A bold arrow pointing to +v (up in the texture's v direction), its head
// as long as its shaft, so that its way reads at a glance.
Shape arrow() {
    return [](float u, float v) {
        const float x = std::fabs(u - 0.5f);
        const bool shaft = x < 0.1f && v > 0.15f && v < 0.52f;
        const bool head = v >= 0.5f && v < 0.88f && x < (0.88f - v) * 0.95f;
        return shaft || head ? 1.0f : 0.0f;
    };
}
// Bars from the centre to the edges named by the bit mask (1 +v, 2 -u, 4 -v, 8 +u).
Shape spokes(unsigned mask, float width) {
    return [=](float u, float v) {
        const float x = u - 0.5f, y = v - 0.5f;
        float c = std::hypot(x, y) < width * 1.5f ? 1.0f : 0.0f;
        if ((mask & 1) && y > 0 && std::fabs(x) < width) c = 1;
        if ((mask & 2) && x < 0 && std::fabs(y) < width) c = 1;
        if ((mask & 4) && y < 0 && std::fabs(x) < width) c = 1;
        if ((mask & 8) && x > 0 && std::fabs(y) < width) c = 1;
        return c;
    };
}
// A quarter arc joining the +v and +u edges.
Shape curve(float width) {
    return [=](float u, float v) { return std::fabs(std::hypot(u - 1, v - 1) - 0.5f) < width ? 1.0f : 0.0f; };
}
Shape union_of(Shape a, Shape b) {
    return [=](float u, float v) { return std::max(a(u, v), b(u, v)); };
}

// A painter with a shape drawn over it in colour c.
Painter emblem(Painter base, Rgba c, Shape s) {
    return [=](float u, float v) { return mix(base(u, v), c, s(u, v) * c.a); };
}
// A shape alone on a transparent background.
Painter icon(Rgba c, Shape s) {
    return [=](float u, float v) { return with_alpha(c, s(u, v) * c.a); };
}

// The floor of a coloured pit: dark at the rim, the colour glowing in the middle.
Painter pit_glow(Rgba c) {
    return [=](float u, float v) {
        const float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        return mix(rgb(0.25f, 0.25f, 0.27f), c, 1 - smooth(0.3f, 1.0f, d));
    };
}

// One braced panel with a broad rim: a block seen from above reads as one
// solid thing, never as a tiled floor.
Painter crate(Rgba face, Rgba brace, std::uint32_t seed) {
    return [=](float u, float v) {
        const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
        const bool diagonal = std::fabs(u - v) < 0.07f || std::fabs(u + v - 1) < 0.07f;
        if (edge < 0.12f || diagonal) return brace;
        return scale(face, 1 + 0.2f * (fbm(u, v, 4, 2, seed) - 0.5f));
    };
}

// Chevrons pointing to -v (the way a turned belt runs), n per tile: a belt
// shows its way even standing still.
Painter chevrons(Rgba a, Rgba b, int n) {
    return [=](float u, float v) {
        const float t = v * n + std::fabs(u - 0.5f) * 1.2f;
        return t - std::floor(t) < 0.3f ? b : a;
    };
}

// Stone slabs with dark cracks running across them.
Painter cracked(Rgba stone, std::uint32_t seed) {
    return [=](float u, float v) {
        const float crack = std::fabs(fbm(u, v, 4, 3, seed) - 0.5f);
        const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
        if (crack < 0.03f || edge < 0.04f) return rgb(0.12f, 0.1f, 0.08f);
        return scale(stone, 1 + 0.3f * (fbm(u, v, 8, 2, seed + 1) - 0.5f));
    };
}

// Rows of ramps for shading: row k runs from black to a different tint.
Painter gradients() {
    return [](float u, float v) {
        const int row = static_cast<int>(v * 8);
        const Rgba ends[8] = {rgb(1, 1, 1), rgb(1, 0.85f, 0.6f), rgb(0.6f, 0.8f, 1), rgb(1, 0.5f, 0.3f),
                              rgb(0.5f, 1, 0.6f), rgb(0.9f, 0.6f, 1), rgb(1, 1, 0.5f), rgb(0.5f, 1, 1)};
        return mix(rgb(0, 0, 0), ends[row], u);
    };
}

// Ten digit cells of 16 x 16 pixels across a 256 x 16 strip, white on clear.
Painter digit_strip() {
    return [](float u, float v) {
        const int cell = static_cast<int>(u * 16);
        if (cell > 9) return rgb(0, 0, 0, 0);
        const float cu = u * 16 - cell;
        const float cover = glyph_cover(static_cast<char>('0' + cell), cu, 1 - v, 0.2f, 0.1f, 0.6f, 0.8f);
        return rgb(1, 1, 1, cover);
    };
}

// Stars are round soft points, a few texels wide, so that magnified they
// stay points of light instead of squares.
Painter starfield(Rgba top, Rgba bottom, std::uint32_t seed) {
    return [=](float u, float v) {
        Rgba c = mix(bottom, top, v);
        const int sx = static_cast<int>(u * 64), sy = static_cast<int>(v * 64);
        if (hash01(sx, sy, seed) > 0.97f) {
            const float d = std::hypot(u * 64 - sx - 0.5f, v * 64 - sy - 0.5f) * 2;
            const float k = (0.4f + 0.6f * hash01(sx, sy, seed + 1)) * (1 - smooth(0.1f, 0.9f, d));
            c = mix(c, rgb(1, 1, 1), k);
        }
        return c;
    };
}

// The hub's sky, repeated across its plate: one even colour (a gradient
// would repeat as bands) with round stars of a few sizes and brightnesses,
// each well inside its cell so that the copies join unseen.
Painter sky_tile(Rgba base, std::uint32_t seed) {
    constexpr int kCells = 48;
    return [=](float u, float v) {
        Rgba c = base;
        const int sx = static_cast<int>(u * kCells), sy = static_cast<int>(v * kCells);
        if (hash01(sx, sy, seed) > 0.95f) {
            const float r = 0.2f + 0.25f * hash01(sx, sy, seed + 2);  // radius, in cells
            const float ox = 0.5f + (0.48f - r) * (2 * hash01(sx, sy, seed + 3) - 1);
            const float oy = 0.5f + (0.48f - r) * (2 * hash01(sx, sy, seed + 4) - 1);
            const float d = std::hypot(u * kCells - sx - ox, v * kCells - sy - oy) / r;
            const float k = (0.5f + 0.5f * hash01(sx, sy, seed + 1)) * (1 - smooth(0.2f, 1.0f, d));
            c = mix(c, rgb(1, 1, 1), k);
        }
        return c;
    };
}

// Facets for the gem program, which tints them itself.
Painter facets(std::uint32_t seed) {
    return [=](float u, float v) {
        const float a = std::atan2(v - 0.5f, u - 0.5f);
        const int facet = static_cast<int>((a + kPi) / (2 * kPi) * 8);
        const float shade = 0.55f + 0.45f * hash01(facet, 0, seed);
        return rgb(shade, shade, shade);
    };
}

// ---- the texture table ----------------------------------------------------------

struct Recipe {
    int index;
    int w, h;
    unsigned flags;
    Painter paint;
};

const Rgba kFloor = rgb(0.62f, 0.62f, 0.6f);
const Rgba kJoint = rgb(0.25f, 0.25f, 0.25f);

Painter floor_base(std::uint32_t seed) { return tiles(kFloor, kJoint, 1, seed); }
Painter floor_mark(Rgba c, Shape s, std::uint32_t seed) { return emblem(floor_base(seed), c, std::move(s)); }

std::vector<Recipe> recipes() {
    const Rgba yellow = rgb(0.95f, 0.8f, 0.15f), white = rgb(1, 1, 1), dark = rgb(0.12f, 0.12f, 0.14f);
    std::vector<Recipe> r = {
        // renderer fixtures
        {501, 4, 4, 0, solid(white)},
        {431, 64, 8, kLinear, gradients()},
        {312, 64, 64, kLinear, clouds(rgb(0, 0, 0), rgb(1, 1, 1), 4, 312)},
        {447, 32, 32, kLinear, stripes(rgb(0.85f, 0.85f, 0.85f), rgb(1, 1, 1), 16, false)},
        {296, 64, 64, kLinear, clouds(rgb(0, 0, 0), rgb(1, 1, 1), 4, 296)},
        {335, 4, 4, 0, solid(rgb(0, 0, 0))},
        {359, 256, 16, kClampUV, digit_strip()},
        // floors and their second textures
        {508, 64, 64, 0, floor_base(508)},
        {535, 32, 32, 0, grain(rgb(0.8f, 0.8f, 0.8f), 0.3f, 535)},
        {329, 32, 32, 0, grain(rgb(0.75f, 0.78f, 0.8f), 0.3f, 329)},
        {273, 32, 32, 0, grain(rgb(0.8f, 0.76f, 0.7f), 0.3f, 273)},
        {318, 32, 32, 0, grain(rgb(0.78f, 0.8f, 0.75f), 0.3f, 318)},
        {471, 32, 32, 0, grain(rgb(0.8f, 0.8f, 0.72f), 0.3f, 471)},
        // the hub's markers: warm stone that stands out on grass
        {389, 32, 32, 0, grain(rgb(0.82f, 0.72f, 0.5f), 0.2f, 389)},
        {246, 32, 32, 0, grain(rgb(0.8f, 0.9f, 0.8f), 0.2f, 246)},
        {424, 32, 32, 0, floor_mark(rgb(0.3f, 0.55f, 1), annulus(0.3f, 0.06f), 424)},
        {515, 32, 32, 0, grain(rgb(0.8f, 0.85f, 1), 0.2f, 515)},
        {260, 32, 32, 0, icon(rgb(0.4f, 0.7f, 1), disc(0.2f))},
        {454, 32, 32, 0, blob(rgb(0.3f, 0.3f, 0.32f), 0.2f, 1.2f)},
        // the pits of colour doors and locks 1-4, glowing in their gem's colour
        {252, 32, 32, 0, pit_glow(rgb(1, 0.1f, 0.08f))},
        {254, 32, 32, 0, pit_glow(rgb(0.1f, 1, 0.35f))},
        {257, 32, 32, 0, pit_glow(rgb(1, 0.7f, 0.05f))},
        {258, 32, 32, 0, pit_glow(rgb(0.1f, 0.35f, 1))},
        {394, 64, 64, 0, stripes(rgb(0.55f, 0.38f, 0.2f), rgb(0.45f, 0.3f, 0.16f), 6, false)},
        {409, 32, 32, 0, grain(rgb(0.7f, 0.6f, 0.45f), 0.3f, 409)},
        {381, 32, 32, 0, grain(rgb(0.6f, 0.5f, 0.4f), 0.3f, 381)},
        {291, 32, 32, 0, [](float u, float v) {
             const bool bar = std::fmod(u * 4, 1.0f) < 0.3f || std::fmod(v * 4, 1.0f) < 0.3f;
             return bar ? rgb(0.5f, 0.5f, 0.55f, 1) : rgb(0, 0, 0, 0);
         }},
        {341, 32, 32, 0, clouds(rgb(0.2f, 0.9f, 1), rgb(1, 1, 1), 2, 341)},
        {512, 32, 32, 0, clouds(rgb(0.2f, 0.7f, 0.2f), rgb(0.6f, 1, 0.4f), 2, 512)},
        {401, 32, 32, 0, blob(rgb(0.5f, 1, 0.5f), 0.1f, 0.9f)},
        {516, 64, 64, 0, clouds(rgb(0.18f, 0.16f, 0.15f), rgb(0.32f, 0.3f, 0.28f), 4, 516)},
        {245, 32, 32, 0, clouds(rgb(0, 0, 0), rgb(0.6f, 0.25f, 0.05f), 4, 245)},
        {386, 64, 64, 0, tiles(rgb(0.5f, 0.52f, 0.58f), rgb(0.3f, 0.3f, 0.34f), 2, 386)},
        {313, 32, 32, 0, grain(rgb(0.8f, 0.8f, 0.85f), 0.35f, 313)},
        {534, 32, 32, 0, soft_square(rgb(1, 1, 1), 0.7f, 0.3f)},
        {414, 32, 32, 0, emblem(grain(rgb(0.45f, 0.45f, 0.5f), 0.2f, 414), dark, annulus(0.35f, 0.05f))},
        {272, 32, 32, 0, stripes(rgb(0.55f, 0.55f, 0.58f), rgb(0.2f, 0.2f, 0.22f), 8, false)},
        {282, 32, 32, 0, grain(rgb(0.8f, 0.8f, 0.8f), 0.3f, 282)},
        {505, 32, 32, 0, stripes(rgb(1, 1, 1), rgb(0, 0, 0), 8, false)},
        {519, 32, 32, 0, emblem(solid(rgb(0.8f, 0.15f, 0.12f)), rgb(1, 0.4f, 0.35f), annulus(0.2f, 0.05f))},
        {259, 32, 32, 0, emblem(solid(rgb(0.12f, 0.3f, 0.85f)), rgb(0.45f, 0.65f, 1), annulus(0.2f, 0.05f))},
        {476, 32, 32, 0, grain(rgb(0.9f, 0.9f, 0.9f), 0.2f, 476)},
        {484, 32, 32, 0, [](float u, float v) {
             const float s = std::sin(u * 2 * kPi * 6) * std::sin(v * 2 * kPi * 6);
             return mix(rgb(0.95f, 0.5f, 0.1f), rgb(1, 0.75f, 0.3f), 0.5f + 0.5f * s);
         }},
        {417, 32, 32, 0, grain(rgb(0.9f, 0.9f, 0.9f), 0.2f, 417)},
        {345, 32, 32, 0, emblem(solid(rgb(0.55f, 0.25f, 0.6f)), rgb(0.8f, 0.5f, 0.85f), annulus(0.3f, 0.05f))},
        {469, 32, 32, 0, grain(rgb(0.9f, 0.9f, 0.9f), 0.2f, 469)},
        {470, 32, 32, 0, stripes(rgb(0.2f, 0.4f, 0.8f), rgb(0.85f, 0.85f, 0.9f), 4, true)},
        {324, 32, 32, 0, grain(rgb(0.9f, 0.9f, 0.9f), 0.2f, 324)},
        {525, 64, 64, 0, grain(rgb(0.85f, 0.72f, 0.45f), 0.25f, 525, 8)},
        {442, 32, 32, 0, [](float u, float v) {
             const float s = 0.5f + 0.5f * std::sin((v + 0.1f * std::sin(u * 2 * kPi)) * 2 * kPi * 4);
             return mix(rgb(0.75f, 0.62f, 0.38f), rgb(0.92f, 0.8f, 0.55f), s);
         }},
        {311, 64, 64, 0, clouds(rgb(0.05f, 0.02f, 0.15f), rgb(0.6f, 0.2f, 0.7f), 3, 311)},
        {321, 32, 32, 0, [](float u, float v) {
             const float scratch = hash01(static_cast<int>((u + v) * 32), 0, 321) > 0.9f ? 0.25f : 0.0f;
             return rgb(0.85f, 0.9f, 0.95f, 0.35f + scratch);
         }},
        {331, 32, 32, kClampUV, blob(rgb(1, 0.2f, 0.1f), 0.1f, 1)},
        {253, 32, 32, kClampUV, blob(rgb(1, 0.55f, 0.15f), 0, 1)},
        {374, 32, 32, kClampV, [](float, float v) { return rgb(1, 0.15f, 0.1f, 1 - smooth(0.1f, 0.5f, std::fabs(v - 0.5f))); }},
        {292, 32, 32, kClampV, [](float, float v) { return rgb(0.2f, 1, 0.3f, 1 - smooth(0.1f, 0.5f, std::fabs(v - 0.5f))); }},
        {306, 64, 64, 0, [](float u, float v) {
             const bool line = u < 1.5f / 64 || v < 1.5f / 64;
             return line ? rgb(1, 1, 1, 0.8f) : rgb(0, 0, 0, 0);
         }},
        {514, 32, 32, kClampUV, ring(rgb(0.7f, 0.3f, 1), 0.7f, 0.3f)},
        {301, 512, 512, 0, sky_tile(rgb(0.035f, 0.04f, 0.16f), 301)},
        {365, 32, 32, kClampV, [](float u, float v) {
             const bool dash = std::fmod(u * 4, 1.0f) < 0.6f && std::fabs(v - 0.5f) < 0.2f;
             return dash ? rgb(1, 0.9f, 0.5f, 1) : rgb(1, 0.9f, 0.5f, 0);
         }},
        {493, 32, 32, kClampUV, soft_square(rgb(0, 0, 0, 0.7f), 0.5f, 0.45f)},
        // worlds and terrain
        {274, 64, 64, 0, clouds(rgb(0.35f, 0.3f, 0.26f), rgb(0.55f, 0.5f, 0.44f), 4, 274)},
        {507, 64, 64, 0, clouds(rgb(0.3f, 0.36f, 0.22f), rgb(0.5f, 0.55f, 0.35f), 4, 507)},
        {307, 64, 64, 0, clouds(rgb(0.15f, 0.14f, 0.16f), rgb(0.32f, 0.3f, 0.33f), 4, 307)},
        {248, 64, 64, 0, clouds(rgb(0.15f, 0.4f, 0.12f), rgb(0.35f, 0.6f, 0.2f), 4, 248)},
        {522, 64, 64, 0, clouds(rgb(0.12f, 0.08f, 0.18f), rgb(0.3f, 0.22f, 0.4f), 4, 522)},
        {271, 64, 64, 0, clouds(rgb(0.1f, 0.45f, 0.15f), rgb(0.4f, 0.75f, 0.3f), 4, 271)},
        // gems: grey facets, tinted by the gem program
        {323, 32, 32, 0, facets(323)},
        {298, 32, 32, 0, facets(298)},
        {279, 32, 32, 0, facets(279)},
        {261, 32, 32, 0, facets(261)},
        {362, 32, 32, 0, facets(362)},
        // single rows of the material table
        {438, 32, 32, 0, clouds(rgb(0.65f, 0.85f, 1), rgb(0.9f, 0.97f, 1), 4, 438)},
        {419, 32, 32, 0, grain(rgb(0.85f, 0.92f, 1), 0.3f, 419)},
        {317, 32, 32, 0, clouds(rgb(0.5f, 0.7f, 0.9f), rgb(1, 1, 1), 2, 317)},
        {278, 32, 32, 0, grain(rgb(0.9f, 0.95f, 1), 0.2f, 278)},
        {411, 32, 32, 0, facets(411)},
        {395, 32, 32, 0, emblem(grain(rgb(0.5f, 0.5f, 0.52f), 0.2f, 395), yellow, [](float u, float) {
             return u < 0.1f || u > 0.9f ? 1.0f : 0.0f;
         })},
        {305, 32, 32, 0, stripes(yellow, dark, 4, true)},
        {347, 32, 32, 0, stripes(rgb(0.6f, 0.6f, 0.62f), rgb(0.35f, 0.35f, 0.37f), 8, false)},
        {369, 32, 32, 0, chevrons(rgb(0.22f, 0.22f, 0.24f), rgb(0.85f, 0.75f, 0.2f), 3)},
        {263, 32, 32, 0, checker(rgb(0.95f, 0.95f, 0.95f), rgb(0.1f, 0.1f, 0.1f), 4)},
        {286, 32, 32, 0, grain(rgb(0.2f, 0.2f, 0.22f), 0.3f, 286)},
        {377, 32, 32, 0, blob(rgb(1, 0.6f, 0.2f), 0.05f, 0.4f)},
        {332, 32, 32, kClampUV, blob(rgb(1, 0.1f, 0.1f), 0.1f, 0.5f)},
        // menu background sprites
        {396, 256, 256, kClampUV, starfield(rgb(0.02f, 0.02f, 0.1f), rgb(0.2f, 0.12f, 0.3f), 396)},
        {378, 32, 32, kClampUV, blob(rgb(1, 0.5f, 0.1f), 0, 1)},
        {487, 32, 32, kClampUV, blob(rgb(0.7f, 0.7f, 0.8f, 0.5f), 0, 1)},
        {530, 64, 32, kClampV, [](float u, float v) {
             const float ridge = 0.35f + 0.15f * fbm(u, 0, 4, 3, 530);
             return v < ridge ? rgb(0.08f, 0.06f, 0.12f, 1) : rgb(0.08f, 0.06f, 0.12f, 0);
         }},
        // floors drawn by the drawing routines
        // a one-way gate's path, edged in the green of the arrow above it
        {304, 32, 32, 0, floor_mark(rgb(0.3f, 1, 0.4f), [](float u, float) { return std::fabs(u - 0.5f) > 0.44f ? 1.0f : 0.0f; }, 304)},
        {468, 32, 32, 0, floor_mark(rgb(0.3f, 0.4f, 0.3f), arrow(), 468)},
        {486, 32, 32, 0, floor_mark(rgb(0.9f, 0.2f, 0.2f), disc(0.25f), 486)},
        {294, 32, 32, 0, floor_mark(rgb(0.85f, 0.85f, 0.95f), annulus(0.28f, 0.06f), 294)},
        {537, 32, 32, 0, floor_mark(rgb(0.4f, 0.6f, 1), union_of(annulus(0.28f, 0.06f), centred_text("S", 0.3f)), 537)},
        {456, 32, 32, 0, icon(yellow, union_of(annulus(0.15f, 0.05f), [](float u, float v) {
             return (std::fabs(v - 0.5f) < 0.05f && u > 0.6f && u < 0.9f) || (u > 0.8f && u < 0.88f && v < 0.5f && v > 0.35f)
                        ? 1.0f : 0.0f;
         }))},
        {425, 32, 32, 0, icon(rgb(0.3f, 0.8f, 1), [](float u, float v) {
             const float x = std::fabs(u - 0.5f);
             return v > 0.15f && v < 0.85f && x < 0.32f * std::min(1.0f, (v - 0.05f) * 2.5f) ? 1.0f : 0.0f;
         })},
        {496, 32, 32, 0, floor_mark(yellow, annulus(0.25f, 0.04f), 496)},
        {348, 32, 32, 0, floor_mark(yellow, annulus(0.3f, 0.05f), 348)},
        {408, 32, 32, 0, floor_mark(yellow, disc(0.12f), 408)},
        {533, 32, 32, 0, floor_mark(dark, centred_text("+", 0.5f), 533)},
        {517, 32, 32, 0, floor_mark(dark, centred_text("X", 0.5f), 517)},
        {364, 32, 32, 0, floor_mark(dark, spokes(0b0101, 0.05f), 364)},
        {344, 32, 32, 0, floor_mark(dark, spokes(0b1010, 0.05f), 344)},
        {302, 32, 32, 0, floor_mark(dark, union_of(annulus(0.3f, 0.04f), disc(0.08f)), 302)},
        {499, 32, 32, 0, floor_mark(dark, centred_text("F", 0.5f), 499)},
        {492, 32, 32, 0, floor_mark(dark, centred_text("S", 0.5f), 492)},
        {475, 32, 32, 0, floor_mark(rgb(0.4f, 0.4f, 0.45f), centred_text("S", 0.5f), 475)},
        {267, 32, 32, 0, floor_mark(dark, spokes(0b0101, 0.08f), 267)},
        {262, 32, 32, 0, floor_mark(dark, spokes(0b1101, 0.08f), 262)},
        {280, 32, 32, 0, floor_mark(dark, spokes(0b1111, 0.08f), 280)},
        {500, 32, 32, 0, floor_mark(dark, curve(0.08f), 500)},
        // looks that tell same-shaped kinds apart
        // copier screen: an arrow from the bar it copies from toward +u, the
        // way an unturned copier (CopierR) copies
        {265, 32, 32, 0, emblem(solid(rgb(0.1f, 0.16f, 0.14f)), rgb(0.5f, 1, 0.6f), [](float u, float v) {
             const bool bar = std::fabs(v - 0.5f) < 0.22f && std::fabs(u - 0.22f) < 0.05f;
             return bar ? 1.0f : arrow()(1 - v, u);
         })},
        // the way arrow on guns and gravity blocks, yellow on clear
        {270, 32, 32, kClampUV, icon(rgb(1, 0.85f, 0.15f), arrow())},
        {268, 32, 32, 0, emblem(solid(rgb(0.1f, 0.45f, 0.15f)), white, centred_text("C", 0.5f))},  // mimic screen
        {269, 32, 32, 0, emblem(solid(rgb(0.6f, 0.1f, 0.1f)), white, centred_text("A", 0.5f))},    // antimimic screen
        {275, 32, 32, 0, emblem(solid(rgb(0.2f, 0.2f, 0.65f)), white, centred_text("S", 0.5f))},   // shy screen
        {276, 32, 32, 0, stripes(rgb(0.85f, 0.45f, 0.1f), rgb(0.2f, 0.12f, 0.08f), 4, true)},     // team 2 doors
        {284, 32, 32, 0, grain(rgb(0.7f, 0.22f, 0.18f), 0.25f, 284)},                             // laser guns
        {285, 32, 32, 0, cracked(rgb(0.62f, 0.55f, 0.45f), 285)},                                 // crumbling floor
        // shared looks the material table may pick for its unlisted rows
        {241, 32, 32, kClampUV, blob(rgb(0, 0, 0, 0.7f), 0.3f, 1)},    // round shadow
        {242, 32, 32, kClampUV, blob(white, 0, 1)},                      // soft glow
        {243, 32, 32, 0, grain(rgb(0.55f, 0.56f, 0.6f), 0.25f, 243)},    // metal panel
        {244, 32, 32, kClampUV, ring(white, 0.75f, 0.25f)},             // shock ring
        {247, 32, 32, kClampUV, blob(rgb(0.6f, 0.6f, 0.6f, 0.6f), 0, 1)},  // smoke puff
        {249, 32, 32, 0, floor_mark(dark, centred_text("?", 0.5f), 249)},  // question mark
        {250, 32, 32, 0, tiles(rgb(0.35f, 0.35f, 0.4f), kJoint, 2, 250)},  // dark tiles
        {264, 32, 32, 0, crate(rgb(0.62f, 0.45f, 0.25f), rgb(0.3f, 0.2f, 0.1f), 264)},  // pushable block
        {251, 32, 32, 0, grain(rgb(0.9f, 0.3f, 0.1f), 0.4f, 251)},        // hot rock
    };
    // Numbered floors "FloorN0" .. "FloorN9".
    const int numbered[10] = {489, 502, 488, 473, 524, 506, 527, 539, 277, 266};
    for (int d = 0; d < 10; ++d)
        r.push_back({numbered[d], 32, 32, 0, floor_mark(dark, centred_text(std::string(1, char('0' + d)), 0.5f), numbered[d])});
    return r;
}

}  // namespace

void build_textures(Pack& pack, const Sources&) {
    for (const Recipe& r : recipes()) pack.put(r.index, ktx(paint(r.w, r.h, r.paint), r.flags));
}

}  // namespace packbuild
