#pragma once
// The diagonal mover: a hazard that glides diagonally in fine steps and
// bounces off whatever refuses diagonal movers. It is no grid mover and no
// enemy: the motion resolver never sees it and the enemy counter ignores it.
#include "engine/Entity.hpp"

namespace qar::ent {

extern Archetype* Diag_a;
extern const char* const Diag_cat;
// Fine units per tick on each axis: subdiv / 18 with integer division (227).
extern int diag_speed;

class Diag : public MovableEntity {
public:
    Coord velocity{0, 0};
    Coord position{0, 0};

    const Archetype* get_archetype() const override { return Diag_a; }
    void save(std::ostream& os) const override;
    void load(std::istream& is, GridRef square) override;
    Coord get_position() const override { return position; }
    bool e_is_deadly() const override { return true; }
    // Every insertion, a load's too, sets it moving toward +x and +y.
    void on_add() override;
    void on_die() override { FatEntity::on_die(); }
    void set_location(GridRef g) override { position = g.center(); }
    void process() override;
};

// Something in the nine cells around the Diag refuses diagonal movers and
// its one-cell box touches or overlaps the Diag's.
bool hit(const Diag& diag);

}  // namespace qar::ent
