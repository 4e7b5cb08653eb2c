#pragma once
// The overworld hub's boundary. Everything outside the hub (the view, the hub
// pages, the playing page, the quest and audio) reaches it only through the
// static facade qar::Overworld, the hub signals (campaign/OverworldEvents.hpp)
// and the three program-wide values below.
#include <string>

#include "engine/grid.hpp"
#include "shell/Controls.hpp"

namespace qar {

struct LevelResult;

namespace overworld {

// How the last at-once level was entered: the name of the hub marker object
// the ship arrived on ("" when none) and the direction of the transition
// that reached it.
struct EntranceInfo {
    const char* name = "";
    Direction dir = Direction::nowhere;
};

// The hub module, eight operations in this order.
class IOverworld {
public:
    virtual void process(float dt) = 0;
    virtual void draw() = 0;
    virtual void handle_input_direction(Direction d) = 0;
    // True when the control was consumed.
    virtual bool handle_input_control(Control::Enum control) = 0;
    virtual void debug_key(int key) = 0;
    // The view starts showing the hub.
    virtual void enter() = 0;
    // A built-in level ended.
    virtual void level_ended(const LevelResult& result) = 0;
    virtual EntranceInfo* get_entrance_info() = 0;

protected:
    // The module lives for the whole run and is never deleted through this
    // interface.
    ~IOverworld() = default;
};

}  // namespace overworld

// The module the facade forwards to: the program-wide one.
extern overworld::IOverworld* mod_overworld;

// The static facade: each operation forwards to mod_overworld.
class Overworld {
public:
    static void process(float dt) { mod_overworld->process(dt); }
    static void draw() { mod_overworld->draw(); }
    static void handle_input_direction(Direction d) { mod_overworld->handle_input_direction(d); }
    static bool handle_input_control(Control::Enum c) { return mod_overworld->handle_input_control(c); }
    static void debug_key(int key) { mod_overworld->debug_key(key); }
    static void enter() { mod_overworld->enter(); }
    static void level_ended(const LevelResult& result) { mod_overworld->level_ended(result); }
    static overworld::EntranceInfo* get_entrance_info() { return mod_overworld->get_entrance_info(); }
};

// A built-in level number the hub page starts at once when it is entered
// (the page then sets it back to 0); 0 none. Set when a level of the chain
// 101-105 is left.
extern int g_overworld_direct;
// The last built-in level was left while the player was a Missile: the ship
// is drawn carrying one, and the next level started from the hub hands the
// player a Missile. Cleared by the hub page.
extern bool g_overworld_holding_missile;
// A developer command for the hub ("t<level>" or "reset"), written by the hub
// page and consumed by the hub's next step.
extern std::string g_overworld_cli;

}  // namespace qar
