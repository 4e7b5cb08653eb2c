#include "ui/GUI.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/Game.hpp"
#include "engine/View.hpp"
#include "gfx/gfx.hpp"
#include "render/view_parts.hpp"
#include "service/Gorvale.hpp"
#include "shell/Controls.hpp"
#include "shell/log.hpp"
#include "shell/notices.hpp"
#include "shell/system.hpp"
#include "ui/Fonts.hpp"
#include "ui/Page.hpp"
#include "ui/PreviewImage.hpp"
#include "ui/UIHost.hpp"
#include "ui/UIState.hpp"

namespace qar {

namespace {

// Before the desktop hands its host: no game, view or editor, a window of
// the start size, and nothing to tell.
class NoHost final : public UIHost {
public:
    Game* get_game() override { return nullptr; }
    View* get_view() override { return nullptr; }
    Editor* get_editor() override { return nullptr; }
    const ControlScheme& get_controls() override { return controls_; }
    int window_width() override { return 800; }
    int window_height() override { return 450; }
    void ui_event(const char*) override {}
    void set_mouse_cursor_visible(bool) override {}
    void start_text_editing() override {}
    void stop_text_editing() override {}
    void set_text_editing_rect(float, float, float, float) override {}

private:
    ControlScheme controls_;
};

NoHost g_no_host;

}  // namespace

NVGUI::NVGUI() : host(&g_no_host) {}
NVGUI::~NVGUI() = default;

NVGUI g_static_nvgui;
HTTP::Request g_failed_request;
NVGUI* mod_nvgui = &g_static_nvgui;
NVGUI* g_page_nvgui = nullptr;

namespace {

struct Registered {
    const char* name;
    Page* (*make)();
    bool stand_in;
};

// Filled by static registrations before main runs; a function-local static
// so that it exists whichever registration runs first.
std::vector<Registered>& registrations() {
    static std::vector<Registered> list;
    return list;
}

}  // namespace

PageRegistration::PageRegistration(const char* name, Page* (*make)()) {
    registrations().push_back({name, make, false});
}
PageStandIn::PageStandIn(const char* name, Page* (*make)()) { registrations().push_back({name, make, true}); }

void register_pages(NVGUI& root) {
    g_page_nvgui = &root;
    std::map<std::string, const Registered*> chosen;
    for (const Registered& r : registrations()) {
        const Registered*& c = chosen[r.name];
        if (!c || !c->stand_in || r.stand_in) c = &r;
    }
    // Made in registration order, as the pages expect.
    for (const Registered& r : registrations()) {
        if (chosen[r.name] != &r) continue;
        root.owned_.emplace_back(r.make());
        root.pages[r.name] = root.owned_.back().get();
    }
}

void NVGUI::init() {
    if (ctx) return;
    UIState::load();
    Gorvale::init();
    ctx = vg::create_context(vg::CreateFlag::Antialias);
    if (!ctx) {
        log << "[ERROR] The user interface could not create its drawing context\n";
        return;
    }
    // Level previews are renderer textures, read back (top row first) the
    // first time they are drawn.
    vg::set_texture_reader(ctx, [](std::uint16_t texture, int, int, std::uint8_t* rgba) {
        return gfx::read_texture(gfx::TextureHandle{texture}, rgba) != 0;
    });
    pages.clear();
    owned_.clear();
    register_pages(*this);
    Gorvale::set_error_handler([this](HTTP::Request request) {
        g_failed_request = std::move(request);
        service_failed();
    });
    load_fonts(ctx);
    std::printf("minit\n");
    message.init(ctx);
    HTTP::init();
    // There is no app translocation on this platform; the flag stays clear.
    if (g_translocated || system::has_argument("--no-update")) initial = "login";
    if (stack.empty()) push(initial);
}

void NVGUI::exit() {
    leave_current();
    vg::delete_context(ctx);
    ctx = nullptr;
    if (x_message == &message) x_message = nullptr;
    message.ctx = nullptr;
}

void NVGUI::reset() {
    leave_current();
    pages.clear();
    owned_.clear();
    if (g_page_nvgui == this) g_page_nvgui = nullptr;
    stack.clear();
    nav_string.clear();
    current_name.clear();
    previous_name.clear();
    intl_fonts.clear();
    g_failed_request = HTTP::Request();
    if (ctx) PreviewImage::reset(ctx);
    UIState::reset();
    exit();
    message = Message();
    notice.clear();
    initial = "update";
    host = &g_no_host;
    Page::reset_shared_state();
}

void NVGUI::process(float dt) {
    if (!ctx) return;
    // Network completions run before anything is drawn.
    HTTP::process();
    PreviewImage::process(ctx, dt);
    vg::begin_frame(ctx, float(host->window_width()), float(host->window_height()), 1);
    if (current) {
        current->process(dt);
        Page::end_frame();
    }
    // What the game could not put right in the player's files, one box at a time.
    if (!message.is_visible() && next_player_notice(notice)) message.setText(notice.c_str());
    message.process(dt, host->interface_covered());
    message.draw(host->window_width(), host->window_height());
    vg::end_frame(ctx);
}

void NVGUI::leave_current() {
    if (current) current->leave();
    current = nullptr;
}

void NVGUI::end_program() {
    // What the page runs (the update worker and its transfers) stops while
    // everything it uses still exists: the exit handlers destroy the rest.
    leave_current();
    system::exit();
}

void NVGUI::navigate(const std::string& s) {
    previous_name = current_name;
    nav_string = s;
    current_name = s;
    const char* arg = nullptr;
    if (const auto q = s.find('?'); q != std::string::npos) {
        current_name.resize(q);
        arg = s.c_str() + q + 1;
    }
    log << "Nav '" << s << "' (" << current_name << ")\n";
    host->ui_event(("enter-" + current_name).c_str());
    // What the page still waits for is cancelled before it is left.
    Gorvale::page_left();
    if (current) current->leave();
    const auto found = pages.find(current_name);
    if (found == pages.end()) {
        log << "?? navigate " << current_name << "\n";
    } else {
        current = found->second;
        host->set_mouse_cursor_visible(current->wants_cursor());
        if (Game* game = host->get_game()) {
            if (current->wants_pause())
                game->pause();
            else
                game->unpause();
        }
        if (current->wants_international_fonts()) load_international_fonts();
        current->enter(arg);
    }
    if (View* view = host->get_view()) view->set_speed(1);
}

void NVGUI::push(const std::string& s) {
    const std::string from = current_name;
    stack.push_back(s);
    navigate(s);
    if (current) current->pushed_from(from.c_str());
}

void NVGUI::pop() {
    if (stack.size() < 2) end_program();
    log << "Pop " << stack.back();
    stack.pop_back();
    log << " -> " << stack.back() << "\n";
    // A copy: a page's enter may push and so move the stack's strings.
    const std::string top = stack.back();
    navigate(top);
    if (current) current->popped_from(previous_name.c_str());
}

void NVGUI::replace(const std::string& s) {
    if (stack.empty()) end_program();
    stack.back() = s;
    navigate(s);
}

void NVGUI::pop_to(const std::string& s) {
    if (std::find(stack.begin(), stack.end(), s) == stack.end()) {
        // The page was never below (the first page shown failed): the way
        // back starts again from it, and never ends the program.
        stack.assign(1, s);
        navigate(s);
        return;
    }
    while (stack.back() != s) pop();
}

void NVGUI::service_failed() {
    if (stack.empty())
        stack.push_back("error");
    else
        stack.back() = "error";
    navigate("error");
}

void NVGUI::load_international_fonts() {
    if (!intl_fonts.empty() || !ctx) return;
    intl_fonts = qar::load_international_fonts(ctx);
}

namespace GUI {

void set_host(UIHost& host) { mod_nvgui->host = &host; }

namespace {

// The view processes the interface at the start of each frame, resizes it
// with the window and draws its frame over the scene.
class ViewLayer final : public Interface {
public:
    void process(float dt) override { GUI::process(dt); }
    void resize(int width, int height) override { GUI::resize(width, height); }
    vg::FrameImage frame_image() override { return GUI::frame_image(); }
};

}  // namespace

void init() {
    static ViewLayer layer;
    g_view_parts.ui = &layer;
    mod_nvgui->init();
}

void exit() { mod_nvgui->exit(); }

void reset() { mod_nvgui->reset(); }

void process(float dt) { mod_nvgui->process(dt); }

void set_initial(const std::string& page) { mod_nvgui->initial = page; }

void navigate(const std::string& target) { mod_nvgui->navigate(target); }

void event(const std::string& name, const char* arg) {
    if (Page* p = mod_nvgui->current) p->event(name.c_str(), arg);
}

void level_ended(const LevelResult& result) {
    // The page reads the address back as a LevelResult.
    if (Page* p = mod_nvgui->current) p->event("level-ended", reinterpret_cast<const char*>(&result));
}

void playback_finished() {
    std::printf("PBF\n");
    if (Page* p = mod_nvgui->current) p->event("playback-finished", "");
}

void resize(int, int) {}
void editor_tool_changed() {}

vg::FrameImage frame_image() {
    if (!mod_nvgui->ctx) return {};
    return vg::frame_image(mod_nvgui->ctx);
}

bool inject_key_down(Key key) {
    if (mod_nvgui->message.key_down(key)) return true;
    Page* p = mod_nvgui->current;
    return p && p->key_down(key);
}

void inject_key_up(Key key) {
    if (Page* p = mod_nvgui->current) p->key_up(key);
}

void inject_text(const char* utf8) {
    if (Page* p = mod_nvgui->current) p->text_input(utf8 ? utf8 : "");
}

void inject_text_editing(const char* utf8, int start, int length) {
    if (Page* p = mod_nvgui->current) p->text_editing(utf8 ? utf8 : "", start, length);
}

void inject_text_utf16(const wchar_t*) {}

void inject_mouse_move(Mouse m) {
    if (Page* p = mod_nvgui->current) p->mouse_move(m);
}

bool inject_mouse_down(Mouse m) {
    Page* p = mod_nvgui->current;
    return p && p->mouse_down(m);
}

void inject_mouse_up(Mouse m) {
    if (Page* p = mod_nvgui->current) p->mouse_up(m);
}

void inject_mouse_wheel(float dx, float dy) {
    if (Page* p = mod_nvgui->current) p->mouse_wheel(dx, dy);
}

bool inject_button_down(int button) {
    if (mod_nvgui->message.button_down(button)) return true;
    Page* p = mod_nvgui->current;
    return p && p->button_down(button);
}

void inject_button_up(int button) {
    if (Page* p = mod_nvgui->current) p->button_up(button);
}

void inject_gain_focus() {}
void inject_lose_focus() {}

}  // namespace GUI
}  // namespace qar
