// The desktop application's host of the user interface. Only the desktop's
// start-up refers to it, so programs that bring their own host (tests) never
// link the desktop's, the renderer's or the service's objects through it.
#include "audio/audio.hpp"
#include "service/Gorvale.hpp"
#include "service/GorvaleCache.hpp"
#include "service/HTTP.hpp"
#include "engine/View.hpp"
#include "render/Compositor.hpp"
#include "render/view_state.hpp"
#include "desktop/Desktop.hpp"
#include "shell/system.hpp"
#include "ui/UIHost.hpp"
#include "ui/UpdatePage.hpp"

namespace qar {

namespace {

// Serves the user interface's host calls by forwarding each one to the desktop's objects, the
// platform layer, the renderer's globals, audio or the service, and keeps no state of its own.
class DesktopHost final : public UIHost {
public:
    // These return whatever Desktop holds at the time of the call. get_game is null when creating
    // the game failed for a missing kind.
    Game* get_game() override { return Desktop::get_game(); }
    View* get_view() override { return Desktop::get_view(); }
    Editor* get_editor() override { return Desktop::get_editor(); }
    const ControlScheme& get_controls() override { return Desktop::get_controls(); }
    int window_width() override { return g_window_width; }
    int window_height() override { return g_window_height; }
    void ui_event(const char* name) override { audio::ui_event(name); }
    void set_mouse_cursor_visible(bool visible) override { system::set_mouse_cursor_visible(visible); }
    void start_text_editing() override { system::start_text_editing(); }
    void stop_text_editing() override { system::stop_text_editing(); }
    void set_text_editing_rect(float x, float y, float w, float h) override {
        system::set_text_editing_rect(x, y, w, h);
    }
    // Binding changes the same scheme that get_controls returns. The change reaches the "Controls"
    // file only through save_controls.
    void bind_key(int code, Control::Enum control) override { Desktop::get_controls().bind_key(code, control); }
    void bind_button(int button, Control::Enum control) override {
        Desktop::get_controls().bind_button(button, control);
    }
    void save_controls() override { Desktop::save_controls(); }

    // The renderer's wipes and swap interval.
    void wipe_out(float seconds, float (*curve)(float)) override { bgfx_wipe_out(seconds, curve); }
    void wipe_in(float seconds, float (*curve)(float)) override { bgfx_wipe_in(seconds, curve); }
    // The interface counts as covered while a wipe is under way or while the fade's fourth
    // component is above zero.
    bool interface_covered() override { return g_wipe.factor > 0 || g_fade.current[3] > 0; }
    bool vsync() override { return g_vsync; }
    // Only the global flag is set here.
    void set_vsync(bool on) override { g_vsync = on; }

    bool internet_enabled() override { return g_enable_internet; }
    void submit_replay(int instance) override { Gorvale::submit_replay(instance); }
    void submit_empty_replay(int instance) override { Gorvale::submit_empty_replay(instance); }
    void service_event(const char* name, const char* json) override { Gorvale::event(name, json); }
    int service_level_status(int instance) override { return GorvaleCache::get_status(instance); }
    void queue_service_level(int instance) override { GorvaleCache::queue(instance); }

    std::string appcast_url() override { return Gorvale::get_appcast_url(); }
    // Always fills t with the network transport and reports success.
    bool update_transport(UpdateTransport& t) override {
        t = network_update_transport();
        return true;
    }
};

}  // namespace

// A function-local static is built on the first call, and every later call returns that same
// instance.
UIHost& desktop_ui_host() {
    static DesktopHost host;
    return host;
}

}  // namespace qar
