/*
 * Gives g_view_parts a do-nothing object for every part, so the view can run before real parts are
 * installed.
 */
#include "render/view_parts.hpp"

namespace qar {

namespace {
Effects no_fx;
Terrain no_terrain;
MenuBackground no_menu;
OffscreenViews no_offscreen;
Palette no_palette;
Routines no_routines;
Interface no_ui;
}  // namespace

ViewParts g_view_parts{&no_fx, &no_terrain, &no_menu, &no_offscreen, &no_palette, &no_routines, &no_ui};

}  // namespace qar
