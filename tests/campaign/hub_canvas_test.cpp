// The hub drawn through the renderer's mesh batching on a headless renderer,
// with the part draws recorded: which meshes and materials the canvas uses,
// and that a frame leaves the renderer's state as it found it.
#include <gtest/gtest.h>

#include "hub/OverworldCanvas.hpp"
#include "hub_world.hpp"
#include "render/shaders.hpp"
#include "ui/GUI.hpp"
#include "visuals/visuals_fixture.hpp"

namespace qar::overworld {
namespace {

class HubCanvasTest : public hubfix::HubWorld {
protected:
    void SetUp() override {
        test::register_once();
        HubWorld::SetUp();
    }
};

TEST_F(HubCanvasTest, TheProgramDrawsThroughTheRendererAndTalksToTheInterface) {
    EXPECT_NE(g_hub_canvas, nullptr);
    EXPECT_EQ(g_hub_gui_event, &GUI::event);
}

TEST_F(HubCanvasTest, AFrameDrawsTheHubsMeshesWithTheirLooks) {
    RendererCanvas canvas;
    Overworld& h = start();
    h.canvas = &canvas;
    test::Recorder rec;
    g_enable_instancing = true;
    const int level = s_transform_stack.level();

    h.draw();
    EXPECT_TRUE(g_enable_instancing);
    EXPECT_EQ(s_transform_stack.level(), level);
    EXPECT_FLOAT_EQ(g_default_headlight_pos[0], 5);
    EXPECT_FLOAT_EQ(g_default_headlight_pos[2], 1);
    EXPECT_FLOAT_EQ(canvas.camera.height, 10);

    // The ship's parts (pack mesh 628), then its shadow on the floor quad.
    std::size_t k = 0;
    while (k < rec.draws.size() && rec.draws[k].mesh == 628) EXPECT_FLOAT_EQ(rec.draws[k++].x(), 5);
    EXPECT_GE(k, 1u);
    ASSERT_LT(k, rec.draws.size());
    EXPECT_EQ(rec.draws[k].mesh, 669);
    EXPECT_EQ(rec.draws[k].material, test::mat("PlayerShadow"));
    // Markers carry the overlay (pack mesh 564); pads are the floor quad
    // with the teleport look, not their scene mesh.
    int overlays = 0, pads = 0;
    for (const test::Draw& d : rec.draws) {
        if (d.mesh == 564) ++overlays;
        if (d.mesh == 669 && d.material != test::mat("PlayerShadow")) {
            ++pads;
            EXPECT_FLOAT_EQ(d.x(), 0);
            EXPECT_FLOAT_EQ(d.y(), 5);
        }
    }
    // Levels 1 and 7, each overlay's two faces (101 and 202 are at-once
    // markers).
    EXPECT_EQ(overlays, 4);
    EXPECT_EQ(pads, 1);      // the locked pad is not drawn
    EXPECT_EQ(h.scene->meshes[h.scene->find_mesh("JumpPad")].mat, h.pad_mat);

    // A second frame makes nothing anew and draws the same.
    const std::size_t first = rec.draws.size();
    MeshMat* ship = h.ship_mat;
    rec.clear();
    h.draw();
    EXPECT_EQ(rec.draws.size(), first);
    EXPECT_EQ(h.ship_mat, ship);

    // A carried Missile is drawn by the Missile kind's routine beside the ship.
    g_overworld_holding_missile = true;
    rec.clear();
    h.draw();
    bool missile = false;
    for (const test::Draw& d : rec.draws)
        if (d.mesh == 566 && std::fabs(d.x() - 5) < 0.01f && std::fabs(d.y() + 0.2f) < 0.01f) missile = true;
    EXPECT_TRUE(missile);
}

}  // namespace
}  // namespace qar::overworld
