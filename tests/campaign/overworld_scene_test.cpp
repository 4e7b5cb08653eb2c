#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "campaign/OverworldScene.hpp"
#include "engine/membuf.hpp"
#include "hub_fixture.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"

namespace qar::overworld {
namespace {

using hubfix::SceneBuilder;

std::string as_string(const packbuild::Bytes& b) { return std::string(b.begin(), b.end()); }

Scene load(const packbuild::Bytes& bytes) {
    std::istringstream in(as_string(bytes));
    Scene s;
    read_scene(in, s);
    return s;
}

// A little hub: a start nubbin, two markers, a pad, a locked pad, a dock, a
// path segment, the sky, a teleport, an asteroid and two markers of one level.
SceneBuilder fixture() {
    SceneBuilder b;
    b.object("Start", "Nubbin", 0, 0);                    // 0
    b.object("1", "LevelMarker", 2, 0, 0.5f);             // 1
    b.object("2", "LevelMarker", 4, 0);                   // 2
    b.object("201L", "LevelMarker", 4, 2);                // 3
    b.object("PadA", "JumpPad", 0, 2);                    // 4
    b.object("PadLockedFar", "LockedJumpPad", 0, 6);      // 5
    b.object("Dock1", "Dock", -2, 0);                     // 6
    b.object("Seg", "POPath", 3, 0);                      // 7
    b.object("OverworldBG", "Sky", 0, 0, -10);            // 8
    b.object("Tele", "InvisibleTeleport", 6, 6);          // 9
    b.object("Rock", "Asteroid1", 9, 9);                  // 10
    b.object("209L", "LevelMarker", 8, 0);                // 11
    b.object("209D", "LevelMarker", 8, -1);               // 12
    b.object("OverworldNebulaWide", "Sky", 0, 0);         // 13: not the full name
    b.object("OverworldNebula", "LevelMarker", 1, 1);     // 14: a marker is never sky
    b.link(0, 1, hubfix::Right);
    b.link(1, 0, hubfix::Left);
    // Stored end points far from the objects: the path still joins them.
    auto& t = b.link(1, 2, hubfix::Right);
    t.points.front() = {100, 100, 0};
    t.points.back() = {-7, 3, 0};
    // Two segments, 7 points: the length runs through the segment ends.
    auto& jump = b.link(0, 4, hubfix::Up, 1, 1);
    jump.points = {{0, 0, 0}, {0, 1, 0}, {3, 2, 0}, {3, 2, 0}, {3, 2, 0}, {1, 3, 0}, {0, 4, 0}};
    b.link(9, 9, hubfix::Down, 2);  // a teleport onto itself: zero length
    b.pairs.push_back({7, 1, 2});
    b.hulls.push_back({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    b.bounds = {-20, -15, 30, 25};
    return b;
}

TEST(HubScene, FixtureLoadsWithKindsFlagsTablesLengthsAndNormals) {
    const Scene s = load(fixture().bytes());
    ASSERT_EQ(s.objects.size(), 15u);
    ASSERT_EQ(s.meshes.size(), 9u);
    EXPECT_EQ(s.meshes[0].name, "Nubbin");
    EXPECT_GT(s.meshes[0].bytes.size(), 90u);  // the whole mesh record

    struct Expect {
        int object;
        std::int32_t kind;
        bool selectable, locked, path, background;
        int level;
        float spin;
    };
    const Expect table[] = {
        {0, Object::Plain, true, false, false, false, 0, 0},     {1, Object::Marker, true, false, false, false, 1, 0},
        {3, Object::Marker, true, false, false, false, 201, 0},  {4, Object::Pad, true, false, false, false, 0, 0},
        {5, Object::Pad, true, true, false, false, 0, 0},        {6, Object::Dock, true, false, false, false, 0, 0},
        {7, Object::Plain, false, false, true, false, 0, 0},     {8, Object::Plain, false, false, false, true, 0, 0},
        {9, Object::Pad, true, false, false, false, 0, 0},       {10, Object::Plain, false, false, false, false, 0, 0.03f},
        {13, Object::Plain, false, false, false, false, 0, 0},   {14, Object::Marker, true, false, false, false, 0, 0},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.object);
        const Object& o = s.objects[e.object];
        EXPECT_EQ(o.kind, e.kind);
        EXPECT_EQ(o.selectable, e.selectable);
        EXPECT_EQ(o.locked, e.locked);
        EXPECT_EQ(o.path, e.path);
        EXPECT_EQ(o.background, e.background);
        EXPECT_EQ(o.level, e.level);
        EXPECT_FLOAT_EQ(o.spin, e.spin);
    }
    EXPECT_EQ(s.objects[9].mesh, -1);  // teleports are not drawn
    EXPECT_EQ(s.objects[1].mesh, 1);
    EXPECT_STREQ(s.objects[5].name, "PadLock");
    EXPECT_STREQ(s.objects[13].name, "Overwor");

    // Translations halved to world units, the rest of the matrix as stored.
    EXPECT_FLOAT_EQ(s.objects[1].x(), 2);
    EXPECT_FLOAT_EQ(s.objects[1].z(), 0.5f);
    EXPECT_FLOAT_EQ(s.objects[1].matrix[0], 1);
    EXPECT_FLOAT_EQ(s.objects[1].matrix[15], 1);

    // The level table: the later of two markers of one number wins.
    ASSERT_EQ(s.levels.size(), 210u);
    EXPECT_EQ(s.levels[1].object, 1);
    EXPECT_EQ(s.levels[2].object, 2);
    EXPECT_EQ(s.levels[201].object, 3);
    EXPECT_EQ(s.levels[209].object, 12);
    EXPECT_EQ(s.levels[0].object, 14);
    EXPECT_EQ(s.levels[100].object, 0);
    ASSERT_EQ(s.docks.size(), 1u);
    EXPECT_EQ(s.docks[0], 6);

    EXPECT_EQ(s.objects[7].pair_a, 1);
    EXPECT_EQ(s.objects[7].pair_b, 2);
    EXPECT_EQ(s.objects[1].pair_a, Object::no_pair);

    // Transitions hang off their start objects in file order.
    ASSERT_EQ(s.objects[0].transitions.size(), 2u);
    const Transition& walk = s.objects[0].transitions[0];
    EXPECT_EQ(walk.to, 1);
    EXPECT_EQ(walk.dir, Direction::right);
    EXPECT_FLOAT_EQ(walk.length, 4);  // scene units
    const Transition& forced = s.objects[1].transitions[1];
    EXPECT_FLOAT_EQ(forced.points.front().x, 4);
    EXPECT_FLOAT_EQ(forced.points.front().y, 0);
    EXPECT_FLOAT_EQ(forced.points.back().x, 8);
    EXPECT_FLOAT_EQ(forced.points.back().y, 0);
    EXPECT_FLOAT_EQ(forced.length, 4);
    const Transition& jump = s.objects[0].transitions[1];
    EXPECT_EQ(jump.kind, Transition::Jump);
    EXPECT_EQ(jump.flags, Transition::TurnCamera);
    EXPECT_EQ(jump.dir, Direction::up);
    ASSERT_EQ(jump.points.size(), 7u);
    // Ends (0,0)-(3,2)-(0,4): two chords of sqrt(13), whatever the handles.
    EXPECT_NEAR(jump.length, 2 * std::sqrt(13.0f), 1e-5);
    const Transition& tele = s.objects[9].transitions[0];
    EXPECT_EQ(tele.kind, Transition::Teleport);
    EXPECT_EQ(tele.dir, Direction::down);
    EXPECT_FLOAT_EQ(tele.length, 1);

    ASSERT_EQ(s.hulls.size(), 1u);
    const Hull& h = s.hulls[0];
    EXPECT_FLOAT_EQ(h.centre.x, 1);
    EXPECT_FLOAT_EQ(h.centre.y, 1);
    EXPECT_FLOAT_EQ(h.radius2, 2);
    const Point normals[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(h.normals[i].x, normals[i].x, 1e-6) << i;
        EXPECT_NEAR(h.normals[i].y, normals[i].y, 1e-6) << i;
    }
    EXPECT_FLOAT_EQ(s.bounds[0], -20);
    EXPECT_FLOAT_EQ(s.bounds[3], 25);
}

TEST(HubScene, LongStringsUseTheWideLength) {
    SceneBuilder b = fixture();
    b.objects[0].name = std::string(300, 'N');
    const Scene s = load(b.bytes());
    EXPECT_STREQ(s.objects[0].name, "NNNNNNN");
}

// Every way the entry can be malformed is refused, and the scene given to
// the reader keeps what it held.
TEST(HubScene, MalformedEntriesAreRefusedWithoutTouchingTheScene) {
    const packbuild::Bytes good = fixture().bytes();
    std::vector<std::pair<std::string, packbuild::Bytes>> cases;
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(40), good.size() / 2, good.size() - 1})
        cases.emplace_back("cut at " + std::to_string(cut), packbuild::Bytes(good.begin(), good.begin() + cut));
    packbuild::Bytes trailing = good;
    trailing.push_back(0);
    cases.emplace_back("trailing byte", trailing);
    auto edited = [&](const std::string& what, auto change) {
        SceneBuilder b = fixture();
        change(b);
        cases.emplace_back(what, b.bytes());
    };
    edited("missing target", [](SceneBuilder& b) { b.transitions[0].to = 99; });
    edited("missing start", [](SceneBuilder& b) { b.transitions[0].from = 15; });
    edited("five points", [](SceneBuilder& b) { b.transitions[0].points.push_back({0, 0, 0}); });
    edited("one point", [](SceneBuilder& b) { b.transitions[0].points.resize(1); });
    edited("direction 9", [](SceneBuilder& b) { b.transitions[0].code = 9; });
    edited("kind 3", [](SceneBuilder& b) { b.transitions[0].kind = 3; });
    edited("missing mesh", [](SceneBuilder& b) { b.objects[0].mesh = 9; });
    edited("pair object", [](SceneBuilder& b) { b.pairs[0][0] = 15; });
    edited("pair end", [](SceneBuilder& b) { b.pairs[0][2] = 20; });
    edited("two-point hull", [](SceneBuilder& b) { b.hulls[0].resize(2); });
    edited("repeated hull point", [](SceneBuilder& b) { b.hulls[0][1] = b.hulls[0][0]; });
    edited("marker above 255", [](SceneBuilder& b) { b.objects[2].name = "300"; });

    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        Scene s;
        s.bounds[0] = 42;
        std::istringstream in(as_string(bytes));
        EXPECT_THROW(read_scene(in, s), CorruptScene);
        EXPECT_TRUE(s.objects.empty());
        EXPECT_FLOAT_EQ(s.bounds[0], 42);
    }
}

