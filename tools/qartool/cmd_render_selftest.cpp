// qartool render-selftest OUT.png: draws one headless frame through the
// renderer layer (frame-buffer passes, stencil, instancing, blending) and
// writes the back buffer as a PNG.
#include <array>
#include <cstring>
#include <iostream>
#include <string>

#include "gfx/check_programs.hpp"
#include "gfx/gfx.hpp"
#include "gfx/png.hpp"
#include "gfx/shader_entry.hpp"
#include "tools/qartool/draw_verbs.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

using namespace qar::gfx;
using namespace qar::gfx::check_programs;

// Passes the quad's corners straight through as clip coordinates, so the quad covers the whole
// target, and maps x and y from -1..1 to texture coordinates 0..1: corner (-1,-1) samples (0,0).
const char* const copy_vs = R"(#version 330 core
in vec3 a_position;
out vec2 v_uv;
void main() { gl_Position = vec4(a_position, 1.0); v_uv = a_position.xy * 0.5 + 0.5; }
)";
const char* const copy_fs = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv); }
)";

// Wraps each GLSL source in a shader entry for its stage, then compiles both stages and links them
// into one program.
ProgramHandle program(const char* vs, const char* fs) {
    const std::string v = make_shader_entry(ShaderStage::Vertex, vs), f = make_shader_entry(ShaderStage::Fragment, fs);
    return create_program(create_shader(copy(v.data(), std::uint32_t(v.size()))),
                          create_shader(copy(f.data(), std::uint32_t(f.size()))), true);
}

// A 4x4 matrix with the scale on the diagonal and the translation in elements 12 to 14; on the
// -1..1 quad, place(1, 0.6, 0, -0.4, 0.2) covers x -1..1 and y -1.0..0.2 at depth 0.2.
std::array<float, 16> place(float sx, float sy, float tx, float ty, float tz) {
    return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
}

