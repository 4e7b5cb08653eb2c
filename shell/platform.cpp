// The parts of qar::system that need the window library: start-up checks
// with their alerts, the cursor, text input and display queries.
#include <SDL.h>
#include <sys/utsname.h>
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "shell/system.hpp"

namespace qar::system {

namespace {

struct Button {
    const char* text;
    int id;
};

// A modal alert; returns the id of the chosen button. Without a display the
// text goes to standard error and the first (default) button is taken.
int show_alert(const char* title, const char* text, std::initializer_list<Button> buttons) {
    std::vector<SDL_MessageBoxButtonData> data;
    for (const Button& b : buttons) data.push_back({0, b.id, b.text});
    data.front().flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, nullptr, title, text, int(data.size()), data.data(),
                                 nullptr};
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0) {
        std::fprintf(stderr, "%s: %s\n", title, text);
        chosen = data.front().buttonid;
    }
    return chosen;
}

// The system-version refusal and application translocation concern one
// other desktop system only; on Linux neither condition exists.
bool system_version_refused() { return false; }
bool translocated() { return false; }

}  // namespace

void init() {
    if (system_version_refused()) {
        show_alert("System Update Required",
                   "Dromquilex is not compatible with the version of macOS on your computer. Please update to at "
                   "least 10.14.4.",
                   {{"OK", 0}});
        exit();
    }
    if (translocated()) {
        const int choice = show_alert("App Translocation",
                                      "Because of an Apple security feature, Dromquilex cannot update itself unless "
                                      "you move it to another folder. We recommend the Applications folder.",
                                      {{"Play Without Updating", 0}, {"Quit", 1}});
        if (choice != 0) exit();
        g_translocated = 1;
    }
}

void alert(const char* text) { show_alert("Dromquilex", text, {{"OK", 0}}); }

void set_mouse_cursor_visible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void start_text_editing() { SDL_StartTextInput(); }

void stop_text_editing() { SDL_StopTextInput(); }

void set_text_editing_rect(float x, float y, float w, float h) {
    SDL_Rect r{int(x), int(y), int(w), int(h)};
    SDL_SetTextInputRect(&r);
}

float get_scale_factor() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) return 1.0f;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    return w > 0 ? float(dw) / float(w) : 1.0f;
}

std::string get_os_version() {
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string name = line.substr(12);
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
            return name;
        }
    utsname u{};
    return ::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string("Linux");
}

void log(const std::string& text) { ::syslog(LOG_INFO, "%s", text.c_str()); }

}  // namespace qar::system
