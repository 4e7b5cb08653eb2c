// The platform layer's clock and the rectangle it gives the input method.
// This program is the only caller of qar::system::time(): its first call
// here is the process's first.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <optional>
#include <thread>

#include "shell/system.hpp"

namespace {

// Stands in for the window library's entry, which keeps the rectangle
// where no one can read it back.
std::optional<SDL_Rect> g_text_input_rect;

}  // namespace

extern "C" DECLSPEC void SDLCALL SDL_SetTextInputRect(const SDL_Rect* rect) {
    g_text_input_rect = rect ? std::optional<SDL_Rect>(*rect) : std::nullopt;
}

namespace qar::test {
namespace {

TEST(PlatformTime, StartsAtZeroAndCountsSecondsOfTheMonotonicClock) {
    EXPECT_EQ(system::time(), 0.0) << "the first call fixes the reference";
    const auto before = std::chrono::steady_clock::now();
    const double a = system::time();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double b = system::time();
    const double outside = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GE(a, 0.0);
    EXPECT_GE(b - a, 0.5);
    EXPECT_LE(b - a, outside) << "no more than the clock saw around the two calls";
    EXPECT_GE(system::time(), b);
}

TEST(PlatformTextInput, TheRectangleIsTruncatedTowardZero) {
    const struct {
        float x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {
        {10.9f, 20.2f, 100.5f, 30.99f, 10, 20, 100, 30},
        {-0.5f, -1.7f, 0.99f, 2.0f, 0, -1, 0, 2},
        {0, 0, 800, 450, 0, 0, 800, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.w << " " << c.h);
        g_text_input_rect.reset();
        system::set_text_editing_rect(c.x, c.y, c.w, c.h);
        ASSERT_TRUE(g_text_input_rect.has_value());
        EXPECT_EQ(g_text_input_rect->x, c.ex);
        EXPECT_EQ(g_text_input_rect->y, c.ey);
        EXPECT_EQ(g_text_input_rect->w, c.ew);
        EXPECT_EQ(g_text_input_rect->h, c.eh);
    }
}

}  // namespace
}  // namespace qar::test
