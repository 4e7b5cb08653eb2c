#pragma once
// Teleport pads: floor tiles that move a grid mover elsewhere the moment it
// arrives. A round-robin pad sends it to the next round-robin pad in column
// order; a numbered entry pad to the nearest usable exit pad of its number.
// Every pad has an ice variant that also makes its cell icy.
#include "entities/fixtures.hpp"

namespace qar::ent {

extern Archetype* TRR_a;
extern Archetype* T1In_a;
extern Archetype* T1Out_a;
extern Archetype* T2In_a;
extern Archetype* T2Out_a;
extern Archetype* T3In_a;
extern Archetype* T3Out_a;
extern Archetype* IceTRR_a;
extern Archetype* IceT1In_a;
extern Archetype* IceT1Out_a;
extern Archetype* IceT2In_a;
extern Archetype* IceT2Out_a;
extern Archetype* IceT3In_a;
extern Archetype* IceT3Out_a;

// The ice variant of a plain pad kind; null for every other kind.
const Archetype* ice_version(const Archetype* kind);

class TBase : public BaseFloor {
public:
    void on_add() override;
    void on_die() override;
    virtual bool is_ice() const { return false; }
};

class Teleport : public TBase {
public:
    void e_arrive(GridMover& mover) override;
    // Where the mover should go; the pad's own cell means it stays.
    virtual GridRef get_destination(GridMover& mover) { return position; }
};

// An exit pad: passive.
class Destination : public TBase {};

class TRR : public Teleport {
public:
    const Archetype* get_archetype() const override { return TRR_a; }
    GridRef get_destination(GridMover& mover) override;
};

// Entry pad number N: to the nearest usable exit of the same number.
template <int N>
class TIn : public Teleport {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    GridRef get_destination(GridMover& mover) override;
};

template <int N>
class TOut : public Destination {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
};

// The ice variant of a pad kind: the same rules, and the ice bit on its cell.
template <class Pad>
class IceOf : public Pad {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    const Archetype* e_combine_with(const Archetype* kind) const override { return ice_version(kind); }
    bool is_ice() const override { return true; }
};

// The cell nearest to the pad (in rings of growing distance) that holds an
// exit of either kind, that the mover can walk into and that holds no player;
// the pad's own cell when there is none.
GridRef find_exit(Map* map, GridRef pad, const GridMover& mover, const Archetype* out,
                  const Archetype* ice_out);

}  // namespace qar::ent
