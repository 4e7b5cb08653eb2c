#pragma once
// The user interface's root: the registry of pages by name, the navigation
// stack of navigation strings ("name" or "name?argument"), the current page,
// the modal message box and the vector-drawing context with its fonts. The
// shell and the view reach it only through the facade qar::GUI; pages reach
// it through their base class (ui/Page.hpp).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "service/HTTP.hpp"
#include "shell/Key.hpp"
#include "ui/Message.hpp"
#include "vg/vg.hpp"

namespace qar {

class Page;
class UIHost;
struct LevelResult;

// Font numbers, in creation order; pages select faces by these.
namespace Font {
enum Enum : int { Astera = 0, BellGothic, Ethnocentric, Futura, Nevis, OspDin, Dingbats, Count };
}

class NVGUI {
public:
    NVGUI();
    ~NVGUI();

    std::map<std::string, Page*> pages;  // the registry; the root owns the pages
    std::vector<std::string> stack;      // navigation strings; the top is the last
    Page* current = nullptr;             // receives frames and input; null until a navigation succeeds
    Message message;
    std::string notice;  // the player notice the message box shows (it keeps no copy)
    std::string nav_string;     // the last navigation string, whole
    std::string current_name;   // its page-name part
    std::string previous_name;  // current_name before the last navigation
    std::vector<int> intl_fonts;  // the international fallback fonts once loaded
    vg::Context* ctx = nullptr;   // set once started
    std::string initial = "update";
    UIHost* host;  // a host with nothing behind it until one is set

    // Once: fonts, pages, the message box, the first page (needs a host).
    void init();
    // The program stops: the current page is left, the context deleted.
    void exit();
    // Back to the root before init: the pages are deleted (leaving the
    // current one first), the stack, names and message box are cleared, the
    // context is gone and the host is none. Tests start every case from here.
    void reset();
    void process(float dt);
    // Makes the named page current with its argument; the stack is untouched.
    void navigate(const std::string& s);
    void push(const std::string& s);
    // Fewer than two entries: ends the program (status 0).
    void pop();
    // Empty stack: ends the program (status 0); else the top becomes s.
    void replace(const std::string& s);
    // Pops until s is on top; a stack without s becomes s alone.
    void pop_to(const std::string& s);
    void load_international_fonts();
    // A failed service request: the page "error" takes the top entry's
    // place (or is the only entry of an empty stack).
    void service_failed();

private:
    // Leaves the current page (none is current after).
    void leave_current();
    // Leaves the current page, then ends the program with status 0.
    [[noreturn]] void end_program();

    std::vector<std::unique_ptr<Page>> owned_;
    friend void register_pages(NVGUI& root);
};

extern NVGUI g_static_nvgui;
// What the error page shows of the last failed service request: its URL,
// status and the start of its body (no completion, nothing it holds).
extern HTTP::Request g_failed_request;
extern NVGUI* mod_nvgui;     // the facade's root
extern NVGUI* g_page_nvgui;  // the pages' root; set before the first page exists

// Page objects register themselves by name from a static registration; the
// root makes one of each (through `make`, which returns a new page it then
// owns) when it starts, in registration order. A name registered twice keeps
// the later page, except that a stand-in beats every page of its name,
// whichever registered first: tests put recording pages in place of the
// program's own that way.
struct PageRegistration {
    PageRegistration(const char* name, Page* (*make)());
};
struct PageStandIn {
    PageStandIn(const char* name, Page* (*make)());
};

// The usual `make`: a new page of class P.
template <class P>
Page* new_page() {
    return new P;
}

// Sets g_page_nvgui and fills the root's `pages` with every registered page.
void register_pages(NVGUI& root);

namespace GUI {

// Before init: the program parts the user interface drives.
void set_host(UIHost& host);

// Starts the root once: "login" first when translocated or started with
// "--no-update", otherwise the initial page ("update").
void init();
void exit();
// See NVGUI::reset: what a test case calls before the next one starts.
void reset();
void process(float dt);
void set_initial(const std::string& page);
void navigate(const std::string& target);
void event(const std::string& name, const char* arg);
void level_ended(const LevelResult& result);
void playback_finished();
void resize(int width, int height);
void editor_tool_changed();

// The frame rasterised by the last process(): the view uploads its dirty
// rectangle and draws it over the scene. Empty before the first frame.
vg::FrameImage frame_image();

bool inject_key_down(Key key);
void inject_key_up(Key key);
void inject_text(const char* utf8);
void inject_text_editing(const char* utf8, int start, int length);
void inject_text_utf16(const wchar_t* text);
void inject_mouse_move(Mouse m);
bool inject_mouse_down(Mouse m);
void inject_mouse_up(Mouse m);
void inject_mouse_wheel(float dx, float dy);
bool inject_button_down(int button);
void inject_button_up(int button);
void inject_gain_focus();
void inject_lose_focus();

}  // namespace GUI
}  // namespace qar
