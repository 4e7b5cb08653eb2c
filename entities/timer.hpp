#pragma once
// Timers: rules that must act some ticks later arm a timer on a cell; the
// hidden "Timer" entity counts down and then sends e_timer to everything in
// the cell.
#include "engine/Entity.hpp"

namespace qar::ent {

extern Archetype* Timer_a;
extern const char* const Timer_cat;

class Timer : public FatTile {
public:
    // Ticks still to count; the timer fires in the tick it reaches 0. A timer
    // that is never armed fires at its first processing.
    std::int32_t time = 1;

    const Archetype* get_archetype() const override { return Timer_a; }
    void save(std::ostream& os) const override;
    void load(std::istream& is, GridRef square) override;
    void on_add() override { activate(); }
    void process() override;

    void set_time(int ticks) { time = ticks < 1 ? 1 : ticks; }
    void happen();
};

// Arms the timer of a cell: re-arms a live one (unless keep is non-zero),
// else spawns a new one.
void set_timer(Map* map, GridRef cell, int ticks, int keep);

}  // namespace qar::ent
