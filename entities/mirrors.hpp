#pragma once
// Mirrors: while a fixed mirror stands it sets its affector bits on its
// cell; bullets and beams read them (bit 1 the rising diagonal, bit 2 the
// falling one, both a splitter, bit 4 a round deflector, bit 0x80 "turns
// only phased bullets"). Portable mirrors are items whose archetype value
// the item base puts on their cell.
#include "engine/affectors.hpp"
#include "entities/fixtures.hpp"

namespace qar::ent {

template <int A>
class BaseMirror {};

template <int A>
class Mirror : public BaseFloor, public BaseMirror<A> {
public:
    void on_add() override { add_affector(this, A); }
    // The tile leaves its cell first, then its bits go.
    void on_die() override {
        BaseFloor::on_die();
        if (get_map()) remove_affector(this, A);
    }
};

}  // namespace qar::ent
