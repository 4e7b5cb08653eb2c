// Particle systems: ramps, emission and the pool, motion and death, the
// affectors, and the vertices handed to the renderer.
#include "render/particles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "render/Material.hpp"
#include "tests/render/render_fixture.hpp"

namespace qar {
namespace {

const float origin[3] = {0, 0, 0};
const float still[3] = {0, 0, 0};

Particle* emit_at(ParticleSystem& ps, float x, float y, float z, float lifetime, float vz = 0) {
    const float p[3] = {x, y, z};
    const float v[3] = {0, 0, vz};
    return ps.emit(p, v, lifetime);
}

// A particle at normalised age n of a 1-second life.
Particle aged(float n) {
    Particle p{};
    p.lifetime = 1;
    p.age = n;
    return p;
}

TEST(Ramp, BakesLinearSegmentsHeldFlatBeyondTheEnds) {
    Ramp<float> two;
    two.add_stop(0, 2);
    two.add_stop(1, 4);
    two.update();
    EXPECT_FLOAT_EQ(two.table[0], 2);
    EXPECT_FLOAT_EQ(two.table[127], 4);
    EXPECT_FLOAT_EQ(two.table[64], 2 + 2 * 64.0f / 127);

    Ramp<float> late;  // the first stop at 0.12: held for t below it
    late.add_stop(0.5f, 1);
    late.add_stop(0.12f, 5);  // added out of order: baking sorts
    late.update();
    for (int i = 0; i <= 15; ++i) EXPECT_FLOAT_EQ(late.table[std::size_t(i)], 5) << i;
    EXPECT_LT(late.table[16], 5);
    EXPECT_FLOAT_EQ(late.table[127], 1);  // beyond the last stop

    Ramp<RGBA> none;
    none.update();
    ASSERT_EQ(none.table.size(), 128u);
    EXPECT_EQ(none.table[0], (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(none.table[127], (RGBA{0, 0, 0, 0}));

    Ramp<float> one;
    one.add_stop(0.7f, 3);
    one.update();
    EXPECT_FLOAT_EQ(one.table[0], 3);
    EXPECT_FLOAT_EQ(one.table[127], 3);
}

TEST(Ramp, TwoStopsAtOnePositionMakeAStep) {
    Ramp<float> step;
    step.add_stop(0, 0);
    step.add_stop(0.5f, 10);  // the later in sorted order starts the next segment
    step.add_stop(0.5f, 1);
    step.add_stop(1, 10);
    step.update();
    EXPECT_NEAR(step.table[63], 63 / 127.0f * 2, 1e-5);  // still rising toward 1
    EXPECT_NEAR(step.table[64], 10, 1e-5);               // just past 0.5: from 10 on
    EXPECT_FALSE(step.dirty);
    EXPECT_EQ(step.add_stop(0.9f, 0), 4);  // index in insertion order
    EXPECT_TRUE(step.dirty);
}

TEST(Ramp, LookupClampsTheAgeAndBakesWhenDirty) {
    Ramp<float> r;
    r.add_stop(0, 0);
    r.add_stop(1, 127);
    EXPECT_TRUE(r.dirty);
    EXPECT_FLOAT_EQ(r.lookup(aged(0.5f)), 63);  // 0.5 * 127 truncated
    EXPECT_FALSE(r.dirty);
    EXPECT_FLOAT_EQ(r.lookup(aged(2)), 127);
    EXPECT_FLOAT_EQ(r.lookup(aged(-1)), 0);
    Particle born_dead{};  // 0 / 0 is not a number: counts as 0
    EXPECT_FLOAT_EQ(r.lookup(born_dead), 0);
}

TEST(RGBAText, IsBracketedWithoutSpaces) {
    std::ostringstream os;
    os << RGBA{1, 0.5f, 0, 1};
    EXPECT_EQ(os.str(), "[1,0.5,0,1]");
    EXPECT_TRUE((RGBA{0, 1, 0, 0} < RGBA{0, 1, 0.5f, 0}));
    EXPECT_FALSE((RGBA{1, 0, 0, 0} < RGBA{0, 9, 9, 9}));
}

TEST(ParticleSystem, EmitsIntoAFixedPoolAndRefusesWhenFull) {
    ParticleSystem ps;
    EXPECT_EQ(ps.emit(origin, still, 1), nullptr);  // quota 0
    ps.set_quota(3);
    for (int i = 0; i < 3; ++i) {
        Particle* p = emit_at(ps, float(i), 0, 0, 1.0f + float(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->size, 1);
        EXPECT_EQ(p->age, 0);
        EXPECT_EQ(p->color0, (RGBA{1, 1, 1, 1}));
        EXPECT_EQ(p->color1, (RGBA{0, 0, 0, 0}));
        p->user = 7;
    }
    EXPECT_EQ(emit_at(ps, 9, 9, 9, 1), nullptr);
    EXPECT_EQ(ps.count_particles(), 3);
    ps.update(1.0f);  // the oldest dies
    EXPECT_EQ(ps.count_particles(), 2);
    Particle* again = emit_at(ps, 5, 5, 5, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->user, 7);  // the slot's user value is left as it was
}

TEST(ParticleSystem, ADeadParticleIsReplacedByTheLastWhichMovesOnce) {
    ParticleSystem ps;
    ps.set_quota(4);
    emit_at(ps, 0, 0, 0, 0.5f, 1);  // slot 0 dies at the first step
    emit_at(ps, 1, 0, 1, 9, 1);
    emit_at(ps, 2, 0, 2, 9, 1);
    emit_at(ps, 3, 0, 3, 9, 1);  // the last live one
    ps.update(0.5f);
    ASSERT_EQ(ps.count_particles(), 3);
    // Every survivor moved by exactly one step; sorted by height afterwards.
    const auto live = ps.live();
    EXPECT_FLOAT_EQ(live[0].position[2], 1.5f);
    EXPECT_FLOAT_EQ(live[1].position[2], 2.5f);
    EXPECT_FLOAT_EQ(live[2].position[2], 3.5f);
    EXPECT_FLOAT_EQ(live[2].position[0], 3);
    for (const Particle& p : live) EXPECT_FLOAT_EQ(p.age, 0.5f);
}

TEST(ParticleSystem, SortsLiveParticlesLowestFirst) {
    ParticleSystem ps;
    ps.set_quota(5);
    for (float z : {3.0f, -1.0f, 2.0f, 0.0f, 5.0f}) emit_at(ps, z, 0, z, 9);
    ps.update(0);
    float last = -100;
    for (const Particle& p : ps.live()) {
        EXPECT_GE(p.position[2], last);
        EXPECT_EQ(p.position[0], p.position[2]);  // particles moved whole
        last = p.position[2];
    }
}

TEST(ParticleSystem, LoweringTheQuotaStaysInsideThePool) {
    ParticleSystem ps;
    ps.set_quota(4);
    for (int i = 0; i < 4; ++i) emit_at(ps, 0, 0, 0, 9);
    ps.set_quota(2);
    EXPECT_EQ(ps.count_particles(), 2);
    EXPECT_EQ(emit_at(ps, 0, 0, 0, 9), nullptr);
    ps.update(0.1f);
    EXPECT_EQ(ps.count_particles(), 2);
}

TEST(ParticleSystem, AffectorsRunInOrderAndRemovalKeepsTheRest) {
    ParticleSystem ps;
    Scale a(1, 2), b(3, 4), c(5, 6), stranger(0, 0);
    ps.add_affector(&a);
    ps.add_affector(&b);
    ps.add_affector(&c);
    ps.add_affector(&b);
    ps.remove_affector(&stranger);
    EXPECT_EQ(ps.get_affectors(), (std::vector<Affector*>{&a, &b, &c, &b}));
    ps.remove_affector(&b);  // the first entry only
    EXPECT_EQ(ps.get_affectors(), (std::vector<Affector*>{&a, &c, &b}));

    // The last affector decides, and it sees the age of the previous step.
    ParticleSystem one;
    one.set_quota(1);
    Scale grow(0, 127), shrink(127, 0);
    one.add_affector(&grow);
    one.add_affector(&shrink);
    emit_at(one, 0, 0, 0, 1);
    one.update(0.5f);
    EXPECT_FLOAT_EQ(one.live()[0].size, 127);  // age 0 when the affectors ran
    one.update(0.25f);
    EXPECT_FLOAT_EQ(one.live()[0].size, 127 - 63);
}

TEST(Affectors, ColourDragAndScaleOverALife) {
    ParticleSystem ps;
    ps.set_quota(1);
    Color color;  // colour1 from the first ramp, colour0 from the second; no stops: zeros
    color.color1_ramp.add_stop(0, RGBA{1, 0, 0, 0});
    Drag drag(0.25f);
    Scale scale(0.6f, 0);
    ps.add_affector(&color);
    ps.add_affector(&drag);
    ps.add_affector(&scale);
    const float v[3] = {8, -4, 2};
    ps.emit(origin, v, 2);
    ps.update(0.5f);
    const Particle& p = ps.live()[0];
    EXPECT_EQ(p.color1, (RGBA{1, 0, 0, 0}));
    EXPECT_EQ(p.color0, (RGBA{0, 0, 0, 0}));  // black and transparent
    EXPECT_FLOAT_EQ(p.velocity[0], 8 * std::pow(0.25f, 0.5f));
    EXPECT_FLOAT_EQ(p.velocity[2], 1);
    EXPECT_FLOAT_EQ(p.position[0], 2);  // moved with the dragged speed
    EXPECT_FLOAT_EQ(p.size, 0.6f);
}

TEST(Affectors, SaveRingsRiseInTurnSettleAndFade) {
    ParticleSystem ps;
    ps.set_quota(3);
    SaveTechAffector rings;
    ps.add_affector(&rings);
    for (int k = 0; k < 3; ++k) emit_at(ps, 4, 5, 0, 1)->user = float(k);
    ps.update(0.06f);  // the affector saw age 0
    ps.update(0.0f);   // now f = 0.06
    auto ring = [&](int k) -> const Particle& {
        for (const Particle& p : ps.live())
            if (p.user == float(k)) return p;
        throw std::runtime_error("ring missing");
    };
    // At f = 0.06: ring 0 (s = -0.05) is past its middle, ring 1 (s = 0) rising, ring 2 (s = 0.05) just started.
    EXPECT_GT(ring(0).position[2], ring(1).position[2] / 1.8f * 1.5f);
    EXPECT_GT(ring(1).position[2], 0);
    EXPECT_NEAR(ring(2).position[2], 2.1f * (1 - 0.9f * 0.9f), 1e-4);
    EXPECT_EQ(ring(0).position[0], 4);  // x and y stay as emitted
    ps.update(0.54f);
    ps.update(0.0f);  // f = 0.6: settled, at full alpha q * w
    EXPECT_NEAR(ring(0).position[2], 1.5f, 1e-5);
    EXPECT_NEAR(ring(1).position[2], 1.8f, 1e-5);
    EXPECT_NEAR(ring(2).position[2], 2.1f, 1e-5);
    EXPECT_NEAR(ring(1).color0.a, 1 / 6.0f + 0.5f, 1e-5);
    EXPECT_EQ(ring(1).color0.r, 0.65f);
    EXPECT_LT(ring(2).rotation[2], 0);  // ring 2 turns the other way
    EXPECT_GT(ring(1).rotation[2], 0);
    ps.update(0.39f);
    ps.update(0.0f);  // f = 0.99: nearly gone
    EXPECT_NEAR(ring(2).color0.a, (3.3333333f - 0.99f * 3.3333333f) * (2 / 6.0f + 0.5f), 1e-4);
}

TEST(Rotation, TurnsLikeTheRendererMathLibrary) {
    float m[16];
    mtx_rotate_xyz(m, 0, 0, 1.5707964f);  // about z: x goes to -y in rows-as-edges form
    EXPECT_NEAR(m[0], 0, 1e-6);
    EXPECT_NEAR(m[1], -1, 1e-6);
    EXPECT_NEAR(m[4], 1, 1e-6);
    mtx_rotate_xyz(m, 1.5707964f, 0, 0);  // about x: the quad's y edge stands up
    EXPECT_NEAR(m[5], 0, 1e-6);
    EXPECT_NEAR(std::fabs(m[6]), 1, 1e-6);
}

// ------------------------------------------------------------ vertices and pixels

class ParticleDrawTest : public test::RenderTest {};

struct Vertex {
    float x, y, z, u, v;
    RGBA c0, c1;
};
static_assert(sizeof(Vertex) == 52);

TEST_F(ParticleDrawTest, SixVerticesPerParticleAtTheCornersOfItsQuad) {
    EXPECT_EQ(ParticleSystem::vertex_layout().get_stride(), 52);
    ParticleSystem ps;
    ps.set_quota(2);
    Particle* p = emit_at(ps, 1, 2, 3, 0);  // lifetime 0: still drawn before its first update
    p->size = 2;
    p->color0 = RGBA{0.1f, 0.2f, 0.3f, 0.4f};
    p->color1 = RGBA{0.5f, 0.6f, 0.7f, 0.8f};
    Particle* q = emit_at(ps, 0, 0, 0, 1);
    q->rotation[2] = 1.5707964f;  // a quarter turn about z
    const gfx::TransientVertexBuffer tvb = ps.alloc_and_fill_buffer();
    ASSERT_EQ(tvb.size / tvb.stride, 12u);
    const Vertex* v = reinterpret_cast<const Vertex*>(tvb.data);
    // Q1 Q2 Q3, Q2 Q4 Q3 with their texture corners.
    const float expect[6][4] = {{0, 1, 0, 1}, {2, 1, 1, 1}, {0, 3, 0, 0}, {2, 1, 1, 1}, {2, 3, 1, 0}, {0, 3, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expect[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expect[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 3) << i;
        EXPECT_EQ(v[i].u, expect[i][2]) << i;
        EXPECT_EQ(v[i].v, expect[i][3]) << i;
        EXPECT_EQ(v[i].c0, p->color0);
        EXPECT_EQ(v[i].c1, p->color1);
    }
    // The turned quad: its first corner (-X/2 - Y/2) with X = (0, -1, 0), Y = (1, 0, 0).
    EXPECT_NEAR(v[6].x, -0.5f, 1e-6);
    EXPECT_NEAR(v[6].y, 0.5f, 1e-6);
    ps.update(0.001f);
    EXPECT_EQ(ps.count_particles(), 1);  // the lifetime-0 particle died at that update
}

TEST_F(ParticleDrawTest, WritesNoMoreParticlesThanTheTransientSpaceHolds) {
    gfx::shutdown();
    gfx::Init in;
    in.resolution.width = 16;
    in.resolution.height = 16;
    in.limits.transient_vb_size = 52 * 6 * 3 + 20;  // room for three particles
    ASSERT_TRUE(gfx::init(in));
    ParticleSystem ps;
    ps.set_quota(5);
    for (int i = 0; i < 5; ++i) emit_at(ps, float(i), 0, float(i), 9);
    gfx::TransientVertexBuffer tvb = ps.alloc_and_fill_buffer();
    ASSERT_NE(tvb.data, nullptr);
    EXPECT_EQ(tvb.size / tvb.stride, 18u);
    EXPECT_FLOAT_EQ(reinterpret_cast<const Vertex*>(tvb.data)[17].z, 2);  // the first three in order
    tvb = ps.alloc_and_fill_buffer();  // nothing left this frame
    EXPECT_EQ(tvb.data, nullptr);
    gfx::frame();
    tvb = ps.alloc_and_fill_buffer();
    EXPECT_EQ(tvb.size / tvb.stride, 18u);
}

TEST_F(ParticleDrawTest, AFlatParticleCoversItsSquareAndAnEdgeOnOneNothing) {
    // View 0 shows x and y from -2 to 2 over the 64 x 64 back buffer.
    gfx::set_view_rect(0, 0, 0, gfx::BackbufferRatio::Equal);
    gfx::set_view_clear(0, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH, 0x000000ff, 1.0f, 0);
    const float proj[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
    gfx::set_view_transform(0, nullptr, proj);

    ParticleSystem ps;
    ps.set_quota(2);
    Particle* flat = emit_at(ps, -1, 1, 0, 9);  // upper left quarter, 1 unit wide
    flat->color0 = RGBA{0, 0, 0, 0};
    flat->color1 = RGBA{0, 1, 0, 1};  // the added colour alone: green whatever the texture
    Particle* edge_on = emit_at(ps, 1, -1, 0, 9);  // lower right, stood on its edge
    edge_on->rotation[0] = 1.5707964f;
    edge_on->color0 = RGBA{0, 0, 0, 0};
    edge_on->color1 = RGBA{1, 0, 0, 1};

    const gfx::TransientVertexBuffer tvb = ps.alloc_and_fill_buffer();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gfx::set_state(gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A);
    gfx::set_vertex_buffer(0, &tvb);
    gfx::set_transform(identity);
    gfx::submit(0, g_particles_program->handle);
    gfx::frame();
    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gfx::read_back_buffer(px, w, h));
    auto at = [&](int x, int y) { return &px[(std::size_t(y) * w + std::size_t(x)) * 4]; };
    // (-1, 1) is pixel (16, 16) from the top left; the quad spans 16 pixels.
    EXPECT_GT(at(16, 16)[1], 200);
    EXPECT_GT(at(10, 10)[1], 200);
    EXPECT_LT(at(4, 4)[1], 20);   // beyond its half width of 8 pixels
    EXPECT_LT(at(32, 32)[1], 20);
    for (int x = 40; x < 56; ++x)
        for (int y = 40; y < 56; ++y) EXPECT_LT(at(x, y)[0], 20) << x << "," << y;
    EXPECT_TRUE(reports.fatals.empty());
}

}  // namespace
}  // namespace qar
