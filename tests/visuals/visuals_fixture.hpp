#pragma once
// The drawing routines on a headless renderer: the real meshes of the
// embedded pack, a stand-in material table with one material per name the
// routines and meshes use, and a recorder that takes the part draws in place
// of the renderer. Registration runs once per test process.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Map.hpp"
#include "engine/SimpleTile.hpp"
#include "gfx/gfx.hpp"
#include "render/Material.hpp"
#include "render/Mesh.hpp"
#include "render/Texture.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/shaders.hpp"
#include "render/view_state.hpp"
#include "render/MeshMat.hpp"
#include "visuals/registry.hpp"
#include "visuals/resources.hpp"
#include "visuals/toolkit.hpp"

namespace qar::test {

// Names the meshes of the pack give their parts and names the routines ask
// for; each gets a material of its own, so that a draw's material names it.
inline const char* const material_names[] = {
    "white", "Floor", "Floor1", "Floor2", "Sand", "Block", "!dir-block", "Ice", "ScuffedPerspex", "Explodium",
    "!bomb-block", "!heavy-block", "magic-block", "abcd", "cross1", "cross2", "pit-floor", "PitWall", "PitxWall",
    "tiles.Grill", "tiles.GrillOff", "tiles.Unsafe", "grille", "Black", "Vent", "tiles.Damage1", "tiles.Damage2",
    "tiles.Damage3", "tiles.Damage4", "tiles.Damage5", "tiles.Damage6", "tiles.Damage7", "tiles.Ice", "tiles.Safe",
    "tiles.Chequer", "tiles.Suction", "tiles.Save", "tiles.ExSave", "ofloor", "wall2", "Core", "!wall", "WallPipe",
    "Frame", "Crystal", "hwall-1", "hwall-2", "hwall-3", "hwall-4", "hwall-5", "bridge", "saddle",
    "!conveyor-side", "Conveyor", "SquareShadow", "RoundShadow", "RoundShadowUnlit", "CylinderShadow",
    "GunShadow", "BombShadow", "IBombShadow", "PlayerShadow", "AircraftShadow", "TurretShadow", "FrameShadow",
    "PManipShadow", "OneWayShadow", "RobotShadow", "CoinShadow", "TeamDoorShadow", "diamond-glow", "Diamond",
    "diamond-base", "DiamondCounter", "EnemyCounter", "enemy-lock", "diamond-lock", "ColourBasePit", "ColourBase",
    "Gem1", "Gem2", "Gem3", "Gem4", "Gem5", "ColourBasePit1", "ColourBasePit2", "ColourBasePit3", "ColourBasePit4",
    "Lock", "LockLight", "LockLightOpen", "claptrap", "claptrap-open", "ClaptrapOpenFloor", "safety", "Hazard",
    "team-door", "team-door-2", "!twall-cont", "!happy-cont", "Cont", "!peg-cont", "1way", "Pit", "WarpAura", "team",
    "team-button", "Machine", "Screen", "ScreenCopy", "ScreenFlip", "ScreenFlip2", "ScreenCont", "ScreenGrill",
    "ScreenCLockdown", "ScreenForce", "ScreenSwap", "ScreenBlank", "player-phased", "ProtectAura", "shot", "shot-s",
    "blobber", "star", "LaserJoint", "PManipLight", "gun1", "lasergun", "PBombLights", "Player",
    "Gun", "!gun", "Wall", "LaserWave", "Laser", "Mirror", "Mirror-s", "sw-kernel", "Lava", "BorgCube",
    "ScreenRobotMimic", "ScreenRobotAntimimic", "ScreenRobotShy", "Robot", "chequer1", "chequer2", "Roller", "Gas",
    "Hardball", "PeaAura", "ibomb", "ibomb-frame", "!bomb", "Mine",
};

inline void register_once() {
    static const bool done = [] {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        gfx::Init in;
        in.resolution.width = 16;
        in.resolution.height = 16;
        if (!gfx::init(in)) return false;
        init_uniforms();
        init_programs();
        g_trivial_textures = true;
        for (const char* name : material_names) materials[name] = mkmat();
        init_mesh_loader();
        register_compiled();
        return true;
    }();
    ASSERT_TRUE(done);
}

inline Material* mat(const std::string& name) { return materials.at(name); }

// One recorded part draw.
struct Draw {
    int mesh;  // pack entry, -1 for a mesh not loaded by the routines
    int part;
    Material* material;
    std::array<float, 16> transform;
    RGBA color;
    bool immediate;  // submitted at once, whatever instancing says

