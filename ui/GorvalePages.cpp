// The registry of the level service's pages. Each page object is made on
// first use and lives to the end of the program.
#include "ui/GUI.hpp"
#include "ui/GorvaleDownload.hpp"
#include "ui/GorvaleLevelPage.hpp"
#include "ui/GorvaleListPages.hpp"
#include "ui/GorvaleLogin.hpp"
#include "ui/GorvalePage.hpp"

namespace qar {

namespace {

template <class P>
Page* page_object() {
    static P page;
    return &page;
}

struct Entry {
    const char* name;
    Page* (*make)();
};

constexpr Entry gorvale_pages[] = {
    {"gorvale", page_object<GorvalePageLogin>},
    {"error", page_object<GorvalePageError>},
    {"gorvale-new", page_object<GorvalePageNew>},
    {"gorvale-level", page_object<GorvalePageLevel>},
    {"gorvale-leaderboard", page_object<GorvalePageLeaderboard>},
    {"gorvale-user", page_object<GorvalePageUser>},
    {"gorvale-play", page_object<GorvalePagePlay>},
    {"gorvale-replay", page_object<GorvalePageReplay>},
    {"gorvale-my-levels", page_object<GorvalePageMyLevels>},
    {"gorvale-search", page_object<GorvalePageSearch>},
    {"gorvale-username", page_object<GorvalePageUsername>},
};

// The root registers every page of the program by name; these come after
// the pages of the user interface's own list (which include "login").
const bool registered = [] {
    for (const Entry& e : gorvale_pages) PageRegistration(e.name, e.make);
    return true;
}();

}  // namespace

void register_gorvale_pages(std::map<std::string, Page*>& pages) {
    for (const Entry& e : gorvale_pages) pages[e.name] = e.make();
}

}  // namespace qar
