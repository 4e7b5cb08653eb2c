#pragma once
// What the user interface drives outside itself: the application's game,
// view and editor, the key bindings, the window's size, cursor and text
// input, and audio's page events. The desktop hands its own at start-up
// (desktop_ui_host); tests hand recording fakes.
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
};

// The desktop application's host: its game, view, editor and bindings, the
// window's values and the platform layer's text input.
UIHost& desktop_ui_host();

}  // namespace qar
