#pragma once
// Shared helpers of the vector layer's tests: a context with Debian's
// DejaVu fonts loaded from memory, and pixel probes of the rasterised frame.
#include "vg/vg.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qar::vg::test {

inline const char* dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* dejavu_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const char* noto_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<std::uint8_t> data(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return data;
}

// Premultiplied pixel as stored in the frame.
struct Pixel {
    int r, g, b, a;
};

inline Pixel pixel(const Context* ctx, int x, int y) {
    FrameImage f = frame_image(ctx);
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) return {-1, -1, -1, -1};
    const std::uint8_t* p = f.pixels + static_cast<std::ptrdiff_t>(y) * f.stride + x * 4;
    return {p[2], p[1], p[0], p[3]};
}

inline bool near(Pixel p, Pixel q, int tolerance = 2) {
    auto d = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    return d(p.r, q.r) && d(p.g, q.g) && d(p.b, q.b) && d(p.a, q.a);
}

inline std::string str(Pixel p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// Count of pixels with any alpha inside [x0, x1) x [y0, y1).
inline int inked(const Context* ctx, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (pixel(ctx, x, y).a > 0) ++n;
    return n;
}

class VgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = create_context();
        ASSERT_NE(ctx, nullptr);
        sans = create_font_mem(ctx, "sans", read_file(dejavu_sans));
        mono = create_font_mem(ctx, "mono", read_file(dejavu_mono));
        ASSERT_EQ(sans, 0);
        ASSERT_EQ(mono, 1);
    }
    void TearDown() override { delete_context(ctx); }

    // The canvas transform of the pages: 800 x 450 units centred in the
    // window, scaled by min(W / 720, H / 450), clipped to the canvas.
    void canvas(float w, float h) {
        float s = std::min(w / 720.0f, h / 450.0f);
        reset_transform(ctx);
        translate(ctx, static_cast<float>(static_cast<int>(w) / 2) - 400 * s,
                  static_cast<float>(static_cast<int>(h) / 2) - 225 * s);
        scale(ctx, s, s);
        scissor(ctx, 0, 0, 800, 450);
    }

    void fill_rect(float x, float y, float w, float h, Color c) {
        begin_path(ctx);
        rect(ctx, x, y, w, h);
        fill_color(ctx, c);
        fill(ctx);
    }

    Context* ctx = nullptr;
    int sans = -1;
    int mono = -1;
};

}  // namespace qar::vg::test
