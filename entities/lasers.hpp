#pragma once
// Lasers: pads that emit while a mover stands on them, turrets that emit for
// as long as they exist, and the beam, a chain of one LaserBeam entity per
// cell that knows only where it came from and where it goes on. One tracing
// routine builds and tears the chain down, at most 60 cells per call; the
// rest follows at later walks over the map's active actors.
#include "engine/Entity.hpp"
#include "entities/fixtures.hpp"

namespace qar::ent {

extern Archetype* LaserBeam_a;
extern const char* const LaserBeam_cat;

// One cell of a beam: where it came from (back; nowhere marks a beam to be
// removed) and where it goes on (out; nowhere when blocked here).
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
    // A beam answers door pings: the doors learn where beams stand.
    void on_add() override;
    void on_die() override;
    void e_replace_with(Entity& replacement) override;
    void e_cellmate_placed(Entity& e) override { something_arrived(e); }
    void e_cellmate_died(Entity& e) override;
    void e_cellmate_transformed(Entity& e) override;
    bool e_can_enter(const Diag&) const override { return false; }
    void e_cross_into(GridMover& m) override;
    void e_cross_out_of(GridMover& m) override;
    void e_after_arrive(GridMover& m) override;
    void e_dropped_onto(Entity&) override;
    void e_picked_up_from(Entity&) override;
    // One run per wake: continue a removal or an extension, or re-check a
    // blockage.
    void process() override;

    // Activates the actor unless it is already active.
    void wake();
    // Removes the beam downstream; this cell's beam ends here.
    void extinguish();
    void something_arrived(Entity& e);

private:
    // Something opaque left: wake to re-check the blockage unless another
    // opaque mover is already heading in.
    void something_left(Entity& e);
};

// Laser pads: a floor that emits in dir() while a grid mover stands on it.
class Laser : public BaseFloor {
public:
    virtual Direction dir() const = 0;
    void e_arrive(GridMover&) override;
    void e_cross_out_of(GridMover&) override;
    void e_cellmate_died(Entity& e) override;
};

// A permanent emitter; stops bullets and movers and is opaque to beams.
class Turret : public FatTile {
public:
    virtual Direction dir() const = 0;
    void on_add() override { activate(); }
    void process() override;
    void on_die() override;
    bool e_can_enter(const Bullet&) const override { return false; }
    bool e_can_enter(const GridMover&) const override { return false; }
    bool e_is_transparent() const override { return false; }
};

// Every call from outside the tracer passes this budget.
constexpr int laser_budget = 60;

// Extends (on) or removes (off) the beam that leaves from in dir, at most
// budget cells in this call.
void project(Map* map, GridRef from, Direction dir, bool on, int budget = laser_budget);
// Where a beam travelling in dir leaves cell; nowhere when blocked there.
Direction get_influence(Map* map, GridRef cell, Direction dir);
void check_unblock(LaserBeam& beam);
void update_influence(LaserBeam& beam);

}  // namespace qar::ent
