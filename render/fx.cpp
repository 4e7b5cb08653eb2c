/*
 * Holds the effect particle systems, builds their quotas and colour and scale affectors once, and
 * gives each one a material from the table. update_fx and draw_fx walk fx::all, which
 * build_systems fills, so both do nothing before init_fx has run. The trigger functions turn a
 * game event at a cell or fine position into random particles with a position, velocity and
 * lifetime. They may then set size, rotation or colour on the particle emit returned. Affectors
 * are allocated once and kept in a static list for the rest of the run.
 */
#include "render/fx.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "render/Material.hpp"
#include "render/RenderContext.hpp"
#include "render/shaders.hpp"

namespace qar {

namespace fx {
PSMat explosion_fire, explosion_smoke, explosion_shockwave, copier, save_tech, save_text, win, shoot, neg_ember, ember;
PSMat locks[4];
std::vector<PSMat*> all;
}  // namespace fx

namespace {

using namespace fx;

// rand() / 2^31 times k: a number in [0, k).
float U(float k = 1) { return float(std::rand()) * (k / 2147483648.0f); }

struct Stop {
    float at;
    RGBA value;
};
using Stops = std::initializer_list<Stop>;

// Affectors live for the run; the list keeps them reachable after the
// systems' own lists are gone at exit.
template <typename A, typename... Args>
A* make(Args... args) {
    // Allocated on first use and never freed, so the list outlives static destruction at exit.
    static auto* kept = new std::vector<Affector*>;
    A* a = new A(args...);
    kept->push_back(a);
    return a;
}

// A Color affector from its colour0 stops (multiplying the texture) and its
// colour1 stops (added); no stops yields (0, 0, 0, 0).
Color* color_set(Stops color0, Stops color1 = {}) {
    Color* c = make<Color>();
    // Each stop is added to the ramp in the order given.
    for (const Stop& s : color1) c->color1_ramp.add_stop(s.at, s.value);
    for (const Stop& s : color0) c->color0_ramp.add_stop(s.at, s.value);
    return c;
}

constexpr RGBA white{1, 1, 1, 1};
constexpr RGBA clear_white{1, 1, 1, 0};

// The burst of a colour lock: its own tint on the way out.
Color* lock_set(RGBA middle, RGBA last) {
    // Transparent at birth, full white by 0.2 of the life, then the lock's own tints at 0.4 and
    // 0.8.
    return color_set({{0, clear_white}, {0.2f, white}, {0.4f, middle}, {0.8f, last}});
}

// The named material, or null without a material table (the view then
// starts without one and effects draw nothing).
Material* effect_material(const char* name) { return materials.count("white") ? get_material(name) : nullptr; }

void setup(PSMat& s, int quota, std::initializer_list<Affector*> affectors) {
    // The quota comes first, then the affectors in the order listed.
    s.ps.set_quota(quota);
    for (Affector* a : affectors) s.ps.add_affector(a);
}

void build_systems() {
    // One Color object serves both fire and smoke. The added colour flares orange at 0.2, falls to
    // black by 0.5 and reaches alpha -1 at the end.
    Color* fire = color_set({{0, white}}, {{0, clear_white},
                                           {0.2f, {1, 0.5f, 0.2f, 0}},
                                           {0.4f, {0.2f, 0, 0, 0}},
                                           {0.5f, {0, 0, 0, 0}},
                                           {1, {0, 0, 0, -1}}});
    setup(explosion_fire, 500, {make<Drag>(0.02f), make<Scale>(0.6f, 0), fire});
    setup(explosion_smoke, 700, {make<Drag>(0.02f), fire});
    setup(explosion_shockwave, 50, {make<Scale>(1, 3), color_set({{0, white}, {0.4f, white}, {1, clear_white}})});
    setup(copier, 200,
          {make<Scale>(0.25f, 0), color_set({{0, white}, {0.2f, {0.5f, 1, 0.6f, 1}}, {1, {0.3f, 1, 0.2f, 1}}})});
    // SaveTechAffector tells the three rings apart by the user value fx_save gives each one.
    setup(save_tech, 15, {make<SaveTechAffector>()});
    // Invisible for the first 0.12 of its life, three blinks, held until 0.5, gone by 0.6.
    setup(save_text, 5,
          {color_set({{0.12f, clear_white},
                      {0.135f, white},
                      {0.15f, clear_white},
                      {0.165f, white},
                      {0.18f, clear_white},
                      {0.195f, white},
                      {0.5f, white},
                      {0.6f, clear_white}})});
    setup(win, 50,
          {color_set({{0, clear_white}, {0.2f, white}, {0.4f, {0.5f, 1, 1, 1}}, {0.8f, {0.3f, 0.5f, 0.9f, 1}}}),
           make<Scale>(1, 0)});
    setup(shoot, 20,
          {color_set({{0, white}, {0.2f, white}, {0.9f, clear_white}}, {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}}}),
           make<Scale>(0.2f, 0.6f)});
    // No colour affector here, so the color0 that fx_neg_ember sets on a particle stays for its
    // whole life.
    setup(neg_ember, 20, {make<Scale>(1, 0)});
    setup(ember, 40,
          {color_set({{0, white}, {0.25f, {1, 1, 0, 1}}, {0.5f, {1, 0, 0, 1}}, {0.8f, {0, 0, 0, 1}}, {1, {0, 0, 0, 0}}})});
    Color* lock_colors[4] = {
        lock_set({1, 0.5f, 0.5f, 1}, {0.9f, 0.5f, 0.3f, 1}),
        lock_set({0.5f, 1, 0.5f, 1}, {0.3f, 0.9f, 0.5f, 1}),
        lock_set({0.9f, 0.9f, 0.5f, 1}, {0.8f, 0.7f, 0.4f, 1}),
        lock_set({0.5f, 0.5f, 1, 1}, {0.3f, 0.5f, 0.9f, 1}),
    };
    for (int i = 0; i < 4; ++i) setup(locks[i], 50, {make<Scale>(1, 0), lock_colors[i]});

