/*
 * Gives the editor model the game camera and the palette. A window point is picked onto the ground
 * and rounded to the nearest cell. Pan moves the camera's track point, and zoom changes both the
 * editor's stored height and the camera's height. Constructing the editor installs the palette;
 * destroying it removes the palette again.
 */
#include "editor/BgfxEditor.hpp"

#include <algorithm>
#include <cmath>

#include "editor/Palette.hpp"
#include "render/TrackingCamera.hpp"
#include "shell/system.hpp"

namespace qar {

namespace {

constexpr float min_height = 8;
constexpr float max_height = 20;
constexpr float height_step = 4;

void set_height(float height) {
    g_editor_cam_height = height;
    g_camera.height = height;
}

}  // namespace

BgfxEditor::BgfxEditor(Game* game) : Editor(game) { install_palette(this); }

BgfxEditor::~BgfxEditor() { install_palette(nullptr); }

bool BgfxEditor::project(int x, int y, GridRef& out) {
    float ground[2];
    if (!qar::pick(g_camera, x, y, ground)) return false;
    // Rounds halves upward: 2.5 gives cell 3 and -2.5 gives -2.
    out = GridRef{int(std::floor(ground[0] + 0.5f)), int(std::floor(ground[1] + 0.5f))};
    return true;
}

void BgfxEditor::pan(int dx, int dy) {
    if (g_window_width <= 0) return;  // no window to measure the movement against
    // The ground a window's width spans grows with the camera's height.
    const float k = (2.5f * g_editor_cam_height + 10) / float(g_window_width);
    float eye[3];
    g_camera.get_pos(eye);
    const float track[3] = {eye[0] - float(dx) * k, eye[1] + float(dy) * k, 0};
    g_camera.set_track_point(track);
    // Restated after set_track_point so the zoom level survives the pan.
    g_camera.height = g_editor_cam_height;
}

// Clamped at both ends: from 8, zooming in stays at 8; from 20, zooming out stays at 20.
void BgfxEditor::zoom_in() { set_height(std::max(g_editor_cam_height - height_step, min_height)); }
void BgfxEditor::zoom_out() { set_height(std::min(g_editor_cam_height + height_step, max_height)); }

void BgfxEditor::track_palette(int x, int y) { qar::track_palette(x, y); }

bool BgfxEditor::pick_palette(int x, int y, const Archetype*& out) { return qar::pick_palette(x, y, out); }

}  // namespace qar
