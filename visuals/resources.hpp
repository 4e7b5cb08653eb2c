#pragma once
// The drawing resources more than one family of routines draws with, made
// once by register_compiled and kept for the run: the meshes of the first
// row (each with its companion that keeps the mesh's own materials), the
// pit-floor material and the sixteen shadow decals, and the few statics of
// one family that another family borrows. A family's own statics live in its
// file.
#include "render/MeshMat.hpp"

namespace qar {

struct Material;
struct Mesh;

// A mesh from the pack and its companion without material override.
struct Model {
    Mesh* mesh = nullptr;
    MeshMat* mm = nullptr;
    void draw() const { mm->draw(); }
};

// Loads pack entry `entry` (a new Mesh every time) and its companion.
Model load_model(int entry);
// The pack entry a mesh was loaded from by load_model; -1 for any other.
int mesh_entry(const Mesh* mesh);

// The shared object of a mesh with a named material (get_material).
MeshMat* with(Mesh* mesh, const char* material);
// The shared object of one part of a mesh, with an override or null.
MeshPartMat* part_of(Mesh* mesh, int part, Material* material = nullptr);

struct SharedStatics {
    Model Floor, Cube, HalfCube, PitWall, PitFloor, SmallPlane, VentPropellor, Wall;
    Material* mat_pitfloor = nullptr;

    // The floor plane with a shadow material each.
    MeshMat* mm_floor_SquareShadow = nullptr;
    MeshMat* mm_floor_RoundShadow = nullptr;
    MeshMat* mm_floor_RoundShadowUnlit = nullptr;
    MeshMat* mm_floor_CylinderShadow = nullptr;
    MeshMat* mm_floor_GunShadow = nullptr;
    MeshMat* mm_floor_BombShadow = nullptr;
    MeshMat* mm_floor_IBombShadow = nullptr;
    MeshMat* mm_floor_PlayerShadow = nullptr;
    MeshMat* mm_floor_AircraftShadow = nullptr;
    MeshMat* mm_floor_TurretShadow = nullptr;
    MeshMat* mm_floor_FrameShadow = nullptr;
    MeshMat* mm_floor_PManipShadow = nullptr;
    MeshMat* mm_floor_OneWayShadow = nullptr;
    MeshMat* mm_floor_RobotShadow = nullptr;
    MeshMat* mm_floor_CoinShadow = nullptr;
    MeshMat* mm_floor_TeamDoorShadow = nullptr;

    // The shots' row: the shot, small shot, phased shot and blob planes.
    MeshMat* mm_shot = nullptr;
    MeshMat* mm_shot_small = nullptr;
    MeshMat* mm_shot_s = nullptr;
    MeshMat* mm_blob = nullptr;
    // The drones' light.
    MeshMat* mm_dronelight = nullptr;

    // Made by one family's rows and drawn by another's too.
    Material* mat_LockLight = nullptr;  // the key lock's row; the mines
    Material* mat_LaserWave = nullptr;  // the turrets' row; the pea
    MeshMat* mm_way_arrow = nullptr;    // the gravity blocks' row; the guns
    Model GunBody, GunBarrel;           // the manipulator's row; the guns
    Material* mat_gun1 = nullptr;
    Material* mat_lasergun = nullptr;
    MeshMat* mm_laser_joint = nullptr;
    Model PegContBase, HappyContPeg;    // the pegs' row; the happy doors
    Model LockLight;                    // the key lock's row; the pedestal
    Model PBomb;                        // the player's bomb; the tinted bombs

    // The machine housing (part 0) and its screen (part 1) in each screen
    // material: the copiers' row; the switchers and the machines. Screens
    // are drawn at once.
    Model Machine;
    MeshPartMat* m0 = nullptr;
    MeshPartMat* m1_ScreenCopy = nullptr;
    MeshPartMat* screen_flip = nullptr;
    MeshPartMat* screen_flip2 = nullptr;
    MeshPartMat* screen_cont = nullptr;
    MeshPartMat* screen_grill = nullptr;
    MeshPartMat* screen_clockdown = nullptr;
    MeshPartMat* screen_force = nullptr;
    MeshPartMat* screen_swap = nullptr;
    MeshPartMat* screen_blank = nullptr;
};

extern SharedStatics shared;

// Makes the first row: the meshes, the pit-floor material and the decals.
void make_shared_statics();
// Makes the shots' row.
void make_shot_statics();
// Makes the machine housing, its screen materials and screens.
void make_machine_statics();

}  // namespace qar
