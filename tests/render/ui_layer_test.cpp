// The user interface's image lands on the back buffer over the scene, the
// right way up and in its own colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/Controls.hpp"
#include "tests/render/view_fixture.hpp"
#include "ui/GUI.hpp"
#include "render/ui_layer.hpp"
#include "ui/UIHost.hpp"

namespace qar::test {
namespace {

// A window of the test's size around the view under test.
class Host final : public UIHost {
public:
    explicit Host(View* view) : view_(view) {}
    Game* get_game() override { return nullptr; }
    View* get_view() override { return view_; }
    Editor* get_editor() override { return nullptr; }
    const ControlScheme& get_controls() override { return controls_; }
    int window_width() override { return 64; }
    int window_height() override { return 48; }
    void ui_event(const char*) override {}
    void set_mouse_cursor_visible(bool) override {}
    void start_text_editing() override {}
    void stop_text_editing() override {}
    void set_text_editing_rect(float, float, float, float) override {}

private:
    View* view_;
    ControlScheme controls_;
};

TEST_F(ViewTest, TheInterfaceIsDrawnOverTheScene) {
    Host host(view.get());
    struct ResetRoot {  // the root forgets the host before it goes
        ~ResetRoot() { GUI::reset(); }
    } reset_root;
    GUI::set_host(host);
    GUI::init();
    vg::Context* ctx = mod_nvgui->ctx;
    ASSERT_NE(ctx, nullptr);
    // A frame of the interface: an orange bar across the top rows, half covering.
    vg::begin_frame(ctx, 64, 48, 1);
    vg::begin_path(ctx);
    vg::rect(ctx, 0, 0, 64, 12);
    vg::fill_color(ctx, vg::rgba(255, 128, 0, 255));
    vg::fill(ctx);
    vg::begin_path(ctx);
    vg::rect(ctx, 0, 12, 32, 12);
    vg::fill_color(ctx, vg::rgba(0, 0, 255, 128));
    vg::fill(ctx);
    vg::end_frame(ctx);

    compositor.begin_frame();
    gfx::set_view_clear(Pass::CompToBackBuf, gfx::CLEAR_COLOR, 0x000000ff);
    gfx::touch(Pass::CompToBackBuf);  // the scene: black
    draw_ui_layer();
    gfx::frame();

    const vg::FrameImage ui = GUI::frame_image();
    ASSERT_EQ(ui.width, 64);
    ASSERT_EQ(ui.height, 48);
    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gfx::read_back_buffer(px, w, h));
    int mismatched = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Premultiplied BGRA over the black scene shows as its own colour.
            const std::uint8_t* src = ui.pixels + std::size_t(y) * std::size_t(ui.stride) + std::size_t(x) * 4;
            const std::uint8_t* dst = &px[(std::size_t(y) * w + std::size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) mismatched += std::abs(int(dst[c]) - int(src[2 - c])) > 3;
        }
    EXPECT_EQ(mismatched, 0);
    const std::uint8_t* top = &px[(5 * w + 10) * 4];
    EXPECT_EQ(top[0], 255);  // orange at the top, the right way up
    EXPECT_NEAR(top[1], 128, 2);
    EXPECT_EQ(top[2], 0);
    const std::uint8_t* bottom = &px[(40 * w + 10) * 4];
    EXPECT_EQ(bottom[0] + bottom[1] + bottom[2], 0);
}

}  // namespace
}  // namespace qar::test
