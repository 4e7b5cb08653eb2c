// The level page on the service's background, measured on the rendered
// frame: its title stands out from the background, and the label of the
// own level's proof card fits the card.
#include <algorithm>

#include "../ui/legibility.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "pages_fixture.hpp"
#include "ui/GorvaleLevelPage.hpp"

namespace qar::test {
namespace {

TEST_F(PagesTest, TheLevelPageTitleStandsOutFromTheBackground) {
    Gorvale::user = {12, "me", {}, {}};
    server.route("GET", "/zadevididez/levels/5", 200,
                 "{\"title\": \"Spiral Of Doors\", \"author_name\": \"ann\", \"author_country\": \"DE\", "
                 "\"last_updated\": \"2026-01-01\", \"identity\": 5, \"instance\": 50, \"author\": 3, "
                 "\"votes\": 1, \"num_plays\": 10, \"num_wins\": 1}");
    server.route("GET", "/zadevididez/levels/5/chart", 200, "[]");
    server.route("GET", "/zadevididez/levels/5/my-win", 200, "null");
    root().push("gorvale-level?5");
    auto& level = page<GorvalePageLevel>("gorvale-level");
    ASSERT_TRUE(frames_until([&] { return level.ready; }));
    frame();
    // The page covers the scene: any scene gives the same measure.
    EXPECT_GE(text_contrast(220, 8, 580, 46, Rgb{0, 0, 0}), 4.5);
    EXPECT_GE(text_contrast(220, 8, 580, 46, Rgb{255, 255, 255}), 4.5);
}

TEST_F(PagesTest, TheOwnLevelsProofCardHoldsItsLabel) {
    auto map = load_map();
    map->keyval["ID"] = "OWNLEVEL00000007";
    map->keyval["IN"] = "INSTANCE00000007";
    map->keyval["PN"] = "A Title Of Some Length";
    LocalLevel::create(map.get());
    root().push("gorvale-level?OWNLEVEL00000007");
    auto& level = page<GorvalePageLevel>("gorvale-level");
    ASSERT_TRUE(level.ready);
    ASSERT_FALSE(level.proven);  // "Not Complete"
    frame();
    EXPECT_GE(text_contrast(220, 8, 580, 46, Rgb{0, 0, 0}), 4.5);  // the own level's title field
    // The card (60, 95, 130 x 70) is near black; its label near white, and
    // no lighter than that is on the background around it.
    const auto [left, right] =
        ink_extent(20, 115, 230, 146, [](int r, int g, int b, int a) { return a == 255 && std::min({r, g, b}) >= 238; });
    ASSERT_LT(left, right);
    EXPECT_GE(left, 60);
    EXPECT_LE(right, 190);
}

}  // namespace
}  // namespace qar::test
