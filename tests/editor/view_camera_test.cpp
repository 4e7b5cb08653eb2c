// The editor camera: window points to cells through the game camera,
// panning so that the level follows the mouse, and zoom steps.
#include <gtest/gtest.h>

#include "editor/BgfxEditor.hpp"
#include "editor/Palette.hpp"
#include "render/TrackingCamera.hpp"
#include "render/view_parts.hpp"
#include "shell/system.hpp"

namespace qar::test {
namespace {

class EditorCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_window_width = 800;
        g_window_height = 450;
        g_window_aspect_ratio = 800.0f / 450.0f;
        g_editor_cam_height = 8;
        look_down_at(0, 0);
    }
    static void look_down_at(float x, float y) {
        const float track[3] = {x, y, 0};
        g_camera.set_track_point(track);
        g_camera.distance = 0;
        g_camera.angle = 0;
        g_camera.height = g_editor_cam_height;
        g_camera.update_matrices();
    }

    BgfxEditor editor{nullptr};
};

// The window's middle pixel (400, 224) lies straight below the eye.
TEST_F(EditorCameraTest, ProjectGivesTheNearestCellRoundingHalvesUp) {
    struct Case {
        float x, y;
        GridRef cell;
    };
    for (const Case c : {Case{2.5f, -0.5f, {3, 0}}, Case{2.49f, -0.51f, {2, -1}}, Case{-2.5f, 7.5f, {-2, 8}}}) {
        look_down_at(c.x, c.y);
        GridRef cell{99, 99};
        ASSERT_TRUE(editor.project(400, 224, cell));
        EXPECT_EQ(cell.x, c.cell.x) << c.x;
        EXPECT_EQ(cell.y, c.cell.y) << c.y;
    }
    // A point to the right and above the middle lies east and north.
    look_down_at(0, 0);
    GridRef cell{0, 0};
    ASSERT_TRUE(editor.project(790, 10, cell));
    EXPECT_GT(cell.x, 0);
    EXPECT_GT(cell.y, 0);
}

// Dragging right and down moves the view's centre left and up, so the level
// follows the mouse.
TEST_F(EditorCameraTest, PanningMovesTheViewAgainstTheMouseByTheHeight) {
    editor.pan(100, 40);  // k = (2.5 * 8 + 10) / 800
    EXPECT_FLOAT_EQ(g_camera.track[0], -3.75f);
    EXPECT_FLOAT_EQ(g_camera.track[1], 1.5f);
    EXPECT_EQ(g_camera.track[2], 0.0f);
    EXPECT_EQ(g_camera.height, 8.0f);

    editor.zoom_out();
    editor.pan(80, 0);  // k = (2.5 * 12 + 10) / 800
    EXPECT_FLOAT_EQ(g_camera.track[0], -7.75f);
    EXPECT_FLOAT_EQ(g_camera.track[1], 1.5f);
}

TEST_F(EditorCameraTest, ZoomStepsByFourWithinEightAndTwenty) {
    struct Step {
        void (BgfxEditor::*zoom)();
        float height;
    };
    const Step steps[] = {{&BgfxEditor::zoom_in, 8},   {&BgfxEditor::zoom_out, 12}, {&BgfxEditor::zoom_out, 16},
                          {&BgfxEditor::zoom_out, 20}, {&BgfxEditor::zoom_out, 20}, {&BgfxEditor::zoom_in, 16}};
    for (const Step& s : steps) {
        (editor.*s.zoom)();
        EXPECT_EQ(g_editor_cam_height, s.height);
        EXPECT_EQ(g_camera.height, s.height);
        EXPECT_EQ(g_view_parts.palette->camera_height(), s.height) << "the view keeps the height while editing";
    }
}

}  // namespace
}  // namespace qar::test
