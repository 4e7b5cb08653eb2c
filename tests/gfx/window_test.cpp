// The window path: the layer draws with a context the caller made current
// (SDL, here on its offscreen driver), copies the back buffer to the window,
// swaps and sets the swap interval through the platform-data hooks.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "tests/gfx/gfx_fixture.hpp"

namespace qar::gfx::test {
namespace {

TEST(Window, DrawsWithTheCallersContextAndPresents) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("gfx", 0, 0, 64, 32, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();

    int swaps = 0;
    std::vector<int> intervals;
    PlatformData pd;
    pd.nwh = window;
    pd.context = context;
    pd.swap_buffers = [&] {
        ++swaps;
        SDL_GL_SwapWindow(window);
    };
    pd.set_swap_interval = [&](int interval) { intervals.push_back(interval); };
    set_platform_data(pd);

    RecordingCallback callback;
    Init in;
    in.resolution = {64, 32, RESET_VSYNC};
    in.callback = &callback;
    ASSERT_TRUE(init(in));
    EXPECT_EQ(intervals, std::vector<int>{1});

    set_view_rect(0, 0, 0, BackbufferRatio::Equal);
    set_view_clear(0, CLEAR_COLOR | CLEAR_DEPTH, 0x336699ff);
    touch(0);
    frame();
    EXPECT_EQ(swaps, 1);
    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(read_back_buffer(px, w, h));
    ASSERT_EQ(w * h * 4, px.size());
    EXPECT_TRUE(near({px[0], px[1], px[2], px[3]}, {0x33, 0x66, 0x99, 0xff}));

    reset(80, 40, RESET_SRGB_BACKBUFFER);  // vsync off
    frame();
    EXPECT_EQ(swaps, 2);
    EXPECT_EQ(intervals, (std::vector<int>{1, 0}));
    for (const std::string& t : callback.traces) EXPECT_EQ(t.find("OpenGL error"), std::string::npos) << t;
    EXPECT_TRUE(callback.fatals.empty());

    shutdown();
    set_platform_data(PlatformData{});
    // The window and SDL stay until the process ends: closing them unloads the
    // GL driver, whose own leftovers could then no longer be told apart.
}

// The back buffer's alpha marks what glows; the window must get it opaque,
// or a compositor that honours window alpha shows see-through holes.
TEST(Window, TheWindowIsOpaqueWhateverTheBackBuffersAlpha) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("gfx", 0, 0, 32, 16, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    int alpha_bits = 0;
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha_bits);
    if (alpha_bits == 0) GTEST_SKIP() << "this driver gives windows no alpha channel";

    std::vector<std::uint8_t> shown(4);
    PlatformData pd;
    pd.nwh = window;
    pd.context = context;
    pd.swap_buffers = [&] {
        // What the window is about to show.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        SDL_GL_SwapWindow(window);
    };
    set_platform_data(pd);
    RecordingCallback callback;
    Init in;
    in.resolution = {32, 16, RESET_NONE};
    in.callback = &callback;
    ASSERT_TRUE(init(in));
    set_view_rect(0, 0, 0, BackbufferRatio::Equal);
    set_view_clear(0, CLEAR_COLOR | CLEAR_DEPTH, 0x33669900);  // glowing everywhere: alpha 0
    touch(0);
    frame();
    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(read_back_buffer(px, w, h));
    EXPECT_EQ(px[3], 0) << "the back buffer keeps its alpha";
    EXPECT_TRUE(near({shown[0], shown[1], shown[2], shown[3]}, {0x33, 0x66, 0x99, 0xff}));
    shutdown();
    set_platform_data(PlatformData{});
}

TEST(Window, WindowWithoutItsContextIsRefused) {
    RecordingCallback callback;
    Init in;
    in.callback = &callback;
    int dummy = 0;
    in.platform_data.nwh = &dummy;
    EXPECT_FALSE(init(in));
    ASSERT_EQ(callback.fatals.size(), 1u);
    EXPECT_EQ(callback.fatals[0].first, Fatal::UnableToInitialize);
    EXPECT_EQ(get_caps(), nullptr);
}

}  // namespace
}  // namespace qar::gfx::test
