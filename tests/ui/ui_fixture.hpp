#pragma once
// Shared pieces of the user interface's tests: a recording host with a fake
// view, a page that records what the root tells it and whose ui() is set by
// the test, and pixel probes of the rasterised frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/View.hpp"
#include "shell/Controls.hpp"
#include "ui/GUI.hpp"
#include "ui/Page.hpp"
#include "ui/UIHost.hpp"

namespace qar::test {

class FakeView final : public View {
public:
    std::string get_name() const override { return "fake"; }
    std::string get_caps() const override { return {}; }
    void* get_window_handle() const override { return nullptr; }
    void start() override {}
    void stop() override {}
    void show_game() override {}
    void show_menu(const std::string&) override {}
    void show_overworld() override {}
    void do_step(float) override {}
    void interpolate(float) override {}
    void do_frame(float) override {}
    void enable_tracking() override {}
    void disable_tracking() override {}
    Map* get_map() const override { return nullptr; }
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

// One recording page object per N; register them with PageRegistration.
template <int N>
Page* make_page() {
    static RecordingPage page;
    return &page;
}

inline RecordingPage& page(const char* name) { return static_cast<RecordingPage&>(*g_static_nvgui.pages.at(name)); }

inline Key key(KeyCode code, int modifiers = 0) { return Key{modifiers, 0, nullptr, code}; }

// Starts the root once per test process (every case runs in a process of its own).
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        GUI::set_host(host);
        GUI::init();
        ASSERT_NE(g_static_nvgui.ctx, nullptr);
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
