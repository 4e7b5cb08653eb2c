// The options page (rows by option count, choices reaching the store, the
// renderer note), the controls page (moving, clearing and replacing
// bindings; the fixed Esc; Done only when every control is bound) and the
// credits roll.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/Options.hpp"
#include "shell/system.hpp"
#include "ui/MenuPages.hpp"
#include "ui_fixture.hpp"

namespace qar::test {
namespace {

const PageStandIn reg_update{"update", make_page<0>};
const PageStandIn reg_menu{"main-menu", make_page<1>};
const PageStandIn reg_playing{"playing", make_page<2>};

class TestOption final : public ConfigOption {
public:
    using ConfigOption::ConfigOption;
};

class MenuPagesTest : public UiTest {
protected:
    void click(int x, int y) {
        GUI::inject_mouse_move(Mouse{x, y, 0});
        GUI::inject_mouse_down(Mouse{x, y, 1});
        GUI::inject_mouse_up(Mouse{x, y, 1});
    }
    Page& current() { return *root().current; }
    bool sent(const std::string& call) { return std::count(host.out.begin(), host.out.end(), call) > 0; }
};

TEST_F(MenuPagesTest, OptionRowsTheirChoicesAndTheRendererNote) {
    static TestOption a("Alpha", {"On", "Off"}), b("Beta", {"Low", "Mid", "High"}), c("Gamma", {"X", "Y"}),
        d("Delta", {"1", "2"}), r("Renderer", {"GL", "Soft"}), f("Zeta", {"P", "Q"});
    for (Option* o : std::initializer_list<Option*>{&a, &b, &c, &d, &r}) add_option(o);
    root().push("options");
    // Five options: rows 40 apart from y 170; choices 150 apart from x 300.
    click(450, 210);
    EXPECT_EQ(get_config("Beta"), "Mid");
    std::ifstream prefs(system::get_user_dir() / "Preferences");
    std::stringstream text;
    text << prefs.rdbuf();
    EXPECT_NE(text.str().find("Beta=Mid"), std::string::npos) << text.str();
    auto& options = static_cast<OptionsPage&>(current());
    EXPECT_FALSE(options.restart_note);
    click(450, 330);
    EXPECT_EQ(get_config("Renderer"), "Soft");
    EXPECT_TRUE(options.restart_note);

    // Six options: rows 35 apart.
    add_option(&f);
    click(300, 205);
    EXPECT_EQ(get_config("Beta"), "Low");
    root().push("main-menu");
    root().pop();
    EXPECT_FALSE(options.restart_note);  // only until the page is left

    click(480, 410);
    EXPECT_EQ(root().stack.back(), "controls");
    root().pop();
    GUI::navigate("options?inline");
    click(480, 410);
    EXPECT_EQ(root().stack.back(), "controls?inline");
}

TEST_F(MenuPagesTest, BindingsMoveClearAndReplace) {
    host.controls.bind_button(5, Control::UseItem);
    root().push("controls");
    auto& page = static_cast<ControlsPage&>(current());
    const auto labels = [&](int row) {
        std::vector<std::string> l;
        for (const auto& s : page.rows[row].slots) l.push_back(s.label);
        return l;
    };
    EXPECT_EQ(labels(0), std::vector<std::string>({"W", "Up", ""}));
    EXPECT_EQ(labels(5), std::vector<std::string>({"Space", "K", "J05"}));
    // 23 slot buttons (the Esc of Pause/Cancel is text) and Done.
    EXPECT_EQ(page.count_buttons(), 24);

    // R into Up's empty slot: it leaves Restart Level, which then has none.
    click(310, 180);
    EXPECT_EQ(page.editing_row, 0);
    EXPECT_STREQ(page.prompt, "Press key or button for Up");
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::R)));
    EXPECT_EQ(labels(0), std::vector<std::string>({"W", "Up", "R"}));
    EXPECT_EQ(labels(6), std::vector<std::string>({"", "", ""}));
    EXPECT_EQ(host.controls.key(KeyCodes::R), Control::Up);
    EXPECT_TRUE(sent("save_controls"));
    EXPECT_EQ(page.count_buttons(), 23);  // the warning stands where Done was

    // Backspace on a slot showing S unbinds S and leaves the slot empty.
    host.out.clear();
    click(150, 230);
    GUI::inject_key_down(key(KeyCodes::Backspace));
    EXPECT_EQ(labels(1), std::vector<std::string>({"", "Down", ""}));
    EXPECT_EQ(host.controls.key(KeyCodes::S), Control::None);
    EXPECT_EQ(host.controls.key(KeyCodes::Backspace), Control::None);

    // Replacing J05 by controller button 3 unbinds button 5 only.
    host.out.clear();
    click(710, 230);
    EXPECT_TRUE(GUI::inject_button_down(3));
    EXPECT_EQ(labels(5), std::vector<std::string>({"Space", "K", "J03"}));
    EXPECT_EQ(host.out, std::vector<std::string>({"bind_button 5 8", "bind_button 3 5", "save_controls"}));

    // Esc and a click elsewhere end the editing with nothing changed.
    host.out.clear();
    click(150, 380);
    GUI::inject_key_down(key(KeyCodes::Esc));
    click(150, 380);
    EXPECT_EQ(page.editing_row, -1);
    click(700, 130);
    EXPECT_EQ(page.editing_row, -1);
    EXPECT_TRUE(host.out.empty());
    EXPECT_FALSE(GUI::inject_button_down(4));  // not editing: not consumed
}

