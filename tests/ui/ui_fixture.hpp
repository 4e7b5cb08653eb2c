#pragma once
// Shared pieces of the user interface's tests: a recording host with a fake
// view, a page that records what the root tells it and whose ui() is set by
// the test, and pixel probes of the rasterised frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "campaign/Overworld.hpp"
#include "shell/Controls.hpp"
#include "shell/notices.hpp"
#include "tests/engine/quiet_view.hpp"
#include "ui/GUI.hpp"
#include "ui/Page.hpp"
#include "ui/UIHost.hpp"

namespace qar::test {

class FakeView final : public QuietView {
public:
    // What the pages asked of the view, in order ("fade_in 1", "show_game", ...).
    std::vector<std::string> calls;
    void fade_in(float s) override { calls.push_back("fade_in " + trim(s)); }
    void fade_out(float s) override { calls.push_back("fade_out " + trim(s)); }
    void show_game() override { calls.push_back("show_game"); }
    void show_menu(const std::string& name) override { calls.push_back("show_menu " + name); }
    void show_overworld() override { calls.push_back("show_overworld"); }
    // Previews: each render hands out the next texture handle (none while it is 0xFFFF).
    int previews = 0;
    std::uint16_t next_texture = 7;
    void draw_preview(Map*, int w, int h, void** texture, unsigned long*) override {
        ++previews;
        if (next_texture != 0xFFFF) std::memcpy(texture, &next_texture, sizeof next_texture);
        if (next_texture != 0xFFFF) ++next_texture;
    }

    static std::string trim(float s) {
        std::string t = std::to_string(s);
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
        return t;
    }
};

class FakeHost final : public UIHost {
public:
    FakeView view;
    ControlScheme controls;
    int width = 800, height = 450;
    std::vector<std::string> events;  // audio's page events
    bool cursor_visible = false;
    bool text_input_on = false;
    float text_rect[4] = {};

    Game* game = nullptr;

    Game* get_game() override { return game; }
    View* get_view() override { return &view; }
    Editor* get_editor() override { return nullptr; }
    const ControlScheme& get_controls() override { return controls; }
    int window_width() override { return width; }
    int window_height() override { return height; }
    void ui_event(const char* name) override { events.emplace_back(name); }
    void set_mouse_cursor_visible(bool visible) override { cursor_visible = visible; }
    void start_text_editing() override { text_input_on = true; }
    void stop_text_editing() override { text_input_on = false; }
    void set_text_editing_rect(float x, float y, float w, float h) override {
        text_rect[0] = x, text_rect[1] = y, text_rect[2] = w, text_rect[3] = h;
    }

    // The pages' calls beyond the user interface, in order: "wipe_out 0.5",
    // "submit_replay 3", "event stdplay [...]", "bind_key 44 0", "save_controls", ...
    std::vector<std::string> out;
    bool internet = true;
    bool vsync_on = true;
    std::map<int, int> service_status;  // instance -> download state (default 1)
    // The real level cache in place of the two above, when a test hands it.
    std::function<int(int)> level_status;
    std::function<void(int)> queue_level;
    void bind_key(int code, Control::Enum c) override {
        controls.bind_key(code, c);
        out.push_back("bind_key " + std::to_string(code) + " " + std::to_string(int(c)));
    }
    void bind_button(int b, Control::Enum c) override {
        controls.bind_button(b, c);
        out.push_back("bind_button " + std::to_string(b) + " " + std::to_string(int(c)));
    }
    void save_controls() override { out.push_back("save_controls"); }
    void wipe_out(float s, float (*)(float)) override { out.push_back("wipe_out " + FakeView::trim(s)); }
    void wipe_in(float s, float (*)(float)) override { out.push_back("wipe_in " + FakeView::trim(s)); }
    bool covered = false;  // what interface_covered() answers: set by the test
    bool interface_covered() override { return covered; }
    bool internet_enabled() override { return internet; }
    void submit_replay(int n) override { out.push_back("submit_replay " + std::to_string(n)); }
    void submit_empty_replay(int n) override { out.push_back("submit_empty_replay " + std::to_string(n)); }
    void service_event(const char* name, const char* json) override {
        out.push_back(std::string("event ") + name + " " + json);
    }
    int service_level_status(int n) override {
        if (level_status) return level_status(n);
        auto it = service_status.find(n);
        return it == service_status.end() ? 1 : it->second;
    }
    void queue_service_level(int n) override {
        if (queue_level) return queue_level(n);
        out.push_back("queue " + std::to_string(n));
    }
    // The self-updater's feed address and network, when a test hands them.
    std::string update_feed;
    std::string appcast_url() override { return update_feed; }
    std::function<bool(UpdateTransport&)> on_update_transport;
    bool update_transport(UpdateTransport& t) override { return on_update_transport && on_update_transport(t); }
    bool vsync() override { return vsync_on; }
    void set_vsync(bool on) override { vsync_on = on; }
};

class RecordingPage : public Page {
public:
    std::vector<std::string> calls;
    std::function<void(RecordingPage&)> body;
    bool intl = false;
    bool pause = true;

