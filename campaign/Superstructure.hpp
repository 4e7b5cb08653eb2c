#pragma once
// The generator of the endless level (built-in level 104). Stand-in until
// the campaign lands: it keeps the switch the game sets and generates
// nothing.
namespace qar {

namespace ent {
class Player;
}

class Superstructure {
public:
    void set_enabled(bool on) { enabled_ = on; }
    bool is_enabled() const { return enabled_; }
    // Prepares every adopted map; builds the endless level when enabled.
    void init_map() {}
    // After every completed arrival of the player.
    void player_arrive(ent::Player&) {}

private:
    bool enabled_ = false;
};

extern Superstructure g_superstructure;

}  // namespace qar
