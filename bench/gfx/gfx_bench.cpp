// Cost of one frame that submits 10,000 instanced mesh parts: the 80-byte
// records written into instance data, the submits, and frame() executing them
// on the headless context (small quads on a small target, so that the figure
// is the layer's work rather than the rasteriser's).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>

#include "gfx/check_programs.hpp"
#include "gfx/gfx.hpp"
#include "gfx/shader_entry.hpp"

namespace {

using namespace qar::gfx;
using namespace qar::gfx::check_programs;

ProgramHandle program(const char* vs, const char* fs) {
    const std::string v = make_shader_entry(ShaderStage::Vertex, vs), f = make_shader_entry(ShaderStage::Fragment, fs);
    return create_program(create_shader(copy(v.data(), std::uint32_t(v.size()))),
                          create_shader(copy(f.data(), std::uint32_t(f.size()))), true);
}

struct Scene {
    ProgramHandle instanced, flat;
    UniformHandle u_color;
    VertexBufferHandle tri;
    Scene() {
        Init in;
        in.resolution = {64, 64, RESET_SRGB_BACKBUFFER};
        if (!init(in)) return;
        instanced = program(instanced_vs, varying_fs);
        flat = program(flat_vs, flat_fs);
        u_color = create_uniform("u_color", UniformType::Vec4);
        VertexLayout layout;
        layout.begin().add(Attrib::Position, 3, AttribType::Float).end();
        const float v[9] = {0, 0, 0, 0.01f, 0, 0, 0, 0.01f, 0};  // a tiny triangle: one pixel at most
        tri = create_vertex_buffer(copy(v, sizeof v), layout);
        set_view_rect(0, 0, 0, BackbufferRatio::Equal);
        set_view_clear(0, CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, 0x000000ff);
    }
    ~Scene() { shutdown(); }
};

std::array<float, 16> model_of(int i) {
    const float x = float(i % 100) / 50.0f - 1.0f, y = float(i / 100) / 50.0f - 1.0f;
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
}

constexpr int parts = 10000;

void submit_instanced(const Scene& scene, int batches) {
    const int per = parts / batches;
    int n = 0;
    for (int b = 0; b < batches; ++b) {
        InstanceDataBuffer idb;
        alloc_instance_data_buffer(&idb, std::uint32_t(per), 80);
        for (std::uint32_t i = 0; i < idb.num; ++i, ++n) {
            const auto m = model_of(n);
            const float c[4] = {1, 1, 1, 1};
            std::memcpy(idb.data + i * 80, m.data(), 64);
            std::memcpy(idb.data + i * 80 + 64, c, 16);
        }
        set_vertex_buffer(0, scene.tri);
        set_instance_data_buffer(&idb);
        set_state(STATE_DEFAULT);
        set_stencil(0x2118ff00);
        submit(0, scene.instanced);
    }
}

// 10,000 instances spread over state.range(0) instanced submits (distinct
// parts), recorded and executed.
void BM_InstancedParts(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        submit_instanced(scene, int(state.range(0)));
        frame();
    }
    state.SetItemsProcessed(state.iterations() * parts);
}
BENCHMARK(BM_InstancedParts)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The layer's own share: recording the same frame, with its execution untimed.
void BM_InstancedPartsRecordOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        submit_instanced(scene, int(state.range(0)));
        state.PauseTiming();
        frame();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * parts);
}
BENCHMARK(BM_InstancedPartsRecordOnly)->Arg(100)->Unit(benchmark::kMillisecond);

// The same 10,000 parts drawn one submit each (the path with instancing off).
void BM_ImmediateParts(benchmark::State& state) {
    Scene scene;
    const float c[4] = {1, 1, 1, 1};
    for (auto _ : state) {
        for (int n = 0; n < parts; ++n) {
            const auto m = model_of(n);
            set_uniform(scene.u_color, c);
            set_transform(m.data());
            set_vertex_buffer(0, scene.tri);
            set_state(STATE_DEFAULT);
            set_stencil(0x2118ff00);
            submit(0, scene.flat);
        }
        frame();
    }
    state.SetItemsProcessed(state.iterations() * parts);
}
BENCHMARK(BM_ImmediateParts)->Unit(benchmark::kMillisecond);

}  // namespace