    float x() const { return transform[12]; }
    float y() const { return transform[13]; }
    float z() const { return transform[14]; }
};

class Recorder : public DrawRecorder {
public:
    std::vector<Draw> draws;

    Recorder() { g_draw_recorder = this; }
    ~Recorder() override { g_draw_recorder = nullptr; }

    void record(const MeshPartMat& p, const float* m, const RGBA& c, bool immediate) override {
        Draw d{mesh_entry(p.mesh), p.part, p.get_effective_material(), {}, c, immediate};
        std::copy(m, m + 16, d.transform.begin());
        draws.push_back(d);
    }
    // The pack entries drawn, in order, one per part draw.
    std::vector<int> meshes() const {
        std::vector<int> v;
        for (const Draw& d : draws) v.push_back(d.mesh);
        return v;
    }
    void clear() { draws.clear(); }
};

class VisualsTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_once();
        g_enable_shadows = true;
        g_enable_morphing = true;
        g_edit_mode = false;
        g_time = 0;
        g_anim_time = 10000;
        g_draw_map = nullptr;
        s_current_entity = nullptr;
        s_current_archetype = nullptr;
        for (int i = 0; i < 64; ++i) g_noisebuf[i] = 0;
    }

    // Draws a kind as a preview at the identity, with no map, as the swatch does.
    void preview(const char* name) {
        s_transform_stack.push();
        std::fill_n(s_transform_stack.top(), 16, 0.0f);
        for (int i : {0, 5, 10, 15}) s_transform_stack.top()[i] = 1;
        s_current_entity = nullptr;
        g_draw_map = nullptr;
        s_current_archetype = Archetype::get(name);
        draw_routine(s_current_archetype, nullptr);
        s_transform_stack.pop();
    }

    // Draws one cell of a map as the scene drawer does: its tile bound to the
    // cell, then its entities in list order.
    void draw_cell(Map& map, GridRef cell) {
        g_draw_map = &map;
        g_current_location = cell;
        Map::Cell& c = map.get_cell(cell);
        g_anim_time = g_time - map.cell_view(cell).view_time;
        if (c.has_tile()) {
            TileBinding tile(c.tile, cell);
            draw_routine(tile->get_archetype(), &*tile);
        }
        c.entities.for_each([&](const Entity& e) { draw_routine(e.get_archetype(), &e); });
        s_current_entity = nullptr;
    }
};

// A map whose cells are filled from rows of characters, top row first
// (highest y), each character a kind of the legend; '.' leaves a cell empty.
struct Level {
    Map map;
    MapScope scope;

    Level(std::vector<std::string> rows, std::vector<std::pair<char, const char*>> legend)
        : map(GridRef{static_cast<int>(rows[0].size()), static_cast<int>(rows.size())}, GridRef{0, 0}),
          scope(&map) {
        const int h = static_cast<int>(rows.size());
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < static_cast<int>(rows[r].size()); ++x)
                for (const auto& [ch, name] : legend)
                    if (rows[r][x] == ch) Archetype::get(name)->spawn(&map, GridRef{x, h - 1 - r});
    }
    Entity* at(GridRef cell) {
        Map::Cell& c = map.get_cell(cell);
        return c.entities.front();
    }
};

}  // namespace qar::test