    using Page::enter;
    void enter(const char* arg) override {
        calls.push_back(arg ? "enter " + std::string(arg) : "enter null");
        Page::enter(arg);
    }
    void leave() override { calls.push_back("leave"); }
    void pushed_from(const char* name) override { calls.push_back("pushed_from " + std::string(name)); }
    void popped_from(const char* name) override { calls.push_back("popped_from " + std::string(name)); }
    void event(const char* name, const char* arg) override {
        calls.push_back("event " + std::string(name) + " " + (arg ? arg : "null"));
    }
    void default_action() override { calls.push_back("default"); }
    void cancel() override { calls.push_back("cancel"); }
    bool wants_international_fonts() override { return intl; }
    bool wants_pause() override { return pause; }
    void ui() override {
        if (body) body(*this);
    }
    void process(float dt) override {
        Page::process(dt);
        scale_800_450();
        draw_ui();
    }
};

// A recording page for a stand-in (PageStandIn); N keeps the makers apart.
template <int N>
Page* make_page() {
    return new RecordingPage;
}

inline RecordingPage& page(const char* name) { return static_cast<RecordingPage&>(*g_static_nvgui.pages.at(name)); }

inline Key key(KeyCode code, int modifiers = 0) { return Key{modifiers, 0, nullptr, code}; }

// Starts the root for the case and resets it after: pages, stack, message
// box and the notices waiting for it never outlive the case (nor the host
// they point to).
// The hub's module with nothing behind it, for the pages that start levels
// from the hub; a test overrides what it watches.
class QuietHub : public overworld::IOverworld {
public:
    void process(float) override {}
    void draw() override {}
    void handle_input_direction(Direction) override {}
    bool handle_input_control(Control::Enum) override { return false; }
    void debug_key(int) override {}
    void enter() override {}
    void level_ended(const LevelResult&) override {}
    overworld::EntranceInfo* get_entrance_info() override { return &info; }
    overworld::EntranceInfo info;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_player_notices();
        GUI::set_host(host);
        GUI::init();
        ASSERT_NE(g_static_nvgui.ctx, nullptr);
    }
    void TearDown() override {
        GUI::reset();
        reset_player_notices();
    }
    NVGUI& root() { return g_static_nvgui; }

    FakeHost host;
};

// Straight RGBA of a pixel of the last rasterised frame; {-1,...} outside it.
struct Pixel {
    int r, g, b, a;
};

inline Pixel pixel(int x, int y) {
    const vg::FrameImage f = GUI::frame_image();
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) return {-1, -1, -1, -1};
    const std::uint8_t* p = f.pixels + static_cast<std::ptrdiff_t>(y) * f.stride + x * 4;
    const int a = p[3];
    if (a == 0) return {0, 0, 0, 0};
    return {p[2] * 255 / a, p[1] * 255 / a, p[0] * 255 / a, a};
}

inline bool near(Pixel p, Pixel q, int tolerance = 8) {
    auto d = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    return d(p.r, q.r) && d(p.g, q.g) && d(p.b, q.b) && d(p.a, q.a);
}

inline std::string str(Pixel p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

}  // namespace qar::test
