// The material table: its size, the rows' values, names sharing one
// material, copies, instanced twins, the fallback for unknown names, and
// that every name the meshes, the hub and the drawing routines ask for exists.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/OverworldScene.hpp"
#include "render/Material.hpp"
#include "render/Mesh.hpp"
#include "render/Texture.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"
#include "tests/render/render_fixture.hpp"
#include "render/MeshMat.hpp"
#include "visuals/registry.hpp"

namespace qar {
namespace {

// The store is program-wide: each test starts it empty, as a process does.
void empty_store() {
    // Resets every slot of the program-wide store, its count and its name map, so that rows and
    // names left by an earlier test cannot show up in the counts and lookups of a later one.
    for (Material& m : mat_mem) m = Material{};
    nmats = 0;
    materials.clear();
}

// Each test gets a table freshly built by init_materials on an empty store, and whatever that
// build printed is kept in build_log for the timing check.
class MaterialTableTest : public test::RenderTest {
protected:
    std::string build_log;

    void SetUp() override {
        RenderTest::SetUp();
        // The store is emptied before the build so that the counts checked below (195 rows, 205
        // names) describe only this build.
        empty_store();
        // Capture wraps init_materials alone, so build_log holds only what the build printed.
        testing::internal::CaptureStdout();
        init_materials();
        build_log = testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        // Meshes and textures that a test loaded are freed before the store is emptied, leaving
        // nothing behind for the next test's fresh build.
        cleanup_meshes();
        cleanup_textures();
        empty_store();
        RenderTest::TearDown();
    }
    // Looks the name up in the map directly, without get_material's fallback: a missing name gives
    // nullptr instead of the white row, and no NOMAT line is printed.
    static Material* named(const std::string& name) {
        const auto it = materials.find(name);
        return it == materials.end() ? nullptr : it->second;
    }
};

// 195 rows under 205 names means exactly ten names share a row with another name, and the alias
// test lists ten. The pointer set proves each of the first 195 slots has at least one name.
TEST_F(MaterialTableTest, HoldsEveryRowUnderItsNamesAndLogsTheTime) {
    EXPECT_EQ(nmats, 195);
    EXPECT_EQ(materials.size(), 205u);
    std::set<const Material*> rows;
    for (const auto& [name, m] : materials) rows.insert(m);
    EXPECT_EQ(rows.size(), 195u) << "every row has a name of its own";
    for (int i = 0; i < 195; ++i) EXPECT_TRUE(rows.count(&mat_mem[i])) << "entry " << i << " has no name";

    // The gradients texture must be loaded, and it must be the same handle that get_texture
    // returns for pack entry 431.
    EXPECT_TRUE(gfx::is_valid(g_gradients_texture));
    EXPECT_EQ(g_gradients_texture, get_texture(431));

    // The log must be exactly the prefix, a number and " sec\n"; rfind at position 0 is a
    // starts-with test.
    const std::string prefix = "Initialized materials in ";
    ASSERT_EQ(build_log.rfind(prefix, 0), 0u) << build_log;
    // Checking the length first keeps the substr calls below from running past the string's end.
    ASSERT_GE(build_log.size(), prefix.size() + 5);
    EXPECT_EQ(build_log.substr(build_log.size() - 5), " sec\n");
    // For example, "Initialized materials in 0.012 sec\n" leaves "0.012"; stod must use every
    // character of it, or `used` comes up short and the check fails.
    const std::string seconds = build_log.substr(prefix.size(), build_log.size() - prefix.size() - 5);
    std::size_t used = 0;
    EXPECT_GE(std::stod(seconds, &used), 0.0);
    EXPECT_EQ(used, seconds.size()) << seconds;
}

// One expected uniform binding of a row: the handle global to compare against and the four floats
// it should carry.
struct Bound {
    gfx::UniformHandle* uniform;
    float x, y, z, w;
};

// One row's expected recipe. The program is read through the address of its global at check time,
// and a texture slot holds a pack entry number.
struct Expected {
    const char* name;
    ReloadableProgram** program;
    std::int32_t view, depth;
    std::uint64_t state;
    std::uint32_t stencil;
    int textures[5];  // entries of texture1 .. texture5, -1 for none
    std::vector<Bound> bound;  // in list order
};

TEST_F(MaterialTableTest, RowsHaveTheirRecipesValues) {
    // These state words and stencil values are compared bit for bit with Material::state and
    // Material::stencil; each is shared by several rows below.
    constexpr std::uint64_t def = 0x10000500000001f, shadow = 0x3222200f, teleport = 0x122201f, alpha = 0x6565017;
    constexpr std::uint64_t additive = 0x2222017, add_clear = 0x100612501f, opaque_clear = 0x500111201f;
    constexpr std::uint64_t glow_sprite = 0x2525017;  // colour x alpha added: sprites keep their shape in alpha
    constexpr std::uint32_t obj = 0x2118ff00, floor = 0x2118ff01;
    auto v1 = &g_u_solid_v1_uniform, v2 = &g_u_solid_v2_uniform, flags = &g_u_solid_flags_uniform;
    auto unlit_v1 = &g_u_unlit_v1_uniform, gem_c = &g_u_gem_color_uniform, gem_v1 = &g_u_gem_v1_uniform;
    // The three solid bindings with every value at zero, for rows whose recipe leaves them
    // untouched.
    const std::vector<Bound> zeros = {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 0, 0, 0, 0}};
    // A sample of rows rather than the whole table, chosen so that each program, view, state word
    // and texture layout in the list appears at least once.
    const Expected rows[] = {
        {"white", &g_solid_program, 0, 0, def, obj, {501, -1, -1, -1, -1}, zeros},
        {"Black", &g_unlit_program, 0, 0, def, obj, {335, -1, -1, -1, -1}, {{unlit_v1, 0, 0, 0, 0}}},
        {"PBombLights", &g_proximity_program, 0, 0, teleport, obj, {332, -1, -1, -1, -1}, {}},
        {"Explodium", &g_explodium_program, 0, 0, def, obj, {-1, -1, -1, -1, -1}, {}},
        {"Ice", &g_ice_program, 0, 0, def, obj, {438, 419, 317, 278, -1}, {}},
        {"tiles.Ice", &g_ice_program, 0, 1, def, floor, {438, 419, 317, 278, -1}, {}},
        {"Roller", &g_solid_program, 0, 0, def, obj, {347, -1, -1, -1, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 1.5f, 0}, {flags, 0, 0, 0, 0}}},
        {"DiamondCounter", &g_diamond_counter_program, 0, 0, def, obj, {359, -1, -1, -1, -1}, {}},
        {"Crystal", &g_crystal_program, 0, 0, additive, obj, {411, -1, -1, -1, -1}, {}},
        {"Conveyor", &g_solid_program, 0, 1, def, floor, {369, -1, -1, -1, -1}, {{v1, 0, 1, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 0, 0, 0, 0}}},
        {"chequer2", &g_solid_program, 0, 0, def, obj, {263, -1, -1, -1, -1}, {{v1, -2.5f, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 0, 0, 0, 0}}},
        {"!bomb", &g_solid_program, 0, 0, def, obj, {286, 377, -1, -1, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 1, 0, 0, 0}}},
        {"Floor", &g_solid_program, 0, 0, def, floor, {508, 535, -1, -1, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 1, 1, 0, 0}}},
        {"tiles.Safe", &g_solid_program, 0, 1, def, floor, {389, 246, -1, -1, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 1, 1, 0, 0}}},
        {"tiles.Save", &g_solid_program, 0, 1, def, floor, {424, 515, -1, 260, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 1, 1, 0, 1}}},
        {"ColourBasePit", &g_solid_program, 0, 1, def, floor, {454, -1, -1, -1, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 0, 1, 0, 0}}},
        {"saddle", &g_solid_program, 0, 1, def, floor, {394, -1, -1, -1, 381}, {{v1, 0, 0, 0, 1}, {v2, 0, 0, 0, 1}, {flags, 0, 0, 0, 0}}},
        {"tiles.Grill", &g_solid_program, 0, 0, opaque_clear, obj, {291, -1, -1, 291, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 0, 0, 0, 1}}},
        {"sw_kernel", &g_unlit_program, 0, 0, opaque_clear, obj, {341, -1, -1, -1, -1}, {{unlit_v1, 0, 0, 0, 0}}},
        {"pea", &g_solid_program, 0, 0, def, obj, {512, -1, -1, 401, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 0, 0, 0, 1}}},
        {"PitWall", &g_solid_program, 0, 2, def, obj, {516, -1, -1, 245, -1}, {{v1, 0, 0, 0, 0}, {v2, 0, 0, 0, 0}, {flags, 0, 0, 0, 1}}},
        {"wall2", &g_solid_program, 0, 0, def, obj, {386, 313, -1, -1, 534}, {{v1, 0, 0, 0, 1}, {v2, 0, 0, 0, 0}, {flags, 2, 0, 0, 0}}},
        {"grille", &g_solid_program, 0, 1, def, floor, {272, 282, 505, -1, -1}, {{v1, 0, 0, 1, 0}, {v2, 0, 1, 0, 0}, {flags, 1, 1, 1, 0}}},
        {"fish", &g_solid_program, 0, 0, def, obj, {484, -1, 417, -1, -1}, {{v1, 0, 0, 1, 0}, {v2, 0, 0, 1.5f, 0}, {flags, 0, 0, 1, 0}}},
        {"team-door", &g_solid_program, 0, 0, def, obj, {470, -1, 324, -1, -1}, {{v1, 0, 0, 1, 0}, {v2, 0, 0, 0, 0}, {flags, 0, 0, 1, 0}}},
        {"Sand", &g_sand_program, 0, 0, alpha, floor, {525, 442, 311, -1, -1}, zeros},
        {"ScuffedPerspex", &g_solid_program, 6, 0, alpha, obj, {321, -1, -1, -1, -1}, zeros},
        {"LockLight", &g_unlit_program, 6, 0, alpha, obj, {331, -1, -1, -1, -1}, {{unlit_v1, 0, 0, 0, 0}}},
        {"PManipLight", &g_unlit_program, 6, 0, alpha, obj, {331, -1, -1, -1, -1}, {{unlit_v1, 0, 0, 0, 0}}},
        {"fire", &g_particles_program, 6, 0, alpha, obj, {253, -1, -1, -1, -1}, {{unlit_v1, 0, 0, 0, 0}}},
        {"Laser", &g_solid_program, 0, 0, add_clear, obj, {374, -1, -1, -1, -1}, zeros},
        {"Laser-s", &g_solid_program, 6, 0, glow_sprite, obj, {292, -1, -1, -1, -1}, zeros},
        {"EditGrid64", &g_unlit_program, 6, 0, glow_sprite, obj, {306, -1, -1, -1, -1}, {{unlit_v1, 0, 0, 0, 0}}},
        {"WarpAura", &g_unlit_program, 6, 0, add_clear, obj, {514, -1, -1, -1, -1}, {{unlit_v1, 0, 0, 0, 0}}},
        {"OverworldBG", &g_unlit_program, 0, 0, 0x17, obj, {301, -1, -1, -1, -1}, {{unlit_v1, 0, 0, 0, 0}}},
        {"Path", &g_path_program, 6, 0, alpha, obj, {365, -1, -1, -1, -1}, {}},
        {"nebula", &g_nebula_program, 0, 0, additive, obj, {311, -1, -1, -1, -1}, {}},
        {"SquareShadow", &g_unlit_program, 1, 0, shadow, obj, {493, -1, -1, -1, -1}, {{unlit_v1, 0, 1, 0, 0}}},
        {"ScreenBlank", &g_screen_program, 0, 0, def, obj, {335, 447, -1, -1, -1}, {}},
        {"GrassWorld", &g_ground_program, 0, 0, def, floor, {274, 507, 271, 248, 296}, {}},
        {"DesertWorld", &g_ground_program, 0, 0, def, floor, {525, 507, 525, 307, 296}, {}},
        {"Gem5", &g_gem_program, 0, 0, def, obj, {362, -1, -1, -1, -1}, {{gem_c, 0.95f, 0.95f, 0.06f, 1}, {gem_v1, 1, 0.15f, 0, 0}}},
        {"money", &g_gem_program, 0, 0, def, obj, {362, -1, -1, -1, -1}, {{gem_c, 0.004f, 0.362f, 0.8f, 1}, {gem_v1, 1, -1, 0, 0}}},
        {"Core", &g_gem_program, 0, 0, def, obj, {362, -1, -1, -1, -1}, {{gem_v1, 0.8f, 0.15f, 0, 0}}},
    };
    for (const Expected& e : rows) {
        SCOPED_TRACE(e.name);
        const Material* m = named(e.name);
        // ASSERT ends the whole test body, not just this row, so one missing name stops the checks
        // of every row after it.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->program, *e.program);
        EXPECT_EQ(m->view, e.view);
        EXPECT_EQ(m->depth, e.depth);
        EXPECT_EQ(m->state, e.state);
        EXPECT_EQ(m->stencil, e.stencil);
        // The five slots are gathered into an array so the loop can index them; slot i is texture
        // i+1.
        const gfx::TextureHandle slots[5] = {m->texture1, m->texture2, m->texture3, m->texture4, m->texture5};
        for (int i = 0; i < 5; ++i) {
            // -1 requires an invalid handle. Any other value requires the very handle get_texture
            // returns for that entry, so a texture loaded again under a new handle would fail.
            if (e.textures[i] == -1)
                EXPECT_FALSE(gfx::is_valid(slots[i])) << "texture" << i + 1;
            else
                EXPECT_EQ(slots[i], get_texture(e.textures[i])) << "texture" << i + 1;
        }
        // The solid recipes bind in the order v1, v2, flags; other values replace in place.
        ASSERT_EQ(m->uniforms.size(), e.bound.size());
        for (std::size_t i = 0; i < e.bound.size(); ++i) {
            const Bound& b = e.bound[i];
            // Each binding is checked by handle and then by all four values; EXPECT_FLOAT_EQ
            // allows a few units in the last place.
            EXPECT_EQ(m->uniforms[i].handle, *b.uniform) << "binding " << i;
            const float want[4] = {b.x, b.y, b.z, b.w};
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(m->uniforms[i].value[k], want[k]) << "binding " << i;
        }
    }
}

