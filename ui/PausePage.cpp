#include "ui/PausePage.hpp"

#include "engine/Game.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

const PageRegistration reg{"pause", new_page<PausePage>};

}  // namespace

void PausePage::enter() {
    Page::enter();
    Game* game = get_game();
    has_save = game && game->get_level().get_save_state().exists();
    emit("pause");
}

void PausePage::process(float dt) {
    // Window units: the whole game is dimmed.
    fill_rect(ctx, 0, 0, 2000, 1500, vg::rgba(0, 0, 0, 128));
    scale_800_450();
    draw_ui();
}

void PausePage::ui() {
    // The column grows upwards when Clear Save is shown, so Options and
    // Quit keep their places.
    const float top = has_save ? 170 : 230;
    button(top, "Continue", [this] { cancel(); });
    button(top + 60, "Restart", [this] {
        pop();
        restart();
    });
    if (has_save) {
        button(290, "Clear Save", [this] {
            clear_save();
            pop();
            restart();
        });
    }
    button(350, "Options", [this] { push("options?inline"); });
    button(410, "Quit", [this] {
        Game* game = get_game();
        if (game && game->get_level().kind() == Level::Service) get_host().submit_empty_replay(game->get_level().number());
        pop();
        pop();
    });
}

void PausePage::cancel() {
    emit("unpause");
    pop();
}

void PausePage::clear_save() {
    if (Game* game = get_game()) game->get_level().get_save_state().clear();
}

bool PausePage::key_down(Key key) {
    if (key.code == KeyCodes::Q) {
        // Unlike Quit, no abandoned attempt is reported.
        pop();
        pop();
        return true;
    }
    return Page::key_down(key);
}

}  // namespace qar
