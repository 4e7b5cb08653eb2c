#pragma once
// The common door base: a door keeps no state; whether it is open is
// recomputed from the map whenever a handler asks.
#include "engine/SimpleTile.hpp"

namespace qar::ent {

class BaseDoor : public SimpleTile {
public:
    // Until the door rules arrive every door answers closed.
    virtual bool is_open() const { return false; }
};

}  // namespace qar::ent
