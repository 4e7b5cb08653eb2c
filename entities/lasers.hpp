#pragma once
// Lasers: pads that emit while a mover stands on them, turrets that emit for
// good, and the beam, a chain of one LaserBeam entity per cell. The kinds and
// their records are here; the tracing rules arrive with the laser family.
#include "engine/Entity.hpp"

namespace qar::ent {

extern Archetype* LaserBeam_a;

// One cell of a beam: where it came from (back) and where it goes on (out).
class LaserBeam : public StaticEntity {
public:
    Direction back = Direction::nowhere;
    Direction out = Direction::nowhere;
    GridRef location{0, 0};

    const Archetype* get_archetype() const override { return LaserBeam_a; }
    void save(std::ostream& os) const override;
    void load(std::istream& is, GridRef square) override;
    Coord get_position() const override { return location.center(); }
    void set_location(GridRef g) override { location = g; }
    bool e_can_enter(const Diag&) const override { return false; }
};

}  // namespace qar::ent
