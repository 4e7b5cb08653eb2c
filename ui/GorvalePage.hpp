#pragma once
// The level service's pages share one base: the service background, the tab
// bar, the grid of level cards over a LevelList, its scroll bar, the level
// thumbnail, creating an own level and the play-time format. The entry page
// "gorvale" routes to the login, the name choice or the last tab; "error"
// shows a failed request or a message of a page.
#include <map>
#include <string>

#include "engine/Level.hpp"
#include "service/Gorvale.hpp"
#include "service/HTTP.hpp"
#include "ui/GUI.hpp"
#include "ui/Page.hpp"

namespace qar {

// What a grid of level cards shows. Returned texts point into the page's own
// data and stay valid until that data changes.
class LevelList {
public:
    virtual bool levelListLoaded() const = 0;
    virtual int levelListSize() const = 0;
    virtual Level levelListLevel(int i) const = 0;
    virtual const char* levelListName(int i) const = 0;
    virtual void levelListClick(int i) = 0;
    virtual bool levelListShowAuthors() const = 0;
    virtual const char* levelListAuthorName(int i) const { return ""; }
    virtual const char* levelListAuthorCountry(int i) const { return ""; }

protected:
    ~LevelList() = default;
};

class GorvalePage : public Page {
public:
    static int image;     // the background, loaded by the first drawing pass
    static bool capture;  // a scroll bar's thumb is being dragged

    bool wants_international_fonts() override { return true; }

    void gorvale_background();
    // 0 "My Levels", 1 "What's New", 2 "Search", other values none; returns 24.
    float gorvale_top_bar(int tab);
    void gorvale_level_list(LevelList& list, float& scroll, float y);
    void scrollbar(float x, float y, float w, float h, float& scroll, float content);
    void preview_image(float x, float y, float w, float h, Level level);
    // A new own level, one floor cell, opened on its level page.
    void create();
    static void format_time(char* buffer, int size, int frames);

    // The standard frame: base processing, the canvas, the passes.
    void process(float dt) override;
    // Esc does what the tab bar's "Quit" does, also while the page waits.
    void cancel() override { pop(); }

protected:
    // A box gradient from opaque black to transparent filling another rectangle.
    void shadow(float x, float y, float w, float h, float r, float fx, float fy, float fw, float fh);
    void show_menu(const char* name);
};

// "gorvale": routes to "login?g", "gorvale-username" or the stored tab.
class GorvalePageLogin final : public GorvalePage {
public:
    using Page::enter;
    void enter() override;
};

// "error": a failed request, or the argument's text.
class GorvalePageError final : public GorvalePage {
public:
    std::string message;

    void enter(const char* arg) override;
    using Page::enter;
    void ui() override;
    void default_action() override;
    void cancel() override;
};

// "gorvale-new": the service's list of newest levels.
class GorvalePageNew final : public GorvalePage, public LevelList {
public:
    Gorvale::List list;
    bool loaded = false;
    float scroll = 0;

    using Page::enter;
    void enter() override;
    void mouse_wheel(float dx, float dy) override { scroll += dy; }
    void ui() override;

    bool levelListLoaded() const override { return loaded; }
    int levelListSize() const override { return int(list.entries.size()); }
    Level levelListLevel(int i) const override;
    const char* levelListName(int i) const override { return list.entries[i].name.c_str(); }
    void levelListClick(int i) override;
    bool levelListShowAuthors() const override { return true; }
    const char* levelListAuthorName(int i) const override { return list.entries[i].author_name.c_str(); }
    const char* levelListAuthorCountry(int i) const override { return list.entries[i].author_country.c_str(); }
};

}  // namespace qar
