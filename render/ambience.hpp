#pragma once
// Lighting presets and ambience. Every scene is lit by one sun light and one
// side light from a small table of named presets; when a level, the menu
// background or the hub is shown, the ambience chooses a preset and two
// "core" colours from the level's number (or, for levels that are not built
// in, from the shape of the map) and tells the terrain which style to
// build. While the scene runs, the glowing core parts (material "Core")
// pulse slowly between the two core colours.
#include <string>

#include "engine/Level.hpp"

namespace qar {

class Map;
struct Material;

// Sun colour, sun direction, side colour, side direction. Directions need
// not have unit length: the shaders normalise them.
struct Lighting {
    float sun_color[4];
    float sun_dir[4];
    float side_color[4];
    float side_dir[4];
};

extern Lighting lighting;  // sent with every draw's common uniforms

namespace lights {
extern Lighting dark, red, normal, cavern, sunny, dimblue, deep, dank, menu, space;
}

extern float core0[4];  // (r, g, b, 0); (1, 1, 1, 0) at start
extern float core1[4];
extern Material* core_mat;  // the material "Core"; null while the table lacks it

// Once, when the view starts: unit directions for dark, red and normal, and
// the "Core" material.
void global_init_ambience();
// Lighting, core colours and terrain style for a level being shown.
void init_ambience(Level level, Map* map);
// The choice for levels that are not built in, from the map's contents.
void init_ambience_pit(Map* map, bool preview);
void init_ambience_preview(Map* map);
void init_ambience_menu();
void init_ambience_overworld();
// Lights the scene with one of the named ambiences ("cavern", "sunny",
// "dank", "deep", "space", "red"), for developer tools; false for a name it
// does not know.
bool apply_ambience(const std::string& name);
// The core pulse; called every game step (dt is not read).
void process_ambience(float dt);

}  // namespace qar