    // This order differs from the declarations (win comes before save_tech) and is the order of
    // updating and drawing.
    all = {&explosion_fire, &explosion_smoke, &explosion_shockwave, &copier, &win, &save_tech, &save_text,
           &shoot, &neg_ember, &ember, &locks[0], &locks[1], &locks[2], &locks[3]};
}

Particle* emit(PSMat& s, float px, float py, float pz, float vx, float vy, float vz, float lifetime) {
    const float position[3] = {px, py, pz};
    const float velocity[3] = {vx, vy, vz};
    // Callers check the result for null before editing the particle.
    return s.ps.emit(position, velocity, lifetime);
}

// A flash turned to stand across the direction; flat without one.
void turn_flash(Particle* p, Direction d) {
    if (!p || d == Direction::nowhere) return;
    // Example: a direction whose angle() is 0 gives 1.5705 about the first axis, and the second
    // rotation stands the flash upright.
    p->rotation[0] = float(d.angle() + 1) * 1.5705f;
    p->rotation[1] = 1.5705f;
}

// Example: a fine x of 6144 is 6144 / 4096 = 1.5 cells.
constexpr float fine = 4096;

}  // namespace

void init_fx() {
    static bool built = false;
    // The systems are built only once, but the materials are looked up again on every call, so a
    // view started again picks up the current table.
    if (!built) build_systems();
    built = true;
    explosion_fire.material = effect_material("fire");
    explosion_smoke.material = effect_material("smoke");
    explosion_shockwave.material = effect_material("shockwave");
    copier.material = effect_material("blob");
    save_tech.material = effect_material("tech1");
    save_text.material = effect_material("saved");
    win.material = effect_material("blob");
    shoot.material = effect_material("shockwave");
    neg_ember.material = effect_material("blob");
    ember.material = effect_material("blob");
    for (PSMat& l : locks) l.material = effect_material("blob");
}

void update_fx(float dt) {
    for (PSMat* s : all) s->ps.update(dt);
}

void draw_fx() {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (PSMat* s : all) {
        // A system is skipped when it has no live particles, no material or no shader program.
        if (s->ps.count_particles() == 0 || !s->material || !s->material->program) continue;
        const gfx::TransientVertexBuffer tvb = s->ps.alloc_and_fill_buffer();
        if (!tvb.data) continue;  // no transient space left this frame
        set_common_uniforms(false);
        use_material(s->material);
        gfx::set_vertex_buffer(0, &tvb);
        // Identity, because particle positions are already in world units.
        gfx::set_transform(identity);
        gfx::set_marker("particles");
        gfx::submit(gfx::ViewId(RenderContext::offset + s->material->view), s->material->program->handle, 0);
    }
}

