#include "desktop/Desktop.hpp"

#include <stdexcept>

#include "audio/audio.hpp"
#include "campaign/GameProgress.hpp"
#include "campaign/Overworld.hpp"
#include "campaign/Quest.hpp"
#include "campaign/Unlock.hpp"
#include "editor/BgfxEditor.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/View.hpp"
#include "render/BgfxView.hpp"
#include "shell/Options.hpp"
#include "shell/Storage.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"
#include "visuals/registry.hpp"

namespace qar::Desktop {

namespace {

bool g_initialised = false;
bool g_stopping = false;
Game* g_game = nullptr;
View* g_view = nullptr;
Editor* g_editor = nullptr;

// The running game, with the user interface's level-ended and
// playback-finished handlers subscribed to its signals. The game starts on
// a blank map of "Floor" with a "Player": while the entity catalogue is not part of the program there are no such
// kinds, and the view, audio and the editor are made without a game.
Game* create_game() {
    try {
        Game* game = new Game();
        game->level_ended.subscribe(GUI::level_ended);
        game->playback_finished.subscribe(GUI::playback_finished);
        return game;
    } catch (const Archetype::Missing& e) {
        log << "No game: " << e.what() << "\n";
        return nullptr;
    }
}

}  // namespace

void init(int argc, char** argv) {
    if (g_initialised) throw std::runtime_error("Desktop::init called twice");
    g_initialised = true;
    // Writes that a killed run left unfinished (of the player's files and of
    // the program cache); the files they were to replace are whole.
    remove_stale_temporaries(system::get_user_dir());
    remove_stale_temporaries(system::get_programs_cache_dir());
    g_progress.load();
    // The layers below call up through hooks that are filled here, before
    // the objects that call them are made.
    install_campaign();
    install_routines();
    // A built-in level started from the hub places the player at the
    // entrance the hub reached.
    Quest::entrance_source = [] {
        const overworld::EntranceInfo* e = Overworld::get_entrance_info();
        return e ? Quest::Entrance{e->name ? e->name : "", e->dir} : Quest::Entrance{};
    };
    g_game = create_game();
    init_options();
    load_controls();
    audio::init(g_game);
    g_view = new BgfxView(g_game);
    g_editor = new BgfxEditor(g_game);
    Unlock::init();
    g_view->show_menu("");
    g_view->add_timer([](float dt) { audio::process(dt); });
    GUI::set_host(desktop_ui_host());
    GUI::init();
}

void stop() {
    if (!g_initialised || g_stopping) return;
    g_stopping = true;
    log << "Stopping GUI\n";
    GUI::exit();
    log << "Stopping view\n";
    g_view->stop();
    log << "Stopping audio\n";
    audio::exit();
    log << "Stopped\n";
    system::exit();
}

void start() {
    if (g_view) g_view->start();
}

Game* get_game() { return g_game; }
View* get_view() { return g_view; }
Editor* get_editor() { return g_editor; }

void notify_successful_launch() {
    if (system::has_argument("--quit")) system::exit();
}

}  // namespace qar::Desktop
