#include "entities/bullet.hpp"

#include <istream>
#include <ostream>
#include <stdexcept>

#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/signals.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* Bullet_a = nullptr;
const char* const Bullet_cat = "Hidden";
int bullet_speed = EngineConfig::subdiv / 24;

int get_max_bullets(const Map* map) { return map->version < 2 ? 10 : 25; }
int count_bullets(const Map* map) { return map->bullets; }

void Bullet::save(std::ostream& os) const {
    write(os, position);
    write(os, velocity);
    write_u8(os, flags);
}

void Bullet::load(std::istream& is, GridRef) {
    position = read_coord(is);
    velocity = read_coord(is);
    flags = static_cast<std::uint8_t>(read_u8(is));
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
    Map* map = get_map();
    MovableEntity::on_die();
    if (!map) return;
    if (--map->bullets == 0) get_bullet_safety_signal().raise(map, false);
}

namespace {
struct Registration {
    Registration() { Bullet_a = register_entity<Bullet>("Bullet", Bullet_cat); }
} registration;
}  // namespace
}  // namespace qar::ent
