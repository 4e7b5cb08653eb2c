/*
 * Runs the starfield as one particle system. init picks the material and sets the particle quota.
 * set_source must come before process, so that new stars spawn around the current point. process
 * ages, tops up and culls the stars, and draw streams the live ones through a transient buffer.
 */
#include "render/stars101.hpp"

#include <cstdlib>
#include <cstring>

#include "render/Material.hpp"
#include "render/RenderContext.hpp"
#include "render/shaders.hpp"

namespace qar {

namespace {
// Scales rand() by 2^31; for example 1073741824 gives 0.5.
float random_unit() { return float(std::rand()) / 2147483648.0f; }
}  // namespace

void Stars101::init() {
    // Without a "white" entry the material stays null, and draw then returns at once.
    material = materials.count("white") ? get_material("uwhite") : nullptr;
    ps.set_quota(count);
}

void Stars101::set_source(const float* point) { std::memcpy(source, point, sizeof source); }

void Stars101::process(float dt) {
    ps.update(dt);
    while (ps.count_particles() < count) {
        const float r1 = random_unit(), r2 = random_unit(), r3 = random_unit(), r4 = random_unit();
        // With source (0, 5, 0) and r1 = 0.5, r2 = 0.25, r3 = 1 the star starts at (0, 10, -2) and
        // falls at 9 to 10 units per second.
        const float position[3] = {source[0] - 15 + 30 * r1, source[1] + 20 * r2, source[2] - 2 * r3};
        const float velocity[3] = {0, -9 - r4, 0};
        Particle* p = ps.emit(position, velocity, 10);
        // A refused emit ends the top-up, so the loop cannot spin while the field stays short.
        if (!p) break;
        p->size = 0.1f;
    }
    // The next update removes them.
    for (Particle& p : ps.live())
        if (p.position[1] < source[1] - 20) p.lifetime = 0;
}

void Stars101::draw() {
    // A missing material or program, or an empty field, draws nothing.
    if (!material || !material->program || ps.count_particles() == 0) return;
    const gfx::TransientVertexBuffer tvb = ps.alloc_and_fill_buffer();
    if (!tvb.data) return;
    // The particle positions are already world coordinates, so the model transform is the
    // identity.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    set_common_uniforms(false);
    use_material(material);
    gfx::set_vertex_buffer(0, &tvb);
    gfx::set_transform(identity);
    gfx::set_marker("stars101");
    // Into the current context like every other scene part, so that a
    // thumbnail's stars land in the thumbnail.
    gfx::submit(gfx::ViewId(RenderContext::offset + material->view), material->program->handle, 0);
}

}  // namespace qar
