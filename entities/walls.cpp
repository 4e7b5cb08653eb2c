// Shootable and hidden walls: the TWall that one shot opens into floor, the
// hit walls that count shots and blow up on the fifth, and the invisible
// wall that shows itself when a mover bumps into it. Every count and state
// is a kind of its own.
#include "engine/Map.hpp"
#include "entities/explosions.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"

namespace qar::ent {

Archetype* TWall_a = nullptr;
Archetype* ExTWall_a = nullptr;
Archetype* IWall_a = nullptr;
Archetype* VWall_a = nullptr;

namespace {

class TWall : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return TWall_a; }
    bool e_laser_abrupt() const override { return false; }
    void on_shot() override { become(ExTWall_a); }
};

class ExTWall : public Floor {
public:
    const Archetype* get_archetype() const override { return ExTWall_a; }
};

class IWall : public Wall {
public:
    const Archetype* get_archetype() const override { return IWall_a; }
    bool e_bumped_by(GridMover&) override {
        become(VWall_a);
        return true;
    }
};

class VWall : public Wall {
public:
    const Archetype* get_archetype() const override { return VWall_a; }
};

// HWall1 to HWall5, by hit count.
Archetype* hit_wall_a[6] = {};

class HWall : public ShootableWall {
public:
    // Turns the wall into its state after one more hit.
    virtual void next() = 0;
    virtual int hits() const = 0;

    void e_variegate() override { become(hit_wall_a[hits() % 5 + 1]); }
    bool e_can_explode() const override { return true; }
    void e_explode() override { become(Floor_a); }
    void on_shot() override { next(); }
};

template <int N>
class HWallN : public HWall {
public:
    const Archetype* get_archetype() const override { return hit_wall_a[N]; }
    int hits() const override { return N; }
    void next() override {
        if constexpr (N < 5) {
            become(hit_wall_a[N + 1]);
        } else {
            // The fifth hit explodes the cell and leaves floor. When the
            // explosion takes effect it has already made the cell floor, and
            // the wall becomes floor once more: `became` is heard twice.
            explode(get_map(), position, 0);
            become(Floor_a);
        }
    }
};

}  // namespace

void register_hidden_walls() {
    VWall_a = register_tile<VWall>("VWall", "Hidden");
    IWall_a = register_tile<IWall>("IWall", "Fixtures");
    TWall_a = register_tile<TWall>("TWall", "Fixtures");
    ExTWall_a = register_tile<ExTWall>("ExTWall", "Hidden");
}

void register_hit_walls() {
    hit_wall_a[1] = register_tile<HWallN<1>>("HWall1", "Fixtures");
    hit_wall_a[2] = register_tile<HWallN<2>>("HWall2", "Hidden");
    hit_wall_a[3] = register_tile<HWallN<3>>("HWall3", "Hidden");
    hit_wall_a[4] = register_tile<HWallN<4>>("HWall4", "Hidden");
    hit_wall_a[5] = register_tile<HWallN<5>>("HWall5", "Hidden");
}

}  // namespace qar::ent
