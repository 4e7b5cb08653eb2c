/*
 * Draws the hub through the renderer as a HubCanvas. begin() binds an Overworld, builds its
 * mesh-materials on demand, clears and touches views 0 and 1, copies the hub's camera and light,
 * and pushes a transform. draw(), set_path() and draw_missile() then submit items under that
 * state. end() restores instancing and pops the transform, so each begin() needs a matching end().
 * Without a "white" entry in the material table, frames still clear but nothing is drawn.
 */
#include "hub/OverworldCanvas.hpp"

#include <sstream>
#include <string>

#include "campaign/OverworldModule.hpp"
#include "engine/Archetype.hpp"
#include "engine/MapFile.hpp"
#include "gfx/gfx.hpp"
#include "render/Material.hpp"
#include "render/Mesh.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/shaders.hpp"
#include "shell/log.hpp"
#include "render/MeshMat.hpp"
#include "render/routines.hpp"
#include "visuals/resources.hpp"

namespace qar::overworld {

namespace {

// Pack meshes of the hub.
constexpr int ship_mesh = 628;
constexpr int floor_quad_mesh = 669;  // the shadow decal and the pads
constexpr int overlay_mesh = 564;

constexpr std::uint32_t clear_colour = 0x000002ff;  // RGBA (0, 0, 2, 255)

}  // namespace

void RendererCanvas::make_resources(Overworld& hub) {
    // A null ship material marks that the shared resources are not yet set; later frames skip
    // straight to the scene meshes.
    if (!hub.ship_mat) {
        // Loaded once per run: the mesh-materials are shared through the
        // batching registry and live as long as it does.
        static const Model ship = load_model(ship_mesh);
        static const Model quad = load_model(floor_quad_mesh);
        static const Model overlay = load_model(overlay_mesh);
        static MeshMat* const pads = MeshMat::get(quad.mesh, make_teleport_material(0, -1, 0, 0.5f, 1));
        hub.ship_mat = ship.mm;
        hub.shadow_mat = MeshMat::get(quad.mesh, get_material("PlayerShadow"));
        hub.pad_mat = pads;
        hub.overlay_mat = overlay.mm;
    }
    for (OWMesh& m : hub.scene->meshes) {
        // Meshes already loaded, or with no bytes, are skipped. A mesh that failed (its bytes are
        // cleared below) is therefore tried once, not every frame.
        if (m.mesh || m.bytes.empty()) continue;
        std::istringstream in(std::string(m.bytes.begin(), m.bytes.end()));
        try {
            m.mesh = load_mesh(in);
        } catch (const std::exception& e) {
            // The scene reader checked the record's shape; a mesh the
            // renderer still refuses is not drawn.
            log << "Hub mesh " << m.name << ": " << e.what() << "\n";
            m.bytes.clear();
            continue;
        }
        m.mat = MeshMat::get(m.mesh, nullptr);
        // Both jump-pad names draw with the shared teleport material instead of the mesh's own.
        if (m.name == "JumpPad" || m.name == "LockedJumpPad") m.mat = hub.pad_mat;
        // When several LevelMarker meshes exist, the last one decides the marker material.
        if (m.name == "LevelMarker") hub.marker_mat = MeshMat::get(m.mesh, nullptr);
    }
}

void RendererCanvas::begin(Overworld& hub) {
    hub_ = &hub;
    // The hub's meshes draw with the material table's materials: without
    // the table the hub shows only its clear colour.
    drawable_ = materials.count("white") != 0;
    if (drawable_) {
        make_resources(hub);
    } else if (!warned_) {
        warned_ = true;
        log << "No material table: the hub is not drawn\n";
    }

    gfx::discard();
    gfx::set_view_clear(0, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, clear_colour, 1.0f, 0);
    // Touching both views makes them take part in the frame, and clear, even when nothing is drawn
    // into them.
    gfx::touch(0);
    gfx::touch(1);
    s_transform_stack.push();
    for (int i = 0; i < 3; ++i) {
        camera.track[i] = hub.camera.track[i];
        g_default_headlight_pos[i] = hub.light[i];
    }
    camera.distance = hub.camera.distance;
    camera.height = hub.camera.height;
    camera.angle = hub.camera.angle;
    camera.update_matrices();
    camera.apply_to_view_transforms();
    saved_instancing_ = g_enable_instancing;
    // Instancing stays off for the hub's draws; end() puts the saved setting back.
    g_enable_instancing = false;
}

MeshMat* RendererCanvas::mat_of(Item item, int mesh) const {
    switch (item) {
    case Item::Ship: return hub_->ship_mat;
    case Item::Shadow: return hub_->shadow_mat;
    case Item::Marker: return hub_->marker_mat;
    case Item::Overlay: return hub_->overlay_mat;
    case Item::SceneMesh:
        // An out-of-range scene mesh index yields null, which draw() treats as nothing to draw.
        if (mesh < 0 || mesh >= static_cast<int>(hub_->scene->meshes.size())) return nullptr;
        return hub_->scene->meshes[mesh].mat;
    }
    return nullptr;
}

void RendererCanvas::draw(Item item, int mesh, const float* matrix) {
    MeshMat* mat = drawable_ ? mat_of(item, mesh) : nullptr;
    if (!mat) return;
    s_transform_stack.push_and_transform(matrix);
    mat->draw();
    s_transform_stack.pop();
}

void RendererCanvas::set_path(bool path) {
    // The flag travels in the uniform's first component as 1 or 0; the other three components stay
    // zero.
    const float value[4] = {path ? 1.0f : 0.0f, 0, 0, 0};
    gfx::set_uniform(g_u_path_v1_uniform, value);
}

void RendererCanvas::draw_missile(const float* matrix) {
    const Archetype* missile = drawable_ ? Archetype::find("Missile") : nullptr;
    if (!missile) return;
    s_transform_stack.push_and_transform(matrix);
    // The routine reads the current archetype, so it is set before the call.
    s_current_archetype = missile;
    draw_routine(missile, nullptr);
    s_transform_stack.pop();
}

void RendererCanvas::end() {
    g_enable_instancing = saved_instancing_;
    s_transform_stack.pop();
}

}  // namespace qar::overworld

namespace qar::overworld {

HubCanvas& renderer_canvas() {
    // Created on the first call and shared by every later caller.
    static RendererCanvas canvas;
    return canvas;
}

}  // namespace qar::overworld
