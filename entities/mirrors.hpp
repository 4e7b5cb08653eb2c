#pragma once
// Mirrors: while a fixed mirror stands it sets its affector bits on its
// cell; bullets and beams read them.
#include "engine/affectors.hpp"
#include "entities/fixtures.hpp"

namespace qar::ent {

template <int A>
class BaseMirror {};

template <int A>
class Mirror : public BaseFloor, public BaseMirror<A> {
public:
    void on_add() override { add_affector(this, A); }
    void on_die() override {
        if (get_map()) remove_affector(this, A);
        BaseFloor::on_die();
    }
};

}  // namespace qar::ent
