#pragma once
// The motion resolver: once per tick it turns what every resting mover wants
// (floor force, intent), pushes, drags and drones following into moves, and
// decides every conflict. Stored replays replay levels through it, so every
// order, tie-break and version gate here is part of what they mean.
#include <cstdint>

#include "engine/GridMover.hpp"

namespace qar {

// The per-direction status bits of a grid mover.
namespace motion {
constexpr std::uint8_t open = 0x01;        // waits in the open queue
constexpr std::uint8_t closed = 0x02;      // tentatively accepted
constexpr std::uint8_t blocked = 0x04;     // refused for the rest of the resolution
constexpr std::uint8_t contention = 0x08;  // next to a cell several movers want
constexpr std::uint8_t fallback = 0x10;    // held back until the own force is blocked
constexpr std::uint8_t strength_mask = 0xe0;
constexpr int strength_shift = 5;

inline int strength_of(std::uint8_t status) { return (status & strength_mask) >> strength_shift; }
}  // namespace motion

// What the resolver did since the counters were last cleared, for the
// benchmarks: resolutions (ticks), passes over the requests, movers
// visited (seeded or examined), and of those the visits in the passes after
// a resolution's first (the price of starting again after refusals).
struct ResolverCounters {
    std::uint64_t resolutions = 0;
    std::uint64_t passes = 0;
    std::uint64_t visits = 0;
    std::uint64_t revisits = 0;
};
ResolverCounters& resolver_counters();

// Raises std::logic_error "Unreachable code reached": an impossible state.
[[noreturn]] void unreachable();

}  // namespace qar
