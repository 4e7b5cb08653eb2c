// The laser manipulator: lying on a cell it puts the splitter bits there, so
// bullets split in that cell, and it sends every beam laid through the cell
// on sideways as well.
#include "engine/Map.hpp"
#include "entities/item.hpp"
#include "entities/lasers.hpp"

namespace qar::ent {

Archetype* PManip_a = nullptr;
const char* const PManip_cat = "Guns";

class PManip : public Item {
public:
    const Archetype* get_archetype() const override { return PManip_a; }
    void e_enter(LaserBeam& beam) override;
};

// Branches share the incoming beam's back, so removing the incoming beam
// from its source removes them too. The first direction some beam of the
// cell already leaves in ends the split.
void PManip::e_enter(LaserBeam& incoming) {
    Map* map = get_map();
    const GridRef cell = get_position().square();
    const int back = incoming.back.angle();
    const int out = incoming.out.angle();
    for (int i = 0; i < 4; ++i) {
        if (i == back || i == out) continue;
        const Direction d(i);
        bool taken = false;
        map->for_entities_at(cell, [&](Entity& e) {
            if (!taken && is_kind(e, LaserBeam_a) && static_cast<LaserBeam&>(e).out == d) taken = true;
        });
        if (taken) return;
        auto* branch = new LaserBeam();
        branch->location = cell;
        branch->back = incoming.back;
        branch->out = d;
        map->add_entity(branch, false);
        branch->wake();
    }
}

namespace {
struct Registration {
    Registration() { PManip_a = register_item<PManip>("PManip", PManip_cat, nullptr, 3); }
} registration;
}  // namespace
}  // namespace qar::ent
