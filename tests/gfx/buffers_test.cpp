// Instance data, transient vertices and the per-frame budget they share.
#include "tests/gfx/gfx_fixture.hpp"

#include <cstring>

namespace qar::gfx::test {
namespace {

// One instance as draw_instanced lays it out: the 16-float model matrix (64 bytes), then the
// colour, which is turned into four floats at byte 64 of an 80-byte record.
struct Placed {
    std::array<float, 16> model;
    Rgba color;
};

// Three quads a quarter wide and half high at left, centre and right. The first maps x to
// -0.85..-0.35 around -0.6, which in the 64-pixel width is column (1 - 0.6) / 2 * 64 = 12.8, the W
// / 2 - 19 probed below; y 0.4 is row (1 - 0.4) / 2 * 32 = 9.6 from the top, the H / 2 - 6.
const Placed parts[3] = {
    {place(0.25f, 0.5f, -0.6f, 0.4f, 0.1f), {255, 0, 0, 255}},
    {place(0.25f, 0.5f, 0.0f, -0.4f, 0.2f), {0, 255, 0, 255}},
    {place(0.25f, 0.5f, 0.6f, 0.4f, 0.3f), {40, 80, 200, 255}},
};

// A vertex with a position and a colour, and its layout.
struct V {
    // Seven floats, 28 bytes, in the order coloured_layout declares; the 28 used for triangle
    // sizes further down is this stride.
    float x, y, z, r, g, b, a;
};

// Position as 3 floats, then colour as 4 floats, matching V field for field.
VertexLayout coloured_layout() {
    VertexLayout layout;
    layout.begin().add(Attrib::Position, 3, AttribType::Float).add(Attrib::Color0, 4, AttribType::Float).end();
    return layout;
}

class Buffers : public GfxTest {
protected:
    ProgramHandle instanced;
    void SetUp() override {
        GfxTest::SetUp();
        instanced = make_program(instanced_vs, varying_fs);
        ASSERT_TRUE(is_valid(instanced));
        // Every frame of view 0 starts from cleared colour and depth with opaque black, so a pixel
        // nothing drew reads {0, 0, 0, 255}.
        view_on_back_buffer(0, CLEAR_COLOR | CLEAR_DEPTH, {0, 0, 0, 255});
    }

