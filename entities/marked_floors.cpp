// Marked floors: plain floors that carry a number, a glyph or a path pattern
// for the level's look. In play each is exactly a Floor; they differ in their
// archetype (the drawing) and in the editor's variant step.
#include <array>
#include <string_view>
#include <utility>

#include "engine/Archetype.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

namespace {

constexpr std::array<const char*, 33> marked_names = {
    "FloorY5",     "FloorY10",    "FloorY3",  "FloorY6",  "FloorY12", "FloorY9",  "FloorN0",
    "FloorN1",     "FloorN2",     "FloorN3",  "FloorN4",  "FloorN5",  "FloorN6",  "FloorN7",
    "FloorN8",     "FloorN9",     "FloorGlyph1", "FloorGlyph2", "FloorHan1", "FloorHan2", "FloorOm",
    "FloorF1",     "FloorS1",     "FloorS2",  "Floor2R1", "Floor2R2", "Floor3R1", "Floor3R2",
    "Floor3R3",    "Floor3R4",    "Floor4",   "FloorCurve1", "FloorCurve2",
};

std::array<Archetype*, marked_names.size()> marked_a{};

// One class per mark, all written once.
template <std::size_t I>
class MarkedFloor : public Floor {
public:
    const Archetype* get_archetype() const override { return marked_a[I]; }
};

template <std::size_t... I>
void register_all(std::index_sequence<I...>) {
    ((marked_a[I] = register_tile<MarkedFloor<I>>(marked_names[I], Floor_cat)), ...);
}

// The variant cycles: each kind steps to the next of its cycle.
constexpr std::array<std::array<const char*, 4>, 6> cycles = {{
    {"FloorOm", "FloorF1", nullptr, nullptr},
    {"FloorY5", "FloorY10", nullptr, nullptr},
    {"FloorY3", "FloorY6", "FloorY12", "FloorY9"},
    {"Floor2R1", "FloorCurve1", nullptr, nullptr},
    {"Floor2R2", "FloorCurve2", nullptr, nullptr},
    {"Floor3R1", "Floor3R2", "Floor3R3", "Floor3R4"},
}};

const Archetype* next_variant(const Archetype* a) {
    for (const auto& cycle : cycles) {
        std::size_t n = 0;
        while (n < cycle.size() && cycle[n]) ++n;
        for (std::size_t i = 0; i < n; ++i)
            if (a->name == cycle[i]) return Archetype::get(cycle[(i + 1) % n]);
    }
    return nullptr;
}

}  // namespace

void register_marked_floors() { register_all(std::make_index_sequence<marked_names.size()>()); }

void Floor::e_variegate() {
    if (const Archetype* next = next_variant(get_archetype())) become(next);
}

}  // namespace qar::ent
