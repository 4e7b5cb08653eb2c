// Onion walls burst when shot or excited: floor, a plain explosion and twelve
// crazy bullets in a fixed star. A crazy bullet bounces off what it may not
// enter, four times; the fifth time it dies.
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* Onion_a = nullptr;
Archetype* CrazyBullet_a = nullptr;
const char* const Onion_cat = "Fixtures";
const char* const CrazyBullet_cat = "Hidden";

class CrazyBullet : public Bullet {
public:
    static constexpr int count_shift = 3;
    static constexpr int max_bounces = 4;

    const Archetype* get_archetype() const override { return CrazyBullet_a; }
    void update_position(Coord c) override;

    int bounces() const { return flags >> count_shift; }
};

class Onion : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return Onion_a; }
    void on_shot(Bullet& bullet) override {
        bullet.die();
        go(&bullet);
    }
    void e_excite() override { go(nullptr); }
    void go(Bullet* shooter);
};

// One crazy bullet from origin + offset, moving offset / 10 per tick, with
// the shooter's phase; nothing at the bullet limit.
void onion_fire_rad(Map* map, Bullet* shooter, Coord origin, Coord offset) {
    if (count_bullets(map) >= get_max_bullets(map)) return;
    auto* b = new CrazyBullet();
    b->position = origin + offset;
    b->velocity = {offset.x / 10, offset.y / 10};
    if (shooter) b->set_phased(shooter->is_phased());
    map->add_entity(b, false);
}

void Onion::go(Bullet* shooter) {
    Map* map = get_map();
    const GridRef cell = position;
    const Coord centre = cell.center();
    become_floor();
    explode(map, cell, 0);
    constexpr int h = EngineConfig::subdiv / 2;
    constexpr int a = 4 * h / 5, b = 5 * h / 6, c = 2 * h / 5;
    static constexpr Coord star[12] = {{-a, -a}, {-b, -c}, {-c, -b}, {-a, a}, {-b, c}, {-c, b},
                                       {a, -a},  {b, -c},  {c, -b},  {a, a},  {b, c},  {c, b}};
    for (const Coord& offset : star) onion_fire_rad(map, shooter, centre, offset);
}

void CrazyBullet::update_position(Coord next) {
    const Coord old = position;
    position = next;
    if (passable_at(next.square())) return;
    const int n = bounces();
    // A count above four can only come from a damaged file: it dies too.
    if (n + 1 > max_bounces) {
        die();
        return;
    }
    flags = static_cast<std::uint8_t>((flags & ((1 << count_shift) - 1)) | ((n + 1) << count_shift));
    position = old;
    const bool a = passable_at(Coord{old.x - velocity.x, old.y + velocity.y}.square());
    const bool b = passable_at(Coord{old.x + velocity.x, old.y - velocity.y}.square());
    if (b && !a)
        velocity.y = -velocity.y;
    else if (a && !b)
        velocity.x = -velocity.x;
    else
        velocity = {-velocity.x, -velocity.y};
    bullet_bounced.raise(*this);
}

namespace {
struct Registration {
    Registration() {
        Onion_a = register_tile<Onion>("Onion", Onion_cat);
        CrazyBullet_a = register_entity<CrazyBullet>("CrazyBullet", CrazyBullet_cat);
    }
} registration;
}  // namespace
}  // namespace qar::ent
