// Uniforms, programs, textures, frame buffers and the sRGB chain.
#include "tests/gfx/gfx_fixture.hpp"

#include <cmath>
#include <cstring>

#include "tests/gfx/ktx_builder.hpp"

namespace qar::gfx::test {
namespace {

using Resources = GfxTest;

int srgb_encode(double linear) {
    const double v = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(v * 255));
}
double srgb_decode(int byte) {
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

TEST_F(Resources, UniformCreationByNameIsIdempotent) {
    // The fixture's program declared "u_color" before it was created: same handle.
    EXPECT_EQ(create_uniform("u_color", UniformType::Vec4).idx, u_color.idx);
    const UniformHandle a = create_uniform("u_common_v1", UniformType::Vec4);
    const UniformHandle b = create_uniform("u_common_v1", UniformType::Vec4);
    const UniformHandle t = create_uniform("texture1", UniformType::Sampler);
    EXPECT_TRUE(is_valid(a));
    EXPECT_EQ(a.idx, b.idx);
    EXPECT_NE(a.idx, t.idx);
    // Destroy every reference and create again, as a reload does: the handle stays.
    destroy(a);
    destroy(b);
    destroy(t);
    frame();
    EXPECT_EQ(create_uniform("texture1", UniformType::Sampler).idx, t.idx);
    EXPECT_EQ(create_uniform("u_common_v1", UniformType::Vec4).idx, a.idx);

    // Values set through a re-created handle reach the shader.
    view_on_back_buffer(0, CLEAR_COLOR, {0, 0, 0, 255});
    destroy(u_color);
    const UniformHandle again = create_uniform("u_color", UniformType::Vec4);
    const auto c = unit({12, 34, 56, 255});
    set_uniform(again, c.data());
    set_vertex_buffer(0, quad_vb);
    set_index_buffer(quad_ib);
    set_state(STATE_WRITE_RGB | STATE_WRITE_A);
    submit(0, flat);
    frame();
    read();
    EXPECT_TRUE(near(at(3, 3), {12, 34, 56, 255}));
}

TEST_F(Resources, UniformValuesStayForLaterDraws) {
    view_on_back_buffer(0, CLEAR_COLOR, {0, 0, 0, 255});
    set_view_mode(0, ViewMode::Sequential);
    draw_quad(0, {200, 0, 0, 255}, STATE_WRITE_RGB | STATE_WRITE_A, place(0.5f, 1, -0.5f, 0));
    set_transform(place(0.5f, 1, 0.5f, 0).data());  // no colour set: the last one holds
    set_vertex_buffer(0, quad_vb);
    set_index_buffer(quad_ib);
    set_state(STATE_WRITE_RGB | STATE_WRITE_A);
    submit(0, flat);
    frame();
    read();
    EXPECT_TRUE(near(at(W - 3, 3), {200, 0, 0, 255}));
}

TEST_F(Resources, BadShaderEntriesAndBuildFailuresAreReportedWithTheLog) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"too short", "VSH", "too short"},
        {"bad magic", make_shader_entry(ShaderStage::Vertex, flat_vs).replace(0, 3, "XSH"), "neither VSH nor FSH"},
        {"version 5", make_shader_entry(ShaderStage::Vertex, flat_vs).replace(3, 1, 1, char(5)), "version 5"},
        {"length", make_shader_entry(ShaderStage::Vertex, flat_vs) + "x", "does not match"},
        {"compile error", make_shader_entry(ShaderStage::Fragment, "#version 330 core\nvoid main() { nope; }\n"),
         "failed to compile fragment shader"},
    };
    for (const Case& c : cases) {
        callback.fatals.clear();
        const ShaderHandle sh = create_shader(copy(c.bytes.data(), std::uint32_t(c.bytes.size())));
        EXPECT_FALSE(is_valid(sh)) << c.name;
        ASSERT_EQ(callback.fatals.size(), 1u) << c.name;
        EXPECT_EQ(callback.fatals[0].first, Fatal::InvalidShader) << c.name;
        EXPECT_NE(callback.fatals[0].second.find(c.message), std::string::npos) << callback.fatals[0].second;
    }
    // The compiler's own log comes with the report (it names the bad identifier).
    EXPECT_NE(callback.fatals[0].second.find("nope"), std::string::npos) << callback.fatals[0].second;

    callback.fatals.clear();
    const char* no_main = "#version 330 core\nvoid helper() {}\n";  // compiles, cannot link
    ShaderHandle vs = create_shader(entry(ShaderStage::Vertex, no_main));
    ShaderHandle fs = create_shader(entry(ShaderStage::Fragment, flat_fs));
    set_name(vs, "broken_vertex");
    ASSERT_TRUE(is_valid(vs) && is_valid(fs));
    EXPECT_FALSE(is_valid(create_program(vs, fs, true)));
    ASSERT_EQ(callback.fatals.size(), 1u);
    EXPECT_NE(callback.fatals[0].second.find("failed to link program \"broken_vertex\""), std::string::npos);
    EXPECT_NE(callback.fatals[0].second.find("main"), std::string::npos) << callback.fatals[0].second;

    // Stages the wrong way round.
    callback.fatals.clear();
    vs = create_shader(entry(ShaderStage::Vertex, flat_vs));
    fs = create_shader(entry(ShaderStage::Fragment, flat_fs));
    EXPECT_FALSE(is_valid(create_program(fs, vs, true)));
    EXPECT_EQ(callback.fatals.size(), 1u);
}

