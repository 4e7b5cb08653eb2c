// Linked programs kept in the callback's cache: a second start takes them
// from there without compiling, and an entry that is damaged, stale or
// another driver's is refused, compiled anew and replaced.
#include <cstdlib>
#include <cstring>
#include <map>

#include "gfx_fixture.hpp"

namespace qar::gfx::test {
namespace {

// The cache as the game keeps it, in memory: whole entries by id.
class MemoryCache : public RecordingCallback {
public:
    std::map<std::uint64_t, std::string> entries;
    std::uint32_t cache_read_size(std::uint64_t id) override {
        const auto it = entries.find(id);
        return it == entries.end() ? 0 : std::uint32_t(it->second.size());
    }
    bool cache_read(std::uint64_t id, void* data, std::uint32_t size) override {
        const auto it = entries.find(id);
        if (it == entries.end() || it->second.size() != size) return false;
        std::memcpy(data, it->second.data(), size);
        return true;
    }
    void cache_write(std::uint64_t id, const void* data, std::uint32_t size) override {
        entries[id].assign(static_cast<const char*>(data), size);
    }
};

class ProgramCache : public ::testing::Test {
protected:
    MemoryCache cache;

    // Mesa hands out program binaries only with its own shader cache on,
    // which the test programs turn off elsewhere. Its folder is the
    // program's home, which outlives the cases' homes.
    static void SetUpTestSuite() {
        const char* cache_home = std::getenv("XDG_CACHE_HOME");
        if (cache_home) ::setenv("MESA_SHADER_CACHE_DIR", (std::string(cache_home) + "/mesa").c_str(), 1);
        ::setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
    }

    void TearDown() override { shutdown(); }

    // A start of the renderer with the cache, as the game does it.
    void start() {
        shutdown();
        Init in;
        in.resolution.width = 16;
        in.resolution.height = 16;
        in.callback = &cache;
        in.cache_programs = true;
        ASSERT_TRUE(init(in));
        ASSERT_TRUE(get_program_counts()->cache_in_use) << "the driver offers no program binaries";
    }

