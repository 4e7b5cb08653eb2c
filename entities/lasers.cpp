#include "entities/lasers.hpp"

#include <istream>
#include <ostream>

#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* LaserBeam_a = nullptr;

void LaserBeam::save(std::ostream& os) const {
    write(os, back);
    write(os, out);
}

void LaserBeam::load(std::istream& is, GridRef square) {
    back = read_direction(is);
    out = read_direction(is);
    set_location(square);
}

namespace {

class Laser : public BaseFloor {};

// A permanent emitter: stops bullets and movers, opaque to beams.
class Turret : public FatTile {
public:
    bool e_can_enter(const Bullet&) const override { return false; }
    bool e_can_enter(const GridMover&) const override { return false; }
    bool e_is_transparent() const override { return false; }
};

struct Registration {
    Registration() {
        register_plain_tile<Laser, "LasU">("Guns");
        register_plain_tile<Laser, "LasD">("Guns");
        register_plain_tile<Laser, "LasL">("Guns");
        register_plain_tile<Laser, "LasR">("Guns");
        register_plain_entity<Turret, "TurU">("Guns");
        register_plain_entity<Turret, "TurD">("Guns");
        register_plain_entity<Turret, "TurL">("Guns");
        register_plain_entity<Turret, "TurR">("Guns");
        LaserBeam_a = register_entity<LaserBeam>("LaserBeam", "Hidden");
    }
} registration;

}  // namespace
}  // namespace qar::ent
