#pragma once
// Cameras and picking. Every 3D scene is seen through a TrackingCamera: an
// eye at a horizontal distance, a height and an angle from a tracked point,
// looking at it.
//
// World space: x east, y north, z up, one cell one unit. Matrices are 16
// floats with element 4 * row + column; points are row vectors multiplied
// from the left, so elements 12-14 hold the translation (the renderer's own
// layout).
#include "engine/grid.hpp"

namespace qar {

class TrackingCamera {
public:
    float track[3] = {0, 0, 0};
    float distance = 0;
    float height = 0;
    // Radians; the eye stands at (sin angle, -cos angle) * distance from the
    // tracked point, so angle 0 puts it due south.
    float angle = 0;
    float proj[16] = {};  // valid after update_matrices
    float view[16] = {};  // valid after update_matrices

    TrackingCamera() = default;

    void get_pos(float* out) const;
    void set_track_point(const float* p);
    void get_track_point(float* out) const;
    void get_proj(float* out) const;
    void get_view(float* out) const;

    // Rebuilds view and proj from the fields, g_skew and the window's aspect.
    void update_matrices();
    // Sets view and proj on the current render context's scene passes
    // (Objects, Shadows, GlowingTransparent, TransparentObjects).
    void apply_to_view_transforms() const;
};

// The game camera.
extern TrackingCamera g_camera;
// The oblique lean added to every camera's view: raised objects show their
// south face.
extern float g_skew;
// Copied into the game camera's distance every step.
extern float g_follow_distance;
// The point the game camera eases toward.
extern float camera_target[3];

// The ground point (z = 0) under window pixel (x, y), origin at the top left:
// writes its world x and y to out[0..1] and returns true, or returns false and
// leaves out untouched. The pixel's ray is taken unrotated from the eye, which
// is exact for a camera looking straight down with angle 0 (the game and
// palette cameras).
bool pick(const TrackingCamera& camera, int x, int y, float* out);

// The game camera's share of one game step of dt seconds: its distance
// becomes g_follow_distance; when `following` (tracking not suspended and the
// game has a map) the tracked point eases toward camera_target, which first
// takes the controlled entity's fine position when there is one (`controlled`
// null: none).
void step_game_camera(float dt, bool following, const Coord* controlled);

}  // namespace qar