    // Fills n instance records from p and submits them with the shared quad as one draw. The 80
    // passed to both calls must stay equal to the record size written below.
    void draw_instanced(const Placed* p, std::uint32_t n) {
        // Asks before allocating, because the allocation may grant fewer records than asked; the
        // test needs all n.
        ASSERT_EQ(get_avail_instance_data_buffer(n, 80), n);
        InstanceDataBuffer idb;
        alloc_instance_data_buffer(&idb, n, 80);
        ASSERT_EQ(idb.num, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto* rec = reinterpret_cast<float*>(idb.data + i * 80);
            std::memcpy(rec, p[i].model.data(), 64);
            const auto c = unit(p[i].color);
            std::memcpy(rec + 16, c.data(), 16);
        }
        set_vertex_buffer(0, quad_vb);
        set_index_buffer(quad_ib);
        set_instance_data_buffer(&idb);
        set_state(STATE_DEFAULT);
        submit(0, instanced);
    }
};

// The same three quads drawn once as instances and once as three separate draw_quad calls; the
// statistics show one draw against three, and the pixels must match byte for byte.
TEST_F(Buffers, InstancedAndImmediateDrawsGiveTheSamePixels) {
    draw_instanced(parts, 3);
    frame();
    EXPECT_EQ(get_stats()->num_draw, 1u);
    read();
    const std::vector<std::uint8_t> batched = pixels;
    EXPECT_TRUE(near(at(W / 2 - 19, H / 2 - 6), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(W / 2, H / 2 + 6), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(W / 2 + 19, H / 2 - 6), {40, 80, 200, 255}));
    // The corner lies outside all three quads, so it keeps the clear colour.
    EXPECT_TRUE(near(at(1, 1), {0, 0, 0, 255}));

    for (const Placed& p : parts) draw_quad(0, p.color, STATE_DEFAULT, p.model);
    frame();
    EXPECT_EQ(get_stats()->num_draw, 3u);
    read();
    EXPECT_EQ(pixels, batched);
}

TEST_F(Buffers, TransientVerticesAndInstancesShareOneBudgetPerFrame) {
    // 6 MiB is 6291456 bytes, which at 80 bytes a record is 78643 records.
    const std::uint32_t budget = 6u << 20;
    EXPECT_EQ(get_avail_instance_data_buffer(100000, 80), budget / 80);
    InstanceDataBuffer idb;
    // 78000 records take 6240000 bytes, leaving 51456.
    alloc_instance_data_buffer(&idb, 78000, 80);
    ASSERT_EQ(idb.num, 78000u);
    EXPECT_EQ(idb.size, 78000u * 80);

    // What is left is granted in part: never more than the space.
    VertexLayout particle;
    particle.begin()
        .add(Attrib::Position, 3, AttribType::Float)
        .add(Attrib::TexCoord0, 2, AttribType::Float)
        .add(Attrib::Color0, 4, AttribType::Float)
        .add(Attrib::Color1, 4, AttribType::Float)
        .end();
    // (3 + 2 + 4 + 4) floats of 4 bytes give 52.
    ASSERT_EQ(particle.get_stride(), 52);
    // 51456 / 52 is 989 vertices (51428 bytes), which leaves the 28 bytes used further down.
    const std::uint32_t left = budget - 78000 * 80;
    EXPECT_EQ(get_avail_transient_vertex_buffer(10000, particle), left / 52);
    TransientVertexBuffer tvb;
    alloc_transient_vertex_buffer(&tvb, 10000, particle);
    EXPECT_EQ(tvb.size, left / 52 * 52);
    // The vertices come from the same space as the instance data, placed after it, and end inside
    // the budget.
    EXPECT_LE(std::size_t(tvb.data - idb.data) + tvb.size, std::size_t(budget));

    // 28 bytes cannot hold one 80-byte record, so nothing is granted and the buffer's data pointer
    // stays null.
    EXPECT_EQ(get_avail_instance_data_buffer(5, 80), 0u);
    InstanceDataBuffer none;
    alloc_instance_data_buffer(&none, 5, 80);
    EXPECT_EQ(none.num, 0u);
    EXPECT_EQ(none.data, nullptr);
    // 28 bytes are left; aligned to a 12-byte stride they hold 2 vertices.
    TransientVertexBuffer last;
    alloc_transient_vertex_buffer(&last, 3, pos_layout());
    EXPECT_EQ(last.size, 24u);
    // The 4 bytes that remain are less than one 12-byte vertex.
    EXPECT_EQ(get_avail_transient_vertex_buffer(1, pos_layout()), 0u);

    frame();  // the next frame has the whole budget again
    EXPECT_EQ(get_avail_instance_data_buffer(100000, 80), budget / 80);
}

// Three records are written, but only the range from record 1 is bound, so the left quad must not
// appear.
TEST_F(Buffers, PartialInstanceRangeDrawsOnlyWhatItCovers) {
    InstanceDataBuffer idb;
    alloc_instance_data_buffer(&idb, 3, 80);
    ASSERT_EQ(idb.num, 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto* rec = reinterpret_cast<float*>(idb.data + i * 80);
        std::memcpy(rec, parts[i].model.data(), 64);
        const auto c = unit(parts[i].color);
        std::memcpy(rec + 16, c.data(), 16);
    }
    set_vertex_buffer(0, quad_vb);
    set_index_buffer(quad_ib);
    set_instance_data_buffer(&idb, 1, 5);  // instances 1 and 2 only; the count is cut to what exists
    set_state(STATE_DEFAULT);
    submit(0, instanced);
    frame();
    read();
    // The left quad's spot, record 0, stays the clear colour.
    EXPECT_TRUE(near(at(W / 2 - 19, H / 2 - 6), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(W / 2, H / 2 + 6), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(W / 2 + 19, H / 2 - 6), {40, 80, 200, 255}));
}

// Two transient allocations, each drawn as its own triangle: red over the left half and blue over
// the right.
TEST_F(Buffers, TransientVerticesCarryTheirAttributes) {
    ProgramHandle coloured = make_program(vertex_color_vs, varying_fs);
    ASSERT_TRUE(is_valid(coloured));
    const VertexLayout layout = coloured_layout();
    // Two separate allocations in one frame; the second starts after the first.
    TransientVertexBuffer a, b;
    alloc_transient_vertex_buffer(&a, 3, layout);
    alloc_transient_vertex_buffer(&b, 3, layout);
    // The second allocation's vertices follow the first's in the frame's transient space.
    ASSERT_EQ(b.start_vertex, a.start_vertex + 3);
    // (-1,-1), (0,-1), (-1,1) fill the lower-left of the left half; pixel (2, H - 3) is near the
    // bottom-left corner and inside it, as (W - 2, H - 3) is inside the right triangle.
    const V left[3] = {{-1, -1, 0, 1, 0, 0, 1}, {0, -1, 0, 1, 0, 0, 1}, {-1, 1, 0, 1, 0, 0, 1}};
    const V right[3] = {{0, -1, 0, 0, 0, 1, 1}, {1, -1, 0, 0, 0, 1, 1}, {1, 1, 0, 0, 0, 1, 1}};
    std::memcpy(a.data, left, sizeof left);
    std::memcpy(b.data, right, sizeof right);
    for (const TransientVertexBuffer* t : {&a, &b}) {
        set_vertex_buffer(0, t);
        set_state(STATE_WRITE_RGB | STATE_WRITE_A);
        submit(0, coloured);
    }
    frame();
    read();
    EXPECT_TRUE(near(at(2, H - 3), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(W - 2, H - 3), {0, 0, 255, 255}));
}

// The driver's copy of the transient data grows with what frames use: data
// far into the budget draws right after frames that used little, and a small
// frame draws right after a large one.
TEST_F(Buffers, TransientDataDrawsWhereverItSitsInTheBudget) {
    // Each case runs in its own frame, so the skipped bytes place the triangle at a different
    // offset into a budget that frame() has emptied again.
    ProgramHandle coloured = make_program(vertex_color_vs, varying_fs);
    ASSERT_TRUE(is_valid(coloured));
    const VertexLayout layout = coloured_layout();
    // The budget comes from the caps here, unlike the fixed 6 MiB used above.
    const std::uint32_t budget = get_caps()->limits.transient_vb_size;
    const struct Case {
        std::uint32_t skipped;  // bytes taken before the triangle's vertices
        Rgba color;
    } cases[] = {
        {0, {255, 0, 0, 255}},
        {100u << 10, {0, 255, 0, 255}},
        {(1u << 20) + 7, {0, 0, 255, 255}},
        {budget / 28 * 28 - 3 * 28, {255, 255, 0, 255}},  // the budget's last whole triangle
        {12, {0, 255, 255, 255}},
        {(3u << 20) + 1, {255, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skipped);
        if (c.skipped > 0) {
            TransientVertexBuffer skip;
            VertexLayout byte;
            // With one-byte vertices the vertex count equals the byte count, so the skip takes
            // exactly c.skipped bytes.
            byte.begin().add(Attrib::Position, 1, AttribType::Uint8).end();
            alloc_transient_vertex_buffer(&skip, c.skipped, byte);
            ASSERT_EQ(skip.size, c.skipped);
        }
        TransientVertexBuffer tri;
        alloc_transient_vertex_buffer(&tri, 3, layout);
        ASSERT_EQ(tri.size, 3u * 28);
        const auto k = unit(c.color);
        // (-1,-1), (3,-1), (-1,3) make a triangle that covers the whole clip square, so the centre
        // pixel shows the case's colour whatever the offset.
        const V big[3] = {
            {-1, -1, 0, k[0], k[1], k[2], 1}, {3, -1, 0, k[0], k[1], k[2], 1}, {-1, 3, 0, k[0], k[1], k[2], 1}};
        std::memcpy(tri.data, big, sizeof big);
        set_vertex_buffer(0, &tri);
        set_state(STATE_WRITE_RGB | STATE_WRITE_A);
        submit(0, coloured);
        frame();
        read();
        EXPECT_TRUE(near(at(W / 2, H / 2), c.color));
    }
}

}  // namespace
}  // namespace qar::gfx::test