// The hub the game ships: read whole, a marker for every level played from
// the hub, and the exit objects the level ends place the ship on.
TEST(HubScene, ShippedEntryLoads) {
    unsigned size = 0;
    const void* data = system::get_packfile().read(676, size);
    membuf buf(data, size);
    std::istream in(&buf);
    Scene s;
    ASSERT_NO_THROW(read_scene(in, s));
    ASSERT_GE(s.levels.size(), 215u);
    for (int level = 1; level <= 214; ++level) {
        const bool marked = level <= 101 || (level >= 106 && level <= 108) || level >= 200;
        if (!marked) continue;
        const Object& o = s.objects[s.levels[level].object];
        EXPECT_EQ(o.kind, Object::Marker) << level;
        EXPECT_EQ(o.level, level) << level;
    }
    EXPECT_STREQ(s.objects[s.levels[209].object].name, "209D");
    EXPECT_STREQ(s.objects[s.levels[101].object].name, "101D");
    for (const char* exit : {"101D", "201L", "201", "202L", "202R", "202U", "202", "205L", "205R", "205U", "205D",
                             "209L", "209D"})
        EXPECT_GE(s.find(exit), 0) << exit;
    EXPECT_GE(s.find_mesh("Dock"), 0);
    EXPECT_FALSE(s.docks.empty());
    EXPECT_FALSE(s.hulls.empty());
    // An empty progress store starts on level 1's marker having come from
    // object 0: the way back must lead there.
    bool back = false;
    for (const Transition& t : s.objects[s.levels[1].object].transitions) back |= t.to == 0;
    EXPECT_TRUE(back);
}

}  // namespace
}  // namespace qar::overworld
