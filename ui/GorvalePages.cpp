// The registry of the level service's pages; the root makes and owns them.
#include "ui/GUI.hpp"
#include "ui/GorvaleDownload.hpp"
#include "ui/GorvaleLevelPage.hpp"
#include "ui/GorvaleListPages.hpp"
#include "ui/GorvaleLogin.hpp"
#include "ui/GorvalePage.hpp"

namespace qar {

namespace {

struct Entry {
    const char* name;
    Page* (*make)();
};

constexpr Entry gorvale_pages[] = {
    {"gorvale", new_page<GorvalePageLogin>},
    {"error", new_page<GorvalePageError>},
    {"gorvale-new", new_page<GorvalePageNew>},
    {"gorvale-level", new_page<GorvalePageLevel>},
    {"gorvale-leaderboard", new_page<GorvalePageLeaderboard>},
    {"gorvale-user", new_page<GorvalePageUser>},
    {"gorvale-play", new_page<GorvalePagePlay>},
    {"gorvale-replay", new_page<GorvalePageReplay>},
    {"gorvale-my-levels", new_page<GorvalePageMyLevels>},
    {"gorvale-search", new_page<GorvalePageSearch>},
    {"gorvale-username", new_page<GorvalePageUsername>},
};

// The root registers every page of the program by name; these come after
// the pages of the user interface's own list (which include "login").
const bool registered = [] {
    for (const Entry& e : gorvale_pages) PageRegistration(e.name, e.make);
    return true;
}();

}  // namespace

}  // namespace qar
