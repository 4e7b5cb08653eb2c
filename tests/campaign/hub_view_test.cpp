// The hub inside the real view: shown, stepped and drawn on a headless renderer.
#include <gtest/gtest.h>

#include "campaign/OverworldModule.hpp"
#include "render/view_fixture.hpp"

namespace qar::test {
namespace {

constexpr float frame_time = 1.0f / 60;

class HubViewTest : public ViewTest {};

TEST_F(HubViewTest, ShowingTheHubStepsItAndDrawsIt) {
    mod_overworld = &g_static_overworld;  // the fixture puts its own back afterwards
    view->show_overworld();
    view->fade_in(0.1f);
    for (int i = 0; i < 20; ++i) view->do_frame(frame_time);
    // The ship stands on level 1's marker, drawn over the hub's deep blue sky
    // (the game's own clear is black).
    EXPECT_TRUE(g_static_overworld.started);
    EXPECT_EQ(g_static_overworld.level, 1);
    const std::vector<std::uint8_t> sky = pixel(0, 0);
    ASSERT_EQ(sky.size(), 4u);
    EXPECT_GT(sky[2], sky[0]);
    EXPECT_GT(sky[2], sky[1]);
    const std::vector<std::uint8_t> p = pixel(32, 24);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_GT(p[0] + p[1] + p[2], 0);
}

}  // namespace
}  // namespace qar::test
