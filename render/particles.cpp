/*
 * Implements the particle pool, its ramps and its affectors. ParticleSystem keeps live particles
 * packed at the front of a fixed vector; update runs the affectors, then moves, ages and removes
 * particles, and alloc_and_fill_buffer expands the survivors into quads oriented by
 * mtx_rotate_xyz. Ramps bake their stops lazily into a table that the affectors read through
 * lookup.
 */
#include "render/particles.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

namespace qar {

// Lexicographic on r, g, b, a; std::sort in Ramp::update compares the stop pairs with it whenever
// two stops share a position.
bool operator<(const RGBA& a, const RGBA& b) {
    if (a.r != b.r) return a.r < b.r;
    if (a.g != b.g) return a.g < b.g;
    if (a.b != b.b) return a.b < b.b;
    return a.a < b.a;
}

bool operator==(const RGBA& a, const RGBA& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

std::ostream& operator<<(std::ostream& os, const RGBA& c) {
    return os << "[" << c.r << "," << c.g << "," << c.b << "," << c.a << "]";
}

namespace {

// The value of a ramp without stops.
template <typename T>
T zero();
template <>
float zero<float>() {
    return 0;
}
template <>
RGBA zero<RGBA>() {
    return RGBA{0, 0, 0, 0};
}

float lerp(float a, float b, float k) { return a + (b - a) * k; }
RGBA lerp(const RGBA& a, const RGBA& b, float k) {
    return RGBA{lerp(a.r, b.r, k), lerp(a.g, b.g, k), lerp(a.b, b.b, k), lerp(a.a, b.a, k)};
}

const Particle blank_particle = {{0, 0, 0}, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

}  // namespace

// ------------------------------------------------------------------ ramps

template <typename T>
int Ramp<T>::add_stop(float position, const T& value) {
    stops.emplace_back(position, value);
    dirty = true;
    return int(stops.size()) - 1;
}

template <typename T>
void Ramp<T>::update() const {
    // The table is rebuilt whole on each bake. Entry i samples t = i / 127, so entry 127 is
    // exactly t = 1; with stops (0, 1) and (1, 3), entry 63 gets t ≈ 0.496 and the value ≈ 1.992.
    table.resize(table_size);
    std::vector<std::pair<float, T>> sorted = stops;
    // Equal positions order by value, so that two stops at one position make
    // a step whatever order they were added in.
    std::sort(sorted.begin(), sorted.end());
    const float step = 1.0f / 127;
    for (int i = 0; i < table_size; ++i) {
        const float t = float(i) * step;
        T& out = table[std::size_t(i)];
        if (sorted.empty()) {
            out = zero<T>();
        } else if (sorted.size() == 1 || t < sorted.front().first) {
            out = sorted.front().second;
        } else {
            out = sorted.back().second;  // at or beyond the last stop
            // Stops sharing a position never satisfy pa <= t < pb, so their span is skipped and no
            // division by zero occurs; t falls into the next span instead.
            for (std::size_t k = 0; k + 1 < sorted.size(); ++k) {
                const auto& [pa, va] = sorted[k];
                const auto& [pb, vb] = sorted[k + 1];
                if (pa <= t && t < pb) {
                    out = lerp(va, vb, (t - pa) / (pb - pa));
                    break;
                }
            }
        }
    }
    dirty = false;
}

template <typename T>
const T& Ramp<T>::lookup(const Particle& p) const {
    // Baking waits for the first lookup after a change. add_stop sets dirty, but editing stops
    // directly does not, so such edits need dirty set by hand.
    if (dirty) update();
    float n = p.age / p.lifetime;
    // age / lifetime is NaN when both are 0; a zero lifetime with a positive age gives infinity,
    // which the clamp turns into 1 and so the last entry.
    if (std::isnan(n)) n = 0;
    n = std::clamp(n, 0.0f, 1.0f);
    return table[std::size_t(int(n * 127))];
}

template class Ramp<float>;
template class Ramp<RGBA>;

// ------------------------------------------------------------------ the system

const gfx::VertexLayout& ParticleSystem::vertex_layout() {
    static const gfx::VertexLayout layout = [] {
        gfx::VertexLayout l;
        l.begin()
            .add(gfx::Attrib::Position, 3, gfx::AttribType::Float)
            .add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float)
            .add(gfx::Attrib::Color0, 4, gfx::AttribType::Float)
            .add(gfx::Attrib::Color1, 4, gfx::AttribType::Float)
            .end();
        return l;
    }();
    return layout;
}

ParticleSystem::ParticleSystem() { vertex_layout(); }

void ParticleSystem::set_quota(int quota) {
    // Negative quotas act as 0. Shrinking truncates the vector and clamps count_, so particles at
    // or past the new quota are lost.
    quota_ = std::max(quota, 0);
    particles_.resize(std::size_t(quota_), blank_particle);
    count_ = std::min(count_, quota_);
}

Particle* ParticleSystem::emit(const float* position, const float* velocity, float lifetime) {
    if (count_ >= quota_) return nullptr;
    // user keeps whatever the slot last held: blank_particle's 0 for a fresh slot, or a dead
    // particle's value for a reused one.
    Particle& p = particles_[std::size_t(count_++)];
    std::memcpy(p.position, position, sizeof p.position);
    std::memcpy(p.velocity, velocity, sizeof p.velocity);
    p.size = 1;
    p.age = 0;
    p.lifetime = lifetime;
    p.rotation[0] = p.rotation[1] = p.rotation[2] = 0;
    p.color0 = RGBA{1, 1, 1, 1};
    p.color1 = RGBA{0, 0, 0, 0};
    return &p;
}

void ParticleSystem::update(float dt) {
    for (Affector* a : affectors_) a->update(Update{this, dt});
    int i = 0;
    while (i < count_) {
        Particle& p = particles_[std::size_t(i)];
        for (int k = 0; k < 3; ++k) p.position[k] += p.velocity[k] * dt;
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last live particle takes the slot and is examined next: it
            // has not moved in this step yet.
            std::swap(p, particles_[std::size_t(count_ - 1)]);
            --count_;
        } else {
            ++i;
        }
    }
    // std::sort is not stable, so particles at equal heights may trade places between frames.
    // Buffer order, and which particles are left out when space runs short, follow this
    // ascending-z order.
    std::sort(particles_.begin(), particles_.begin() + count_,
              [](const Particle& a, const Particle& b) { return a.position[2] < b.position[2]; });
}

gfx::TransientVertexBuffer ParticleSystem::alloc_and_fill_buffer() const {
    gfx::TransientVertexBuffer tvb;
    const gfx::VertexLayout& layout = vertex_layout();
    const std::uint32_t wanted = std::uint32_t(count_) * 6;
    // Rounds the space down to whole particles: 100 live particles want 600 vertices; with 500
    // available, 83 particles (498 vertices) are drawn and the highest ones are left out.
    const std::uint32_t drawn = gfx::get_avail_transient_vertex_buffer(wanted, layout) / 6;
    if (drawn == 0) return tvb;
    gfx::alloc_transient_vertex_buffer(&tvb, drawn * 6, layout);
    float* out = reinterpret_cast<float*>(tvb.data);
    for (std::uint32_t n = 0; n < drawn && tvb.data; ++n) {
        const Particle& p = particles_[n];
        float r[16];
        mtx_rotate_xyz(r, p.rotation[0], p.rotation[1], p.rotation[2]);
        // The rows of S x R: the quad's two edges, each `size` long.
        const float x[3] = {r[0] * p.size, r[1] * p.size, r[2] * p.size};
        const float y[3] = {r[4] * p.size, r[5] * p.size, r[6] * p.size};
        struct Corner {
            float sx, sy, u, v;
        };
        // Two triangles, (q1, q2, q3) and (q2, q4, q3), centred on the particle; v is 1 along the
        // sy = -0.5 edge.
        static constexpr Corner q1{-0.5f, -0.5f, 0, 1}, q2{0.5f, -0.5f, 1, 1}, q3{-0.5f, 0.5f, 0, 0},
            q4{0.5f, 0.5f, 1, 0};
        for (const Corner* c : {&q1, &q2, &q3, &q2, &q4, &q3}) {
            for (int k = 0; k < 3; ++k) *out++ = p.position[k] + c->sx * x[k] + c->sy * y[k];
            *out++ = c->u;
            *out++ = c->v;
            for (float f : {p.color0.r, p.color0.g, p.color0.b, p.color0.a}) *out++ = f;
            for (float f : {p.color1.r, p.color1.g, p.color1.b, p.color1.a}) *out++ = f;
        }
    }
    return tvb;
}

void ParticleSystem::add_affector(Affector* a) { affectors_.push_back(a); }

void ParticleSystem::remove_affector(Affector* a) {
    const auto it = std::find(affectors_.begin(), affectors_.end(), a);
    if (it != affectors_.end()) affectors_.erase(it);
}

// ------------------------------------------------------------------ affectors

Scale::Scale(float a, float b) {
    ramp.add_stop(0, a);
    ramp.add_stop(1, b);
}

void Scale::update(Update u) {
    for (Particle& p : u.system->live()) p.size = ramp.lookup(p);
}

void Color::update(Update u) {
    for (Particle& p : u.system->live()) {
        p.color1 = color1_ramp.lookup(p);
        p.color0 = color0_ramp.lookup(p);
    }
}

void Drag::update(Update u) {
    // Raising base to dt makes the decay independent of step length: with base 0.5, ten steps of
    // 0.1 each multiply by about 0.933, and by 0.5 over the whole second.
    const float k = powf(base, u.dt);
    for (Particle& p : u.system->live())
        for (float& v : p.velocity) v *= k;
}

void SaveTechAffector::update(Update u) {
    for (Particle& p : u.system->live()) {
        const float k = p.user;
        const float f = p.age / p.lifetime;
        // Each ring rises over a tenth of the life, the next starting 0.05 later.
        const float s = k * 0.05f - 0.05f;
        const float e = s + 0.1f;
        const float d = f < s ? 0.0f : f > e ? 1.0f : (f - s) / (e - s);
        const float q = 1 - (1 - d) * (1 - d);
        p.position[2] = (k * 0.3f + 1.5f) * q;
        const float turn = (k / 3 + q) * 2.094f + f * 3.141f;
        p.rotation[2] = k == 2 ? -turn : turn;
        const float w = k / 6 + 0.5f;
        // w is 0.5, about 0.667 and about 0.833 for rings 0 to 2. Both branches give w at f = 0.7,
        // because every ring has finished rising by 0.15; alpha then falls linearly to 0 at f = 1.
        const float alpha = f <= 0.7f ? q * w : (3.3333333f - f * 3.3333333f) * w;
        p.color0 = RGBA{0.65f, 0.89f, 0.99f, alpha};
    }
}

void mtx_rotate_xyz(float* out, float ax, float ay, float az) {
    const float sx = std::sin(ax), cx = std::cos(ax);
    const float sy = std::sin(ay), cy = std::cos(ay);
    const float sz = std::sin(az), cz = std::cos(az);
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = cy * cz;
    out[1] = -cy * sz;
    out[2] = sy;
    out[4] = cz * sx * sy + cx * sz;
    out[5] = cx * cz - sx * sy * sz;
    out[6] = -cy * sx;
    out[8] = -cx * cz * sy + sx * sz;
    out[9] = cz * sx + cx * sy * sz;
    out[10] = cx * cy;
    out[15] = 1;
}

}  // namespace qar
