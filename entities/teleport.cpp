// Teleporters. Registered with their bases; the ice variants mark their cell
// with the ice bit; the jumps arrive with their issue.
#include "engine/affectors.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {
namespace {

class TBase : public BaseFloor {
public:
    virtual bool is_ice() const { return false; }
    void on_add() override {
        if (is_ice()) add_affector(this, Affectors::Ice);
    }
    void on_die() override {
        if (is_ice() && get_map()) remove_affector(this, Affectors::Ice);
        BaseFloor::on_die();
    }
};
class Teleport : public TBase {};
class Destination : public TBase {};

template <class Base>
class IceOf : public Base {
public:
    bool is_ice() const override { return true; }
};

struct Registration {
    Registration() {
        register_plain_tile<Teleport, "TRR">("Transport");
        register_plain_tile<Teleport, "T1In">("Transport");
        register_plain_tile<Destination, "T1Out">("Transport");
        register_plain_tile<Teleport, "T2In">("Transport");
        register_plain_tile<Destination, "T2Out">("Transport");
        register_plain_tile<Teleport, "T3In">("Transport");
        register_plain_tile<Destination, "T3Out">("Transport");
        register_plain_tile<IceOf<Teleport>, "IceTRR">("Transport");
        register_plain_tile<IceOf<Teleport>, "IceT1In">("Transport");
        register_plain_tile<IceOf<Destination>, "IceT1Out">("Transport");
        register_plain_tile<IceOf<Teleport>, "IceT2In">("Transport");
        register_plain_tile<IceOf<Destination>, "IceT2Out">("Transport");
        register_plain_tile<IceOf<Teleport>, "IceT3In">("Transport");
        register_plain_tile<IceOf<Destination>, "IceT3Out">("Transport");
    }
} registration;

}  // namespace
}  // namespace qar::ent