int run(const std::string& out) {
    // Every frame buffer below uses BackbufferRatio::Equal, so each one matches this 320 x 180
    // size.
    constexpr std::uint16_t W = 320, H = 180;
    Init in;
    in.resolution = {W, H, RESET_SRGB_BACKBUFFER};
    if (!init(in)) {
        std::cerr << "render-selftest: no OpenGL context\n";
        return 1;
    }
    const ProgramHandle flat = program(flat_vs, flat_fs);
    const ProgramHandle instanced = program(instanced_vs, varying_fs);
    const ProgramHandle post = program(copy_vs, copy_fs);
    const UniformHandle u_color = create_uniform("u_color", UniformType::Vec4);
    const UniformHandle u_texture = create_uniform("u_texture", UniformType::Sampler);
    // If any program failed to build, the renderer is shut down and the test ends with status 1.
    if (!is_valid(flat) || !is_valid(instanced) || !is_valid(post)) {
        shutdown();
        return 1;
    }
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 3, AttribType::Float).end();
    const float corners[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const VertexBufferHandle quad = create_vertex_buffer(copy(corners, sizeof corners), layout);
    const IndexBufferHandle quad_ib = create_index_buffer(copy(indices, sizeof indices));

    const std::uint64_t clamp = SAMPLER_U_CLAMP | SAMPLER_V_CLAMP;
    // The composite target pairs an sRGB colour texture with a depth-stencil texture, so the
    // stencil written by the floor in view 0 is still present when view 4 draws into the same
    // buffer.
    TextureHandle comp_att[2] = {
        create_texture_2d(BackbufferRatio::Equal, false, 1, TextureFormat::BGRA8, TEXTURE_RT | TEXTURE_SRGB | clamp),
        create_texture_2d(BackbufferRatio::Equal, false, 1, TextureFormat::D24S8, TEXTURE_RT_WRITE_ONLY)};
    const FrameBufferHandle comp = create_frame_buffer(2, comp_att, true);
    const FrameBufferHandle shadow = create_frame_buffer(BackbufferRatio::Equal, TextureFormat::BGRA8, clamp);

    const char* names[] = {"Objects", "Shadows", "", "", "ShadowBuffer", "", "TransparentObjects", "", "", "",
                           "CompToBackBuf"};
    // All eleven views, 0 to 10, start on the composite buffer at full size; names is indexed by
    // view, so it must keep eleven entries.
    for (ViewId v = 0; v <= 10; ++v) {
        set_view_name(v, names[v]);
        set_view_rect(v, 0, 0, BackbufferRatio::Equal);
        set_view_frame_buffer(v, comp);
    }
    // Only view 1 draws into the shadow buffer, and view 10 gets an empty handle, so it writes to
    // the back buffer.
    set_view_frame_buffer(1, shadow);
    set_view_frame_buffer(10, FrameBufferHandle{});
    set_view_clear(0, CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, 0x102040ff, 1.0f, 0);
    // The shadow buffer starts white each frame, so only the shadow shape changes what view 4
    // later multiplies in.
    set_view_clear(1, CLEAR_COLOR, 0xffffffff, 0.0f, 0);
    set_view_mode(10, ViewMode::Sequential);

    auto quad_draw = [&](ViewId view, std::array<float, 4> color, const std::array<float, 16>& model,
                         std::uint64_t state, std::uint32_t stencil) {
        set_uniform(u_color, color.data());
        set_transform(model.data());
        set_vertex_buffer(0, quad);
        set_index_buffer(quad_ib);
        set_state(state);
        set_stencil(stencil);
        submit(view, flat);
    };
    // The floor writes stencil 1, the pieces stand in front of it and write 0.
    quad_draw(0, {0.45f, 0.4f, 0.3f, 1}, place(1, 0.6f, 0, -0.4f, 0.2f), STATE_DEFAULT, 0x2118ff01);
    // Five instances of 80 bytes each, a 64-byte matrix followed by a 16-byte colour; instance 2,
    // for example, sits at x 0.0, y -0.3 with the colour (0.6, 0.6, 0.5, 1).
    InstanceDataBuffer idb;
    alloc_instance_data_buffer(&idb, 5, 80);
    for (std::uint32_t i = 0; i < idb.num; ++i) {
        const auto m = place(0.1f, 0.18f, -0.7f + 0.35f * float(i), -0.3f + 0.1f * float(i % 2), -0.2f);
        const float c[4] = {0.2f + 0.2f * float(i), 0.9f - 0.15f * float(i), 0.3f + 0.1f * float(i), 1};
        std::memcpy(idb.data + i * 80, m.data(), 64);
        std::memcpy(idb.data + i * 80 + 64, c, 16);
    }
    // The instanced draw sets its state by hand, because it needs the instance buffer and takes no
    // u_color uniform.
    set_vertex_buffer(0, quad);
    set_index_buffer(quad_ib);
    set_instance_data_buffer(&idb);
    set_state(STATE_DEFAULT);
    set_stencil(0x2118ff00);
    submit(0, instanced);
    // A shadow shape, multiplied onto the floor only (stencil not 0).
    quad_draw(1, {0.4f, 0.4f, 0.4f, 1}, place(0.8f, 0.25f, 0, -0.35f, 0), 0x3222200f, STENCIL_NONE);
    set_vertex_buffer(0, quad);
    set_index_buffer(quad_ib);
    // View 4 draws the shadow buffer's colour over the full composite target through the copy
    // program.
    set_texture(0, u_texture, get_texture(shadow));
    set_state(0x1919007);
    set_stencil(0x1116ff00);
    submit(4, post);
    // A translucent pane over everything, then the copy to the back buffer.
    quad_draw(6, {0.9f, 0.2f, 0.6f, 0.4f}, place(0.3f, 0.5f, 0.4f, 0.35f, 0), 0x6565007, STENCIL_NONE);
    set_vertex_buffer(0, quad);
    set_index_buffer(quad_ib);
    // View 10 copies the composite colour texture to the back buffer, which has no depth test, so
    // only colour and alpha writes are enabled.
    set_texture(0, u_texture, get_texture(comp));
    set_state(STATE_WRITE_RGB | STATE_WRITE_A);
    submit(10, post);
    // Submits every view queued above; the stats read after it describe this frame.
    frame();

    const Stats* st = get_stats();
    // One line per view that the frame used, giving its number, its name and its draw count.
    for (std::uint16_t i = 0; i < st->num_views; ++i)
        std::cout << "view " << st->view_stats[i].view << " " << st->view_stats[i].name << ": "
                  << st->view_stats[i].num_draw << " draws\n";
    std::vector<std::uint8_t> rgba;
    std::uint32_t w = 0, h = 0;
    // The pixels are read while the renderer is still initialized; shutdown comes after.
    read_back_buffer(rgba, w, h);
    shutdown();
    std::string error;
    // The PNG takes its size from the read-back values w and h, not from W and H.
    if (!write_png(out, w, h, rgba.data(), error)) {
        std::cerr << "render-selftest: " << out << ": " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << out << " (" << w << " x " << h << ")\n";
    return 0;
}

qartool::Registration reg{"render-selftest", qartool::draw_verbs::selftest_usage, [](const std::vector<std::string>& args) {
                              // Anything other than one output path is a usage error with status
                              // 2.
                              if (args.size() != 1) {
                                  std::cerr << "usage: qartool " << qartool::draw_verbs::selftest_usage << "\n";
                                  return 2;
                              }
                              return run(args[0]);
                          }};

}  // namespace
