/*
 * Picks the scene's lighting, the two core colours and the terrain style for whatever is being
 * shown, and pulses the "Core" material between the core colours each step. Built-in levels are
 * looked up by number in an ordered table of ranges. Other levels get a preset chosen from the
 * map's counts of used space, walls and grills. Every choice copies a preset into the global
 * lighting and core colours, then builds the terrain with a style number. global_init_ambience
 * must run first, so that the "Core" material is found; until then bind_core does nothing.
 */
#include "render/ambience.hpp"

#include <cmath>
#include <utility>

#include "engine/MapAnalysis.hpp"
#include "engine/Archetype.hpp"
#include "engine/MapUtils.hpp"
#include "render/Material.hpp"
#include "render/shaders.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"

namespace qar {

namespace lights {
// Only dark, red and normal have their directions scaled to unit length, in global_init_ambience;
// the other presets keep the lengths written here.
Lighting dark{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0.1f, 0.1f, 1}, {0, -1, 0, 0}};
Lighting red{{0.8f, 0.001f, 0.001f, 0}, {0.2f, 0.05f, 1, 0}, {0.8f, 0.001f, 0.001f, 0}, {-1, 1, 1, 0}};
Lighting normal{{0.48f, 0.41f, 0.42f, 1}, {0.2f, 0.05f, 1, 0}, {0.55f, 0.59f, 0.59f, 1}, {-1, 1, 0.5f, 0}};
Lighting cavern{{0.48f, 0.41f, 0.42f, 1}, {0.2f, 0.05f, 1, 0}, {0.59f, 0.56f, 0.53f, 1}, {-1, 1, 0.5f, 0}};
Lighting sunny{{0.665f, 0.667f, 0.67f, 0}, {0.2f, 0.05f, 1, 0}, {0.2f, 0.5f, 0.8f, 0}, {-1, -1, 0.5f, 0}};
Lighting dimblue{{0.41f, 0.45f, 0.49f, 0}, {0.2f, 0.05f, 1, 0}, {0.2f, 0.5f, 0.8f, 0}, {-1, -1, 0.5f, 0}};
Lighting deep{{0.39f, 0.39f, 0.4f, 0}, {0.2f, 0.05f, 1, 0}, {0.2f, 0.5f, 0.8f, 0}, {-1, -1, 0.5f, 0}};
Lighting dank{{0.42f, 0.48f, 0.42f, 0}, {0.2f, 0.05f, 1, 0}, {0.7f, 0.6f, 0.3f, 0}, {-1, -1, 0.5f, 0}};
Lighting menu{{0.42f, 0.48f, 0.42f, 0}, {0.2f, 0.05f, 1, 0}, {0.5f, 0.5f, 0.3f, 0}, {-1, -1, 0.5f, 0}};
Lighting space{{0.41f, 0.45f, 0.51f, 0}, {0.2f, 0.05f, 1, 0}, {1, 0.02f, 0.98f, 0}, {-1, -1, 0.2f, 0}};
}  // namespace lights

// A copy, so later presets overwrite it without touching lights::normal.
Lighting lighting = lights::normal;
float core0[4] = {1, 1, 1, 0};
float core1[4] = {1, 1, 1, 0};
Material* core_mat = nullptr;

namespace {

// Compared with the shown level so that showing the same level again can pick a different terrain
// style.
Level last_level{};  // value 0: none yet

// A preset with the core colour pair of the same name.
struct Ambience {
    const Lighting* lighting;
    float core0[3];
    float core1[3];
};
const Ambience cavern{&lights::cavern, {0.2f, 0.9f, 0.9f}, {0.4f, 0.9f, 0.5f}};
const Ambience sunny{&lights::sunny, {0.4f, 0.7f, 0.85f}, {0.2f, 0.5f, 0.9f}};
const Ambience dank{&lights::dank, {0.95f, 0.4f, 0.1f}, {0.7f, 0.5f, 0.2f}};
const Ambience deep{&lights::deep, {0.7f, 0.2f, 0.2f}, {0.4f, 0.1f, 0.1f}};
const Ambience space{&lights::space, {0.2f, 0.5f, 0.3f}, {0.67f, 0.45f, 0.55f}};
const Ambience red{&lights::red, {0.9f, 0, 0.04f}, {0.9f, 0, 0.04f}};

// The preset is copied by value; the core colours' fourth component is forced to 0 whatever it
// held.
void apply(const Ambience& a) {
    lighting = *a.lighting;
    for (int i = 0; i < 3; ++i) {
        core0[i] = a.core0[i];
        core1[i] = a.core1[i];
    }
    core0[3] = core1[3] = 0;
}

// Built-in levels by number; the rows are tried in order.
struct LevelRow {
    int from, to;
    const Ambience* ambience;
    int style;
    bool range;  // the terrain's range of level 101's kind first
    int range_a, range_b;
};
// The first matching row wins, so order matters: 105 hits its own row before the 102-110 "space"
// row and gets cavern with range (5, 17). Level 50 skips every earlier row and lands on 41-60,
// dank, style 1. Zero and negative numbers fall into the row ending at 20.
const LevelRow level_rows[] = {
    {211, 211, &deep, 3, false, 0, 0},
    {105, 105, &cavern, -2, true, 5, 17},
    {101, 101, &cavern, -2, true, -5, -36},
    {212, 1 << 30, &cavern, -4, false, 0, 0},
    {200, 210, &cavern, 0, false, 0, 0},
    {102, 110, &space, -4, false, 0, 0},
    {-(1 << 30), 20, &cavern, 0, false, 0, 0},
    {111, 199, &cavern, 0, false, 0, 0},
    {21, 40, &sunny, 2, false, 0, 0},
    {41, 60, &dank, 1, false, 0, 0},
    {61, 80, &sunny, 2, false, 0, 0},
    {81, 90, &dank, 1, false, 0, 0},
    {91, 100, &deep, 3, false, 0, 0},
};

// The fourth component is left alone, and a zero vector is skipped rather than divided by zero.
// Example: normal's side direction (-1, 1, 0.5) has length 1.5 and becomes (-0.667, 0.667, 0.333).
void normalise_directions(Lighting& l) {
    for (float* v : {l.sun_dir, l.side_dir}) {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length == 0) continue;
        for (int i = 0; i < 3; ++i) v[i] /= length;
    }
}

