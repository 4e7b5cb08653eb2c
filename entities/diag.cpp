/*
 * The Diag moves by its velocity each tick and keeps that step unless something refusing it
 * touches its new box. It then probes each axis reversed alone, flips the velocity components the
 * probes call for, and stays where it was for that tick. Loading checks the stored position and
 * velocity against the record limits.
 */
#include "entities/diag.hpp"

#include <cstdlib>
#include <istream>
#include <ostream>

#include "engine/Map.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* Diag_a = nullptr;
const char* const Diag_cat = "Enemies";
int diag_speed = 0;

void Diag::save(std::ostream& os) const {
    write(os, position);
    write(os, velocity);
}

void Diag::load(std::istream& is, GridRef) {
    position = read_coord(is);
    velocity = read_coord(is);
    // A position or velocity outside the record limits fails the stream instead of being kept.
    if (!in_record_bounds(position, max_record_position) || !in_record_bounds(velocity, max_record_speed + 1))
        is.setstate(std::ios_base::failbit);
}

void Diag::on_add() {
    velocity = Coord{diag_speed, diag_speed};
    activate();
}

bool hit(const Diag& diag) {
    Map* map = diag.get_map();
    const GridRef s = diag.position.square();
    // Boxes one cell wide centred on each position touch at a distance of
    // one cell; a graze at the very corner counts.
    auto touches = [&](const Entity& e) {
        const Coord d = e.get_position() - diag.position;
        return std::abs(d.x) <= EngineConfig::subdiv && std::abs(d.y) <= EngineConfig::subdiv;
    };
    // Only the Diag's own cell and its eight neighbours are searched.
    for (int y = s.y - 1; y <= s.y + 1; ++y)
        for (int x = s.x - 1; x <= s.x + 1; ++x) {
            bool blocked = false;
            map->for_entities_at({x, y}, [&](Entity& e) {
                // In each cell, the first entity that both refuses the Diag and touches its box
                // settles the answer.
                if (!blocked && !e.e_can_enter(diag) && touches(e)) blocked = true;
            });
            if (blocked) return true;
        }
    return false;
}

void Diag::process() {
    const Coord p0 = position;
    position = p0 + velocity;
    if (hit(*this)) {
        // Bounce: try each axis reversed alone; the Diag stays put this tick.
        position = Coord{p0.x + velocity.x, p0.y - velocity.y};
        const bool a = hit(*this);
        position = Coord{p0.x - velocity.x, p0.y + velocity.y};
        const bool b = hit(*this);
        position = p0;
        // For example, moving at (227,227) into a wall on the right, the y-reversed probe still
        // hits (a) and the x-reversed one clears (b false), so only x flips. When both probes hit
        // or both clear, both components flip.
        if (!a && b)
            velocity.y = -velocity.y;
        else if (a && !b)
            velocity.x = -velocity.x;
        else
            velocity = Coord{-velocity.x, -velocity.y};
    }
    // This runs on every tick, whether or not the Diag bounced.
    moved();
}

namespace {

struct Registration {
    Registration() {
        Diag_a = register_entity<Diag>("Diag", Diag_cat);
        // Integer division, so any remainder of subdiv is dropped.
        diag_speed = EngineConfig::subdiv / 18;
    }
} registration;

}  // namespace
}  // namespace qar::ent
