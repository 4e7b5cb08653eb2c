#pragma once
// Installs the renderer's scene parts (effects, terrain and starfield, menu
// background, turntable, swatch and level thumbnails) into the view's
// g_view_parts. The program links this file whole and it installs itself
// before main; tests call install_scene_parts themselves.
namespace qar {

class MenuBG;
class Swatch;
class UnlockedView;

void install_scene_parts();

// The one instance of each, as the view drives them. The menu background is
// made on first use, after the entity kinds are registered.
MenuBG& menu_bg();
Swatch& swatch();
UnlockedView& unlocked_view();

}  // namespace qar
