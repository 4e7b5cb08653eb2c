// Lighting presets, the choice per level or per map shape, and the core pulse.
#include "render/ambience.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "render/Material.hpp"
#include "render/shaders.hpp"
#include "render/view_state.hpp"
#include "tests/render/view_fixture.hpp"

namespace qar::test {
namespace {

// Compares the two structs byte for byte, so a lighting matches a preset only when every byte of
// the struct is equal; there is no tolerance.
bool same(const Lighting& a, const Lighting& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Registers a fresh material under "Core" before the ambience setup runs, so the pulse has a
// material whose first uniform the tests can read; TearDown removes it so later tests do not see
// it.
class AmbienceTest : public ::testing::Test {
protected:
    RecordingParts parts;
    Material* core = nullptr;

    void SetUp() override {
        core = mkmat();
        materials["Core"] = core;
        global_init_ambience();
    }
    void TearDown() override { materials.erase("Core"); }

    static Level builtin(int n) { return Level::make(Level::BuiltIn, n); }
    // Uses at(0), so a Core material that was given no uniform fails the test with an exception
    // rather than reading past the end.
    const float* core_value() const { return core->uniforms.at(0).value; }
};

// The rows run in order against one map, so each row sees whatever the previous init_ambience
// left; clearing the recorded calls first keeps only that row's terrain request.
TEST_F(AmbienceTest, BuiltInLevelsChooseByNumber) {
    struct Case {
        int level;
        const Lighting* lighting;
        std::vector<std::string> terrain;
    };
    Map map(GridRef{3, 3}, GridRef{0, 0});
    const Case cases[] = {
        {7, &lights::cavern, {"build 0"}},
        {7, &lights::cavern, {"build -3"}},  // shown again in a row
        {150, &lights::cavern, {"build 0"}},
        {150, &lights::cavern, {"build 0"}},  // 101 to 199 never repeat
        {105, &lights::cavern, {"range 5 17", "build -2"}},
        {101, &lights::cavern, {"range -5 -36", "build -2"}},
        {107, &lights::space, {"build -4"}},
        {30, &lights::sunny, {"build 2"}},
        {50, &lights::dank, {"build 1"}},
        {95, &lights::deep, {"build 3"}},
        {211, &lights::deep, {"build 3"}},
        {300, &lights::cavern, {"build -4"}},
    };
    for (const Case& c : cases) {
        parts.terrain.calls.clear();
        init_ambience(builtin(c.level), &map);
        EXPECT_TRUE(same(lighting, *c.lighting)) << c.level;
        EXPECT_EQ(parts.terrain.calls, c.terrain) << c.level;
    }
    // The last row was level 300 (cavern), so core0 and core1 now hold the cavern colour pair.
    EXPECT_FLOAT_EQ(core0[0], 0.2f);  // the cavern pair
    EXPECT_FLOAT_EQ(core1[2], 0.5f);
}

// Own levels choose by how many walls, grills and other blocks the map holds: 6, 8, 16 gives red,
// yet moving one cell from grills to blocks gives cavern, so the exact counts matter.
TEST_F(AmbienceTest, OtherLevelsChooseByTheShapeOfTheMap) {
    struct Case {
        int walls, grills, others;
        const Lighting* lighting;
        const char* terrain;
    };
    for (const Case& c : {Case{6, 8, 16, &lights::red, "build 0"}, Case{6, 7, 17, &lights::cavern, "build 0"},
                          Case{0, 5, 0, &lights::sunny, "build 2"}, Case{0, 0, 4, &lights::dank, "build 1"}}) {
        // A 6 by 5 map has 30 cells and fill places pieces row by row at (i % 6, i / 6); the first
        // two rows add up to 6 + 8 + 16 = 30, one piece per cell.
        Map map(GridRef{6, 5}, GridRef{0, 0});
        MapScope scope(&map);
        int i = 0;
        const auto fill = [&](const char* kind, int n) {
            for (int k = 0; k < n; ++k, ++i) Archetype::get(kind)->spawn(&map, {i % 6, i / 6});
        };
        fill("Wall", c.walls);
        fill("Grill", c.grills);
        fill("Block", c.others);
        parts.terrain.calls.clear();
        init_ambience(Level::make(Level::Own, 1), &map);
        EXPECT_TRUE(same(lighting, *c.lighting)) << c.walls << " " << c.grills << " " << c.others;
        EXPECT_EQ(parts.terrain.calls, std::vector<std::string>{c.terrain});
        // A thumbnail drawn at once shows the middle of the pulse.
        EXPECT_FLOAT_EQ(core_value()[0], (core0[0] + core1[0]) / 2);
    }
    Map map(GridRef{2, 2}, GridRef{0, 0});
    parts.terrain.calls.clear();
    // The preview asks for the same build 0 terrain, marked as a preview.
    init_ambience_preview(&map);
    EXPECT_EQ(parts.terrain.calls, std::vector<std::string>{"build 0 preview"});
}

TEST_F(AmbienceTest, TheCorePulsesBetweenItsColoursEveryTenSeconds) {
    Map map(GridRef{3, 3}, GridRef{0, 0});
    init_ambience(builtin(30), &map);  // sunny: (0.4, 0.7, 0.85) to (0.2, 0.5, 0.9)
    // The three samples fit h = 0.5 + 0.5·sin(2πt/10): t 0 gives 0.5, t 2.5 gives 1 and t 7.5
    // gives 0, so the expected blend depends only on g_time, not on the step passed.
    for (auto [t, h] : {std::pair{0.0f, 0.5f}, std::pair{2.5f, 1.0f}, std::pair{7.5f, 0.0f}}) {
        g_time = t;
        process_ambience(1.0f / 60);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(core_value()[i], core0[i] + (core1[i] - core0[i]) * h, 1e-4) << t;
    }
    // g_time is global, so it is put back for the tests that follow.
    g_time = 0;
}

TEST_F(AmbienceTest, MenusAndTheHubUseTheMenuLight) {
    init_ambience_menu();
    EXPECT_TRUE(same(lighting, lights::menu));
    // Writing another preset first shows that the overworld call sets the menu light itself rather
    // than leaving the previous value.
    lighting = lights::deep;
    init_ambience_overworld();
    EXPECT_TRUE(same(lighting, lights::menu));
    EXPECT_NEAR(std::hypot(lights::normal.side_dir[0], lights::normal.side_dir[1], lights::normal.side_dir[2]), 1, 1e-5);
    EXPECT_EQ(lights::dark.sun_dir[2], 0.0f);  // a zero direction stays zero
}

}  // namespace
}  // namespace qar::test
