/*
 * Shows one archetype's drawing routine alone for the unlocked-piece screen. The constructor
 * places the eye from the rest point. process pins the tracked point to that rest point and
 * advances the swing timer every step. draw clears the objects pass to black and, when an
 * archetype is set, draws it once under a lean about x and a swing about z, with instancing turned
 * off for that one call. set_arch chooses between the fixed forward lean and the small backward
 * tilt, and trigger restarts the swing.
 */
#include "render/UnlockedView.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Archetype.hpp"
#include "gfx/gfx.hpp"
#include "render/RenderContext.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/shaders.hpp"
#include "render/MeshMat.hpp"
#include "render/routines.hpp"

namespace qar {

namespace {

// Where the turntable's tracked point settles: (0, -10/19, 42.5/19).
constexpr float rest[3] = {0, -10.0f / 19, 42.5f / 19};

// m = rotation about an axis x m, in place: the turn acts in the top's own frame.
void turn_top(float angle, bool about_x) {
    const float c = std::cos(angle), s = std::sin(angle);
    float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (about_x) {
        r[5] = c;
        r[6] = s;
        r[9] = -s;
        r[10] = c;
    } else {
        r[0] = c;
        r[1] = s;
        r[4] = -s;
        r[5] = c;
    }
    s_transform_stack.transform(r);
}

}  // namespace

UnlockedView::UnlockedView() {
    // Left unset, the eye would coincide with the tracked point and the view
    // would have no direction.
    distance = -rest[1];
    height = rest[2];
}

void UnlockedView::set_arch(const Archetype* a) {
    arch = a;
    // A null archetype clears special, and lean ignores tilt unless special is set, so tilt only
    // matters for the two named pieces.
    special = a && (a->name == "Onion" || a->name == "Safety");
    if (special) tilt = -0.03f;
}

void UnlockedView::process(float dt) {
    timer += dt;
    // The target is reset to the rest point every step, so any change made to it between steps
    // lasts at most one frame.
    std::copy(rest, rest + 3, target);
    set_track_point(target);
    g_default_headlight_pos[0] = 0;
    g_default_headlight_pos[1] = 0;
}

float UnlockedView::swing() const {
    const float s = std::min(timer, 1.0f);
    // Example: at timer 0.25 the factor is 0.75 x cos(pi) - 1 = -1.75, past the final -1, so the
    // piece overshoots. The wobble's size (1 - s) shrinks to 0 at timer 1, after two full cosine
    // periods.
    return 0.7631579f * ((1 - s) * std::cos(12.56636f * s) - 1) * 3.14159f;
}

float UnlockedView::lean() const { return special ? tilt * 3.14159f : 0.33069369f; }

void UnlockedView::draw() {
    const gfx::ViewId objects = gfx::ViewId(RenderContext::offset + Pass::Objects);
    // The clear runs even without an archetype, so an unset view still shows a black screen.
    gfx::set_view_clear(objects, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, 0x000000ff, 1.0f, 0);
    gfx::touch(objects);
    if (!arch) return;
    const bool instancing = g_enable_instancing;
    g_enable_instancing = false;
    update_matrices();
    apply_to_view_transforms();
    s_transform_stack.push();
    turn_top(lean(), true);
    // Each turn is composed below the current top, so the swing about z reaches the piece first
    // and the lean then tilts the swung piece.
    turn_top(swing(), false);
    // A null entity marks this as a preview, which is not tied to any map cell.
    s_current_entity = nullptr;
    s_current_archetype = arch;
    draw_routine(arch, nullptr);
    s_transform_stack.pop();
    g_enable_instancing = instancing;
}

}  // namespace qar
