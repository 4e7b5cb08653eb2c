// The material table: every named material of the game, built once when the
// view starts, after the programs and uniforms and before the mesh loader, so
// that every name a mesh part, the hub scene or a drawing routine asks for
// already exists. The table is data; rows of one family differ only in their
// texture entries unless a row below says more.
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "render/Material.hpp"
#include "render/shaders.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

namespace {

// Render states of the table beyond the makers' own. Glow sprites keep
// their shape only in alpha, so the additive states add colour x alpha: a
// plain ONE, ONE blend would add the whole quad as a square.
constexpr std::uint64_t additive_state = 0x2222017;        // RGB, depth LESS, blend ADD (opaque textures)
constexpr std::uint64_t glow_sprite_state = 0x2525017;     // RGB, depth LESS, colour x alpha added
// Colour x alpha added; the alpha behind is kept where the sprite is clear
// and lowered where it shows, so only the sprite itself is marked as glowing.
constexpr std::uint64_t additive_alpha_cleared_state = 0x100612501f;
constexpr std::uint64_t opaque_alpha_cleared_state = 0x500111201f;    // colour replaces, alpha becomes 0
constexpr std::uint64_t colour_only_state = 0x17;                     // RGB, depth LESS

// Passes inside a render context.
constexpr std::int32_t objects_pass = 0;
constexpr std::int32_t transparent_objects_pass = 6;

// One row of a family: its name and the texture entries its recipe takes.
struct Row {
    const char* name;
    int first;
    int second = -1;
};

using Recipe = std::function<Material*(const Row&)>;

Material* enter(const char* name, Material* m) {
    materials[name] = m;
    return m;
}

void family(std::initializer_list<Row> rows, const Recipe& recipe) {
    for (const Row& row : rows) enter(row.name, recipe(row));
}

// A material in the transparent pass, blended over what is behind it.
Material* transparent(Material* m) {
    m->view = transparent_objects_pass;
    m->state = alpha_blend_state;
    return m;
}

Material* make_transparent(const char* name, int entry) { return transparent(enter(name, texmat(entry, -1))); }

Material* make_transparent_unlit(const char* name, int entry) { return transparent(enter(name, unlit(entry))); }

Material* glow(Material* m) {
    m->view = transparent_objects_pass;
    m->state = glow_sprite_state;
    return m;
}

Material* with_program(Material* m, ReloadableProgram* program) {
    m->program = program;
    return m;
}

Material* on_floor(Material* m, std::int32_t depth) {
    m->stencil = floor_stencil;
    m->depth = depth;
    return m;
}

// A material of a program of its own that takes only the first texture.
Material* program_material(ReloadableProgram* program, int first) {
    Material* m = with_program(mkmat(), program);
    if (first != -1) m->texture1 = get_texture(first);
    return m;
}

struct Gem {
    const char* name;
    int first;
    float colour[4];
    float v1[4];
    bool colour_bound = true;  // the core's colour is set at run time
};

void make_gem(const Gem& g) {
    Material* m = enter(g.name, program_material(g_gem_program, g.first));
    if (g.colour_bound) bind_uniform(m, g_u_gem_color_uniform, g.colour[0], g.colour[1], g.colour[2], g.colour[3]);
    bind_uniform(m, g_u_gem_v1_uniform, g.v1[0], g.v1[1], g.v1[2], g.v1[3]);
}

// A world of the hub: the ground program blending five textures.
void make_world(const char* name, int t1, int t2, int t3, int t4, int t5) {
    Material* m = enter(name, program_material(g_ground_program, t1));
    m->texture2 = get_texture(t2);
    m->texture3 = get_texture(t3);
    m->texture4 = get_texture(t4);
    m->texture5 = get_texture(t5);
    m->stencil = floor_stencil;
}

void make_plain_solids() {
    family({{"receiver", 243}, {"mirror", 243},       {"button", 486},       {"pit-floor", 250},   {"Vent", 243},
            {"!wall", 386},    {"Block", 264},        {"!dir-block", 250},   {"!bomb-block", 286}, {"!heavy-block", 414},
            {"magic-block", 414}, {"abcd", 533},      {"!cross2", 519},      {"cross1", 259},      {"hwall-1", 386},
            {"hwall-2", 250},  {"hwall-3", 243},      {"hwall-4", 414},      {"hwall-5", 313},     {"diamond-lock", 362},
            {"enemy-lock", 286}, {"Pit", 335},        {"1way", 304},         {"!twall-cont", 243}, {"Cont", 243},
            {"!peg-cont", 243}, {"!happy-cont", 243}, {"Lock", 286},         {"Hazard", 305},      {"aircraft", 243},
            {"!player", 425},  {"player-phased", 425}, {"AmmoCase", 243},    {"ibomb-frame", 243}, {"pmir", 243},
            {"Wall", 386},     {"sw-kernel", 341},    {"Gun", 243},          {"!gun", 243},        {"pmanip", 243},
            {"gun1", 243},     {"lasergun", 284},     {"Mine", 286},         {"!conveyor-side", 369}, {"Robot", 243},
            {"Machine", 243},  {"Screen", 335},       {"team-button", 294},  {"team-lock", 470},   {"white", 501},
            {"level14", 389},  {"level15", 424},      {"team-door-2", 276},  {"qmark", 249},       {"BorgCube", 250},
            {"ibomb", 286}},
           [](const Row& r) { return texmat(r.first, -1); });
}

void make_screens() {
    family({{"qcomp", 249},
            {"ScreenBlank", 335},
            {"ScreenCopy", 265},
            {"ScreenFlip", 364},
            {"ScreenFlip2", 344},
            {"ScreenCont", 302},
            {"ScreenGrill", 291},
            {"ScreenCLockdown", 517},
            {"ScreenForce", 304},
            {"ScreenSwap", 280},
            {"ScreenRobotMimic", 268},
            {"ScreenRobotAntimimic", 269},
            {"ScreenRobotShy", 275}},
           [](const Row& r) { return screenmat(r.first); });
}

void make_shadows() {
    family({{"SquareShadow", 493},
            {"RoundShadow", 241},
            {"CylinderShadow", 241},
            {"GunShadow", 493},
            {"BombShadow", 241},
            {"IBombShadow", 241},
            {"ContShadow", 493},
            {"PlayerShadow", 241},
            {"AircraftShadow", 493},
            {"TurretShadow", 241},
            {"FrameShadow", 493},
            {"PManipShadow", 493},
            {"OneWayShadow", 493},
            {"RobotShadow", 241},
            {"CoinShadow", 241},
            {"TeamDoorShadow", 493}},
           [](const Row& r) { return shadowmat(r.first); });
}

void make_floors() {
    // Floors drawn at depth 0 with the floor stencil and two textures.
    family({{"claptrap-open", 395, 535}, {"Floor", 508, 535}, {"Floor2", 250, 535}}, [](const Row& r) {
        Material* m = on_floor(texmat(r.first, r.second), 0);
        bind_uniform(m, g_u_solid_flags_uniform, 1, 1, 0, 0);
        return m;
    });
    family({{"ColourBase", 508, 535},
            {"tiles.Safe", 389, 246},
            {"tiles.Unsafe", 486, 535},
            {"tiles.ExSave", 537, 535},
            {"tiles.Suction", 302, 535},
            {"tiles.Chequer", 263, 535},
            {"diamond_base", 348, 535},
            {"tiles.GrillOff", 272, 535},
            {"ClaptrapOpenFloor", 395, 535},
            {"tiles.Damage1", 508, 313},
            {"tiles.Damage2", 508, 313},
            {"tiles.Damage3", 508, 313},
            {"tiles.Damage4", 508, 313},
            {"tiles.Damage5", 508, 313},
            {"tiles.Damage6", 508, 313},
            {"tiles.Damage7", 508, 313},
            {"team", 470, 535},  // the team's stripes, as on its doors and locks
            {"ofloor", 468, 535},
            {"diamond-base", 348, 535}},
           [](const Row& r) { return floormat(r.first, r.second); });
    // The pits of doors and locks 1-4 glow in their gem's colour, so that a
    // door is matched to its lock at a glance.
    family({{"ColourBasePit", 454},
            {"ColourBasePit1", 252},
            {"ColourBasePit2", 254},
            {"ColourBasePit3", 257},
            {"ColourBasePit4", 258}},
           [](const Row& r) {
               Material* m = on_floor(texmat(r.first, -1), 1);
               bind_uniform(m, g_u_solid_flags_uniform, 0, 1, 0, 0);
               return m;
           });
}

void make_emissives() {
    // The second texture glows on its own, on stage 4.
    family({{"pea", 512, 401}, {"PitxWall", 516, 245}, {"Lava", 251, 245}, {"PitWall", 516, 245}}, [](const Row& r) {
        Material* m = texmat(r.first, -1);
        m->texture4 = get_texture(r.second);
        bind_uniform(m, g_u_solid_flags_uniform, 0, 0, 0, 1);
        return m;
    });
    materials.at("PitWall")->depth = 2;
}

void make_gems() {
    const Gem gems[] = {
        {"Gem1", 323, {1, 0, 0, 1}, {0.5f, 0.15f, 0, 0}},
        {"Gem2", 298, {0.05f, 1, 0.3f, 1}, {0.5f, 0.15f, 0, 0}},
        {"Gem3", 279, {1, 0.7f, 0, 1}, {0.5f, 0.15f, 0, 0}},
        {"Gem4", 261, {0, 0.3f, 1, 1}, {0.5f, 0.15f, 0, 0}},
        {"Gem5", 362, {0.95f, 0.95f, 0.06f, 1}, {1, 0.15f, 0, 0}},
        {"Gem6", 362, {0.03f, 0.03f, 0.05f, 1}, {1, 0.15f, 0, 0}},
        {"Gem7", 362, {0.2f, 0.6f, 0.64f, 1}, {1, 0.15f, 0, 0}},
        {"Gem8", 362, {0.3f, 0, 0.5f, 1}, {1, 0.15f, 0, 0}},
        {"money", 362, {0.004f, 0.362f, 0.8f, 1}, {1, -1, 0, 0}},
        {"Mirror", 362, {1, 0, 0, 0}, {1, 0.1f, 0, 0}},
        {"Mirror-s", 362, {0, 0.3f, 1, 0}, {1, 0.1f, 0, 0}},
        {"BlueGlowPipe", 362, {0, 0.3f, 1, 0}, {0.8f, 0.15f, 0, 0}},
        {"Core", 362, {0, 0, 0, 0}, {0.8f, 0.15f, 0, 0}, false},
    };
    for (const Gem& g : gems) {
        make_gem(g);
        if (std::string_view(g.name) == "Gem8") materials["Diamond"] = materials.at("Gem8");
    }
}

void make_worlds() {
    make_world("Ground", 274, 507, 525, 307, 296);
    make_world("DarkWorld", 274, 522, 525, 307, 296);
    make_world("GrassWorld", 274, 507, 271, 248, 296);
    make_world("DesertWorld", 525, 507, 525, 307, 296);
}

void make_transparents() {
    make_transparent("ScuffedPerspex", 321);
    // Crumbling floor: cracked stone, nothing like the glass of "ScuffedPerspex".
    make_transparent("Floor1", 285);
    make_transparent_unlit("LockLight", 331);
    enter("PManipLight", copy_material(materials.at("LockLight")));
    for (const Row& r : {Row{"LockLightOpen", 401}, Row{"shot", 377}, Row{"shot-s", 242}, Row{"RoundShadowUnlit", 241},
                         Row{"Gas", 247}, Row{"blobber", 242}})
        make_transparent_unlit(r.name, r.first);
    for (const Row& r : {Row{"smoke", 247}, Row{"fire", 253}, Row{"blob", 242}, Row{"shockwave", 244}, Row{"tech1", 242},
                         Row{"saved", 537}, Row{"uwhite", 501}})
        with_program(make_transparent_unlit(r.name, r.first), g_particles_program);
}

void make_glows() {
    family({{"Laser-s", 292}, {"LaserJoint", 242}, {"star", 242}, {"PeaAura", 401}},
           [](const Row& r) { return glow(texmat(r.first, -1)); });
    family({{"Hardball", 242},
            {"LaserWave", 374},
            {"RedCorona", 331},
            {"ProtectAura", 514},
            {"EditGrid64", 306},
            {"diamond-glow", 242}},
           [](const Row& r) { return glow(unlit(r.first)); });
}

// A textured solid entered under its name.
Material* solid_with(const char* name, int first, int second = -1) { return enter(name, texmat(first, second)); }

void make_single_rows() {
    Material* black = enter("Black", unlit(335));
    materials["tiles.Pit"] = black;

    Material* lights = enter("PBombLights", program_material(g_proximity_program, 332));
    lights->state = teleport_state;
    enter("Explodium", program_material(g_explodium_program, -1));

    Material* ice = enter("Ice", program_material(g_ice_program, 438));
    ice->texture2 = get_texture(419);
    ice->texture3 = get_texture(317);
    ice->texture4 = get_texture(278);
    on_floor(enter("tiles.Ice", copy_material(ice)), 1);

    bind_uniform(solid_with("claptrap", 395), g_u_solid_v2_uniform, 1, 0, 0, 0);
    bind_uniform(solid_with("safety", 305), g_u_solid_v2_uniform, 1, 0, 0, 0);
    bind_uniform(solid_with("Roller", 347), g_u_solid_v2_uniform, 0, 0, 1.5f, 0);

    enter("DiamondCounter", program_material(g_diamond_counter_program, 359));
    enter("EnemyCounter", program_material(g_diamond_counter_program, 359));

    enter("Crystal", program_material(g_crystal_program, 411))->state = additive_state;

    bind_uniform(on_floor(solid_with("Conveyor", 369), 1), g_u_solid_v1_uniform, 0, 1, 0, 0);
    bind_uniform(solid_with("chequer1", 263), g_u_solid_v1_uniform, 2.5f, 0, 0, 0);
    bind_uniform(solid_with("chequer2", 263), g_u_solid_v1_uniform, -2.5f, 0, 0, 0);
    bind_uniform(solid_with("!bomb", 286, 377), g_u_solid_flags_uniform, 1, 0, 0, 0);

    Material* save = enter("tiles.Save", floormat(424, 515));
    save->texture4 = get_texture(260);
    bind_uniform(save, g_u_solid_flags_uniform, 1, 1, 0, 1);

    for (const Row& r : {Row{"bridge", 394, 409}, Row{"saddle", 394, 381}}) {
        Material* m = on_floor(solid_with(r.name, r.first), 1);
        m->texture5 = get_texture(r.second);
        bind_uniform(m, g_u_solid_v1_uniform, 0, 0, 0, 1);
        bind_uniform(m, g_u_solid_v2_uniform, 0, 0, 0, 1);
    }

    Material* grill = solid_with("tiles.Grill", 291);
    grill->texture4 = get_texture(291);
    grill->state = opaque_alpha_cleared_state;
    bind_uniform(grill, g_u_solid_flags_uniform, 0, 0, 0, 1);

    enter("sw_kernel", unlit(341))->state = opaque_alpha_cleared_state;

    Material* wall2 = solid_with("wall2", 386, 313);
    wall2->texture5 = get_texture(534);
    bind_uniform(wall2, g_u_solid_flags_uniform, 2, 0, 0, 0);
    bind_uniform(wall2, g_u_solid_v1_uniform, 0, 0, 0, 1);

    Material* frame = solid_with("Frame", 414);
    frame->texture5 = get_texture(534);
    bind_uniform(frame, g_u_solid_v1_uniform, 0, 0, 0, 1);

    Material* grille = on_floor(solid_with("grille", 272, 282), 1);
    grille->texture3 = get_texture(505);
    bind_uniform(grille, g_u_solid_flags_uniform, 1, 1, 1, 0);
    bind_uniform(grille, g_u_solid_v1_uniform, 0, 0, 1, 0);
    bind_uniform(grille, g_u_solid_v2_uniform, 0, 1, 0, 0);

    // Rows with a third texture on stage 2.
    for (const Row& r : {Row{"cross2", 519, 476}, Row{"fish", 484, 417}}) {
        Material* m = solid_with(r.name, r.first);
        m->texture3 = get_texture(r.second);
        bind_uniform(m, g_u_solid_flags_uniform, 0, 0, 1, 0);
        bind_uniform(m, g_u_solid_v1_uniform, 0, 0, 1, 0);
        bind_uniform(m, g_u_solid_v2_uniform, 0, 0, 1.5f, 0);
    }
    Material* onion = solid_with("onion", 345);
    onion->texture3 = get_texture(469);
    bind_uniform(onion, g_u_solid_flags_uniform, 0, 0, 1, 0);
    Material* team_door = solid_with("team-door", 470);
    team_door->texture3 = get_texture(324);
    bind_uniform(team_door, g_u_solid_flags_uniform, 0, 0, 1, 0);
    bind_uniform(team_door, g_u_solid_v1_uniform, 0, 0, 1, 0);

    Material* sand = with_program(solid_with("Sand", 525, 442), g_sand_program);
    sand->texture3 = get_texture(311);
    sand->state = alpha_blend_state;
    sand->stencil = floor_stencil;

    enter("Laser", texmat(374, -1))->state = additive_alpha_cleared_state;

    Material* warp = enter("WarpAura", unlit(514));
    warp->view = transparent_objects_pass;
    warp->state = additive_alpha_cleared_state;

    enter("OverworldBG", unlit(301))->state = colour_only_state;

    Material* path = enter("Path", program_material(g_path_program, 365));
    path->view = transparent_objects_pass;
    path->state = alpha_blend_state;

    Material* nebula = enter("nebula", program_material(g_nebula_program, 311));
    nebula->view = objects_pass;
    nebula->state = additive_state;
}

// Names that share another name's material: the very material, not a copy.
void make_aliases() {
    const std::pair<const char*, const char*> aliases[] = {
        {"Reactor", "wall2"},       {"Twirlybob.Engine", "Laser"}, {"Twirlybob.Metal", "Explodium"},
        {"Twirlybob.Dark", "Explodium"}, {"Twirlybob.Body", "Gem6"}, {"PlayerBumper", "Floor"},
        {"AmmoCaseBase", "Floor"},  {"Turret", "Floor"},
    };
    for (const auto& [name, target] : aliases) materials[name] = materials.at(target);
}

}  // namespace

void init_materials() {
    const double start = system::time();
    g_gradients_texture = get_texture(431);

    make_plain_solids();
    make_screens();
    make_shadows();
    make_floors();
    make_emissives();
    make_gems();
    make_worlds();
    make_transparents();
    make_glows();
    make_single_rows();
    // Rows made after the others, then the names of other rows.
    family({{"Safety", 305}, {"WallPipe", 243}}, [](const Row& r) { return texmat(r.first, -1); });
    make_aliases();

    finalize_materials();
    log << "Initialized materials in " << (system::time() - start) << " sec\n";
}

}  // namespace qar
