#pragma once
// What the user interface drives outside itself: the application's game,
// view and editor, the key bindings, the window's size, cursor and text
// input, and audio's page events. The desktop hands its own at start-up
// (desktop/Desktop.hpp); tests hand recording fakes.
#include <string>

#include "shell/Controls.hpp"

struct UpdateTransport;

namespace qar {

class Game;
class View;
class Editor;
class ControlScheme;

class UIHost {
public:
    virtual ~UIHost() = default;

    // Any of the three may be null (a program started without a game).
    virtual Game* get_game() = 0;
    virtual View* get_view() = 0;
    virtual Editor* get_editor() = 0;
    virtual const ControlScheme& get_controls() = 0;

    // The window's size in pixels.
    virtual int window_width() = 0;
    virtual int window_height() = 0;

    // A page event for audio ("enter-" and the page name on navigation).
    virtual void ui_event(const char* name) = 0;

    virtual void set_mouse_cursor_visible(bool visible) = 0;
    virtual void start_text_editing() = 0;
    virtual void stop_text_editing() = 0;
    virtual void set_text_editing_rect(float x, float y, float w, float h) = 0;

    // --- Parts of the renderer, the level service and the shell that the
    // pages drive. Each has a safe default for a host that has nothing
    // behind it: nothing happens, or the answer is that of a program whose
    // network access is off.

    // The key bindings the controls page edits, and writing them to "Controls".
    virtual void bind_key(int code, Control::Enum control) {}
    virtual void bind_button(int button, Control::Enum control) {}
    virtual void save_controls() {}

    // The screen wipes over the scene: covering (out) or uncovering (in).
    virtual void wipe_out(float seconds, float (*curve)(float)) {}
    virtual void wipe_in(float seconds, float (*curve)(float)) {}
    // Whether a wipe or the fade lies over the interface now, wholly or in part.
    virtual bool interface_covered() { return false; }

    // The level service: the network switch and the fire-and-forget reports.
    virtual bool internet_enabled() { return true; }
    virtual void submit_replay(int instance) {}
    virtual void submit_empty_replay(int instance) {}
    virtual void service_event(const char* name, const char* json) {}
    // A downloaded service level: 0 not present, 1 downloading, 2 ready, 3 too new.
    virtual int service_level_status(int instance) { return 1; }
    virtual void queue_service_level(int instance) {}

    // The self-updater's feed address and network; false when there is no
    // network to hand over (the page then behaves as when unreachable).
    virtual std::string appcast_url() { return {}; }
    virtual bool update_transport(UpdateTransport& transport) { return false; }

    // The renderer's vsync switch.
    virtual bool vsync() { return true; }
    virtual void set_vsync(bool on) {}
};

}  // namespace qar
