#include "entities/bullet.hpp"

#include <boost/random/uniform_int_distribution.hpp>
#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/affectors.hpp"
#include "engine/signals.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* Bullet_a = nullptr;
const char* const Bullet_cat = "Hidden";
int bullet_speed = EngineConfig::subdiv / 24;

namespace {

constexpr int subdiv = EngineConfig::subdiv;
constexpr int mirror_radius = 3 * subdiv / 8;  // splitter and diagonal mirrors
constexpr int round_radius = subdiv / 3;       // round deflector
constexpr int shift_radius = subdiv / 6;       // phase shift
constexpr int spread_limit = subdiv / 8;       // sideways spread of a fired bullet


std::int64_t length_squared(Coord d) { return std::int64_t(d.x) * d.x + std::int64_t(d.y) * d.y; }

// Float to int, truncating toward zero; out-of-range values saturate
// instead of being undefined.
std::int32_t truncate(float f) {
    if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

// Past the rising diagonal (the bit-1 mirror), with tolerance t.
bool past_rising(Coord d, Coord v, int t) {
    if (v.x > 0) return d.x > d.y - t;
    if (v.x < 0) return d.x < d.y + t;
    if (v.y > 0) return d.y > d.x - t;
    if (v.y < 0) return d.y < d.x + t;
    return false;  // a bullet at rest never turns
}

// Past the falling diagonal (the bit-2 mirror), with tolerance t.
bool past_falling(Coord d, Coord v, int t) {
    if (v.x > 0) return d.x + d.y > -t;
    if (v.x < 0) return d.x + d.y < t;
    if (v.y > 0) return d.x + d.y > -t;
    if (v.y < 0) return d.x + d.y < t;
    return false;
}

}  // namespace

int get_max_bullets(const Map* map) { return map->version < 2 ? 10 : 25; }
int count_bullets(const Map* map) { return map->bullets; }

// The round deflector. An axial bullet goes straight back; a diagonal one
// bounces off a circle around the cell's centre, in single-precision floats
// with the length taken in double precision: replays depend on these steps
// exactly (this file is built without floating-point contraction).
//
// Rule: a diagonal bullet exactly at the centre has no direction to the
// centre to reflect along; it is sent straight back like an axial one, so
// the deflector always acts and never divides by zero.
Coord round_deflect(Coord d, Coord v) {
    if (v.x == 0 || v.y == 0) return {-v.x, -v.y};
    const std::int64_t d2 = length_squared(d);
    if (d2 == 0) return {-v.x, -v.y};
    const float len = static_cast<float>(std::sqrt(static_cast<double>(d2)));
    const float nx = static_cast<float>(d.x) / len;
    const float ny = static_cast<float>(d.y) / len;
    const float k = 2.0f * (nx * static_cast<float>(v.x) + ny * static_cast<float>(v.y));
    const float rx = static_cast<float>(v.x) - nx * k;
    const float ry = static_cast<float>(v.y) - ny * k;
    return {truncate(rx), truncate(ry)};
}

void Bullet::save(std::ostream& os) const {
    write(os, position);
    write(os, velocity);
    write_u8(os, flags);
}

void Bullet::load(std::istream& is, GridRef) {
    position = read_coord(is);
    velocity = read_coord(is);
    flags = static_cast<std::uint8_t>(read_u8(is));
    if (!in_record_bounds(position, max_record_position) || !in_record_bounds(velocity, max_record_speed + 1))
        is.setstate(std::ios_base::failbit);
    loading_ = true;
}

void Bullet::on_add() {
    Map* map = get_map();
    const int before = map->bullets;
    const bool loading = loading_;
    loading_ = false;
    if (before >= get_max_bullets(map)) {
        // Firing never gets here; only a file that holds more live bullets
        // than its limit does, and such a file is corrupt.
        if (loading) throw CorruptFile();
        throw std::logic_error("Too many bullets");
    }
    map->bullets = before + 1;
    if (before == 0) get_bullet_safety_signal().raise(map, true);
    activate();
}

void Bullet::on_die() {
    bullet_died.raise(*this);
    Map* map = get_map();
    MovableEntity::on_die();
    if (!map) return;
    if (--map->bullets == 0) get_bullet_safety_signal().raise(map, false);
}

void Bullet::blocked() {
    die();
    bullet_blocked.raise(*this);
}

bool Bullet::passable_at(GridRef to) const {
    Map* map = get_map();
    Map::Cell& cell = map->get_cell(to);
    if (cell.has_tile()) {
        TileBinding tile(cell.tile, to);
        if (!tile->e_can_enter(*this)) return false;
    }
    bool ok = true;
    map->walk_entities(cell, [&](ListEntity& e) {
        if (ok && &e != this && !e.e_can_enter(*this)) ok = false;
    });
    return ok;
}

void Bullet::on_change_square(GridRef from, GridRef to) {
    Map* map = get_map();
    // A bullet that dies here is told nothing more: it has left the play.
    if (!map->is_in_bounds(to)) {
        blocked();
        return;
    }
    if (!(from == to)) map->for_entities_at(from, [&](Entity& e) { e.e_leave(*this); });
    if (!passable_at(to)) {
        blocked();
        return;
    }
    // Everyone in the cell is told, also after one of them killed the bullet.
    map->for_entities_at(to, [&](Entity& e) {
        if (&e != this) e.e_enter(*this);
    });
    MovableEntity::on_change_square(from, to);
    set_deflected_flag(false);
    set_shifted_flag(false);
}

void Bullet::e_cross_into(GridMover& mover) {
    const Bullet& self = *this;
    if (mover.e_can_enter(self))
        mover.e_enter(*this);
    else
        blocked();
}

void Bullet::shift() {
    set_phase_flag(!get_phase_flag());
    set_shifted_flag(true);
    bullet_phased.raise(*this);
}

void Bullet::process() {
    Map* map = get_map();
    const GridRef cell = position.square();
    const std::uint8_t bits = map->get_cell(cell).affectors;
    const Coord centre = cell.center();
    const Coord d = position - centre;
    const std::int64_t d2 = length_squared(d);
    auto within = [d2](std::int64_t r) { return d2 <= r * r; };

    if (!get_deflected_flag()) {
        constexpr int split = Affectors::MirrorF | Affectors::MirrorB;
        if ((bits & split) == split) {
            // The splitter: the bullet keeps its course and unphased bullets
            // leave on both sides.
            if (within(mirror_radius)) {
                const int a = quantize(velocity).angle();
                const int opposite = (a + 2) % 4;
                for (int k = 0; k < 4; ++k)
                    if (k != a && k != opposite) do_fire(map, cell, Direction(k));
                set_deflected_flag(true);
                pmanip_fired.raise(cell);
            }
        } else if (((bits & Affectors::PhaseMatch) != 0) == get_phase_flag()) {
            const int tolerance = map->version >= 7 ? subdiv / 12 : 0;
            // Turning at a diagonal mirror pulls the bullet back toward the
            // line it turns on; how far depends on the rules version.
            auto correct = [&](Coord before) {
                if (map->version >= 15) {
                    position.x += (centre.x - position.x) / 4;
                    position.y += (centre.y - position.y) / 4;
                } else if (map->version >= 7) {
                    position -= before;
                }
            };
            auto deflected = [&] {
                bullet_deflected.raise(*this);
                set_deflected_flag(true);
            };
            if ((bits & Affectors::MirrorF) && within(mirror_radius) && past_rising(d, velocity, tolerance)) {
                correct(velocity);
                velocity = {velocity.y, velocity.x};
                deflected();
            }
            if ((bits & Affectors::MirrorB) && within(mirror_radius) && past_falling(d, velocity, tolerance)) {
                correct(velocity);
                velocity = {-velocity.y, -velocity.x};
                deflected();
            }
            if ((bits & Affectors::Round) && within(round_radius)) {
                velocity = round_deflect(d, velocity);
                deflected();
            }
        }
    }

    if ((bits & Affectors::Phase) && !get_shifted_flag() && within(shift_radius)) shift();

    Coord step = velocity;
    if (bits & Affectors::Slow) {
        step.x /= 2;
        step.y /= 2;
    }
    if (bits & Affectors::Fast) {
        step.x *= 2;
        step.y *= 2;
    }
    update_position(position + step);
    if (!is_dead()) moved();
}

Bullet* do_fire(Map* map, GridRef cell, Direction dir) {
    MapScope scope(map);
    if (map->bullets >= get_max_bullets(map)) return nullptr;
    Coord start = cell.center() + Coord{dir.x, dir.y} * (subdiv / 2 + 1);
    boost::random::uniform_int_distribution<int> draw(-spread_limit, spread_limit);
    int sum = 0;
    for (int i = 0; i < 8; ++i) sum += draw(map->rng);
    const int spread = sum / 8;
    const Coord velocity = Coord{dir.x, dir.y} * bullet_speed;
    if (velocity.y != 0) start.x += spread;
    if (velocity.x != 0) start.y += spread;
    auto* bullet = new Bullet();
    bullet->position = start;
    bullet->velocity = velocity;
    map->add_entity(bullet, false);
    return bullet;
}

namespace {
struct Registration {
    Registration() { Bullet_a = register_entity<Bullet>("Bullet", Bullet_cat); }
} registration;
}  // namespace
}  // namespace qar::ent
