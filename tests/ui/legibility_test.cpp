// What a player must be able to read, measured on the rendered frame: the
// credits stand out from whatever scene is behind them, and no label is
// wider than its button or slot.
#include <gtest/gtest.h>

#include <algorithm>

#include "legibility.hpp"
#include "ui/MenuPages.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

// A light label: white at some alpha over the empty frame, or over a
// button's black box.
bool light(int r, int g, int b, int a) { return a >= 100 && std::min({r, g, b}) >= 150; }

using LegibilityTest = UiTest;

TEST_F(LegibilityTest, TheCreditsStandOutFromAnySceneBehindThem) {
    GUI::navigate("credits");
    const auto& credits = static_cast<const CreditsPage&>(*root().current);
    for (int i = 0; i < 90; ++i) GUI::process(0.1f);  // the title has scrolled away
    // The roll's steps after each line; after drawing, roll_y is below the last.
    const float steps[] = {40, 90, 40, 40, 90, 40, 40, 40};
    float baseline = credits.roll_y;
    for (const float s : steps) baseline -= s;
    int measured = 0;
    for (const float s : steps) {
        if (baseline > 180 && baseline < 440) {
            ++measured;
            // White, black and the menu's pale fog behind the interface.
            for (const Rgb scene : {Rgb{255, 255, 255}, Rgb{0, 0, 0}, Rgb{190, 200, 210}})
                EXPECT_GE(text_contrast(150, int(baseline) - 28, 650, int(baseline) + 6, scene), 4.5)
                    << "the line at " << baseline << " over (" << scene.r << ", " << scene.g << ", " << scene.b << ")";
        }
        baseline += s;
    }
    EXPECT_GE(measured, 4);
}

TEST_F(LegibilityTest, MainMenuLabelsStayInsideTheirButtons) {
    host.internet = true;  // the service's button: "Level Gorvale"
    GUI::navigate("main-menu");
    GUI::process(0);
    // Buttons of 135 x 45 centred at x 400.
    for (const int y : {210, 270, 330, 390}) {
        const auto [left, right] = ink_extent(250, y - 20, 550, y + 20, light);
        ASSERT_LT(left, right) << "no label at " << y;
        EXPECT_GE(left, 333) << "the label at " << y;
        EXPECT_LE(right, 467) << "the label at " << y;
    }
}

TEST_F(LegibilityTest, ControlNamesAndKeyNamesStayInTheirPlaces) {
    host.controls.bind_key(KeyCodes::Backspace, Control::RestartLevel);  // a long key name in a slot
    GUI::navigate("controls");
    GUI::process(0);
    for (int r = 0; r < 8; ++r) {
        const int column = r / 4, y = 180 + 50 * (r % 4);
        // The name ends at 400 x column + 100 and may reach left to 20
        // units short of the slots of the column before (which end at 345).
        const auto [left, right] = ink_extent(400 * column - 50, y - 15, 400 * column + 114, y + 15, light);
        ASSERT_LT(left, right) << "no name in row " << r;
        EXPECT_LE(right, 400 * column + 101) << "row " << r;
        if (column == 1) {
            EXPECT_GE(left, 365) << "row " << r;
        }
        // Each of the three slots, 70 wide, 80 apart.
        for (int g = 0; g < 3; ++g) {
            const int x = 400 * column + 150 + 80 * g;
            const auto [l, rr] = ink_extent(x - 40, y - 15, x + 41, y + 15, light);
            if (l > rr) continue;  // an empty slot
            EXPECT_GE(l, x - 35) << "row " << r << " slot " << g;
            EXPECT_LE(rr, x + 35) << "row " << r << " slot " << g;
        }
    }
}

}  // namespace
}  // namespace qar::test
