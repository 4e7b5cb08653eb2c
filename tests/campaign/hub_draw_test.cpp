// Drawing the hub through a recording canvas: what is drawn, where, in
// which order and with which look.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "campaign/HubCanvas.hpp"
#include "hub_world.hpp"

namespace qar::overworld {
namespace {

using Item = HubCanvas::Item;

struct Draw {
    std::string what;  // "ship", "shadow", "marker", "overlay", "missile", or the mesh's name
    std::array<float, 16> m;
    bool path = false;  // the path uniform at the time
};

class RecordingCanvas : public HubCanvas {
public:
    void begin(Overworld& hub) override {
        ++begins;
        camera = hub.camera;
    }
    void draw(Item item, int mesh, const float* matrix) override {
        static const char* const names[] = {"ship", "shadow", "marker", "overlay", ""};
        std::string what = item == Item::SceneMesh ? hub->scene->meshes[mesh].name : names[static_cast<int>(item)];
        add(what, matrix);
    }
    void set_path(bool p) override { path = p; }
    void draw_missile(const float* matrix) override { add("missile", matrix); }
    void end() override { ++ends; }

    void add(const std::string& what, const float* matrix) {
        Draw d{what, {}, path};
        std::copy(matrix, matrix + 16, d.m.begin());
        draws.push_back(d);
    }
    std::vector<Draw> named(const std::string& what) const {
        std::vector<Draw> out;
        for (const Draw& d : draws)
            if (d.what == what) out.push_back(d);
        return out;
    }
    // The draws of that look at (x, y).
    std::vector<Draw> at(const std::string& what, float x, float y) const {
        std::vector<Draw> out;
        for (const Draw& d : named(what))
            if (std::fabs(d.m[12] - x) < 1e-3f && std::fabs(d.m[13] - y) < 1e-3f) out.push_back(d);
        return out;
    }