    // Draws the whole back buffer with the program; its top-left pixel.
    Rgba draw_with(ProgramHandle program, Rgba color) {
        set_view_rect(0, 0, 0, BackbufferRatio::Equal);
        set_view_clear(0, CLEAR_COLOR, 0x000000ff);
        const UniformHandle u_color = create_uniform("u_color", UniformType::Vec4);
        const auto c = unit(color);
        set_uniform(u_color, c.data());
        TransientVertexBuffer tvb;
        alloc_transient_vertex_buffer(&tvb, 3, pos_layout());
        const PosVertex big[3] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
        std::memcpy(tvb.data, big, sizeof big);
        set_vertex_buffer(0, &tvb);
        set_state(STATE_WRITE_RGB | STATE_WRITE_A);
        submit(0, program);
        frame();
        std::vector<std::uint8_t> rgba;
        std::uint32_t w = 0, h = 0;
        if (!read_back_buffer(rgba, w, h) || rgba.size() < 4) return {-1, -1, -1, -1};
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
};

TEST_F(ProgramCache, ASecondStartTakesTheProgramWithoutCompiling) {
    start();
    ProgramHandle flat = make_program(flat_vs, flat_fs);
    ASSERT_TRUE(is_valid(flat));
    EXPECT_EQ(get_program_counts()->shaders_compiled, 2u);
    EXPECT_EQ(get_program_counts()->programs_linked, 1u);
    // The first start already draws with the program made from the binary,
    // the one later starts take from the cache.
    EXPECT_EQ(get_program_counts()->programs_remade, 1u);
    EXPECT_TRUE(near(draw_with(flat, {40, 90, 220, 255}), {40, 90, 220, 255}));
    ASSERT_EQ(cache.entries.size(), 1u);
    // The entry names the driver it was made by.
    const std::string& entry = cache.entries.begin()->second;
    EXPECT_NE(entry.find(get_driver_info()->renderer + '\n' + get_driver_info()->version), std::string::npos);

    start();
    flat = make_program(flat_vs, flat_fs);
    ASSERT_TRUE(is_valid(flat));
    const ProgramCounts counts = *get_program_counts();
    EXPECT_EQ(counts.shaders_compiled, 0u);
    EXPECT_EQ(counts.programs_linked, 0u);
    EXPECT_EQ(counts.programs_from_cache, 1u);
    EXPECT_EQ(counts.programs_remade, 0u);
    // Its uniforms are found as in a compiled one.
    EXPECT_TRUE(near(draw_with(flat, {10, 200, 30, 255}), {10, 200, 30, 255}));

    // Other shaders are another entry, compiled once.
    EXPECT_TRUE(is_valid(make_program(vertex_color_vs, varying_fs)));
    EXPECT_EQ(get_program_counts()->programs_linked, 1u);
    EXPECT_EQ(cache.entries.size(), 2u);
    EXPECT_TRUE(cache.fatals.empty());
}

TEST_F(ProgramCache, ADamagedOrForeignEntryIsCompiledAnewAndReplaced) {
    start();
    ASSERT_TRUE(is_valid(make_program(flat_vs, flat_fs)));
    ASSERT_EQ(cache.entries.size(), 1u);
    const auto flat_id = cache.entries.begin()->first;
    const std::string good = cache.entries.begin()->second;
    ASSERT_TRUE(is_valid(make_program(vertex_color_vs, varying_fs)));
    ASSERT_EQ(cache.entries.size(), 2u);
    const std::string other = (cache.entries.begin()->first == flat_id ? std::next(cache.entries.begin())
                                                                        : cache.entries.begin())->second;
    const std::string driver = get_driver_info()->renderer;

    std::string foreign = good;
    foreign.replace(foreign.find(driver), driver.size(), std::string(driver.size(), 'x'));
    std::string flipped = good;
    flipped[good.size() - good.size() / 3] ^= 0x5a;  // inside the driver's binary
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"a byte changed in the binary", flipped},
        {"another driver's", foreign},
        {"other shaders' entry", other},
        {"junk", "not a program at all"},
        {"a byte too many", good + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cache.entries[flat_id] = c.bytes;
        start();
        const ProgramHandle flat = make_program(flat_vs, flat_fs);
        ASSERT_TRUE(is_valid(flat));
        EXPECT_EQ(get_program_counts()->cache_refused, 1u);
        EXPECT_EQ(get_program_counts()->programs_linked, 1u);
        EXPECT_EQ(get_program_counts()->programs_remade, 1u);
        EXPECT_TRUE(near(draw_with(flat, {200, 10, 30, 255}), {200, 10, 30, 255}));
        EXPECT_NE(cache.entries[flat_id], c.bytes) << "the bad entry is replaced";

        start();  // and the replacement serves the next start
        EXPECT_TRUE(is_valid(make_program(flat_vs, flat_fs)));
        EXPECT_EQ(get_program_counts()->programs_from_cache, 1u);
        EXPECT_EQ(get_program_counts()->shaders_compiled, 0u);
    }
    EXPECT_TRUE(cache.fatals.empty());
}

// A shader waits for its program, so a compile error comes from create_program.
TEST_F(ProgramCache, ACompileErrorIsReportedWhenTheProgramIsMade) {
    start();
    const ShaderHandle bad = create_shader(entry(ShaderStage::Fragment, "#version 330 core\nvoid main() { nope; }\n"));
    ASSERT_TRUE(is_valid(bad));
    EXPECT_FALSE(is_valid(create_program(create_shader(entry(ShaderStage::Vertex, flat_vs)), bad, true)));
    ASSERT_EQ(cache.fatals.size(), 1u);
    EXPECT_EQ(cache.fatals[0].first, Fatal::InvalidShader);
    EXPECT_NE(cache.fatals[0].second.find("failed to compile fragment shader"), std::string::npos);
    EXPECT_NE(cache.fatals[0].second.find("nope"), std::string::npos);
    EXPECT_TRUE(cache.entries.empty());
}

}  // namespace
}  // namespace qar::gfx::test