// A program made with destroy_shaders frees its shaders with it; until then
// a shared vertex shader serves two programs.
TEST_F(Resources, ProgramsShareAVertexShader) {
    ShaderHandle vs = create_shader(entry(ShaderStage::Vertex, flat_vs));
    ProgramHandle p1 = create_program(vs, create_shader(entry(ShaderStage::Fragment, flat_fs)), false);
    ProgramHandle p2 = create_program(vs, create_shader(entry(ShaderStage::Fragment, flat_fs)), false);
    ASSERT_TRUE(is_valid(p1) && is_valid(p2));
    destroy(p1);
    frame();
    view_on_back_buffer(0, CLEAR_COLOR, {0, 0, 0, 255});
    const auto c = unit({0, 200, 0, 255});
    set_uniform(u_color, c.data());
    set_vertex_buffer(0, quad_vb);
    set_index_buffer(quad_ib);
    set_state(STATE_WRITE_RGB | STATE_WRITE_A);
    submit(0, p2);
    frame();
    read();
    EXPECT_TRUE(near(at(3, 3), {0, 200, 0, 255}));
    EXPECT_TRUE(callback.fatals.empty());
}

class Textured : public GfxTest {
protected:
    ProgramHandle textured;
    UniformHandle s_tex;
    VertexBufferHandle uv_quad;
    void SetUp() override {
        GfxTest::SetUp();
        textured = make_program(textured_vs, textured_fs);
        ASSERT_TRUE(is_valid(textured));
        s_tex = create_uniform("s_tex", UniformType::Sampler);
        view_on_back_buffer(0, CLEAR_COLOR, {0, 0, 0, 255});
    }
    // A full-screen quad whose texture coordinates run u0..u1 and v0..v1.
    void draw_textured(ViewId view, TextureHandle tex, float u0, float u1, float v0, float v1,
                       std::uint32_t flags = SAMPLER_FROM_TEXTURE, std::uint64_t state = STATE_WRITE_RGB | STATE_WRITE_A) {
        const PosUvVertex v[4] = {{-1, -1, 0, u0, v0}, {1, -1, 0, u1, v0}, {1, 1, 0, u1, v1}, {-1, 1, 0, u0, v1}};
        TransientVertexBuffer tvb;
        alloc_transient_vertex_buffer(&tvb, 4, pos_uv_layout());
        ASSERT_EQ(tvb.size, sizeof v);
        std::memcpy(tvb.data, v, sizeof v);
        set_vertex_buffer(0, &tvb);
        set_index_buffer(quad_ib);
        set_texture(1, s_tex, tex, flags);  // any stage: the sampler takes the stage it was set on
        set_state(state);
        submit(view, textured);
    }
};

