#pragma once
// What the hub draws with: the renderer's services the hub's drawing uses,
// behind a small interface so that the campaign does not depend on the
// renderer. The drawing (campaign/OverworldDraw.cpp) decides what is drawn,
// where and in which order; the renderer's side (installed as g_hub_canvas
// where the program links the renderer) turns each call into mesh draws.
//
// Matrices are 16 floats in the renderer's layout (element 4 * row + column,
// points as rows, translation in 12-14), relative to the transform stack's
// top when the frame began.
namespace qar::overworld {

class Overworld;

class HubCanvas {
public:
    enum class Item {
        Ship,       // the ship's own mesh
        Shadow,     // the ship's shadow decal
        Marker,     // the scene's level-marker mesh
        Overlay,    // the overlay drawn on markers
        SceneMesh,  // a scene mesh by number (pads with the hub's pad look)
    };

    virtual ~HubCanvas() = default;
    // Discards pending draw state, clears view 0 to (0, 0, 2, 255) with depth
    // 1 and stencil 0, touches views 0 and 1, pushes the transform stack,
    // hands the hub's camera to the views and its light to the renderer, and
    // switches instancing off.
    virtual void begin(Overworld& hub) = 0;
    // Draws the item at the matrix; `mesh` is the scene mesh's number for
    // SceneMesh and -1 otherwise.
    virtual void draw(Item item, int mesh, const float* matrix) = 0;
    // The path uniform for the next scene meshes: (1, 0, 0, 0) for a path
    // segment, zeros otherwise.
    virtual void set_path(bool path) = 0;
    // One Missile, drawn by the Missile kind's drawing routine, at the matrix.
    virtual void draw_missile(const float* matrix) = 0;
    // Restores instancing and pops the transform stack.
    virtual void end() = 0;
};

// The program's canvas; null (nothing drawn) where the renderer is not linked.
extern HubCanvas* g_hub_canvas;

}  // namespace qar::overworld
