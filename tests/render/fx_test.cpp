// Effects: the fourteen systems as the view starts them, what each trigger
// emits, how the shared affectors shape the particles, and the draws.
#include "render/fx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "render/Material.hpp"
#include "render/RenderContext.hpp"
#include "tests/render/render_fixture.hpp"

namespace qar {
namespace {

using namespace fx;

// A stand-in material table: every effect material draws with the particle
// program in its own pass, so the draws can be told apart by view.
class FxTest : public test::RenderTest {
protected:
    // The materials map outlives each test, so the table is made once; seven names with view++ % 7
    // give each material its own view, 0 to 6.
    void SetUp() override {
        test::RenderTest::SetUp();
        static bool made = false;
        if (!made) {
            int view = 0;
            for (const char* name : {"white", "fire", "smoke", "shockwave", "blob", "tech1", "saved"}) {
                Material* m = mkmat();
                m->program = g_particles_program;
                m->state = gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A;
                m->stencil = 0;
                m->view = view++ % 7;
                materials[name] = m;
            }
            made = true;
        }
        init_fx();
        // The systems persist between tests and init_fx leaves them as they are, so aging
        // everything out gives each test empty systems; the fixed seed makes the random emission
        // repeatable.
        for (PSMat* s : all) s->ps.update(1000);  // empties every system
        std::srand(1234);
    }
    static int count(const PSMat& s) { return s.ps.count_particles(); }
};

TEST_F(FxTest, SystemsAreSetUpInTheirOrderWithTheirMaterialsAndQuotas) {
    // Fourteen systems: ten named ones and the four locks, in this order.
    const std::vector<PSMat*> order = {&explosion_fire, &explosion_smoke, &explosion_shockwave, &copier, &win,
                                       &save_tech, &save_text, &shoot, &neg_ember, &ember,
                                       &locks[0], &locks[1], &locks[2], &locks[3]};
    EXPECT_EQ(all, order);
    struct Row {
        PSMat* s;
        const char* material;
        int quota;
        std::size_t affectors;
    };
    for (const Row& r : {Row{&explosion_fire, "fire", 500, 3}, Row{&explosion_smoke, "smoke", 700, 2},
                         Row{&explosion_shockwave, "shockwave", 50, 2}, Row{&copier, "blob", 200, 2},
                         Row{&save_tech, "tech1", 15, 1}, Row{&save_text, "saved", 5, 1}, Row{&win, "blob", 50, 2},
                         Row{&shoot, "shockwave", 20, 2}, Row{&neg_ember, "blob", 20, 1}, Row{&ember, "blob", 40, 1},
                         Row{&locks[2], "blob", 50, 2}}) {
        EXPECT_EQ(r.s->material, materials.at(r.material)) << r.material;
        EXPECT_EQ(r.s->ps.get_quota(), r.quota) << r.material;
        EXPECT_EQ(r.s->ps.get_affectors().size(), r.affectors) << r.material;
    }
    // Fire and smoke share one Color; each has a Drag of its own.
    EXPECT_EQ(explosion_fire.ps.get_affectors()[2], explosion_smoke.ps.get_affectors()[1]);
    EXPECT_NE(explosion_fire.ps.get_affectors()[0], explosion_smoke.ps.get_affectors()[0]);
    // Starting again leaves the systems as they are.
    init_fx();
    EXPECT_EQ(explosion_fire.ps.get_affectors().size(), 3u);
    EXPECT_EQ(all.size(), 14u);
}

TEST_F(FxTest, ExplosionsEmitByKind) {
    struct Row {
        int kind, fire, smoke, shock;
    };
    // Kinds 0 and 2 make the full blast, 5 a smaller one without a shockwave, 3 and 4 only the
    // shockwave, 1 nothing; each row empties the systems first.
    for (const Row& r : {Row{0, 20, 20, 1}, Row{2, 20, 20, 1}, Row{5, 8, 8, 0}, Row{3, 0, 0, 1}, Row{4, 0, 0, 1},
                         Row{1, 0, 0, 0}}) {
        for (PSMat* s : all) s->ps.update(1000);
        fx_explode(GridRef{3, -2}, r.kind);
        EXPECT_EQ(count(explosion_fire), r.fire) << r.kind;
        EXPECT_EQ(count(explosion_smoke), r.smoke) << r.kind;
        EXPECT_EQ(count(explosion_shockwave), r.shock) << r.kind;
    }
    // The last was kind 4: the shockwave alone, flat at the cell.
    const Particle& wave = explosion_shockwave.ps.live()[0];
    EXPECT_EQ(wave.position[0], 3);
    EXPECT_EQ(wave.position[1], -2);
    EXPECT_FLOAT_EQ(wave.position[2], 0.25f);
    EXPECT_FLOAT_EQ(wave.lifetime, 0.4f);
}

TEST_F(FxTest, FireFillsAtTwentySixExplosionsWhileSmokeStillFits) {
    // 26 blasts of 20 flames would be 520, but the fire quota caps it at 500; smoke's quota of 700
    // holds all 520 and the shockwave's 50 holds 26.
    for (int i = 0; i < 26; ++i) fx_explode(GridRef{0, 0}, 0);
    EXPECT_EQ(count(explosion_fire), 500);
    EXPECT_EQ(count(explosion_smoke), 520);
    EXPECT_EQ(count(explosion_shockwave), 26);
}

TEST_F(FxTest, FlamesAndSmokeStartNearTheCellAndSmokeFadesLikeFire) {
    fx_explode(GridRef{10, 20}, 0);
    for (const Particle& p : explosion_fire.ps.live()) {
        // position = cell + 0.1 x velocity, heights from 0.25
        EXPECT_NEAR(p.position[0], 10 + 0.1f * p.velocity[0], 1e-5);
        EXPECT_NEAR(p.position[2], 0.25f + 0.1f * p.velocity[2], 1e-5);
        EXPECT_LE(std::fabs(p.velocity[0]), 4);
        EXPECT_EQ(p.lifetime, 1);
    }
    // Kind 0 emits 20 smoke particles, so 20 slots hold every emitted size.
    float sizes[20];
    int i = 0;
    for (const Particle& p : explosion_smoke.ps.live()) {
        EXPECT_GE(p.lifetime, 1.025f);
        EXPECT_LT(p.lifetime, 1.3751f);
        EXPECT_GE(p.size, 0.85f);
        EXPECT_LT(p.size, 1.15f);
        sizes[i++] = p.size;
    }
    for (PSMat* s : {&explosion_fire, &explosion_smoke}) s->ps.update(0.25f);
    for (PSMat* s : {&explosion_fire, &explosion_smoke}) s->ps.update(0.05f);  // affectors now see age 0.25
    for (const Particle& p : explosion_smoke.ps.live()) {
        EXPECT_EQ(p.color0, (RGBA{1, 1, 1, 1}));
        EXPECT_GT(p.color1.r, 0.8f);  // the fire's additive white turning orange
        EXPECT_LT(p.color1.g, 1);
        EXPECT_GT(p.color1.g, 0.3f);
        EXPECT_EQ(p.color1.a, 0);
        EXPECT_EQ(p.color1.a, 0);
    }
    // Smoke has no Scale: every size is one it was emitted with.
    for (const Particle& p : explosion_smoke.ps.live())
        EXPECT_NE(std::find(sizes, sizes + 20, p.size), sizes + 20);
    // Fire shrinks from 0.6.
    for (const Particle& p : explosion_fire.ps.live()) EXPECT_LT(p.size, 0.6f);
}

// Emission draws from rand, so reseeding with 77 reproduces positions and lifetimes exactly.
TEST_F(FxTest, TheSameSeedGivesTheSameEffect) {
    std::srand(77);
    fx_copy(GridRef{1, 1});
    std::vector<float> first;
    for (const Particle& p : copier.ps.live()) first.insert(first.end(), {p.position[0], p.position[2], p.lifetime});
    // Clears the copier so the second burst is compared on its own.
    copier.ps.update(1000);
    std::srand(77);
    fx_copy(GridRef{1, 1});
    std::vector<float> second;
    for (const Particle& p : copier.ps.live()) second.insert(second.end(), {p.position[0], p.position[2], p.lifetime});
    EXPECT_EQ(first, second);
    EXPECT_EQ(count(copier), 60);
    for (const Particle& p : copier.ps.live()) {
        // The 60 blobs lie within half a cell of x 1 and rise at 0.1 to 0.5.
        EXPECT_GE(p.position[0], 0.5f);
        EXPECT_LT(p.position[0], 1.5f);
        EXPECT_GE(p.velocity[2], 0.1f);
        EXPECT_LT(p.velocity[2], 0.5f);
    }
}

TEST_F(FxTest, WinAndLockBurstsRiseAroundTheCell) {
    fx_win(GridRef{2, 2});
    EXPECT_EQ(count(win), 50);
    for (int lock = 0; lock < 4; ++lock) fx_lock(GridRef{-3, 4}, lock);
    // Locks 4 and −1 are out of range and add nothing, so each lock holds exactly its own 50.
    fx_lock(GridRef{0, 0}, 4);  // no such lock: ignored
    fx_lock(GridRef{0, 0}, -1);
    for (const PSMat& l : locks) {
        EXPECT_EQ(count(l), 50);
        for (const Particle& p : l.ps.live()) {
            // Every lock particle starts within 0.5 of (−3, 4) and rises at 0.9 or more.
            EXPECT_LE(std::hypot(p.position[0] + 3, p.position[1] - 4), 0.5f + 1e-5);
            EXPECT_GE(p.velocity[2], 0.9f);
        }
    }
    // Each lock fades to its own tint.
    for (PSMat& l : locks) {
        // The zero step lets the affectors write the colour at age 0.001 without ageing further.
        l.ps.update(0.001f);
        l.ps.update(0.0f);
    }
    EXPECT_EQ(locks[1].ps.live()[0].color0.r, 1);  // at age ~0: white fading in
}

TEST_F(FxTest, SaveRingsAndTheBlinkingText) {
    fx_save(GridRef{5, 6});
    ASSERT_EQ(count(save_tech), 3);
    ASSERT_EQ(count(save_text), 1);
    float sizes[3];
    // user numbers the rings 0 to 2, and their sizes grow by 0.2 per ring.
    for (const Particle& p : save_tech.ps.live()) sizes[int(p.user)] = p.size;
    EXPECT_FLOAT_EQ(sizes[0], 2.0f);
    EXPECT_FLOAT_EQ(sizes[1], 2.2f);
    EXPECT_FLOAT_EQ(sizes[2], 2.4f);
    EXPECT_FLOAT_EQ(save_text.ps.live()[0].size, 2.8f);
    EXPECT_EQ(save_text.ps.live()[0].position[2], 2);

    // The text's alpha over its 2.6 s: invisible until 0.12, three blinks, held to 0.5, gone by 0.6.
    auto alpha_at = [&](float f) {
        // f is a fraction of the 2.6 s life: the particle is advanced by the gap to f·2.6, then a
        // zero step applies the affectors at that age; f 0.136 is age 0.3536 s. The calls below go
        // in rising f, so each step moves forward.
        save_text.ps.update(f * 2.6f - save_text.ps.live()[0].age);
        save_text.ps.update(0);
        return save_text.ps.live()[0].color0.a;
    };
    EXPECT_EQ(alpha_at(0.05f), 0);
    EXPECT_EQ(alpha_at(0.11f), 0);
    EXPECT_GT(alpha_at(0.136f), 0.8f);
    EXPECT_LT(alpha_at(0.151f), 0.2f);
    EXPECT_EQ(alpha_at(0.3f), 1);
    EXPECT_EQ(alpha_at(0.49f), 1);
    EXPECT_LT(alpha_at(0.598f), 0.15f);
    EXPECT_EQ(alpha_at(0.9f), 0);
}

TEST_F(FxTest, FlashesStandAcrossTheirDirection) {
    fx_shoot(GridRef{1, 1}, Direction::nowhere);
    ASSERT_EQ(count(shoot), 1);
    const Particle flat = shoot.ps.live()[0];
    EXPECT_EQ(flat.rotation[0], 0);
    EXPECT_EQ(flat.rotation[1], 0);
    EXPECT_FLOAT_EQ(flat.lifetime, 0.3f);
    shoot.ps.update(1000);

    // For a direction the flash moves half a cell from the cell toward it, here to x 0.5, and the
    // first rotation is twice the second.
    fx_shoot(GridRef{1, 1}, Direction::left);  // angle 1
    const Particle left = shoot.ps.live()[0];
    EXPECT_FLOAT_EQ(left.position[0], 0.5f);
    EXPECT_FLOAT_EQ(left.position[1], 1);
    EXPECT_FLOAT_EQ(left.rotation[0], 2 * 1.5705f);
    EXPECT_FLOAT_EQ(left.rotation[1], 1.5705f);
    shoot.ps.update(1000);

    // Coord 6144 and −2048 are 1.5 and −0.5 at 4096 units per cell; the end flash lives 0.15 s,
    // half a shot's 0.3.
    fx_bullet_die(Coord{6144, -2048}, Direction::right);
    const Particle end = shoot.ps.live()[0];
    EXPECT_FLOAT_EQ(end.position[0], 1.5f);
    EXPECT_FLOAT_EQ(end.position[1], -0.5f);
    EXPECT_FLOAT_EQ(end.lifetime, 0.15f);
    EXPECT_FLOAT_EQ(end.rotation[0], 4 * 1.5705f);
}

TEST_F(FxTest, CreatureGlowsKeepTheirPoolsBounded) {
    // Each frame emits one ember and one neg ember before stepping 1/60 s; the ember count never
    // passes its quota of 40.
    for (int frame = 0; frame < 200; ++frame) {
        fx_ember(Coord{4096, 0}, 0.5f);
        fx_neg_ember(Coord{0, 4096});
        update_fx(1 / 60.0f);
        ASSERT_LE(count(ember), 40);
    }
    EXPECT_GE(count(ember), 39);  // its 0.71 s life outlasts 40 frames: the pool stays full
    const Particle& e = ember.ps.live()[0];
    EXPECT_FLOAT_EQ(e.size, 0.10526316f);
    // The neg ember pool stays at its quota of 20.
    EXPECT_EQ(count(neg_ember), 20);
    update_fx(0);  // the neg ember's colour is left as emitted (no Color affector)
    for (const Particle& p : neg_ember.ps.live()) EXPECT_FLOAT_EQ(p.color0.b, 50.7f);
}

TEST_F(FxTest, DrawsOncePerSystemWithLiveParticlesIntoItsMaterialsPass) {
    for (int v = 0; v < 7; ++v) {
        // Views 0 to 6 are given rects so every material's view can draw.
        gfx::set_view_rect(gfx::ViewId(v), 0, 0, gfx::BackbufferRatio::Equal);
    }
    fx_explode(GridRef{0, 0}, 0);  // fire, smoke, shockwave
    fx_save(GridRef{0, 0});        // tech1, saved
    draw_fx();
    gfx::frame();
    const gfx::Stats* stats = gfx::get_stats();
    // Five systems hold particles (fire, smoke, shockwave, tech1, saved) and each draws once; no
    // blob system was fed, so its view draws nothing.
    EXPECT_EQ(stats->num_draw, 5u);
    auto draws_in = [&](int view) {
        for (int i = 0; i < stats->num_views; ++i)
            if (stats->view_stats[i].view == view) return int(stats->view_stats[i].num_draw);
        return 0;
    };
    EXPECT_EQ(draws_in(materials.at("fire")->view), 1);
    EXPECT_EQ(draws_in(materials.at("saved")->view), 1);
    EXPECT_EQ(draws_in(materials.at("blob")->view), 0);
    // No fatal report was recorded while drawing.
    EXPECT_TRUE(reports.fatals.empty());
}

}  // namespace
}  // namespace qar
