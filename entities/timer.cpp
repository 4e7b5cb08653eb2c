#include "entities/timer.hpp"

#include <istream>
#include <ostream>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* Timer_a = nullptr;
const char* const Timer_cat = "Hidden";

void Timer::save(std::ostream& os) const { write_i32(os, time); }

void Timer::load(std::istream& is, GridRef square) {
    FatTile::load(is, square);
    // A count below 1 can only come from a damaged or crafted file; counting
    // down from it would never reach 0, so such a timer fires at its next
    // processing instead of never.
    set_time(read_i32(is));
}

void Timer::process() {
    if (--time == 0) {
        deactivate();
        happen();
    }
}

void Timer::happen() {
    Map* map = get_map();
    // From rules version 14 the timer dies before the events, so a handler
    // that re-arms the cell gets a fresh timer.
    const bool dies_first = map->version >= 14;
    if (dies_first) die();
    map->for_entities_at(get_position().square(), [](Entity& e) { e.e_timer(); });
    if (!dies_first) die();
}

void set_timer(Map* map, GridRef cell, int ticks, int keep) {
    MapScope scope(map);
    Timer* found = nullptr;
    const bool skip_dead = map->version >= 14;
    map->for_entities_at(cell, [&](Entity& e) {
        if (found || !is_kind(e, Timer_a) || (skip_dead && e.is_dead())) return;
        found = static_cast<Timer*>(&e);
    });
    if (found) {
        if (!keep) found->set_time(ticks);
        return;
    }
    EntityRef made = Timer_a->spawn(map, cell);
    static_cast<Timer&>(*made).set_time(ticks);
}

namespace {
struct Registration {
    Registration() { Timer_a = register_entity<Timer>("Timer", Timer_cat); }
} registration;
}  // namespace

}  // namespace qar::ent
