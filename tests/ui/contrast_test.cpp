// Every label a player must read stands out from whatever the view shows
// behind it: measured on the rendered interface laid over white, black, the
// menu scene and a lit level (both as the view draws them, at a quarter of
// their size), each label against the strips just above and below it.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "legibility.hpp"
#include "render/options.hpp"
#include "shell/Options.hpp"
#include "ui/GorvaleLogin.hpp"
#include "ui/GorvalePage.hpp"
#include "ui/MenuPages.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

// A scene behind the interface: a colour or a picture scaled up to 800 x 450.
struct Scene {
    std::string name;
    std::function<Rgb(int, int)> at;
};

Scene picture(const char* file) {
    const std::string path = std::string(QAR_UI_TEST_DIR) + "/" + file;
    int w = 0, h = 0, n = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!data) return {file, nullptr};
    std::vector<stbi_uc> pixels(data, data + std::size_t(w) * std::size_t(h) * 3);
    stbi_image_free(data);
    return {file, [pixels = std::move(pixels), w, h](int x, int y) {
                const int px = std::min(x * w / 800, w - 1), py = std::min(y * h / 450, h - 1);
                const stbi_uc* p = &pixels[(std::size_t(py) * std::size_t(w) + std::size_t(px)) * 3];
                return Rgb{double(p[0]), double(p[1]), double(p[2])};
            }};
}

std::vector<Scene> scenes() {
    auto colour = [](const char* name, Rgb c) { return Scene{name, [c](int, int) { return c; }}; };
    return {colour("white", {255, 255, 255}), colour("black", {0, 0, 0}), picture("scene_menu.png"),
            picture("scene_level.png")};
}

struct Label {
    const char* text;
    int x0, y0, x1, y1;  // a box round its ink, in the 800 x 450 frame
};

// Measures every label over every scene; the figures go to the log.
void expect_legible(const std::vector<Label>& labels) {
    for (const Scene& scene : scenes()) {
        ASSERT_TRUE(scene.at) << "no picture " << scene.name;
        for (const Label& l : labels) {
            const double c = label_contrast(l.x0, l.y0, l.x1, l.y1, scene.at);
            std::printf("contrast %-32s over %-16s %5.2f\n", l.text, scene.name.c_str(), c);
            EXPECT_GE(c, 4.5) << '"' << l.text << "\" over " << scene.name;
        }
    }
}

class MemoryKeyring final : public Keyring {
public:
    bool available() override { return false; }
    std::optional<std::string> lookup() override { return std::nullopt; }
    void store(const std::string&) override {}
};

class ContrastTest : public UiTest {
protected:
    void SetUp() override {
        set_keyring(&keyring);
        saved_options = options;
        options.clear();
        UiTest::SetUp();
    }
    void TearDown() override {
        UiTest::TearDown();
        options = saved_options;
        set_keyring(nullptr);
        g_enable_internet = true;
    }
    MemoryKeyring keyring;
    std::vector<Option*> saved_options;
};

class Switch final : public ConfigOption {
public:
    explicit Switch(const char* title) : ConfigOption(title, {"Enabled", "Disabled"}) {}
};

TEST_F(ContrastTest, OptionsOverTheMenuAndOverAPausedLevel) {
    // Five rows, 40 apart from y 170 on the menu and from 140 over a paused
    // level; each with "Enabled" chosen (on its box) and "Disabled" bare.
    Switch rows[] = {Switch("Backgrounds"), Switch("Glow Effects"), Switch("Shadows"), Switch("Music"),
                     Switch("Internet")};
    for (Switch& row : rows) {
        add_option(&row);
        row.set("Enabled");
    }
    for (const char* page : {"options", "options?inline"}) {
        SCOPED_TRACE(page);
        GUI::navigate(page);
        GUI::process(0);
        const int top = std::string(page) == "options" ? 170 : 140;
        for (const int y : {top, top + 4 * 40})
            expect_legible({{y == top ? "Backgrounds" : "Internet", 40, y - 13, 205, y + 13},
                            {"Enabled", 240, y - 13, 360, y + 13},
                            {"Disabled", 390, y - 13, 510, y + 13}});
        expect_legible({{"Done", 270, 397, 370, 423}, {"Controls", 420, 397, 540, 423}});
    }
}

TEST_F(ContrastTest, ControlsOverTheMenuAndOverAPausedLevel) {
    for (const char* page : {"controls", "controls?inline"}) {
        SCOPED_TRACE(page);
        GUI::navigate(page);
        GUI::process(0);
        // "Pause/Cancel" ends at x 500 on row y 330; Esc, its fixed key, is its first slot.
        expect_legible({{"Up", 40, 167, 105, 193},
                        {"Pause/Cancel", 360, 317, 505, 343},
                        {"Esc", 520, 317, 580, 343},
                        {"Done", 330, 397, 470, 423}});
    }
}

TEST_F(ContrastTest, TheLoginFailureOverTheMenuScene) {
    g_enable_internet = true;
    GUI::navigate("login");
    auto& login = static_cast<LoginPage&>(*root().current);
    login.state = LoginPage::Failed;
    login.message = "Could not contact the server.";
    GUI::process(0);
    expect_legible({{"E-mail address", 195, 80, 330, 97},
                    {"Password", 195, 129, 290, 146},
                    {"Could not contact the server.", 195, 230, 520, 257}});
}

TEST_F(ContrastTest, ATakenNameOnTheNamePanel) {
    GorvalePage::image = 0;  // the background belongs to this case's drawing context
    GUI::navigate("gorvale-username");
    static_cast<GorvalePageUsername&>(*root().current).message = "Sorry, that username is taken.";
    GUI::process(0);
    expect_legible({{"Please choose a name for yourself", 55, 95, 330, 115},
                    {"Sorry, that username is taken.", 55, 194, 390, 216}});
}

// Offline, "My Levels" stands in the bar at the top instead of the tabs:
// none of its ink touches the bar's top row or its bottom rows, where a
// descender would run on below the bar.
TEST_F(ContrastTest, TheMyLevelsTitleSitsInsideItsBar) {
    g_enable_internet = false;
    GorvalePage::image = 0;  // the background belongs to this case's drawing context
    GUI::navigate("gorvale-my-levels");
    GUI::process(0);
    const vg::FrameImage f = GUI::frame_image();
    const Rgb bar{217, 224, 230};
    std::vector<int> ink_rows;
    for (int y = 0; y < 24; ++y)
        for (int x = 55; x < 160; ++x)
            if (contrast(over(f, x, y, bar), bar) > 2) {
                ink_rows.push_back(y);
                break;
            }
    ASSERT_FALSE(ink_rows.empty()) << "no title";
    EXPECT_GE(ink_rows.front(), 2);
    EXPECT_LE(ink_rows.back(), 21);
}

}  // namespace
}  // namespace qar::test
