#pragma once
// The generator of the endless level (built-in level 104). Its map holds one
// room at the origin; whenever the player walks off an edge of the 25 x 25
// area around it, the player is put back 25 cells on the opposite side and
// the room is rebuilt as the next room along the player's path. The path
// (`Hypercoord`) lists the room-to-room steps from the start; walking back
// the way one came removes the last step. Every room is drawn from `rng`
// reseeded with the hash of its path, so walking back and forth leads
// through the same rooms.
#include <boost/random/mersenne_twister.hpp>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "engine/grid.hpp"

namespace qar {

namespace ent {
class Player;
}

class Hypercoord {
public:
    static constexpr int max_len = 16;

    int len() const { return len_; }
    // 0xFFFFFFFF shifted left by two per step, each step's angle ORed in
    // (up 0, left 1, down 2, right 3): the empty path gives 0xFFFFFFFF.
    std::uint32_t hash() const;
    // How many steps equal d.
    int count(Direction d) const;
    // The last step; nowhere for the empty path.
    Direction last_dir() const { return dir(len_ - 1); }
    // Step i; nowhere outside 0 to len() - 1.
    Direction dir(int i) const;

    // The exact opposite of the last step removes it; any other step is
    // appended while the path is shorter than 16, and ignored after that.
    Hypercoord operator+(Direction d) const;
    Hypercoord& operator+=(Direction d) { return *this = *this + d; }

    // Each step's angle followed by ";".
    void print(std::ostream& os) const;

    friend bool operator==(const Hypercoord& a, const Hypercoord& b);

private:
    std::int32_t len_ = 0;
    Direction steps_[max_len];
};

class Superstructure {
public:
    // Told the offset (in cells) each time the player is moved back.
    std::vector<std::function<void(GridRef)>> listeners;
    // Set by the game for level 104 only; while clear nothing happens.
    bool enabled = false;
    // The path of the room the player is in.
    Hypercoord coord;

    void set_enabled(bool on) { enabled = on; }
    bool is_enabled() const { return enabled; }

    // After a map was adopted: back to the empty path and the start room.
    void init_map();
    // Rebuilds the room at the origin of the current map for `coord`.
    void update();
    // After every arrival of the player: the wrap-around at the edges.
    void player_arrive(ent::Player& player);
    // Moves the player by d cells and tells the listeners.
    void shift(ent::Player& player, GridRef d);
};

extern Superstructure g_superstructure;

// The generator of the rooms: one program-wide 32-bit Mersenne twister,
// reseeded from a path's hash by every room build.
extern boost::random::mt19937 rng;

// A uniform integer in [0, n] from `rng`, by Boost's bucket method (the
// same path must always give the same room).
int draw(int n);

std::ostream& operator<<(std::ostream& os, const Hypercoord& h);

}  // namespace qar