    const Overworld* hub = nullptr;
    int begins = 0, ends = 0;
    bool path = false;
    CameraRig camera;
    std::vector<Draw> draws;
};

// The small hub with two path segments (between the markers of 1 and 7,
// and between the pads), a tumbling rock and the sky.
hubfix::SceneBuilder drawn_hub() {
    hubfix::SceneBuilder b = hubfix::small_hub();
    const unsigned seg = b.object("Seg", "POPath", 7.5f, 0);        // 12
    const unsigned seg_pads = b.object("SegP", "POPath", 0, 7.5f);  // 13
    b.object("Rock", "Asteroid1", 2, -2);                          // 14
    b.pairs.push_back({seg, 1, 2});
    b.pairs.push_back({seg_pads, 5, 6});
    return b;
}

class HubDraw : public hubfix::HubWorld {
protected:
    Overworld& start_drawn() {
        Overworld& h = start(drawn_hub());
        canvas.hub = &h;
        h.canvas = &canvas;
        return h;
    }
    void frame() {
        canvas.draws.clear();
        hub->draw();
    }
    RecordingCanvas canvas;
};

TEST_F(HubDraw, NothingIsDrawnBeforeTheFirstStep) {
    Overworld h;
    h.canvas = &canvas;
    h.draw();
    EXPECT_EQ(canvas.begins, 0);
    EXPECT_TRUE(canvas.draws.empty());
}

TEST_F(HubDraw, TheShipItsShadowTheWorldThenTheSky) {
    Overworld& h = start_drawn();
    frame();
    EXPECT_EQ(canvas.begins, 1);
    EXPECT_EQ(canvas.ends, 1);
    ASSERT_GE(canvas.draws.size(), 3u);
    EXPECT_EQ(canvas.draws[0].what, "ship");
    EXPECT_EQ(canvas.draws[1].what, "shadow");
    EXPECT_EQ(canvas.draws.back().what, "Sky");
    EXPECT_FLOAT_EQ(canvas.camera.track[0], 5);

    // On the marker of 1, heading 0: the ship sits 0.1 below the marker,
    // its shadow is scaled by 2 about it.
    const Draw& ship = canvas.draws[0];
    EXPECT_FLOAT_EQ(ship.m[12], 5);
    EXPECT_FLOAT_EQ(ship.m[14], -0.1f);
    EXPECT_FLOAT_EQ(ship.m[0], 1);
    EXPECT_FLOAT_EQ(canvas.draws[1].m[0], 2);
    EXPECT_FLOAT_EQ(canvas.draws[1].m[12], 5);

    // Heading east: the ship's +y axis points east.
    h.heading = 1.570795f;
    frame();
    EXPECT_NEAR(canvas.draws[0].m[4], 1, 1e-5);
    EXPECT_NEAR(canvas.draws[0].m[5], 0, 1e-5);

    // Flying: lower, and no shadow; jumping: no shadow either.
    h.flying = true;
    frame();
    EXPECT_FLOAT_EQ(canvas.draws[0].m[14], -0.7f);
    EXPECT_TRUE(canvas.named("shadow").empty());
    h.flying = false;
    h.current = 0;
    h.level = 0;
    h.walk(Direction::up);
    frame();
    EXPECT_TRUE(canvas.named("shadow").empty());
}

TEST_F(HubDraw, ACarriedMissileIsDrawnBesideTheShip) {
    Overworld& h = start_drawn();
    frame();
    EXPECT_TRUE(canvas.named("missile").empty());
    g_overworld_holding_missile = true;
    h.heading = 0;
    frame();
    const auto missiles = canvas.named("missile");
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_FLOAT_EQ(missiles[0].m[12], 5);
    EXPECT_FLOAT_EQ(missiles[0].m[13], -0.2f);
    EXPECT_FLOAT_EQ(missiles[0].m[14], 0.2f);
}

TEST_F(HubDraw, MarkersShowWhetherTheirLevelIsWon) {
    start_drawn();
    frame();
    // Level 7's marker: the marker, then its overlay upside down.
    const auto overlay = canvas.at("overlay", 10, 0);
    ASSERT_EQ(overlay.size(), 1u);
    EXPECT_NEAR(overlay[0].m[0], -1, 1e-5);
    EXPECT_NEAR(overlay[0].m[10], -1, 1e-5);
    EXPECT_EQ(canvas.at("marker", 10, 0).size(), 1u);
    win(7);
    frame();
    EXPECT_NEAR(canvas.at("overlay", 10, 0)[0].m[0], 1, 1e-5);
    // At-once markers (202L, 101) are never drawn.
    EXPECT_TRUE(canvas.at("marker", 15, 0).empty());
    EXPECT_TRUE(canvas.at("marker", 5, 5).empty());
    EXPECT_TRUE(canvas.at("LevelMarker", 15, 0).empty());
    // "104" lies beyond 35 units in every copy drawn.
    EXPECT_TRUE(canvas.at("marker", 40, 40).empty());
    EXPECT_TRUE(canvas.at("marker", -20, -20).empty());
}

TEST_F(HubDraw, PathSegmentsAppearBesideWonLevelsAndNeverBesideLockedObjects) {
    Overworld& h = start_drawn();
    frame();
    EXPECT_TRUE(canvas.at("POPath", 7.5f, 0).empty());  // between unwon 1 and 7
    EXPECT_TRUE(canvas.at("POPath", 0, 7.5f).empty());  // beside the locked PadB
    win(1);
    frame();
    const auto seg = canvas.at("POPath", 7.5f, 0);
    ASSERT_EQ(seg.size(), 1u);
    EXPECT_TRUE(seg[0].path);
    // The locked pad itself is not drawn until it opens; then both show.
    EXPECT_TRUE(canvas.at("LockedJumpPad", 0, 10).empty());
    h.scene->objects[6].locked = false;
    frame();
    EXPECT_EQ(canvas.at("LockedJumpPad", 0, 10).size(), 1u);
    EXPECT_EQ(canvas.at("POPath", 0, 7.5f).size(), 1u);
    // Other scene meshes are drawn with the path uniform off.
    ASSERT_EQ(canvas.at("Nubbin", 0, 0).size(), 1u);
    EXPECT_FALSE(canvas.at("Nubbin", 0, 0)[0].path);
}

TEST_F(HubDraw, TheWorldWrapsIntoNeighbouringCopiesNearTheShip) {
    Overworld& h = start_drawn();
    // Near the east edge, the west end of the world shows beyond it: the
    // dock at -10 appears at 50 in the copy to the east.
    h.position[0] = 28;
    h.position[1] = 0;
    frame();
    EXPECT_EQ(canvas.at("Dock", 50, 0).size(), 1u);
    EXPECT_TRUE(canvas.at("Dock", -10, 0).empty());  // 38 units away
    EXPECT_TRUE(canvas.at("Dock", 50, 60).empty());  // a diagonal copy too far away
}

TEST_F(HubDraw, ScenerySpinsWithTheClock) {
    Overworld& h = start_drawn();
    h.process(1.0f);
    h.clock = 1.0f;
    frame();
    const auto rock = canvas.at("Asteroid1", 2, -2);
    ASSERT_EQ(rock.size(), 1u);
    // About 0.17 radians a second about x (then smaller turns about y and z).
    const float a = 2 * 1.0f * 0.03f;
    EXPECT_NEAR(std::acos(std::min(1.0f, rock[0].m[10])), std::acos(std::cos(a * 2.827431f) * std::cos(a * 2.9845105f)), 1e-3);
    EXPECT_NEAR(a * 2.827431f, 0.1696f, 1e-3);
    // Still scenery is not turned.
    EXPECT_FLOAT_EQ(canvas.at("Nubbin", 0, 0)[0].m[0], 1);
}

}  // namespace
}  // namespace qar::overworld
