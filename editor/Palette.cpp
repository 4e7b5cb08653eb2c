/*
 * Lays out, draws and picks the palette strip. reload_palette resolves the layout table into
 * layout_programs, and draw_palette calls it lazily the first time. draw_palette renders each
 * entry that is not hidden at its spot, under a camera built from the view's scroll. pick_palette
 * projects window points through that same camera, so drawing and picking agree on where each
 * entry stands. The globals hover, mouse_x/y and track_pos carry state between tracking, drawing
 * and lighting, and EditorPalette hands these functions to the view.
 */
#include "editor/Palette.hpp"

#include <cmath>
#include <iostream>
#include <set>

#include "editor/Editor.hpp"
#include "engine/Archetype.hpp"
#include "gfx/gfx.hpp"
#include "render/Material.hpp"
#include "render/Mesh.hpp"
#include "render/RenderContext.hpp"
#include "render/draw.hpp"
#include "render/drawing_state.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"
#include "render/MeshMat.hpp"
#include "render/routines.hpp"

namespace qar {

std::vector<LayoutProgram> layout_programs;
float palette_scroll_multiplier = 22;
const Archetype* hover = nullptr;
int mouse_x = 0;
int mouse_y = 0;
float track_pos[3] = {0, 0, 4};
float g_editor_cam_height = 8;

namespace {

// Straight down from this height, the strip's width fills a window of the
// usual shape.
constexpr float palette_camera_height = 6.3157897f;
constexpr int locked_mesh_entry = 669;
constexpr float hover_lift = 0.1f;

}  // namespace

bool allowed(const LayoutProgram& p) { return p.kind && p.kind->lock_state == Archetype::Available; }
bool hidden(const LayoutProgram& p) { return p.kind && p.kind->lock_state == Archetype::Hidden; }

TrackingCamera get_palette_camera() {
    TrackingCamera camera;
    // Scroll 0 tracks the strip's top at y = 0. E.g. scroll 0.5 with the default multiplier 22
    // tracks y = -11, so scrolling moves down the strip.
    const float track[3] = {0, -(g_palette_scroll * palette_scroll_multiplier), 0};
    camera.set_track_point(track);
    camera.distance = 0;
    camera.angle = 0;
    camera.height = palette_camera_height;
    camera.update_matrices();
    return camera;
}

void reload_palette() {
    const std::vector<LayoutSpec> rows = get_layout_specs();
    layout_programs.resize(rows.size());
    std::set<const Archetype*> present;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LayoutSpec& row = rows[i];
        LayoutProgram& program = layout_programs[i];
        // A setting such as "!Bounds" at y = -30 sets the multiplier to 30. Its kind stays null,
        // so drawing and picking skip the row.
        if (!row.name.empty() && row.name[0] == '!') {
            // A setting: only the scroll range is read from it.
            program.kind = nullptr;
            palette_scroll_multiplier = -row.y;
            continue;
        }
        // The whole entry is assigned, so a slot that held a setting on an earlier reload keeps
        // nothing stale.
        program = {Archetype::get(row.name), row.x, row.y};
        present.insert(program.kind);
    }
    for (const Archetype* a : Archetype::get_all())
        if (!present.count(a) && a->category != "Hidden") std::cout << "? " << a->name << "\n";
}

void draw_locked() {
    // Looked up on the first locked entry drawn; later calls reuse it.
    static MeshMat* question_mark = MeshMat::get(get_mesh(locked_mesh_entry), get_material("qmark"));
    question_mark->draw();
}

void draw_palette() {
    // Cleared so that no map or entity from the level stays current while the strip draws.
    g_draw_map = nullptr;
    s_current_entity = nullptr;
    if (layout_programs.empty()) reload_palette();

    const gfx::ViewId objects = gfx::ViewId(RenderContext::offset + Pass::Objects);
    gfx::discard();
    // Black, with depth 1 and stencil 0: the strip replaces the level's picture.
    gfx::set_view_clear(objects, gfx::CLEAR_COLOR | gfx::CLEAR_DEPTH | gfx::CLEAR_STENCIL, 0x000000ff, 1.0f, 0);
    const TrackingCamera camera = get_palette_camera();
    camera.apply_to_view_transforms();
    // Touching the view submits it even when no entry draws, so the clear still takes effect.
    gfx::touch(objects);

    s_transform_stack.push();
    for (const LayoutProgram& p : layout_programs) {
        if (!p.kind) continue;
        // Routines may change the top in place: it is set anew for each piece.
        float* top = s_transform_stack.top();
        // Builds an identity matrix (indices 0, 5, 10 and 15 are the diagonal). Indices 12 to 14
        // then hold the translation to the entry's spot, and the hovered kind is lifted by
        // hover_lift.
        for (int i = 0; i < 16; ++i) top[i] = i % 5 == 0 ? 1.0f : 0.0f;
        top[12] = p.x;
        top[13] = p.y;
        top[14] = p.kind == hover ? hover_lift : 0.0f;
        s_current_archetype = p.kind;
        if (hidden(p)) continue;
        // A locked kind, neither allowed nor hidden, draws as the question mark.
        if (allowed(p))
            draw_routine(p.kind, nullptr);
        else
            draw_locked();
    }
    s_transform_stack.pop();
    MeshPartMat::flush_drawing();
}

bool pick_palette(int x, int y, const Archetype*& out) {
    float ground[2];
    // A failed pick leaves track_pos as it was. A successful one moves the light even when no
    // entry lies under the point.
    if (!pick(get_palette_camera(), x, y, ground)) return false;
    track_pos[0] = ground[0];
    track_pos[1] = ground[1];
    for (const LayoutProgram& p : layout_programs) {
        if (!allowed(p)) continue;
        // Each unlocked entry answers within half a unit of its spot on both axes; e.g. ground
        // (2.4, -3.3) hits an entry at (2, -3). Where two squares overlap, the first entry in
        // table order wins.
        if (std::fabs(ground[0] - p.x) < 0.5f && std::fabs(ground[1] - p.y) < 0.5f) {
            out = p.kind;
            return true;
        }
    }
    return false;
}

void track_palette(int x, int y) {
    mouse_x = x;
    mouse_y = y;
    const Archetype* picked = nullptr;
    // A miss clears the hover instead of leaving the previous kind raised.
    hover = pick_palette(x, y, picked) ? picked : nullptr;
}

void track_palette() { track_palette(mouse_x, mouse_y); }

void get_palette_player_pos(float* out) {
    for (int i = 0; i < 3; ++i) out[i] = track_pos[i];
}

namespace {

class EditorPalette final : public Palette {
public:
    const Editor* editor = nullptr;

    void draw() override { draw_palette(); }
    void reload() override { reload_palette(); }
    void track(float) override { track_palette(); }  // the view stored the scroll already
    void player_pos(float* out) const override { get_palette_player_pos(out); }
    float camera_height() const override { return g_editor_cam_height; }
    const Archetype* brush() const override { return editor ? editor->get_brush() : nullptr; }
};

}  // namespace

void install_palette(const Editor* editor) {
    // There is one instance for the program; a later call only swaps its editor, and a null editor
    // makes brush() answer null.
    static EditorPalette palette;
    palette.editor = editor;
    g_view_parts.palette = &palette;
}

}  // namespace qar
