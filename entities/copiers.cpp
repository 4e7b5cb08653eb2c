/*
 * A shot copier clones whatever stands on the cell behind it onto the cell ahead of it, then
 * raises its own signal. The four registered kinds differ only in the offset their template
 * argument fixes.
 */
#include "entities/copiers.hpp"

#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

void Copier::on_shot() {
    Map* map = get_map();
    const GridRef o = get_offset();
    // For example, a CopierR at (5,3) has offset (1,0), so its source is (4,3) and its target is
    // (6,3).
    const GridRef source = position - o;
    const GridRef target = position + o;
    // If either cell is off the map, or the target has no floor, the shot does nothing and raises
    // no signal.
    if (!map->is_in_bounds(source) || !map->is_in_bounds(target) || !MapUtils::has_floor(map, target)) return;
    map->for_entities_at(source, [&](Entity& e) {
        if (!e.e_can_clone(target)) return;
        e.e_clone(target);
        entity_copied.raise(e);
    });
    copier_copied.raise(*this);
}

namespace {

template <int Dx, int Dy>
class CopierKind : public Copier {
public:
    GridRef get_offset() const override { return {Dx, Dy}; }
};

}  // namespace

void register_copiers() {
    register_plain_tile<CopierKind<-1, 0>, "CopierL">("Fixtures");
    register_plain_tile<CopierKind<1, 0>, "CopierR">("Fixtures");
    register_plain_tile<CopierKind<0, -1>, "CopierU">("Fixtures");
    register_plain_tile<CopierKind<0, 1>, "CopierD">("Fixtures");
}

}  // namespace qar::ent
