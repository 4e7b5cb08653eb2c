#pragma once
// One-way gates: floor tiles with a direction. A closed gate admits a mover
// only from the cell behind it, going its way; the moment one crosses in,
// the whole run of identical gates beside it (the line through the gate at
// right angles to its direction) opens. An open run lets everything through
// and closes again when a mover leaves it with every gate of the run free.
#include <array>

#include "entities/fixtures.hpp"

namespace qar::ent {

// The end marker of the run buffer (not GridRef::invalid).
inline constexpr GridRef run_end{65536, 65536};
inline constexpr int max_run = 1000;

// The run found by the last search: its cells from the end in direction p
// toward the other end, then run_end when shorter than max_run. One buffer
// for the whole program, so a search allocates nothing.
extern std::array<GridRef, max_run> network;

class OneWayJ : public BaseFloor {
public:
    bool e_can_enter(const Bullet&) const override { return is_open(); }
    bool e_can_enter(const GridMover& m) const override;
    void e_enter(GridMover& m) override;
    bool e_is_transparent() const override { return is_open(); }

    virtual Direction get_direction() const = 0;
    virtual bool is_open() const = 0;
    // Turns the gate into its counterpart of the same direction.
    virtual void flip() = 0;
};

class OneWayC : public OneWayJ {
public:
    bool is_open() const override { return false; }
    void e_cross_into(GridMover& m) override;
};

class OneWayO : public OneWayJ {
public:
    bool is_open() const override { return true; }
    void e_cellmate_died(Entity& e) override;
    void e_cross_out_of(GridMover& m) override;

private:
    void close(GridMover& leaving);
};

// The gate of one state and direction (by angle: up 0, left 1, down 2, right 3).
template <bool Open, int Angle>
class OneWay : public std::conditional_t<Open, OneWayO, OneWayC> {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    Direction get_direction() const override { return Direction(Angle); }
    void flip() override { this->become(OneWay<!Open, Angle>::archetype); }
};

// Fills `network` with the run of the gate at its cell.
void find_network(const OneWayJ& gate);

}  // namespace qar::ent
