#pragma once
// Particle systems: a fixed pool of short-lived textured quads that move in a
// straight line, age, and are shaped over their life by a chain of affectors
// reading ramps (a few stops baked into a 128-entry table) at the particle's
// normalised age. Each frame a system is updated once and turned into a
// transient vertex buffer of two triangles per particle.
#include <cstdint>
#include <iosfwd>
#include <span>
#include <utility>
#include <vector>

#include "gfx/gfx.hpp"
#include "render/draw.hpp"

namespace qar {

// RGBA (render/draw.hpp) as a ramp value: ordered r, then g, b, a.
bool operator<(const RGBA& a, const RGBA& b);
bool operator==(const RGBA& a, const RGBA& b);
// "[r,g,b,a]" with the stream's float formatting and no spaces.
std::ostream& operator<<(std::ostream& os, const RGBA& c);

struct Particle {
    float position[3];  // world units, z up
    float size;         // side of the quad
    float age;          // seconds since emission
    float lifetime;     // the particle dies when its age reaches this
    float velocity[3];  // units per second
    float rotation[3];  // radians about x, y and z, applied as mtx_rotate_xyz
    RGBA color0;        // multiplies the texture
    RGBA color1;        // added after the multiplication
    float user;         // the emitter's and its affectors'; emission leaves it alone
};
static_assert(sizeof(Particle) == 21 * sizeof(float));

class ParticleSystem;

struct Update {
    ParticleSystem* system;
    float dt;
};

// Changes the live particles of the system it is given. Affectors live for
// the whole run and are never deleted through this base.
class Affector {
public:
    virtual void update(Update u) = 0;

protected:
    ~Affector() = default;
};

// Values along a particle's life: stops at normalised ages, baked on demand.
template <typename T>
class Ramp {
public:
    static constexpr int table_size = 128;

    std::vector<std::pair<float, T>> stops;  // in the order added
    mutable std::vector<T> table;
    mutable bool dirty = true;

    // Returns the index of the new stop in insertion order.
    int add_stop(float position, const T& value);
    // Bakes the table: linear between sorted stops, held flat beyond the
    // first and the last; zero without stops.
    void update() const;
    // The baked value at clamp(age / lifetime, 0, 1) (not a number counts
    // as 0), baking first when dirty.
    const T& lookup(const Particle& p) const;
};

extern template class Ramp<float>;
extern template class Ramp<RGBA>;

class ParticleSystem {
public:
    ParticleSystem();

    // Sizes the pool (new slots zeroed). Called at start-up, before any
    // emission; a quota below the live count drops the particles past it.
    void set_quota(int quota);
    int get_quota() const { return quota_; }
    int count_particles() const { return count_; }

    // The new particle for the caller to adjust, or null when the pool is
    // full (nothing is emitted then). Size 1, age 0, no rotation, white
    // colour0 and clear colour1.
    Particle* emit(const float* position, const float* velocity, float lifetime);

    // Affectors in insertion order (they see the previous step's ages), then
    // motion and ageing; a particle whose age reaches its lifetime is
    // replaced by the last live one. The survivors end sorted by height.
    void update(float dt);

    // Six vertices per live particle in particle order, as many particles as
    // the frame's transient space still holds.
    gfx::TransientVertexBuffer alloc_and_fill_buffer() const;

    void add_affector(Affector* a);
    // Removes the first entry equal to a; nothing when it is absent.
    void remove_affector(Affector* a);
    std::vector<Affector*> get_affectors() const { return affectors_; }

    std::span<Particle> live() { return {particles_.data(), std::size_t(count_)}; }
    std::span<const Particle> live() const { return {particles_.data(), std::size_t(count_)}; }

    // Position (3 floats), texture coordinate 0 (2), colour 0 (4), colour 1 (4): 52 bytes.
    static const gfx::VertexLayout& vertex_layout();

private:
    std::vector<Affector*> affectors_;
    std::vector<Particle> particles_;  // always quota_ long; 0 .. count_ - 1 live
    int count_ = 0;
    int quota_ = 0;
};

// size = ramp lookup.
class Scale final : public Affector {
public:
    Ramp<float> ramp;
    Scale(float a, float b);
    void update(Update u) override;
};

// colour1 = the first ramp's lookup, colour0 = the second's.
class Color final : public Affector {
public:
    Ramp<RGBA> color1_ramp;
    Ramp<RGBA> color0_ramp;
    void update(Update u) override;
};

// Each velocity component is multiplied by base to the power dt.
class Drag final : public Affector {
public:
    float base = 1;
    explicit Drag(float b = 1) : base(b) {}
    void update(Update u) override;
};

// Places, turns and fades the three rings of the save-point effect; a
// particle's user value is its ring number (0, 1 or 2).
class SaveTechAffector final : public Affector {
public:
    void update(Update u) override;
};

// The rotation about x, then y, then z, as a row-vector matrix (elements
// 4 * row + column).
void mtx_rotate_xyz(float* out, float ax, float ay, float az);

}  // namespace qar