TEST_F(Textured, KtxTextureUploadsEveryLevelAndReadsBack) {
    const std::string ktx = make_ktx(4, 2, {}, 3);
    TextureInfo info;
    const TextureHandle tex = create_texture(copy(ktx.data(), std::uint32_t(ktx.size())), SAMPLER_POINT, 0, &info);
    ASSERT_TRUE(is_valid(tex));
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.num_mips, 3);
    EXPECT_EQ(info.format, TextureFormat::RGBA8);
    std::vector<std::uint8_t> px(4 * 2 * 4);
    ASSERT_NE(read_texture(tex, px.data()), 0u);
    // Read back top row first: stored row 1 (t = 1) comes first.
    const auto first = texel(0, 1, 0);
    EXPECT_EQ(px[0], first[0]);
    EXPECT_EQ(px[1], first[1]);
    std::vector<std::uint8_t> level2(4);
    read_texture(tex, level2.data(), 2);
    EXPECT_EQ(level2[2], texel(0, 0, 2)[2]);

    // Stored row 0 sits at v = 0, which the quad puts at the bottom of the screen.
    draw_textured(0, tex, 0, 1, 0, 1);
    frame();
    read();
    const auto bottom_left = texel(0, 0, 0), top_right = texel(3, 1, 0);
    EXPECT_TRUE(near(at(1, H - 2), {bottom_left[0], bottom_left[1], bottom_left[2], 255}));
    EXPECT_TRUE(near(at(W - 2, 1), {top_right[0], top_right[1], top_right[2], 255}));

    callback.fatals.clear();
    const std::string broken = ktx.substr(0, 70);
    EXPECT_FALSE(is_valid(create_texture(copy(broken.data(), std::uint32_t(broken.size())))));
    ASSERT_EQ(callback.fatals.size(), 1u);
    EXPECT_EQ(callback.fatals[0].first, Fatal::UnableToCreateTexture);
}

TEST_F(Textured, SamplerFlagsOfTheTextureOrOfTheDraw) {
    // Black then white; u = 1.25 repeats onto the black texel and clamps onto the white one.
    auto two = [](std::uint32_t x, std::uint32_t, std::uint32_t) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x ? 255 : 0), std::uint8_t(x ? 255 : 0),
                                           std::uint8_t(x ? 255 : 0), 255};
    };
    const std::string ktx = make_ktx(2, 1, {}, 1, two);
    const TextureHandle repeat = create_texture(copy(ktx.data(), std::uint32_t(ktx.size())), SAMPLER_POINT);
    const TextureHandle clamped =
        create_texture(copy(ktx.data(), std::uint32_t(ktx.size())), SAMPLER_POINT | SAMPLER_U_CLAMP);
    struct Case {
        TextureHandle tex;
        std::uint32_t flags;
        int want;
    } cases[] = {{repeat, SAMPLER_FROM_TEXTURE, 0},
                 {clamped, SAMPLER_FROM_TEXTURE, 255},
                 {repeat, SAMPLER_U_CLAMP | SAMPLER_POINT, 255}};
    for (const Case& c : cases) {
        draw_textured(0, c.tex, 1.25f, 1.25f, 0.5f, 0.5f, c.flags);
        frame();
        read();
        EXPECT_TRUE(near(at(W / 2, H / 2), {c.want, c.want, c.want, 255})) << "flags " << c.flags;
    }
    // An invalid texture is accepted and samples as black.
    draw_textured(0, TextureHandle{}, 0.5f, 0.5f, 0.5f, 0.5f);
    frame();
    read();
    EXPECT_TRUE(near(at(W / 2, H / 2), {0, 0, 0, 255}));
}

