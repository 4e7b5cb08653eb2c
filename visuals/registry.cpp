#include "visuals/registry.hpp"

#include "render/Material.hpp"
#include "render/view_parts.hpp"
#include "visuals/families.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar {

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

namespace {

class VisualRoutines final : public Routines {
public:
    void register_all() override { register_compiled(); }
};

}  // namespace

void install_routines() {
    static VisualRoutines routines;
    g_view_parts.routines = &routines;
}

}  // namespace qar