void fx_explode(GridRef cell, int kind) {
    if (kind == 1) return;
    const float x = float(cell.x), y = float(cell.y);
    // Kind 1 draws nothing at all. Kinds 3 and 4 get only the shockwave. Kind 5 gets 8
    // fire-and-smoke pairs and no shockwave, and every other kind gets 20 pairs plus the
    // shockwave.
    if (kind != 3 && kind != 4) {
        const int n = kind == 5 ? 8 : 20;
        for (int i = 0; i < n; ++i) {
            // a and b lie in [-4, 4) and h in [0, 4). Fire starts within 0.4 of the cell and moves
            // at (a, b, h); smoke starts within 0.28 and moves at 0.35 of that speed, living 1.025
            // to 1.375.
            const float a = U(8) - 4;
            const float b = U(8) - 4;
            const float h = U(4);
            emit(explosion_fire, x + 0.1f * a, y + 0.1f * b, 0.25f + 0.1f * h, a, b, h, 1);
            const float life = 1.0250001f + U(0.35f);
            Particle* smoke = emit(explosion_smoke, x + 0.07f * a, y + 0.07f * b, 0.5f + 0.07f * h, 0.35f * a,
                                   0.35f * b, 0.35f * h, life);
            if (smoke) {
                smoke->rotation[2] = U(6.282f);
                smoke->size = 0.85f + U(0.3f);
            }
        }
        if (kind == 5) return;
    }
    emit(explosion_shockwave, x, y, 0.25f, 0, 0, 0, 0.4f);
}

void fx_copy(GridRef cell) {
    const float x = float(cell.x), y = float(cell.y);
    for (int i = 0; i < 60; ++i) {
        // Spread over the unit square centred on the cell, rising at 0.1 to 0.5 and living 1.5 to
        // 1.6.
        const float px = x - 0.5f + U();
        const float py = y - 0.5f + U();
        const float pz = U();
        const float vz = 0.1f + U(0.4f);
        const float life = 1.5f + U(0.1000000238f);
        emit(copier, px, py, pz, 0, 0, vz, life);
    }
}

void fx_win(GridRef cell) {
    std::puts("FXW");
    const float x = float(cell.x), y = float(cell.y);
    for (int i = 0; i < 50; ++i) {
        const float px = x - 0.5f + U();
        const float py = y - 0.5f + U();
        const float pz = U();
        const float vz = 0.5f + U();
        const float life = 0.7f + U(0.6f);
        emit(win, px, py, pz, 0, 0, vz, life);
    }
}

void fx_lock(GridRef cell, int lock) {
    if (lock < 0 || lock > 3) return;
    std::puts("FXL");
    const float x = float(cell.x), y = float(cell.y);
    for (int i = 0; i < 50; ++i) {
        // Points within a radius of 0.5 around the cell, rising at 0.9 to 1.9.
        const float r = U(0.5f);
        const float angle = U(6.2831855f);
        const float pz = 0.2f + U(0.3f);
        const float vz = 0.9f + U();
        const float life = 0.3f + U(0.7f);
        emit(locks[lock], x + r * std::sin(angle), y + r * std::cos(angle), pz, 0, 0, vz, life);
    }
}

void fx_save(GridRef cell) {
    const float x = float(cell.x), y = float(cell.y);
    static constexpr float ring_sizes[3] = {2.0f, 2.2f, 2.4f};
    for (int k = 0; k < 3; ++k) {
        // Three rings at the cell's floor with user values 0, 1 and 2 and growing sizes, plus the
        // text two units above them, all living 2.6.
        if (Particle* p = emit(save_tech, x, y, 0, 0, 0, 0, 2.6f)) {
            p->user = float(k);
            p->size = ring_sizes[k];
        }
    }
    if (Particle* p = emit(save_text, x, y, 2, 0, 0, 0, 2.6f)) p->size = 2.8f;
}

void fx_shoot(GridRef cell, Direction d) {
    // The flash sits half a cell from the cell's centre in the direction fired.
    Particle* p = emit(shoot, float(cell.x) + 0.5f * float(d.x), float(cell.y) + 0.5f * float(d.y), 0.3f, 0, 0, 0,
                       0.3f);
    turn_flash(p, d);
}

void fx_bullet_die(Coord at, Direction d) {
    Particle* p = emit(shoot, float(at.x) / fine, float(at.y) / fine, 0.3f, 0, 0, 0, 0.15f);
    turn_flash(p, d);
}

void fx_ember(Coord at, float height) {
    // The vertical speed lies in [-0.0526, -0.0263), so an ember sinks slowly from 0.263 above the
    // given height.
    const float vz = -0.05263158f + U(0.02631579f);
    if (Particle* p = emit(ember, float(at.x) / fine, float(at.y) / fine, height + 0.2631579f, 0, 0, vz, 0.7105263f))
        p->size = 0.10526316f;
}

void fx_neg_ember(Coord at) {
    if (Particle* p = emit(neg_ember, float(at.x) / fine, float(at.y) / fine, 0.31578946f, 0, 0, -0.34210527f,
                           0.9736842f)) {
        p->size = 0.6315789f;
        // Only x, y and z of a fine position are used; z here is a fixed height rather than taken
        // from the Coord.
        p->color0 = RGBA{0.5f, 1, 50.7f, 1};  // a blue far above 1 saturates the glow
    }
}

}  // namespace qar
