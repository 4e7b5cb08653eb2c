/*
 * Declares three pages that feed the shared level grid through LevelList: a user's page, My Levels
 * and Search. Each keeps its own scroll offset; the mouse wheel moves it and the grid's scroll bar
 * clamps it. Each page decides when its list counts as loaded and what a click on a card opens.
 */
#pragma once
// Grids of level cards: a user's page ("gorvale-user", with the own
// unpublished levels on the player's own page), the tab "My Levels"
// ("gorvale-my-levels") and the tab "Search" ("gorvale-search").
#include <string>
#include <vector>

#include "service/Gorvale.hpp"
#include "ui/GorvalePage.hpp"

namespace qar {

class GorvalePageUser final : public GorvalePage, public LevelList {
public:
    Gorvale::User user;
    Gorvale::Oeuvre oeuvre;
    bool user_loaded = false;
    bool oeuvre_loaded = false;
    // Set by an argument starting with "b,"; shows a Back button that pops the page.
    bool back = false;
    float scroll = 0;
    int tab = 0;  // 0 "Unpublished", 1 "Published"

    void enter(const char* arg) override;
    using Page::enter;
    void mouse_wheel(float dx, float dy) override { scroll += dy; }
    void ui() override;
    void ui_subheader(float y);
    // Compares the loaded user with the logged-in player.
    bool own_page() const { return user.id == Gorvale::user.id; }

    bool levelListLoaded() const override;
    int levelListSize() const override;
    Level levelListLevel(int i) const override;
    const char* levelListName(int i) const override;
    void levelListClick(int i) override;
    bool levelListShowAuthors() const override { return false; }

private:
    // Local unpublished levels are listed only on the player's own page with tab 0; in every other
    // case the grid reads the fetched oeuvre.
    bool own_levels() const { return own_page() && tab == 0; }
};

class GorvalePageMyLevels final : public GorvalePage, public LevelList {
public:
    float scroll = 0;

    using Page::enter;
    void enter() override;
    void mouse_wheel(float dx, float dy) override { scroll += dy; }
    void ui() override;

    // The local store needs no request, so the grid never shows the spinner here.
    bool levelListLoaded() const override { return true; }
    int levelListSize() const override;
    Level levelListLevel(int i) const override;
    const char* levelListName(int i) const override;
    void levelListClick(int i) override;
    bool levelListShowAuthors() const override { return false; }
};

class GorvalePageSearch final : public GorvalePage, public LevelList {
public:
    std::string query;
    std::vector<Gorvale::LevelMeta> results;
    // Points at a string literal. It is set when a search fails and cleared by the next reply that
    // arrives.
    const char* error_text = nullptr;
    float scroll = 0;

    using Page::enter;
    void enter() override;
    void mouse_wheel(float dx, float dy) override { scroll += dy; }
    void ui() override;
    void set_query(const std::string& text);

    // Always loaded: with no results the grid draws no cards, and ui decides whether to show "No
    // results" instead.
    bool levelListLoaded() const override { return true; }
    int levelListSize() const override { return int(results.size()); }
    Level levelListLevel(int i) const override;
    const char* levelListName(int i) const override { return results[i].title.c_str(); }
    void levelListClick(int i) override;
    bool levelListShowAuthors() const override { return true; }
    const char* levelListAuthorName(int i) const override { return results[i].author_name.c_str(); }
    const char* levelListAuthorCountry(int i) const override { return results[i].author_country.c_str(); }
};

}  // namespace qar
