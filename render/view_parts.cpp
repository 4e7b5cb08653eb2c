#include "render/view_parts.hpp"

namespace qar {

const std::vector<const Archetype*>& EntityVisuals::falling_block_archs() const {
    static const std::vector<const Archetype*> none;
    return none;
}

namespace {
EntityVisuals no_visuals;
Effects no_fx;
Terrain no_terrain;
MenuBackground no_menu;
OffscreenViews no_offscreen;
Hub no_hub;
Palette no_palette;
}  // namespace

ViewParts g_view_parts{&no_visuals, &no_fx, &no_terrain, &no_menu, &no_offscreen, &no_hub, &no_palette};

}  // namespace qar