TEST_F(Textured, UpdateReplacesARectangle) {
    const TextureHandle tex = create_texture_2d(4, 4, false, 1, TextureFormat::RGBA8, SAMPLER_POINT);
    std::vector<std::uint8_t> red(2 * 2 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    update_texture_2d(tex, 0, 0, 2, 0, 2, 2, copy(red.data(), std::uint32_t(red.size())));
    std::vector<std::uint8_t> px(4 * 4 * 4);
    read_texture(tex, px.data());
    // Texture row 0 comes last when read top row first.
    const std::size_t last_row = 3 * 16;
    EXPECT_EQ(px[last_row + 2 * 4], 255);
    EXPECT_EQ(px[last_row + 1 * 4], 0);
    EXPECT_EQ(px[0 + 2 * 4], 0);
}

// With an sRGB back buffer, what is written to sRGB targets is encoded and what
// is sampled from sRGB textures decoded, so a copy through the composition
// texture keeps the value; linear targets keep plain 8-bit values.
TEST_F(Textured, SrgbBackBufferAndSrgbTargets) {
    reset(W, H, RESET_SRGB_BACKBUFFER);
    const TextureHandle comp_tex = create_texture_2d(BackbufferRatio::Equal, false, 1, TextureFormat::BGRA8,
                                                     TEXTURE_RT | TEXTURE_SRGB | SAMPLER_U_CLAMP | SAMPLER_V_CLAMP);
    const FrameBufferHandle comp = create_frame_buffer(1, &comp_tex, true);
    const FrameBufferHandle linear = create_frame_buffer(BackbufferRatio::Equal, TextureFormat::BGRA8);
    ASSERT_TRUE(is_valid(comp) && is_valid(linear));
    EXPECT_EQ(get_texture(comp).idx, comp_tex.idx);
    set_view_rect(1, 0, 0, BackbufferRatio::Equal);
    set_view_frame_buffer(1, comp);
    set_view_rect(2, 0, 0, BackbufferRatio::Equal);
    set_view_frame_buffer(2, linear);
    view_on_back_buffer(10);
    const Rgba half = {128, 128, 128, 255};
    draw_full(1, half);
    draw_full(2, half);
    draw_textured(10, get_texture(comp), 0, 1, 0, 1);
    frame();

    const int encoded = srgb_encode(128 / 255.0);
    std::vector<std::uint8_t> px(std::size_t(W) * H * 4);
    read_texture(get_texture(comp), px.data());
    EXPECT_TRUE(near({px[0], px[1], px[2], px[3]}, {encoded, encoded, encoded, 255}));
    read_texture(get_texture(linear), px.data());
    EXPECT_TRUE(near({px[0], px[1], px[2], px[3]}, half));
    read();
    EXPECT_TRUE(near(at(5, 5), {encoded, encoded, encoded, 255}));  // shown as it would be on screen

    // A texture sampled as sRGB into a linear back buffer gives the decoded value.
    reset(W, H, RESET_NONE);
    auto grey = [](std::uint32_t, std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{188, 188, 188, 255}; };
    const std::string ktx = make_ktx(2, 2, {}, 1, grey);
    const TextureHandle srgb = create_texture(copy(ktx.data(), std::uint32_t(ktx.size())), TEXTURE_SRGB);
    const TextureHandle plain = create_texture(copy(ktx.data(), std::uint32_t(ktx.size())), TEXTURE_NONE);
    const int decoded = int(std::lround(srgb_decode(188) * 255));
    draw_textured(0, srgb, 0.5f, 0.5f, 0.5f, 0.5f);
    frame();
    read();
    EXPECT_TRUE(near(at(5, 5), {decoded, decoded, decoded, 255}));
    draw_textured(0, plain, 0.5f, 0.5f, 0.5f, 0.5f);
    frame();
    read();
    EXPECT_TRUE(near(at(5, 5), {188, 188, 188, 255}));
}

// A frame buffer made over a caller's texture leaves it alone when destroyed;
// one that owns its textures takes them along. Destruction waits for the end
// of the frame, so draws recorded earlier in it still see the resource.
TEST_F(Textured, FrameBufferOwnershipAndDeferredDestruction) {
    const TextureHandle preview = create_texture_2d(16, 16, false, 1, TextureFormat::BGRA8, TEXTURE_RT);
    set_name(preview, "Preview RGBA");
    const FrameBufferHandle borrowed = create_frame_buffer(1, &preview, false);
    const FrameBufferHandle owning = create_frame_buffer(8, 8, TextureFormat::BGRA8);
    const TextureHandle owned = get_texture(owning);
    ASSERT_TRUE(is_valid(borrowed) && is_valid(owned));
    EXPECT_FALSE(is_valid(get_texture(owning, 1)));

    set_view_rect(1, 0, 0, 16, 16);
    set_view_frame_buffer(1, borrowed);
    set_view_clear(1, CLEAR_COLOR, 0xff0000ff);
    touch(1);
    view_on_back_buffer(2);
    draw_textured(2, preview, 0.5f, 0.5f, 0.5f, 0.5f);  // runs after view 1 in the same frame
    destroy(borrowed);
    destroy(owning);
    frame();
    read();
    EXPECT_TRUE(near(at(3, 3), {255, 0, 0, 255}));
    std::vector<std::uint8_t> px(16 * 16 * 4);
    EXPECT_NE(read_texture(preview, px.data()), 0u);  // still the caller's
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(read_texture(owned, px.data()), 0u);    // gone with its frame buffer
    EXPECT_FALSE(is_valid(get_texture(owning)));
    destroy(preview);
    frame();
    EXPECT_EQ(read_texture(preview, px.data()), 0u);
}

// Frame buffers sized as a ratio of the back buffer follow reset, with all
// their attachments; fixed-size ones keep their size.
TEST_F(Textured, RatioFrameBuffersFollowReset) {
    reset(800, 450, RESET_SRGB_BACKBUFFER | RESET_VSYNC);
    const std::uint64_t clamp = SAMPLER_U_CLAMP | SAMPLER_V_CLAMP;
    TextureHandle comp_att[2] = {
        create_texture_2d(BackbufferRatio::Equal, false, 1, TextureFormat::BGRA8, TEXTURE_RT | TEXTURE_SRGB | clamp),
        create_texture_2d(BackbufferRatio::Equal, false, 1, TextureFormat::D24S8, TEXTURE_RT_WRITE_ONLY)};
    const FrameBufferHandle comp = create_frame_buffer(2, comp_att, true);
    const FrameBufferHandle glow = create_frame_buffer(BackbufferRatio::Half, TextureFormat::BGRA8, clamp);
    const FrameBufferHandle fixed = create_frame_buffer(40, 30, TextureFormat::BGRA8, clamp);
    ASSERT_TRUE(is_valid(comp) && is_valid(glow) && is_valid(fixed));

    auto run = [&](std::uint32_t w, std::uint32_t h) {
        set_view_rect(0, 0, 0, BackbufferRatio::Equal);
        set_view_frame_buffer(0, comp);
        set_view_clear(0, CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, 0x000000ff, 1.0f, 0);
        set_view_rect(3, 0, 0, BackbufferRatio::Half);
        set_view_frame_buffer(3, glow);
        set_view_clear(3, CLEAR_COLOR, 0x00ff00ff);
        touch(3);
        // A depth-tested quad over the lower right corner only.
        draw_quad(0, {255, 0, 0, 255}, STATE_DEFAULT, place(0.5f, 0.5f, 0.5f, -0.5f));
        frame();
        std::vector<std::uint8_t> full(std::size_t(w) * h * 4, 0x5a), half(std::size_t(w / 2) * (h / 2) * 4, 0x5a);
        ASSERT_NE(read_texture(get_texture(comp), full.data()), 0u);
        ASSERT_NE(read_texture(get_texture(glow), half.data()), 0u);
        const std::size_t last = full.size() - 4;
        EXPECT_EQ(full[last], 255) << w << "x" << h;  // lower right pixel red
        EXPECT_EQ(full[0], 0) << w << "x" << h;       // upper left cleared
        EXPECT_EQ(half[half.size() - 3], 255) << w << "x" << h;  // glow cleared green to its last pixel
        EXPECT_EQ(half[1], 255) << w << "x" << h;
    };
    run(800, 450);
    reset(1000, 500, RESET_SRGB_BACKBUFFER | RESET_VSYNC);
    run(1000, 500);
    std::vector<std::uint8_t> px(40 * 30 * 4);
    EXPECT_NE(read_texture(get_texture(fixed), px.data()), 0u);
    EXPECT_TRUE(callback.fatals.empty());
    const Stats* st = get_stats();
    EXPECT_EQ(st->width, 1000);
    EXPECT_EQ(st->height, 500);
}

}  // namespace
}  // namespace qar::gfx::test
