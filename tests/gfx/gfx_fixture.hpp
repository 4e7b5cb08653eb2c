/*
 * Shared base for the gfx tests. SetUp starts a W by H context that reports to a
 * RecordingCallback, then builds the flat program, its u_color uniform and a quad from buffers;
 * TearDown shuts the context down again, so nothing carries over between tests. A test sets up a
 * view with view_on_back_buffer, queues draws with draw_quad or draw_full (or its own submits),
 * advances a frame, then calls read() to copy the back buffer into pixels and probes it with at()
 * and near(). Free helpers turn GLSL text into programs through shader entries and convert
 * matrices and colours to the forms the API takes.
 */
#pragma once
// Shared set-up of the gfx tests: a headless context, small GLSL programs,
// quads and pixel probes.
#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/check_programs.hpp"
#include "gfx/gfx.hpp"
#include "gfx/shader_entry.hpp"

namespace qar::gfx::test {

// Keeps every report so that tests can look at them.
class RecordingCallback : public CallbackI {
public:
    // Each fatal report's code and text; the file and line arguments are dropped.
    std::vector<std::pair<Fatal::Enum, std::string>> fatals;
    std::vector<std::string> traces;

    void fatal(const char*, std::uint16_t, Fatal::Enum code, const char* text) override {
        fatals.emplace_back(code, text);
    }
    // Formats into a fixed 1024-byte buffer; vsnprintf cuts longer messages short rather than
    // overrun it.
    void trace_vargs(const char*, std::uint16_t, const char* format, va_list args) override {
        char buf[1024];
        std::vsnprintf(buf, sizeof buf, format, args);
        traces.emplace_back(buf);
    }
};

using Rgba = std::array<int, 4>;
using namespace check_programs;

// Passes the per-vertex a_color0 through unchanged; it pairs with layouts that add Color0 after
// Position.
inline const char* const vertex_color_vs = R"(#version 330 core
in vec3 a_position;
in vec4 a_color0;
uniform mat4 u_modelViewProj;
out vec4 v_color;
void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0); v_color = a_color0; }
)";

// Passes a_texcoord0 on to textured_fs, which samples s_tex there.
inline const char* const textured_vs = R"(#version 330 core
in vec3 a_position;
in vec2 a_texcoord0;
uniform mat4 u_modelViewProj;
out vec2 v_uv;
void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0); v_uv = a_texcoord0; }
)";

inline const char* const textured_fs = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D s_tex;
out vec4 o_color;
void main() { o_color = texture(s_tex, v_uv); }
)";

// Wraps the source in an entry for the given stage and copies the bytes into a Memory, since the
// local string ends when the function returns.
inline const Memory* entry(ShaderStage::Enum stage, const char* source) {
    const std::string bytes = make_shader_entry(stage, source);
    return copy(bytes.data(), std::uint32_t(bytes.size()));
}

inline ProgramHandle make_program(const char* vs, const char* fs) {
    return create_program(create_shader(entry(ShaderStage::Vertex, vs)),
                          create_shader(entry(ShaderStage::Fragment, fs)), true);
}

// 12 bytes a vertex, matching pos_layout; PosUvVertex below is 20 bytes, matching pos_uv_layout.
struct PosVertex {
    float x, y, z;
};
struct PosUvVertex {
    float x, y, z, u, v;
};

inline VertexLayout pos_layout() {
    VertexLayout l;
    l.begin().add(Attrib::Position, 3, AttribType::Float).end();
    return l;
}

inline VertexLayout pos_uv_layout() {
    VertexLayout l;
    l.begin().add(Attrib::Position, 3, AttribType::Float).add(Attrib::TexCoord0, 2, AttribType::Float).end();
    return l;
}

inline std::array<float, 16> identity_matrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Scale (sx, sy) then translate (tx, ty, tz), column-major.
inline std::array<float, 16> place(float sx, float sy, float tx, float ty, float tz = 0) {
    // Applied to the unit quad, place(0.25f, 0.5f, -0.6f, 0.4f) covers x -0.85..-0.35 and y
    // -0.1..0.9.
    return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
}

// Scales 0..255 channels to 0..1 floats, e.g. 40 gives about 0.157.
inline std::array<float, 4> unit(Rgba c) {
    return {float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f, float(c[3]) / 255.0f};
}

