#pragma once
// Copiers: shot or excited, a copier clones what stands on the cell on one
// side of it onto the cell on the other side, if that cell has floor.
#include "entities/fixtures.hpp"

namespace qar::ent {

class Copier : public ShootableWall {
public:
    // The target's offset from the copier; the source lies opposite.
    virtual GridRef get_offset() const = 0;
    void on_shot() override;
};

}  // namespace qar::ent
