#pragma once
// The editor's palette: every placeable kind stands as a model at a fixed
// spot on a vertical strip of the ground plane, seen from straight above
// and scrolled up and down. Locked kinds show as a question-mark block and
// cannot be chosen; hidden kinds are not shown. The view draws the palette
// in place of the level while it is up and hands over its scroll position;
// the editor page hovers and picks through the editor (editor/BgfxEditor.hpp).
#include <string>
#include <vector>

#include "render/TrackingCamera.hpp"

namespace qar {

class Archetype;

// One entry of the layout table: a kind name at a spot of the strip. A name
// beginning with "!" is a setting, not a kind.
struct LayoutSpec {
    std::string name;
    float x;
    float y;
};

// The compiled-in layout table (159 entries, rows share a y).
extern const std::vector<LayoutSpec> layout_specs;
std::vector<LayoutSpec> get_layout_specs();

// An entry resolved to its kind (null for a setting).
struct LayoutProgram {
    const Archetype* kind = nullptr;
    float x = 0;
    float y = 0;
};

// The resolved entries, in table order; empty until the first reload.
extern std::vector<LayoutProgram> layout_programs;
// How far the strip scrolls, from y = 0 down: minus the y of "!Bounds".
extern float palette_scroll_multiplier;
// The kind under the mouse, or null, and the last point tracked.
extern const Archetype* hover;
extern int mouse_x;
extern int mouse_y;
// The ground point of the last successful pick, at height 4: the palette's light.
extern float track_pos[3];
// The height of the game camera while editing: 8, 12, 16 or 20.
extern float g_editor_cam_height;

// Unlocked (state 0), and hidden (state 2); a locked kind is neither.
bool allowed(const LayoutProgram& p);
bool hidden(const LayoutProgram& p);

// The camera looking straight down on the strip at the view's scroll
// position (g_palette_scroll), its matrices updated.
TrackingCamera get_palette_camera();

// Resolves the table to kinds and reports on standard output ("? " and the
// name) every registered kind the table misses that is not "Hidden". An
// unknown name in the table raises Archetype::Missing.
void reload_palette();
// Draws the strip into the level's pass, replacing the level.
void draw_palette();
// The question-mark block at the current transform.
void draw_locked();
// The unlocked kind under a window point: true and `out` set, else false
// and `out` untouched. A point on the ground moves the light there.
bool pick_palette(int x, int y, const Archetype*& out);
// Stores the point and hovers the kind under it (null for none).
void track_palette(int x, int y);
// The same at the stored point, after the strip scrolled under it.
void track_palette();
void get_palette_player_pos(float* out);

class Editor;

// Makes the view draw, scroll and light this palette, use the editor
// camera's height while editing and show the editor's brush in the swatch.
// The editor of the program installs it, and takes its brush away (null)
// when it goes.
void install_palette(const Editor* editor);

}  // namespace qar
