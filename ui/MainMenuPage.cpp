/*
 * The main menu draws the title, its buttons and the version in the corner; the view behind it
 * fades in on entry and on returning from the hub. Its third button depends on whether the host
 * allows the internet.
 */
#include "ui/MainMenuPage.hpp"

#include <string_view>

#include "engine/View.hpp"
#include "shell/system.hpp"
#include "ui/GUI.hpp"
#include "ui/Image.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

const PageRegistration reg{"main-menu", new_page<MainMenuPage>};

constexpr int title_entry = 686;

}  // namespace

void draw_title(vg::Context* context, float y) {
    // Loaded on the first call only; a failed load keeps 0 for the rest of the run, and the title
    // is then never drawn.
    static const int image = Image::load(context, title_entry, 0);
    if (!image) return;
    vg::save(context);
    vg::begin_path(context);
    vg::rect(context, 100, y, 600, 150);
    vg::fill_paint(context, vg::image_pattern(context, 100, y, 600, 150, 0, image, 1));
    vg::fill(context);
    vg::restore(context);
}

void MainMenuPage::enter() {
    Page::enter();
    if (View* view = get_view()) {
        view->fade_in(1.0f);
        view->show_menu("main-menu");
    }
}

void MainMenuPage::popped_from(const char* name) {
    if (std::string_view(name) == "overworld")
        if (View* view = get_view()) view->fade_in(1.0f);
}

void MainMenuPage::process(float dt) {
    // Read once and kept for the run.
    static const std::string version = get_version();
    scale_800_450();
    draw_title(ctx, 10);
    draw_ui();
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 200));
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 15);
    vg::text_align(ctx, vg::Align::Right | vg::Align::Bottom);
    vg::text(ctx, 740, 430, version.c_str());
}

void MainMenuPage::ui() {
    button(210, "Play", [this] { push("overworld"); });
    button(270, "Options", [this] { push("options"); });
    if (get_host().internet_enabled())
        button(330, "Level Gorvale", [this] { push("gorvale"); });
    else
        button(330, "My Levels", [this] { push("gorvale-my-levels"); });
    button(390, "Quit", [] { system::quit_later(); });
}

// Esc on the main menu asks the program to quit, like the Quit button.
void MainMenuPage::cancel() { system::quit_later(); }

}  // namespace qar
