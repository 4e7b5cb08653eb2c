// The diagonal mover: glides diagonally in fine steps. Its record and start
// are here; its bouncing flight arrives with its issue.
#include <istream>
#include <ostream>

#include "engine/Entity.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

int diag_speed = 0;

class Diag : public MovableEntity {
public:
    static inline Archetype* archetype = nullptr;
    Coord velocity{0, 0};
    Coord position{0, 0};

    const Archetype* get_archetype() const override { return archetype; }
    void save(std::ostream& os) const override {
        write(os, position);
        write(os, velocity);
    }
    void load(std::istream& is, GridRef) override {
        position = read_coord(is);
        velocity = read_coord(is);
    }
    Coord get_position() const override { return position; }
    bool e_is_deadly() const override { return true; }
    void set_location(GridRef g) override { position = g.center(); }
    // Every diagonal mover starts toward +x and +y, also after a load.
    void on_add() override {
        velocity = Coord{diag_speed, diag_speed};
        activate();
    }
};

namespace {

struct Registration {
    Registration() {
        Diag::archetype = register_entity<Diag>("Diag", "Enemies");
        diag_speed = EngineConfig::subdiv / 18;
    }
} registration;

}  // namespace
}  // namespace qar::ent