void bind_core(const float* value) {
    if (core_mat) bind_uniform(core_mat, g_u_gem_color_uniform, value[0], value[1], value[2], value[3]);
}

// An archetype that does not exist counts as 0, so a missing "Wall" or "Grill" kind never stops
// the choice.
int count_kind(Map* map, const char* name) {
    const Archetype* a = Archetype::find(name);
    return a ? MapUtils::count(map, a) : 0;
}

}  // namespace

void global_init_ambience() {
    for (Lighting* l : {&lights::dark, &lights::red, &lights::normal}) normalise_directions(*l);
    // The material table may not be built (a program without entity visuals):
    // then nothing pulses.
    core_mat = materials.count("Core") ? get_material("Core") : nullptr;
}

void init_ambience(Level level, Map* map) {
    if (level.kind() != Level::BuiltIn) {
        // Levels that are not built in record last_level too, so a built-in level shown after them
        // is never treated as a repeat.
        init_ambience_pit(map, false);
        last_level = level;
        return;
    }
    const int n = level.number();
    const LevelRow* row = nullptr;
    for (const LevelRow& r : level_rows)
        if (n >= r.from && n <= r.to) {
            row = &r;
            break;
        }
    // The range is set before build so that the terrain built just below uses it.
    if (row->range) g_view_parts.terrain->set_101_range(row->range_a, row->range_b);
    apply(*row->ambience);
    int style = row->style;
    // Outside 101-199, the same level shown twice in a row gets style -3. Example: level 50 builds
    // with style 1 the first time and -3 the second, while its lighting stays dank.
    if ((n < 101 || n > 199) && level == last_level) style = -3;
    g_view_parts.terrain->build(map, style, false);
    last_level = level;
}

void init_ambience_pit(Map* map, bool preview) {
    const int used = map ? MapAnalysis::used_space(map) : 0;
    const int open = used - (map ? count_kind(map, "Wall") : 0);
    const int grills = map ? count_kind(map, "Grill") : 0;
    // Integer division: with 20 used cells and 8 walls, open is 12 and at least 4 grills are
    // needed for red. A null map gives 0 open cells and so style 0, cavern.
    if (open >= 6 && grills >= open / 3) {
        apply(red);
        g_view_parts.terrain->build(map, 0, preview);
    } else {
        const int style = used % 3;
        g_view_parts.terrain->build(map, style, preview);
        apply(style == 2 ? sunny : style == 1 ? dank : cavern);
    }
    // The midpoint equals the pulse's value at h = 0.5, which process_ambience reaches whenever
    // the sine is 0, so the first pulse step does not jump.
    const float mid[4] = {(core0[0] + core1[0]) / 2, (core0[1] + core1[1]) / 2, (core0[2] + core1[2]) / 2,
                          (core0[3] + core1[3]) / 2};
    bind_core(mid);
}

void init_ambience_preview(Map* map) { init_ambience_pit(map, true); }

// The menu and the hub replace only the lighting; the core colours keep whatever the last ambience
// set.
void init_ambience_menu() { lighting = lights::menu; }

void init_ambience_overworld() { lighting = lights::menu; }

bool apply_ambience(const std::string& name) {
    const std::pair<const char*, const Ambience*> named[] = {{"cavern", &cavern}, {"sunny", &sunny}, {"dank", &dank},
                                                             {"deep", &deep},     {"space", &space}, {"red", &red}};
    // Names match exactly, including case.
    for (const auto& [n, a] : named)
        if (name == n) {
            apply(*a);
            return true;
        }
    return false;
}

void process_ambience(float) {
    // h runs from 0 to 1 with a period of 2 pi / 0.6282, about 10 units of g_time. The fourth
    // component is interpolated between two zeros and stays 0.
    const float h = float(0.5 + 0.5 * std::sin(0.6282 * double(g_time)));
    float value[4];
    for (int i = 0; i < 4; ++i) value[i] = core0[i] + (core1[i] - core0[i]) * h;
    bind_core(value);
}

}  // namespace qar
