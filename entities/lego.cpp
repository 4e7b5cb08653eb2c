// Lego blocks: same-colour orthogonal neighbours move as one body (the
// resolver's group dragging does that) and fall only as one body.
#include <vector>

#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/blocks.hpp"
#include "entities/kinds.hpp"
#include "entities/pits.hpp"

namespace qar::ent {

// The set falls when every block of it stands over a pit, this block first,
// then breadth first; a block of the set on anything else holds all of it.
void Lego::e_over_pit() {
    Map* map = get_map();
    const int group = get_group();
    std::vector<GridMover*> visit{this}, visited;
    auto known = [&](GridMover* m) {
        for (GridMover* v : visit)
            if (v == m) return true;
        for (GridMover* v : visited)
            if (v == m) return true;
        return false;
    };
    while (!visit.empty()) {
        GridMover* s = visit.front();
        visit.erase(visit.begin());
        visited.push_back(s);
        for (int k = 0; k < 4; ++k) {
            GridMover* m = gm_at(map, s->get_position().square() + Direction(k));
            if (!m || m->get_group() != group) continue;
            if (!MapUtils::has(map, m->get_position().square(), Pit_a)) return;
            if (!known(m)) visit.push_back(m);
        }
    }
    for (GridMover* m : visited) {
        fell.raise(*m);
        m->die();
    }
}

namespace {
struct Registration {
    Registration() {
        RedLego::archetype = register_entity<RedLego>("RedLego", "Blocks");
        BlueLego::archetype = register_entity<BlueLego>("BlueLego", "Blocks");
    }
} registration;
}  // namespace

}  // namespace qar::ent
