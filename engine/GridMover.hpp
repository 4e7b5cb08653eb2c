#pragma once
// The base of every entity that travels from cell to cell: the player, the
// blocks, the enemies, drones. A move carries the mover from one cell centre
// to an orthogonal neighbour over `ticks_per_move` ticks, in fine units. The
// motion resolver (grid_motion.hpp) decides which moves start; the mover
// carries them out and tells the cells it enters, crosses and arrives at.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Entity.hpp"

namespace qar {

// A move request. Strengths in use: 1 a drone following, 2 an intent
// (player, enemy), 3 a block that moves by itself, 4 a floor force.
struct Force {
    int strength = 0;
    Direction direction = Direction::nowhere;

    friend bool operator==(Force a, Force b) {
        return a.strength == b.strength && a.direction == b.direction;
    }
};

namespace hooks {
// The four queues of the motion resolver.
struct OpenQueue;
struct ClosedQueue;
struct BlockedQueue;
struct ContentionQueue;
}  // namespace hooks

class GridMover : public MovableEntity,
                  public ListHook<hooks::Incoming>,
                  public SlotHook<hooks::Mover>,
                  public ListHook<hooks::OpenQueue>,
                  public ListHook<hooks::ClosedQueue>,
                  public ListHook<hooks::BlockedQueue>,
                  public ListHook<hooks::ContentionQueue> {
public:
    static constexpr int default_ticks_per_move = 9;

    GridMover() = default;
    ~GridMover() override;

    // Entity protocol.
    void save(std::ostream& os) const override;
    void load(std::istream& is, GridRef square) override;
    Coord get_position() const override { return position; }
    void e_place() override;
    void e_replace_with(Entity&) override { die(); }
    bool e_can_clone(GridRef) const override { return true; }
    GridMover* e_as_gm() override { return this; }
    const GridMover* e_as_gm() const override { return this; }
    void on_add() override;
    void on_die() override;
    void on_change_square(GridRef from, GridRef to) override;

    // FatEntity.
    void set_location(GridRef g) override;
    void init_location(GridRef g) override;

    // The mover's own operations, in slot order after the actor's.
    virtual bool can_walk(GridRef to) const;
    virtual bool will_accept_orientation(Direction d, int strength) const;
    void process() override;
    void on_activate() override;
    void on_deactivate() override;
    virtual int get_group() const { return 0; }
    virtual bool drags(const GridMover& other) const { return other.get_group() == get_group(); }
    virtual Force get_intent() const { return {}; }
    virtual bool pushable_by(const GridMover&) const { return false; }
    virtual bool is_rigid() const { return true; }
    // True when get_force and get_intent draw nothing, change nothing and
    // read nothing the resolver changes (its bits, other movers' pace), so
    // that they answer alike however often they are asked while the map
    // stands still; the resolver then asks them once per resolution, and
    // again after a bump that changed the map.
    virtual bool has_steady_answers() const { return false; }
    virtual void on_blocked() {}
    virtual void on_arrive() {}
    virtual void on_depart() {}

    // Turns to d, then slides; nothing while moving.
    void walk(Direction d);
    // Starts a one-cell move in d without turning; nothing while moving.
    void slide(Direction d);
    // Stores d; the orientation listeners hear of a change.
    void set_orientation(Direction d);
    // Advances a move by one tick (the map calls it for every active mover).
    void update_position();
    // The arrival sequence, run by process() in the tick a move ends.
    void movement_finished();

    // The floor force when there is one, else the intent.
    Force get_force() const;
    // Force floor of the cell under the mover, or ice.
    Force get_floor_force() const;
    // The sign of delta on each axis: the direction of the last move.
    Direction get_momentum() const;
    void clear_momentum() { delta = Coord{0, 0}; }
    bool is_on_ice() const;

    // The square of a move's destination.
    GridRef destination() const;

    Coord position{-99999, 0};  // not placed yet
    Coord move_start{0, 0};
    Coord delta{0, 0};  // kept after a move ends: the momentum
    Direction orientation = Direction::nowhere;
    bool moving = false;
    int ticks_remaining = 0;
    int ticks_per_move = default_ticks_per_move;
    bool arrived = false;
    // The resolver's per-direction bits (grid_motion.hpp), by Direction::angle.
    std::array<std::uint8_t, 4> status{0, 0, 0, 0};
    bool ice_suppressed = false;
    // The resolver's notes (grid_motion.cpp): what it learnt of the kind at
    // first sight, and a steady kind's answers with the stamp under which
    // they were asked.
    std::uint8_t motion_kind = 0;
    std::uint64_t answered_in = 0;
    Force answered_force;
    Force answered_intent;
    std::vector<std::function<void()>> orientation_listeners;
};

// True for the drone kind, which follows movers (recognised by its name).
bool is_drone_kind(const GridMover& m);

// gm_at(map, c), the grid mover standing in a cell, is in Map.hpp.
// A mover leaving cell c for one of its four neighbours.
GridMover* gm_leaving(Map* map, GridRef c);

}  // namespace qar
