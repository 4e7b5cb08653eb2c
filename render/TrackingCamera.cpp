/*
 * Builds view and projection matrices from a tracked point, distance, height and angle, and sets
 * them on the current context's scene passes. It also maps window pixels back to ground points and
 * eases the game camera toward its target each step. get_pos feeds both update_matrices and pick.
 * pick inverts proj, so it uses whatever projection update_matrices last built.
 */
#include "render/TrackingCamera.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "gfx/gfx.hpp"
#include "render/RenderContext.hpp"
#include "shell/system.hpp"

namespace qar {

TrackingCamera g_camera;
float g_skew = 0.3f;
float g_follow_distance = 0;
float camera_target[3] = {0, 0, 0};

namespace {

// Full vertical field of view; update_matrices halves it in radians, so the projection's y scale
// is 1 / tan 32 degrees, about 1.6.
constexpr float fov_y_degrees = 64.0f;
constexpr float near_plane = 0.1f;
constexpr float far_plane = 100.0f;
constexpr float min_aspect = 4.0f / 3.0f;
constexpr float max_aspect = 16.0f / 9.0f;
constexpr float follow_rate = 8.0f;  // 1 / time constant of the easing, per second

struct Vec3 {
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalise(Vec3 a) {
    // A zero vector gives infinite or NaN components, which pick checks for.
    const float inv = 1.0f / std::sqrt(dot(a, a));
    return {a.x * inv, a.y * inv, a.z * inv};
}

// Inverse of a general 4 x 4 matrix by cofactors; false when it is singular.
bool invert(const float* m, float* out) {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // inv[0], inv[4], inv[8] and inv[12] are the cofactors of the first row, so this is the
    // determinant expanded along it.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0 || !std::isfinite(det)) return false;
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
    return true;
}

}  // namespace

void TrackingCamera::get_pos(float* out) const {
    // Example: angle 0, distance 5 and height 10 put the eye at (tx, ty - 5, tz + 10), due south
    // of and above the point.
    out[0] = track[0] + std::sin(angle) * distance;
    out[1] = track[1] - std::cos(angle) * distance;
    out[2] = track[2] + height;
}

void TrackingCamera::set_track_point(const float* p) { std::memcpy(track, p, sizeof track); }
void TrackingCamera::get_track_point(float* out) const { std::memcpy(out, track, sizeof track); }
void TrackingCamera::get_proj(float* out) const { std::memcpy(out, proj, sizeof proj); }
void TrackingCamera::get_view(float* out) const { std::memcpy(out, view, sizeof view); }

void TrackingCamera::update_matrices() {
    float p[3];
    get_pos(p);
    const Vec3 eye{p[0], p[1], p[2]};
    const Vec3 at{track[0], track[1], track[2]};
    // The tiny horizontal lean of the up vector keeps the look-at defined
    // when the eye stands straight above the tracked point.
    const Vec3 up{0.001f * std::sin(angle), 0.001f * std::cos(angle), 1.0f};

    // forward points from the target back to the eye, so the camera looks down its negative z
    // axis, matching proj[11] = -1.
    const Vec3 forward = normalise(eye - at);
    const Vec3 right = normalise(cross(up, forward));
    const Vec3 true_up = cross(forward, right);
    // In the row-vector layout the camera axes are the columns, and the last row moves the eye to
    // the origin.
    const float v[16] = {right.x,          true_up.x,          forward.x,          0,
                         right.y,          true_up.y,          forward.y,          0,
                         right.z,          true_up.z,          forward.z,          0,
                         -dot(right, eye), -dot(true_up, eye), -dot(forward, eye), 1};
    // The skew below lands in element 9 (row 2, column 1): each unit of world z adds g_skew to
    // camera y, so with 0.3 a point one unit up shifts 0.3 up the screen.
    std::memcpy(view, v, sizeof view);
    // Height above the ground leans toward the top of the screen; the ground
    // plane itself stays where a true perspective puts it.
    view[9] += g_skew;

    // A window wider or narrower than the range stretches the image instead
    // of widening the view.
    const float aspect = std::clamp(g_window_aspect_ratio, min_aspect, max_aspect);
    const float h = 1.0f / std::tan(fov_y_degrees * std::numbers::pi_v<float> / 360.0f);
    // Example: a 2.0 window is clamped to 16/9, giving an x scale of about 1.6 / 1.78 = 0.9.
    const float w = h / aspect;
    // Check: camera z = -0.1 gives clip z 0 over w 0.1, and z = -100 gives clip z a * 99.9 = 100
    // over w 100, so depth 1.
    const float a = far_plane / (far_plane - near_plane);  // depth 0 at near, 1 at far
    std::memset(proj, 0, sizeof proj);
    proj[0] = w;
    proj[5] = h;
    proj[10] = -a;
    proj[11] = -1.0f;
    proj[14] = -near_plane * a;
}

void TrackingCamera::apply_to_view_transforms() const {
    for (int pass : {Pass::Objects, Pass::Shadows, Pass::GlowingTransparent, Pass::TransparentObjects})
        gfx::set_view_transform(gfx::ViewId(RenderContext::offset + pass), view, proj);
}

bool pick(const TrackingCamera& camera, int x, int y, float* out) {
    const int w = g_window_width, h = g_window_height;
    if (w <= 0 || h <= 0) return false;
    const float nx = 2.0f * float(x) / float(w) - 1.0f;
    // Pixel to clip space with y flipped: on an 800 x 600 window, pixel (400, 299) gives (0, 0).
    const float ny = 2.0f * float(h - 1 - y) / float(h) - 1.0f;

    float inv[16];
    if (!invert(camera.proj, inv)) return false;
    // (nx, ny, 0, 1) times the inverse; its x, y and z without the division
    // by w give the direction in the camera's axes.
    const Vec3 d = normalise({nx * inv[0] + ny * inv[4] + inv[12], nx * inv[1] + ny * inv[5] + inv[13],
                              nx * inv[2] + ny * inv[6] + inv[14]});
    if (!(d.z != 0) || !std::isfinite(d.x) || !std::isfinite(d.y)) return false;  // parallel, or no ray at all

    float eye[3];
    camera.get_pos(eye);
    // The centre pixel gives d = (0, 0, -1), so s equals the eye's height and the result is the
    // ground point under the eye.
    const float s = -eye[2] / d.z;
    out[0] = eye[0] + s * d.x;
    out[1] = eye[1] + s * d.y;
    return true;
}

void step_game_camera(float dt, bool following, const Coord* controlled) {
    // Set before the following check, so the distance updates even while tracking is suspended.
    g_camera.distance = g_follow_distance;
    if (!following) return;
    if (controlled) {
        // Fine coordinates are 4096 per cell: x = 8192 puts the target at 2.0.
        camera_target[0] = float(controlled->x) / 4096.0f;
        camera_target[1] = float(controlled->y) / 4096.0f;
        camera_target[2] = 0;
    }
    // Easing that does not depend on step size: at dt = 1/60, keep is about 0.875, so the point
    // closes 12.5% of the gap each step, and two half steps equal one full step.
    const float keep = std::exp(-follow_rate * dt);
    g_camera.track[0] = camera_target[0] + (g_camera.track[0] - camera_target[0]) * keep;
    g_camera.track[1] = camera_target[1] + (g_camera.track[1] - camera_target[1]) * keep;
    // z eases toward 0, not toward camera_target[2].
    g_camera.track[2] = g_camera.track[2] * keep;
}

}  // namespace qar
