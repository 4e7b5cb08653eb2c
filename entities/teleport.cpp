/*
 * Moves a grid mover the moment it arrives on a pad: e_arrive asks get_destination for a cell and
 * relocates the mover unless that cell is the pad's own or one the mover cannot walk into.
 * Round-robin pads scan onward in column order, entry pads search outward in square rings for an
 * exit of their number, and ice pads keep their cell's ice bit set while they live.
 */
#include "entities/teleport.hpp"

#include <algorithm>

#include "engine/Archetype.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/affectors.hpp"
#include "engine/signals.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* TRR_a = nullptr;
Archetype* T1In_a = nullptr;
Archetype* T1Out_a = nullptr;
Archetype* T2In_a = nullptr;
Archetype* T2Out_a = nullptr;
Archetype* T3In_a = nullptr;
Archetype* T3Out_a = nullptr;
Archetype* IceTRR_a = nullptr;
Archetype* IceT1In_a = nullptr;
Archetype* IceT1Out_a = nullptr;
Archetype* IceT2In_a = nullptr;
Archetype* IceT2Out_a = nullptr;
Archetype* IceT3In_a = nullptr;
Archetype* IceT3Out_a = nullptr;

namespace {
// One byte wide, to match the cell affectors field it is or-ed into and masked out of.
constexpr std::uint8_t ice_bit = Affectors::Ice;
}

const Archetype* ice_version(const Archetype* kind) {
    // Keeps a null kind from matching a table entry whose archetype is still null.
    if (!kind) return nullptr;
    const std::pair<const Archetype*, const Archetype*> table[] = {
        {T1In_a, IceT1In_a},   {T1Out_a, IceT1Out_a}, {T2In_a, IceT2In_a}, {T2Out_a, IceT2Out_a},
        {T3In_a, IceT3In_a},   {T3Out_a, IceT3Out_a}, {TRR_a, IceTRR_a},
    };
    for (const auto& [plain, ice] : table)
        if (kind == plain) return ice;
    return nullptr;
}

void TBase::on_add() {
    if (is_ice()) get_map()->get_cell(position).affectors |= ice_bit;
}

void TBase::on_die() {
    if (is_ice())
        if (Map* map = get_map()) map->get_cell(position).affectors &= static_cast<std::uint8_t>(~ice_bit);
    BaseFloor::on_die();
}

void Teleport::e_arrive(GridMover& mover) {
    const GridRef s = position;
    const GridRef d = get_destination(mover);
    if (d == s || !mover.can_walk(d)) return;
    mover.set_location(d);
    teleported.raise(mover, d, s);
}

GridRef TRR::get_destination(GridMover& mover) {
    Map* map = get_map();
    const GridRef size = map->get_size(), o = map->get_origin();
    const int h = size.y;
    const int n = size.x * size.y;
    const GridRef s = position;
    if (n <= 0) return s;
    // Cells are numbered up each column, column by column from the left.
    const int p = (s.x + o.x) * h + (s.y + o.y);
    // The last candidate, i = n, is the pad's own cell, which e_arrive treats as staying put.
    for (int i = 1; i <= n; ++i) {
        const int k = (p + i) % n;
        const GridRef t{k / h - o.x, k % h - o.y};
        if (MapUtils::has_either(map, t, TRR_a, IceTRR_a) && mover.can_walk(t)) return t;
    }
    return s;
}

GridRef find_exit(Map* map, GridRef s, const GridMover& mover, const Archetype* out, const Archetype* ice_out) {
    auto usable = [&](GridRef c) {
        return MapUtils::has_either(map, c, out, ice_out) && mover.can_walk(c) && !MapUtils::has(map, c, Player_a);
    };
    if (usable(s)) return s;
    const int rings = std::max(map->get_size().x, map->get_size().y);
    // Ring i visits its 8i border cells once each: 2i offsets from -i to i-1 on each of four
    // sides.
    for (int i = 1; i <= rings; ++i)
        // Offsets along the side 0, -1, 1, -2, 2, ..., -i; per offset the
        // sides in the order up, left, down, right.
        for (int k = 0; k < 2 * i; ++k) {
            const int m = (k % 2 == 0) ? k / 2 : -(k + 1) / 2;
            for (int angle = 0; angle < 4; ++angle) {
                const Direction d(angle);
                const GridRef c{s.x + d.x * m + d.y * i, s.y + d.y * m - d.x * i};
                if (usable(c)) return c;
            }
        }
    return s;
}

template <int N>
GridRef TIn<N>::get_destination(GridMover& mover) {
    // The ice entry pad inherits this, so either entry kind leads to exits of either kind.
    return find_exit(get_map(), this->position, mover, TOut<N>::archetype, IceOf<TOut<N>>::archetype);
}

namespace {

template <class Pad>
Archetype* reg(const char* name) {
    // Sets the class's static archetype, which get_archetype and TIn::get_destination read, and
    // returns it for the global.
    return Pad::archetype = register_tile<Pad>(name, "Transport");
}

struct Registration {
    Registration() {
        TRR_a = register_tile<TRR>("TRR", "Transport");
        T1In_a = reg<TIn<1>>("T1In");
        T1Out_a = reg<TOut<1>>("T1Out");
        T2In_a = reg<TIn<2>>("T2In");
        T2Out_a = reg<TOut<2>>("T2Out");
        T3In_a = reg<TIn<3>>("T3In");
        T3Out_a = reg<TOut<3>>("T3Out");
        IceTRR_a = reg<IceOf<TRR>>("IceTRR");
        IceT1In_a = reg<IceOf<TIn<1>>>("IceT1In");
        IceT1Out_a = reg<IceOf<TOut<1>>>("IceT1Out");
        IceT2In_a = reg<IceOf<TIn<2>>>("IceT2In");
        IceT2Out_a = reg<IceOf<TOut<2>>>("IceT2Out");
        IceT3In_a = reg<IceOf<TIn<3>>>("IceT3In");
        IceT3Out_a = reg<IceOf<TOut<3>>>("IceT3Out");
    }
} registration;

}  // namespace
}  // namespace qar::ent