// The page with the most layout: two columns of rows, their names and
// slots, the fixed Esc, over the dimmed game. Text edges may differ a
// little between FreeType versions, so only a few pixels may be off.
TEST_F(MenuPagesTest, TheControlsPageMatchesItsGoldenPicture) {
    root().push("controls?inline");
    GUI::process(0);
    const std::string golden = std::string(QAR_UI_TEST_DIR) + "/controls_page.png";
    const std::string actual = std::filesystem::absolute("ui_controls_page.png").string();
    ASSERT_TRUE(vg::write_png(root().ctx, actual));
    int w = 0, h = 0, n = 0;
    stbi_uc* ref = stbi_load(golden.c_str(), &w, &h, &n, 4);
    ASSERT_NE(ref, nullptr) << "no golden " << golden << "; this run's picture is " << actual;
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 450);
    int off = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* q = ref + (static_cast<std::ptrdiff_t>(y) * w + x) * 4;
            const Pixel p = pixel(x, y);
            const Pixel g{q[0], q[1], q[2], q[3]};
            if (!(p.a == 0 && g.a < 4) && !near(p, g, 24)) ++off;
        }
    stbi_image_free(ref);
    EXPECT_LT(off, 300) << "compare " << actual << " with " << golden;
}

TEST_F(MenuPagesTest, TheCreditsRollIgnoresKeysUntilItsEndAndLeavesToTheMainMenu) {
    root().stack = {"update", "main-menu", "playing?100"};
    GUI::navigate("credits");
    for (int i = 0; i < 50; ++i) GUI::process(0.1f);
    EXPECT_TRUE(GUI::inject_key_down(key(KeyCodes::Space)));
    EXPECT_EQ(std::count(host.view.calls.begin(), host.view.calls.end(), "fade_out 2"), 0);
    for (int i = 0; i < 70; ++i) GUI::process(0.1f);  // the end is on screen
    GUI::inject_key_down(key(KeyCodes::Space));
    GUI::inject_key_down(key(KeyCodes::Space));
    EXPECT_EQ(std::count(host.view.calls.begin(), host.view.calls.end(), "fade_out 2"), 1);
    for (int i = 0; i < 19; ++i) GUI::process(0.1f);
    EXPECT_EQ(root().current_name, "credits");
    for (int i = 0; i < 3; ++i) GUI::process(0.1f);
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "main-menu"}));
}

TEST_F(MenuPagesTest, WithoutAKeyTheCreditsLeaveOnceTheRollHasPassed) {
    root().stack = {"update", "main-menu", "playing?100"};
    GUI::navigate("credits");
    for (int i = 0; i < 180; ++i) GUI::process(0.1f);
    EXPECT_EQ(root().current_name, "credits");
    for (int i = 0; i < 30; ++i) GUI::process(0.1f);
    EXPECT_EQ(root().stack, std::vector<std::string>({"update", "main-menu"}));
}

}  // namespace
}  // namespace qar::test
