/*
 * Runs the endless level. It keeps the player's room path and, on each arrival past 12 cells from
 * the centre, moves the player 25 cells back, extends or shortens the path and rebuilds the room
 * at the origin. The room is chosen from the path's hash, which seeds the shared generator before
 * the draw, so the same path always gives the same choice. init_map resets the path after a map is
 * adopted, and update needs the current map to cover the room's area.
 */
#include "campaign/Superstructure.hpp"

#include <boost/random/uniform_int_distribution.hpp>
#include <cstdio>
#include <ostream>

#include "campaign/Rooms.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "shell/log.hpp"
#include "entities/player.hpp"

namespace qar {

Superstructure g_superstructure;
boost::random::mt19937 rng;

// The distribution's bounds are inclusive, so draw(8) yields 0 to 8, which is nine outcomes.
int draw(int n) { return boost::random::uniform_int_distribution<int>(0, n)(rng); }

std::uint32_t Hypercoord::hash() const {
    std::uint32_t h = 0xFFFFFFFFu;
    // Each step takes two bits, so 16 steps push out every starting one bit. For a single step up
    // (angle 0) the hash is 0xFFFFFFFF shifted by two, which is 0xFFFFFFFC.
    for (int i = 0; i < len_; ++i) h = h << 2 | std::uint32_t(steps_[i].angle());
    return h;
}

int Hypercoord::count(Direction d) const {
    int n = 0;
    for (int i = 0; i < len_; ++i)
        if (steps_[i] == d) ++n;
    return n;
}

Direction Hypercoord::dir(int i) const { return i < 0 || i >= len_ ? Direction::nowhere : steps_[i]; }

Hypercoord Hypercoord::operator+(Direction d) const {
    Hypercoord h = *this;
    // Going back the way one came shortens the path. Up then down leaves the empty path, whose
    // hash, and so whose room, equals the start's.
    if (len_ > 0 && d == -last_dir()) {
        h.steps_[--h.len_] = Direction::nowhere;
    } else if (len_ < max_len) {
        // Once the path holds max_len steps, further steps are dropped and update builds the
        // sealed end.
        h.steps_[h.len_++] = d;
    }
    return h;
}

void Hypercoord::print(std::ostream& os) const {
    for (int i = 0; i < len_; ++i) os << steps_[i].angle() << ";";
}

bool operator==(const Hypercoord& a, const Hypercoord& b) {
    if (a.len_ != b.len_) return false;
    for (int i = 0; i < a.len_; ++i)
        if (!(a.steps_[i] == b.steps_[i])) return false;
    return true;
}

std::ostream& operator<<(std::ostream& os, const Hypercoord& h) {
    h.print(os);
    return os;
}

void Superstructure::init_map() {
    if (!enabled) return;
    coord = Hypercoord();
    update();
}

void Superstructure::update() {
    // A map that does not hold the room's area gets no room: the builders
    // would place pieces outside the map.
    Map* map = Map::current();
    if (!map || !map->is_in_bounds({-4, -4}) || !map->is_in_bounds({4, 9})) {
        log << "Endless level: the map does not hold the room at the origin\n";
        return;
    }
    const std::uint32_t h = coord.hash();
    rng.seed(h);
    // Seeding right before the draw makes x depend only on the path; the room builders reseed on
    // their own.
    const int x = draw(8);
    std::printf("hash=%i\n x=%i\n", static_cast<int>(h), x);
    std::fflush(stdout);

    const int rights = coord.count(Direction::right);
    const int lefts = coord.count(Direction::left);
    // The order of the tests matters. A full path is sealed and the empty path is the start room
    // before any counts are checked. One right and one left gives mine_field, two rights and one
    // left gives lr_room, and x is used only when no count rule applies.
    if (coord.len() == Hypercoord::max_len) return sealed_end();
    if (coord.len() == 0) return start_room();
    if (rights > 0 && rights == lefts) return mine_field();
    if (rights > 0 && (rights == 2 * lefts || lefts == 2 * rights)) return lr_room(coord);
    switch (x) {
    case 0:
    case 1: return small_enemy(coord);
    case 2:
    case 3: return mini_flyers(coord);
    case 4:
    case 5: return chasm(coord);
    case 6: return small();
    case 7: return guard_station(coord);
    default: return;  // the area keeps the room it held
    }
}

void Superstructure::shift(ent::Player& player, GridRef d) {
    GridMover& mover = player;
    // The player is relocated first, and each listener then gets the same offset.
    mover.set_location(mover.get_position().square() + d);
    for (const auto& listener : listeners) listener(d);
}

void Superstructure::player_arrive(ent::Player& player) {
    if (!enabled) return;
    // Rooms repeat every 25 cells: a player past 12 cells from the centre
    // is in the next room's area.
    constexpr int edge = 13;
    constexpr int period = 25;
    const GridRef s = static_cast<GridMover&>(player).get_position().square();
    // The start room has no way up: its top leads back out of the level.
    if (s.y >= edge && coord.len() > 0) {
        // For example, a player at y = 13 lands at y = -12, just inside the opposite edge.
        shift(player, {0, -period});
        coord += Direction::up;
        update();
    } else if (s.y <= -edge) {
        shift(player, {0, period});
        coord += Direction::down;
        update();
    }
    // The horizontal test is independent of the vertical one, so leaving at a corner wraps and
    // rebuilds twice. Both tests use s, read before either shift.
    if (s.x >= edge) {
        shift(player, {-period, 0});
        coord += Direction::right;
        update();
    } else if (s.x <= -edge) {
        shift(player, {period, 0});
        coord += Direction::left;
        update();
    }
}

}  // namespace qar