// Packs as 0xRRGGBBAA, so opaque black {0, 0, 0, 255} becomes 0x000000ff.
inline std::uint32_t pack(Rgba c) {
    return std::uint32_t(c[0]) << 24 | std::uint32_t(c[1]) << 16 | std::uint32_t(c[2]) << 8 | std::uint32_t(c[3]);
}

// Passes when every channel is within tolerance of the wanted value, allowing for rounding in the
// pipeline; on failure both colours are printed.
inline ::testing::AssertionResult near(Rgba got, Rgba want, int tolerance = 2) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(got[std::size_t(i)] - want[std::size_t(i)]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << ") want ("
                   << want[0] << ", " << want[1] << ", " << want[2] << ", " << want[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// A headless context of w x h with a full-screen quad, a unit quad and the flat program.
class GfxTest : public ::testing::Test {
protected:
    static constexpr std::uint16_t W = 64;
    static constexpr std::uint16_t H = 32;
    RecordingCallback callback;
    ProgramHandle flat;
    UniformHandle u_color;
    VertexBufferHandle quad_vb;  // corners (-1,-1) .. (1,1), counter-clockwise
    IndexBufferHandle quad_ib;

    // The context starts fresh for each test and is shut down after it, so handles never pass from
    // one test to the next.
    void SetUp() override { start(W, H, RESET_NONE); }
    void TearDown() override { shutdown(); }

    // Size and reset flags are arguments rather than fixed here. A failed ASSERT_TRUE returns from
    // start alone, leaving flat and the buffers unset.
    void start(std::uint32_t w, std::uint32_t h, std::uint32_t reset_flags) {
        Init in;
        in.resolution.width = w;
        in.resolution.height = h;
        in.resolution.reset = reset_flags;
        in.callback = &callback;
        ASSERT_TRUE(init(in));
        flat = make_program(flat_vs, flat_fs);
        ASSERT_TRUE(is_valid(flat));
        u_color = create_uniform("u_color", UniformType::Vec4);
        const PosVertex corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        quad_vb = create_vertex_buffer(copy(corners, sizeof corners), pos_layout());
        // Two counter-clockwise triangles, 0-1-2 and 0-2-3, sharing the diagonal.
        const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        quad_ib = create_index_buffer(copy(indices, sizeof indices));
    }

    // One flat-coloured quad covering the scaled/translated area.
    void draw_quad(ViewId view, Rgba color, std::uint64_t state, const std::array<float, 16>& model,
                   std::uint32_t stencil = STENCIL_NONE, std::uint32_t depth = 0) {
        // The colour uniform is set again for each draw, since every submit takes the values set
        // before it.
        const auto c = unit(color);
        set_uniform(u_color, c.data());
        set_transform(model.data());
        set_vertex_buffer(0, quad_vb);
        set_index_buffer(quad_ib);
        set_state(state);
        set_stencil(stencil);
        submit(view, flat, depth);
    }
    // The identity matrix leaves the quad at -1..1, covering the whole target.
    void draw_full(ViewId view, Rgba color, std::uint64_t state = STATE_WRITE_RGB | STATE_WRITE_A) {
        draw_quad(view, color, state, identity_matrix());
    }

    // The view covers the back buffer at its full size; a clear resets depth to 1.0 and stencil to
    // 0.
    void view_on_back_buffer(ViewId id, std::uint16_t clear = CLEAR_NONE, Rgba clear_color = {0, 0, 0, 255}) {
        set_view_rect(id, 0, 0, BackbufferRatio::Equal);
        set_view_clear(id, clear, pack(clear_color), 1.0f, 0);
    }

    std::vector<std::uint8_t> pixels;
    std::uint32_t pw = 0, ph = 0;
    void read() { ASSERT_TRUE(read_back_buffer(pixels, pw, ph)); }
    // Pixel (x, y) with y counted from the top.
    Rgba at(std::uint32_t x, std::uint32_t y) const {
        // Four bytes a pixel, rows of pw pixels: at(1, 1) with pw 64 reads from byte (64 + 1) * 4
        // = 260.
        const std::size_t i = (std::size_t(y) * pw + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
};

}  // namespace qar::gfx::test
