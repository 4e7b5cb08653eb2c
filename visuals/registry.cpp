#include "visuals/registry.hpp"

#include "engine/Entity.hpp"
#include "render/Material.hpp"
#include "render/drawing_state.hpp"
#include "visuals/families.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar {

const Archetype* s_current_archetype = nullptr;
std::vector<const Archetype*> falling_block_archs;

namespace {

void run_wrapped(const RoutineBody& body, const Entity* e) {
    s_current_entity = e;
    if (!e) {
        body(nullptr);
        return;
    }
    s_current_archetype = e->get_archetype();
    const Coord p = e->get_position();
    const float inv = 1.0f / EngineConfig::subdiv;
    float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    t[12] = p.x * inv;
    t[13] = p.y * inv;
    s_transform_stack.push_and_transform(t);
    body(e);
    s_transform_stack.pop();
}

}  // namespace

void def(const char* name, RoutineBody body) {
    Archetype* a = Archetype::get(name);
    auto* routine = new Archetype::Compiled([body = std::move(body)](const Entity* e) { run_wrapped(body, e); });
    delete a->compiled;
    a->compiled = routine;
}

void draw_routine(const Archetype* a, const Entity* e) {
    if (a && a->compiled) (*a->compiled)(e);
}

void register_compiled() {
    make_shared_statics();
    init_matrices();

    // The registration order is fixed: every mesh part object joins the flush
    // order when it is made, so the steps make their statics in this order.
    using namespace families;
    make_shot_statics();
    register_shots();  // "Bullet", "CrazyBullet"
    // A renderer started again (tests do) registers again: the list is the same.
    falling_block_archs.clear();
    for (const char* name : {"Block", "IBlock", "FBlock", "BBomb", "Heavy", "RedLego", "BlueLego", "BlockU",
                             "BlockD", "BlockL", "BlockR"})
        falling_block_archs.push_back(Archetype::get(name));
    register_blocks();            // "Block" .. "BlockR"
    register_floor_tiles();       // "FloorY5" .. "FloorCurve2"
    register_plain_floors();      // "Floor" .. "ExGrill"
    register_named_floors();      // "Ice" .. "Button"
    register_half_walls();        // "HWall1" .. "HWall5"
    register_mirror_floors();     // "MirO", "MirOS"
    register_onion();             // "Onion"
    register_gems();              // "Diamond", "ExDiamond"
    register_locks_and_doors();   // "DiamondLock" .. "ExDoor4"
    register_walls();             // "Wall" .. "Bridge"
    register_one_ways();          // "OneWayOL" .. "OneWayCU"
    register_pegs();              // "ContU" .. "ExTWall"
    register_gates();             // "Lock", "Customs", "Safety"
    register_creatures();         // "Oscillator" .. "RRunner"
    register_player();            // "Player", "AI", "Missile", "PGun", "IWarg"
    register_remote();            // "RC"
    register_receiver();          // "Receiver"
    register_item_bomb();         // "IBomb"
    register_item_icons();        // "Key", "PProtect"
    register_teleports();         // "T1In" .. "IceTRR"
    register_portable_mirrors();  // "PMirFS", "PMirBS", "PMirO"
    register_fixed_mirrors();     // "Sw", "MirFS" .. "MirBSS"
    register_manipulator();       // "PManip"
    register_guns();              // "GunU" .. "TurR", "LaserBeam"
    register_proximity_bomb();    // "PBomb"
    register_tinted_bombs();      // "TBomb", "WBomb"
    register_explosive_floors();  // "OFloor", "OFloorTail"
    register_mines();             // "Mine", "IMine"
    register_force_floors();      // "ForceU" .. "ForceR"
    register_screen_robots();     // "Mimic", "Antimimic", "Shy"
    make_machine_statics();
    register_copiers();           // "CopierR" .. "CopierU"
    register_switcher();          // "Switcher"
    register_machines_shot();     // "Raiser", "GrillM", "CLockdown", "ForceM"
    register_team_turner();       // "TeamTurner"
    register_devices();           // "CPU", "Machine0", "Coin", "ExCoin", "QComp", "Pea"
    register_warp();              // "Warp"
    register_collectibles();      // "ExHardball", "Hardball", "Pedestal", "ExPedestal"
    register_team_floors();       // "Team1", "Team2"
    register_team_locks();        // "Team1Lock", "Team2Lock"
    register_happy_doors();       // "HappyDoor", "SadDoor"
    register_gas();               // "Evom"
    register_negotiator();        // "Negotiator"
}

}  // namespace qar
