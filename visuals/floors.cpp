// Floors, tiles and pits: the decorated tiles, the tiles of one material or
// one texture, the two-tone plain floor, damaged floor, the thin floor over a
// pit, the vent grille, the pit with the block that fell into it, the grills
// and the explosive floor.
#include <cmath>
#include <string>

#include "engine/Map.hpp"
#include "render/Material.hpp"
#include "render/drawing_state.hpp"
#include "render/view_state.hpp"
#include "visuals/families.hpp"
#include "visuals/registry.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar::families {

namespace {

// A tile drawn as the floor plane with one material.
void def_mesh_floor(const char* name, MeshMat* tile) {
    def(name, [tile](const Entity*) { tile->draw(); });
}

void def_material_floor(const char* name, const char* material) { def_mesh_floor(name, with(shared.Floor.mesh, material)); }

void def_texture_floor(const char* name, int texture) {
    def_mesh_floor(name, MeshMat::get(shared.Floor.mesh, make_floor_material(texture)));
}

void set_pit_depth(const char* name, float depth) { Archetype::get(name)->pit_depth = depth; }

// The fallen-block byte of the drawn entity's cell: 0, or 1 + its index in
// falling_block_archs.
int fallen_block(const Entity* e) {
    if (!g_draw_map) return 0;
    return g_draw_map->cell_view(e->get_position().square()).view_byte;
}

}  // namespace

void register_floor_tiles() {
    struct Tile {
        const char* name;
        int texture;
        int quarter_turn;
    };
    static const Tile tiles[] = {
        {"FloorY5", 348, 1},     {"FloorY10", 348, 0},    {"FloorY3", 408, 0},     {"FloorY6", 408, 1},
        {"FloorY12", 408, 2},    {"FloorY9", 408, 3},     {"FloorN0", 489, 0},     {"FloorN1", 502, 0},
        {"FloorN2", 488, 0},     {"FloorN3", 473, 0},     {"FloorN4", 524, 0},     {"FloorN5", 506, 0},
        {"FloorN6", 527, 0},     {"FloorN7", 539, 0},     {"FloorN8", 277, 0},     {"FloorN9", 266, 0},
        {"FloorGlyph1", 533, 0}, {"FloorGlyph2", 517, 0}, {"FloorHan1", 364, 0},   {"FloorHan2", 344, 0},
        {"FloorOm", 302, 0},     {"FloorF1", 499, 0},     {"FloorS1", 492, 0},     {"FloorS2", 475, 0},
        {"Floor2R1", 267, 0},    {"Floor2R2", 267, 1},    {"Floor3R1", 262, 0},    {"Floor3R2", 262, 1},
        {"Floor3R3", 262, 2},    {"Floor3R4", 262, 3},    {"Floor4", 280, 0},      {"FloorCurve1", 500, 0},
        {"FloorCurve2", 500, 1},
    };
    for (const Tile& t : tiles) def_floor(t.name, shared.Floor.mesh, t.texture, t.quarter_turn);
}

void register_plain_floors() {
    Mesh* plane = shared.Floor.mesh;
    MeshMat* floor = shared.Floor.mm;

    with(plane, "Sand");  // made here for its place in the flush order
    MeshMat* floor2 = MeshMat::get(plane, get_material("Floor2"));
    // Half of the plain floor shows the second tone, by cell noise.
    def("Floor", [floor, floor2](const Entity* e) {
        ((e && cell_noise(current_cell()) % 2 == 1) ? floor2 : floor)->draw();
        lift(0.01f);
    });

    MeshMat* damage[7];
    for (int k = 0; k < 7; ++k) damage[k] = with(plane, ("tiles.Damage" + std::to_string(k + 1)).c_str());
    def("Damage", [damage](const Entity*) { damage[entity_noise() % 7]->draw(); });

    set_pit_depth("Floor1", 2.0f);
    MeshMat* floor1 = load_model(594).mm;
    MeshMat* pit_wall = shared.PitWall.mm;
    MeshMat* pit_floor = shared.PitFloor.mm;
    def("Floor1", [=](const Entity* e) {
        if (e) draw_pit(pit_wall, pit_floor);
        floor1->draw();
    });

    MeshMat* grille = load_model(588).mm;
    MeshMat* propeller = shared.VentPropellor.mm;
    def("Grille", [grille, propeller](const Entity*) {
        grille->draw();
        lift(-6.0f / 19.0f);
        s_transform_stack.push();
        rotate_z(g_time * 6.6138795f);
        propeller->draw();
        s_transform_stack.pop();
    });

    set_pit_depth("Pit", 2.0f);
    def("Pit", [=](const Entity* e) {
        draw_pit(pit_wall, pit_floor);
        if (!e) return;
        const int b = fallen_block(e);
        const float t = g_anim_time;
        if (b == 0) {
            // The floor that gave way is still sinking.
            if (t >= 1) return;
            lift(-2 * t);
            g_color_mul.a = 1 - t;
            floor1->draw();
            g_color_mul.a = 1;
            return;
        }
        // The block that fell in sinks and darkens.
        if (t >= 0.4f || b > static_cast<int>(falling_block_archs.size())) return;
        const float s = (2.5f * t) * (2.5f * t);
        lift(-1.5f * s);
        g_color_mul.r = g_color_mul.g = g_color_mul.b = 1 - s;
        draw_routine(falling_block_archs[b - 1], nullptr);
        g_color_mul.r = g_color_mul.g = g_color_mul.b = 1;
    });

    MeshMat* grill = MeshMat::get(shared.PitFloor.mesh, get_material("tiles.Grill"));
    MeshMat* pitx_wall = MeshMat::get(shared.PitWall.mesh, get_material("PitxWall"));
    def("Grill", [=](const Entity*) { draw_pit(pitx_wall, grill); });

    MeshMat* unsafe = load_model(659).mm;
    def("Unsafe", [=](const Entity*) {
        unsafe->draw();
        draw_pit(pitx_wall, grill);
    });

    MeshMat* grill_off = MeshMat::get(shared.PitFloor.mesh, get_material("tiles.GrillOff"));
    def("ExGrill", [=](const Entity*) { draw_pit(pitx_wall, grill_off); });
    for (const char* name : {"Grill", "ExGrill", "Unsafe"}) set_pit_depth(name, 0.2f);
}

void register_named_floors() {
    static const char* const material_floors[][2] = {
        {"Ice", "tiles.Ice"},         {"Safe", "tiles.Safe"}, {"Exit", "tiles.Chequer"},
        {"Suction", "tiles.Suction"}, {"Save", "tiles.Save"}, {"UsedSave", "tiles.ExSave"},
    };
    for (const auto& f : material_floors) def_material_floor(f[0], f[1]);
    def_texture_floor("ShiftOn", 304);
    def_texture_floor("ShiftOff", 468);
    def_texture_floor("Button", 486);
}

void register_mirror_floors() {
    def_texture_floor("MirO", 294);
    def_texture_floor("MirOS", 537);
}

void register_explosive_floors() {
    MeshMat* sprinkles = load_model(573).mm;
    MeshMat* ofloor = MeshMat::get(shared.Floor.mesh, get_material("ofloor"));
    // The fuse looks like the floor it burns along.
    for (const char* name : {"OFloor", "OFloorTail"})
        def(name, [=](const Entity*) {
            ofloor->draw();
            sprinkles->draw();
        });
}

}  // namespace qar::families