// An alias must be the same Material object as its row, not an equal copy; this is checked by
// pointer and then by writing through one name.
TEST_F(MaterialTableTest, NamesOfOtherRowsShareTheVeryMaterial) {
    const std::pair<const char*, const char*> aliases[] = {
        {"tiles.Pit", "Black"},           {"Diamond", "Gem8"},        {"Reactor", "wall2"},
        {"Twirlybob.Engine", "Laser"},    {"Twirlybob.Metal", "Explodium"}, {"Twirlybob.Dark", "Explodium"},
        {"Twirlybob.Body", "Gem6"},       {"PlayerBumper", "Floor"},  {"AmmoCaseBase", "Floor"},
        {"Turret", "Floor"},
    };
    for (const auto& [alias, row] : aliases) {
        SCOPED_TRACE(alias);
        ASSERT_NE(named(row), nullptr);
        EXPECT_EQ(named(alias), named(row));
    }
    // "Reactor" shares wall2's row, so setting v2 through it to (3, 4, 5, 6) changes wall2's
    // binding 1 (v1, v2, flags order) and puts 5 in its third value.
    bind_uniform(get_material("Reactor"), g_u_solid_v2_uniform, 3, 4, 5, 6);
    EXPECT_FLOAT_EQ(get_material("wall2")->uniforms[1].value[2], 5);

    // Copies are rows of their own that start equal to their source.
    for (const auto& [copy, source] : {std::pair{"tiles.Ice", "Ice"}, std::pair{"PManipLight", "LockLight"}}) {
        SCOPED_TRACE(copy);
        // A copy is a separate object whose program and first texture match its source.
        ASSERT_NE(named(copy), named(source));
        EXPECT_EQ(named(copy)->program, named(source)->program);
        EXPECT_EQ(named(copy)->texture1, named(source)->texture1);
    }
    // Writing 1s into the copy's binding leaves the source's first value at 0, which shows the
    // copy holds bindings of its own.
    bind_uniform(get_material("PManipLight"), g_u_unlit_v1_uniform, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(get_material("LockLight")->uniforms[0].value[0], 0);

    // "!wall" and "Wall", "!gun" and "Gun" show one texture.
    EXPECT_EQ(named("!wall")->texture1, named("Wall")->texture1);
    EXPECT_EQ(named("!gun")->texture1, named("Gun")->texture1);
}

// A material with an instanced twin program must point to it; null means the material has no twin
// and is only drawn immediately.
TEST_F(MaterialTableTest, ProgramsWithATwinGetItAndOthersStayImmediate) {
    const std::pair<const char*, ReloadableProgram*> cases[] = {
        {"white", g_solid_i_program},      {"Floor", g_solid_i_program},        {"ScreenCopy", g_screen_i_program},
        {"Black", g_unlit_i_program},      {"SquareShadow", g_unlit_i_program}, {"PBombLights", g_proximity_i_program},
        {"Explodium", g_explodium_i_program}, {"Gem1", g_gem_i_program},        {"Core", g_gem_i_program},
        {"Crystal", g_crystal_i_program},  {"tiles.Ice", g_ice_i_program},      {"PManipLight", g_unlit_i_program},
        {"Sand", nullptr},                 {"Path", nullptr},                   {"nebula", nullptr},
        {"Ground", nullptr},               {"DesertWorld", nullptr},            {"DiamondCounter", nullptr},
        {"EnemyCounter", nullptr},         {"fire", nullptr},                   {"uwhite", nullptr},
    };
    for (const auto& [name, twin] : cases) {
        SCOPED_TRACE(name);
        ASSERT_NE(named(name), nullptr);
        EXPECT_EQ(named(name)->instanced_program, twin);
    }
}

// An unknown name prints one NOMAT line naming it and gives back the white row itself.
TEST_F(MaterialTableTest, AnUnknownNameGivesWhiteAndSaysSo) {
    testing::internal::CaptureStdout();
    Material* m = get_material("no-such-material");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NOMAT no-such-material\n");
    EXPECT_EQ(m, named("white"));
}

// A one-part mesh record whose part names no material of its own.
std::string mesh_record(const std::string& name, const std::string& alternative) {
    // Each name is written as a one-byte length followed by its characters, so a name longer than
    // 255 characters would get a wrong length byte.
    std::string s("\x01\x00", 2);
    s += char(name.size()) + name + char(alternative.size()) + alternative;
    s += std::string("\x00\x03\x00", 3);                // layout 0, three vertices
    // Three vertices of eight floats each: 24 floats, all zero.
    s += std::string(3 * 8 * sizeof(float), '\0');      // position, normal, uv
    return s;
}

// Builds the pack's meshes and the drawing routines' set-up, then fails on any NOMAT line, which
// is what get_material prints for a name it lacks.
TEST_F(MaterialTableTest, EveryNameAskedForExists) {
    // The mesh loader is set up before any load_mesh or get_mesh call below.
    init_mesh_loader();
    testing::internal::CaptureStdout();

    // Names other modules ask for in code, and the hub scene's own meshes.
    for (const char* name : {"white", "fire", "smoke", "shockwave", "blob", "tech1", "saved", "uwhite", "Core",
                             "EditGrid64", "DiamondCounter", "EnemyCounter", "qmark", "PlayerShadow"})
        get_material(name);
    // The same pack entry the hub scene is read from; read_scene takes a stream, so the bytes are
    // copied into one.
    unsigned size = 0;
    const void* data = system::get_packfile().read(676, size);
    overworld::Scene scene;
    std::istringstream scene_in(std::string(static_cast<const char*>(data), size));
    overworld::read_scene(scene_in, scene);
    ASSERT_FALSE(scene.meshes.empty());
    // Loading each hub mesh from its own bytes makes every material name its parts use get looked
    // up.
    for (const overworld::OWMesh& m : scene.meshes) {
        std::istringstream in(std::string(m.bytes.begin(), m.bytes.end()));
        load_mesh(in);
    }

    // Every mesh of the pack, then every drawing routine's set-up.
    for (int entry = 542; entry <= 675; ++entry) {
        system::get_packfile().read(entry, size);
        if (size == 0) continue;
        try {
            get_mesh(entry);
        } catch (const std::exception&) {
            // entries the pack keeps broken are refused by the loader's own tests
        }
    }
    // The drawing routines register and their set-up runs, adding materials of their own, which
    // the nmats check below depends on.
    register_compiled();
    MeshMat::done_loading();
    EXPECT_GT(all_meshes.size(), 100u);
    EXPECT_GT(nmats, 195) << "the routines add their own floor, item and teleport materials";

    const std::string out = testing::internal::GetCapturedStdout();
    std::istringstream lines(out);
    // A line that begins with NOMAT fails and is shown in the message; rfind at 0 returning npos
    // means no such start.
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("NOMAT", 0), std::string::npos) << line;

    // A part with no name of its own asks for "!" and its second name.
    std::istringstream in(mesh_record("", "wall"));
    const Mesh* wall = load_mesh(in);
    ASSERT_EQ(wall->parts.size(), 1u);
    EXPECT_EQ(wall->parts[0].material, named("!wall"));
}

}  // namespace
}  // namespace qar
