/*
 * Loads pack meshes into Models, remembers which pack entry each Mesh came from, and fills the
 * global shared table in three steps. make_shared_statics must come first, since make_shot_statics
 * builds on shared.Floor and shared.SmallPlane; make_machine_statics loads its own mesh. Each step
 * makes its objects in a fixed sequence, because every part object joins the flush order as it is
 * made.
 */
#include "visuals/resources.hpp"

#include <iterator>
#include <map>

#include "render/Material.hpp"
#include "render/Mesh.hpp"

namespace qar {

SharedStatics shared;

namespace {
// Built on first use rather than as a namespace-scope global, so load_model can run before or
// after other static initialisers without meeting an unconstructed map.
std::map<const Mesh*, int>& entries() {
    static auto* e = new std::map<const Mesh*, int>;  // kept for the run
    return *e;
}
}  // namespace

Model load_model(int entry) {
    Model m;
    m.mesh = get_mesh(entry);
    // Keyed by pointer: each call gets a new Mesh, so loading one entry twice records two keys
    // that map to the same entry.
    entries()[m.mesh] = entry;
    // A null override keeps the mesh's own materials; this is the companion that Model::draw uses.
    m.mm = MeshMat::get(m.mesh, nullptr);
    return m;
}

int mesh_entry(const Mesh* mesh) {
    auto it = entries().find(mesh);
    return it == entries().end() ? -1 : it->second;
}

MeshMat* with(Mesh* mesh, const char* material) { return MeshMat::get(mesh, get_material(material)); }

MeshPartMat* part_of(Mesh* mesh, int part, Material* material) { return MeshPartMat::get(mesh, part, material); }

void make_shared_statics() {
    SharedStatics& s = shared;
    s.Floor = load_model(669);
    s.Cube = load_model(585);
    s.HalfCube = load_model(643);
    s.PitWall = load_model(590);
    s.PitFloor = load_model(589);
    s.SmallPlane = load_model(667);
    s.VentPropellor = load_model(666);
    s.Wall = load_model(642);
    s.mat_pitfloor = get_material("pit-floor");
    // In this order: every MeshPartMat joins the flush order when it is made.
    struct Decal {
        const char* name;
        // A pointer to a SharedStatics member, so one loop fills all sixteen decal fields from the
        // table.
        MeshMat* SharedStatics::*slot;
    };
    static const Decal decals[] = {
        {"SquareShadow", &SharedStatics::mm_floor_SquareShadow},
        {"RoundShadow", &SharedStatics::mm_floor_RoundShadow},
        {"RoundShadowUnlit", &SharedStatics::mm_floor_RoundShadowUnlit},
        {"CylinderShadow", &SharedStatics::mm_floor_CylinderShadow},
        {"GunShadow", &SharedStatics::mm_floor_GunShadow},
        {"BombShadow", &SharedStatics::mm_floor_BombShadow},
        {"IBombShadow", &SharedStatics::mm_floor_IBombShadow},
        {"PlayerShadow", &SharedStatics::mm_floor_PlayerShadow},
        {"AircraftShadow", &SharedStatics::mm_floor_AircraftShadow},
        {"TurretShadow", &SharedStatics::mm_floor_TurretShadow},
        {"FrameShadow", &SharedStatics::mm_floor_FrameShadow},
        {"PManipShadow", &SharedStatics::mm_floor_PManipShadow},
        {"OneWayShadow", &SharedStatics::mm_floor_OneWayShadow},
        {"RobotShadow", &SharedStatics::mm_floor_RobotShadow},
        {"CoinShadow", &SharedStatics::mm_floor_CoinShadow},
        {"TeamDoorShadow", &SharedStatics::mm_floor_TeamDoorShadow},
    };
    // For example, the first row sets shared.mm_floor_SquareShadow to the floor mesh with the
    // material "SquareShadow". Rows are made in table order.
    for (const Decal& d : decals) s.*d.slot = MeshMat::get(s.Floor.mesh, get_material(d.name));
}

void make_shot_statics() {
    SharedStatics& s = shared;
    Material* shot = get_material("shot");
    Material* blobber = get_material("blobber");
    Material* shot_s = get_material("shot-s");
    s.mm_shot = MeshMat::get(s.Floor.mesh, shot);
    s.mm_shot_small = MeshMat::get(s.SmallPlane.mesh, shot);
    s.mm_shot_s = MeshMat::get(s.Floor.mesh, shot_s);
    s.mm_blob = MeshMat::get(s.Floor.mesh, blobber);
}

void make_machine_statics() {
    SharedStatics& s = shared;
    s.Machine = load_model(586);
    Mesh* machine = s.Machine.mesh;
    struct Screen {
        const char* material;
        MeshPartMat* SharedStatics::*slot;
    };
    static const Screen screens[] = {
        {"ScreenCopy", &SharedStatics::m1_ScreenCopy},   {"ScreenFlip", &SharedStatics::screen_flip},
        {"ScreenFlip2", &SharedStatics::screen_flip2},   {"ScreenCont", &SharedStatics::screen_cont},
        {"ScreenGrill", &SharedStatics::screen_grill},   {"ScreenCLockdown", &SharedStatics::screen_clockdown},
        {"ScreenForce", &SharedStatics::screen_force},   {"ScreenSwap", &SharedStatics::screen_swap},
        {"ScreenBlank", &SharedStatics::screen_blank},
    };
    // All nine materials are fetched before any part object is made. Then the housing (part 0, no
    // override) is made before the nine screens, each of which is part 1 with its own material.
    Material* mats[std::size(screens)];
    for (std::size_t i = 0; i < std::size(screens); ++i) mats[i] = get_material(screens[i].material);
    s.m0 = part_of(machine, 0);
    for (std::size_t i = 0; i < std::size(screens); ++i) s.*screens[i].slot = part_of(machine, 1, mats[i]);
}

}  // namespace qar
