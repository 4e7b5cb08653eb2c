// Floor, tile and pit routines.
#include "visuals_fixture.hpp"

namespace qar::test {
namespace {

class FloorsTest : public VisualsTest {
protected:
    // Draws a preview at the identity and returns the caller's top after it.
    std::array<float, 16> preview_leaves(const char* name) {
        // Pushes a fresh top, so the preview's changes land on it and the pop below restores the
        // caller's stack.
        s_transform_stack.push();
        // Sets the top to the identity matrix, with ones at 0, 5, 10 and 15.
        std::fill_n(s_transform_stack.top(), 16, 0.0f);
        for (int i : {0, 5, 10, 15}) s_transform_stack.top()[i] = 1;
        // Set as the current archetype before the routine runs with a null entity, as for a
        // preview.
        s_current_archetype = Archetype::get(name);
        draw_routine(s_current_archetype, nullptr);
        std::array<float, 16> top;
        // Copied before the pop, which discards the top the preview left.
        std::copy_n(s_transform_stack.top(), 16, top.begin());
        s_transform_stack.pop();
        return top;
    }
};

TEST_F(FloorsTest, DecoratedTilesShareATextureInTheirTurns) {
    const struct {
        const char* name;
        float x_of_up, y_of_up;
    } cases[] = {{"FloorY10", 0, 1}, {"FloorY5", -1, 0}, {"Floor3R1", 0, 1}, {"Floor3R2", -1, 0},
                 {"Floor3R3", 0, -1}, {"Floor3R4", 1, 0}, {"FloorCurve2", -1, 0}};
    // Each decorated tile draws one 669 with a texture bound. transform[4] and [5] show where its
    // up axis points after the tile's turn; for example, Floor3R3 points down at (0, -1).
    for (const auto& c : cases) {
        Recorder rec;
        preview(c.name);
        ASSERT_EQ(rec.meshes(), std::vector<int>({669})) << c.name;
        EXPECT_NEAR(rec.draws[0].transform[4], c.x_of_up, 1e-6) << c.name;
        EXPECT_NEAR(rec.draws[0].transform[5], c.y_of_up, 1e-6) << c.name;
        // A default TextureHandle's idx is the no-texture value, so a different idx shows a
        // texture is bound.
        EXPECT_NE(rec.draws[0].material->texture1.idx, gfx::TextureHandle{}.idx) << c.name;
    }
}

TEST_F(FloorsTest, PlainFloorTakesItsSecondToneByCellNoise) {
    // Each noise entry is set to its own index, so a cell's parity decides its tone.
    for (int i = 0; i < 64; ++i) g_noisebuf[i] = i;
    Level level({"FF"}, {{'F', "Floor"}});
    Recorder rec;
    draw_cell(level.map, GridRef{0, 0});  // entry 0: even
    draw_cell(level.map, GridRef{1, 0});  // entry 1: odd
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(rec.draws[0].material, mat("Floor"));
    EXPECT_EQ(rec.draws[1].material, mat("Floor2"));

    rec.clear();
    const auto top = preview_leaves("Floor");
    EXPECT_EQ(rec.draws[0].material, mat("Floor"));
    // Index 14 is the caller's height after the preview, and Floor raises it by 0.01.
    EXPECT_FLOAT_EQ(top[14], 0.01f) << "a preview leaves the caller 0.01 higher";
}

TEST_F(FloorsTest, DamageVariesByNoiseAndPreviewsTheFirst) {
    for (int i = 0; i < 64; ++i) g_noisebuf[i] = i;
    Level level({"DDD"}, {{'D', "Damage"}});
    Recorder rec;
    g_noisebuf[2] = 13;  // 13 mod 7 = 6
    // A remainder of 6 picks the seventh variant, Damage7, while the preview takes Damage1.
    draw_cell(level.map, GridRef{2, 0});
    preview("Damage");
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(rec.draws[0].material, mat("tiles.Damage7"));
    EXPECT_EQ(rec.draws[1].material, mat("tiles.Damage1"));
}

TEST_F(FloorsTest, TheGrilleLowersTheCallerUnderItsFan) {
    Recorder rec;
    const auto top = preview_leaves("Grille");
    EXPECT_EQ(rec.meshes(), std::vector<int>({588, 588, 666}));
    // After drawing 588 twice and 666, the Grille leaves the caller lowered by 6/19, about 0.3158.
    EXPECT_FLOAT_EQ(top[14], -6.0f / 19.0f);
}

TEST_F(FloorsTest, APitShowsWhatFellIntoItSinking) {
    Level level({"FFF", "FPF", "FFF"}, {{'F', "Floor"}, {'P', "Pit"}});
    // The pit's view_byte holds what fell in and its view_time when it fell. The cases vary both
    // with g_time fixed at 100.
    Map::CellView& pit = level.map.cell_view(GridRef{1, 1});
    const struct {
        const char* what;
        int fallen;
        float since;
        std::vector<int> extra;  // drawn after the four walls and the pit floor
        float z;
        RGBA color;
    } cases[] = {
        {"a block 0.2 s after it fell", 1, 0.2f, {638}, -0.375f, {0.75f, 0.75f, 0.75f, 1}},
        {"a block 0.4 s after", 1, 0.4f, {}, 0, {}},
        {"a BlockR 0.1 s after", 11, 0.1f, {582, 669}, -0.09375f, {0.9375f, 0.9375f, 0.9375f, 1}},
        {"the floor 0.5 s after it gave way", 0, 0.5f, {594}, -1.0f, {1, 1, 1, 0.5f}},
        {"the floor 1 s after", 0, 1.0f, {}, 0, {}},
    };
    for (const auto& c : cases) {
        pit.view_byte = static_cast<std::uint8_t>(c.fallen);
        g_time = 100;
        pit.view_time = 100 - c.since;
        Recorder rec;
        draw_cell(level.map, GridRef{1, 1});
        // Every pit draws four 590 walls and the 589 floor first, then whatever fell in.
        std::vector<int> expected = {590, 590, 590, 590, 589};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(rec.meshes(), expected) << c.what;
        // Once the fallen thing has vanished (a block by 0.4 s, the floor by 1 s), nothing extra
        // is drawn.
        if (c.extra.empty()) continue;
        // The first extra draw must sit at the pit's x of 1 with the listed height and tint. Both
        // block cases fit z = -9.375 s² and a grey of 1 + 2z/3; for example, 0.2 s gives z =
        // -0.375 and a grey of 0.75.
        const Draw& d = rec.draws[5];
        EXPECT_NEAR(d.z(), c.z, 1e-4) << c.what;
        EXPECT_NEAR(d.color.r, c.color.r, 1e-4) << c.what;
        EXPECT_NEAR(d.color.a, c.color.a, 1e-4) << c.what;
        EXPECT_FLOAT_EQ(d.x(), 1) << c.what;
    }
}

TEST_F(FloorsTest, GrillsSitInShallowPits) {
    const struct {
        const char* name;
        std::vector<int> meshes;
        const char* floor;
    } cases[] = {
        {"Grill", {590, 590, 590, 590, 589}, "tiles.Grill"},
        {"ExGrill", {590, 590, 590, 590, 589}, "tiles.GrillOff"},
        {"Unsafe", {659, 590, 590, 590, 590, 589}, "tiles.Grill"},
    };
    for (const auto& c : cases) {
        Level level({"FFF", "FGF", "FFF"}, {{'F', "Floor"}, {'G', c.name}});
        Recorder rec;
        draw_cell(level.map, GridRef{1, 1});
        // Grill and ExGrill draw the same walls and floor, differing only in the floor's material,
        // while Unsafe adds 659 before them.
        ASSERT_EQ(rec.meshes(), c.meshes) << c.name;
        EXPECT_EQ(rec.draws.back().material, mat(c.floor)) << c.name;
        // The pit floor sits at -0.2, with a wall in PitxWall drawn just before it.
        EXPECT_FLOAT_EQ(rec.draws.back().z(), -0.2f) << c.name;
        EXPECT_EQ(rec.draws.end()[-2].material, mat("PitxWall")) << c.name;
    }
}

TEST_F(FloorsTest, NamedFloorsDrawTheFloorPlaneInTheirMaterial) {
    const struct {
        const char* name;
        const char* material;
    } cases[] = {{"Ice", "tiles.Ice"},         {"Safe", "tiles.Safe"}, {"Exit", "tiles.Chequer"},
                 {"Suction", "tiles.Suction"}, {"Save", "tiles.Save"}, {"UsedSave", "tiles.ExSave"},
                 {"OFloor", "ofloor"},         {"OFloorTail", "ofloor"}};
    for (const auto& c : cases) {
        Recorder rec;
        preview(c.name);
        ASSERT_FALSE(rec.draws.empty()) << c.name;
        // Each named floor's first draw is 669 in its own material; OFloor and OFloorTail share
        // ofloor.
        EXPECT_EQ(rec.draws[0].mesh, 669) << c.name;
        EXPECT_EQ(rec.draws[0].material, mat(c.material)) << c.name;
    }
    Recorder rec;
    preview("Floor1");
    EXPECT_EQ(rec.meshes(), std::vector<int>({594})) << "a thin floor preview has no pit";
}

}  // namespace
}  // namespace qar::test
