#pragma once
// The hub's canvas over the renderer: the ship, shadow, marker, overlay and
// pad mesh-materials, the scene's own meshes, the camera and the frame's
// draw state. Part of the hub's binding to the program (not of qar_campaign).
#include "campaign/HubCanvas.hpp"
#include "render/TrackingCamera.hpp"

namespace qar {
class MeshMat;
}

namespace qar::overworld {

class RendererCanvas : public HubCanvas {
public:
    void begin(Overworld& hub) override;
    void draw(Item item, int mesh, const float* matrix) override;
    void set_path(bool path) override;
    void draw_missile(const float* matrix) override;
    void end() override;

    TrackingCamera camera;

private:
    // Makes what the hub draws with on its first frame, and the scene's
    // meshes once the scene is read.
    void make_resources(Overworld& hub);
    MeshMat* mat_of(Item item, int mesh) const;

    Overworld* hub_ = nullptr;
    bool saved_instancing_ = true;
    bool drawable_ = false;
    bool warned_ = false;
};

// The one canvas of the program.
HubCanvas& renderer_canvas();

}  // namespace qar::overworld
