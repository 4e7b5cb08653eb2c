/*
 * Download pages of the level service. The base page resets its state on each enter and draws a
 * status line until done is set. On a failed request it records the failure and pops on the next
 * key or mouse press; Esc pops at any time. "gorvale-play" fetches a level file unless the cache
 * has it, writes it to the level's path, plays it and replaces itself with "ready".
 * "gorvale-replay" fetches a replay, keeps a copy in the cache, parses it into the "replaying"
 * page's fields and replaces itself with that page.
 */
#include "ui/GorvaleDownload.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "engine/View.hpp"
#include "service/GorvaleCache.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"
#include "ui/GUI.hpp"
#include "ui/PlayPages.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

float linear(float t) { return t; }

}  // namespace

// --- The common download page -----------------------------------------------------

void GorvalePageDownload::enter(const char*) {
    if (View* view = get_view()) view->show_menu("downloading");
    // Each name has one page object, made once, so every visit starts by clearing the last visit's
    // state.
    done = false;
    failed = false;
    progress = {};
    failed_request = HTTP::Request{};
}

void GorvalePageDownload::bad_argument(const char* page, const char* arg) {
    log << "[ERROR] Bad argument for " << page << ": " << (arg ? arg : "(null)") << "\n";
    // done hides the status text; replace puts the error page in this page's stack entry, so going
    // back skips this page.
    done = true;
    replace("error?This link to the level service is broken.");
}

void GorvalePageDownload::process(float dt) {
    Page::process(dt);
    scale_800_450();
    draw_ui();
}

void GorvalePageDownload::on_failure(const HTTP::Request& r) {
    // Only recorded: the page stays, showing the status code, until the next key or mouse press
    // leaves it.
    failed_request = r;
    failed = true;
}

bool GorvalePageDownload::leave_after_failure() {
    if (!failed) return false;
    failed = false;  // one pop, whatever arrives in the same frame
    pop();
    return true;
}

bool GorvalePageDownload::key_down(Key key) {
    const bool handled = Page::key_down(key);
    return leave_after_failure() || handled;
}

bool GorvalePageDownload::mouse_down(Mouse m) {
    const bool handled = Page::mouse_down(m);
    return leave_after_failure() || handled;
}

// Esc leaves at any time: a stalled download must not trap the player.
void GorvalePageDownload::cancel() {
    failed = false;
    pop();
}

void GorvalePageDownload::wipe_in() { get_host().wipe_in(0.5f, linear); }

std::string GorvalePageDownload::status_text() const {
    char text[96];
    // Received 524288 of a total of 2097152 bytes shows "Downloaded 512KB of 2048KB"; a total of 0
    // shows "Downloading".
    if (failed)
        std::snprintf(text, sizeof text, "Download failed (%i)", failed_request.status);
    else if (progress.total != 0)
        std::snprintf(text, sizeof text, "Downloaded %iKB of %iKB", progress.received / 1024, progress.total / 1024);
    else
        std::snprintf(text, sizeof text, "Downloading");
    return text;
}

void GorvalePageDownload::ui() {
    if (pass != Pass::Draw || done) return;
    const std::string text = status_text();
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 18);
    vg::fill_color(ctx, vg::rgba(128, 128, 128, 255));
    vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
    vg::text(ctx, 400, 225, text.c_str());
}

// --- "gorvale-play" ---------------------------------------------------------------

std::string GorvalePagePlay::argument(int instance, const std::string& country, const std::string& author) {
    // The country comes from the service: only a two-letter code is passed on.
    const bool code = country.size() == 2 && std::isalpha(static_cast<unsigned char>(country[0])) &&
                      std::isalpha(static_cast<unsigned char>(country[1]));
    // 42, "de", "x" gives "42 de x"; a country that is not two letters leaves the middle field
    // empty: "42  x".
    return std::to_string(instance) + " " + (code ? country : "") + " " + author;
}

bool GorvalePagePlay::read_argument(const char* arg, int& instance, std::string& country, std::string& author) {
    if (!arg) return false;
    const std::string_view a(arg);
    const std::size_t first = a.find(' ');
    // The instance has 1 to 9 digits, so it fits an int (999,999,999 at most); a leading space is
    // rejected.
    if (first == std::string_view::npos || first == 0 || first > 9) return false;
    int n = 0;
    for (char c : a.substr(0, first)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    const std::size_t second = a.find(' ', first + 1);
    // second - first - 1 is the country's length, 0 to 2. Everything after the second space is the
    // author, spaces included: "42 de x y" gives the author "x y".
    if (n <= 0 || second == std::string_view::npos || second - first - 1 > 2) return false;
    instance = n;
    country = std::string(a.substr(first + 1, second - first - 1));
    author = std::string(a.substr(second + 1));
    return true;
}

void GorvalePagePlay::enter(const char* arg) {
    GorvalePageDownload::enter(arg);
    if (!read_argument(arg, instance, country, author)) {
        bad_argument("gorvale-play", arg);
        return;
    }
    // A cache status of 2 skips the download and plays the stored file.
    if (GorvaleCache::get_status(instance) == 2) {
        go();
        return;
    }
    // The callback uses the instance of this request even if a later enter changes the member.
    const int wanted = instance;
    Gorvale::get_instance_file(
        wanted, [this](const Gorvale::DownloadProgress& p) { on_progress(p); },
        [this, wanted](const unsigned char* bytes, std::uint64_t length) {
            done = true;
            const auto path = Level::make(Level::Service, wanted).get_path();
            if (!write_file_whole(path, std::string_view(reinterpret_cast<const char*>(bytes), length))) {
                replace("error?The level could not be saved.");
                return;
            }
            go();
        },
        [this](const HTTP::Request& r) { on_failure(r); });
}

void GorvalePagePlay::go() {
    // A failed play leaves the page as it is; on success "ready" gets the country and author, such
    // as "ready?de x".
    if (!play(Level::make(Level::Service, instance), true)) return;
    replace(("ready?" + country + " " + author).c_str());
    wipe_in();
}

// --- "gorvale-replay" -------------------------------------------------------------

void GorvalePageReplay::enter(const char* arg) {
    GorvalePageDownload::enter(arg);
    char end = 0;
    // Two numbers with nothing after them: "7,31" passes, while "7,31x" reads the x into end and
    // returns 3. Both numbers must be positive.
    if (!arg || std::sscanf(arg, "%i,%i%c", &instance, &play_id, &end) != 2 || instance <= 0 || play_id <= 0) {
        bad_argument("gorvale-replay", arg);
        return;
    }
    Gorvale::get_replay_file(
        play_id, [this](const Gorvale::DownloadProgress& p) { on_progress(p); },
        [this](const unsigned char* bytes, std::uint64_t length) { received(bytes, length); },
        [this](const HTTP::Request& r) { on_failure(r); });
}

void GorvalePageReplay::received(const unsigned char* bytes, std::uint64_t length) {
    done = true;
    const std::string_view data(reinterpret_cast<const char*>(bytes), length);
    const auto folder = system::get_cache_dir() / "Play";
    std::error_code ec;
    // The cached copy is optional: a failed write is only logged, and the replay still plays from
    // memory.
    std::filesystem::create_directories(folder, ec);
    if (!write_file_whole(folder / std::to_string(play_id), data)) log << "Can't keep the replay " << play_id << "\n";

    auto* page = dynamic_cast<ReplayingPage*>(g_page_nvgui->pages.count("replaying")
                                                  ? g_page_nvgui->pages.at("replaying")
                                                  : nullptr);
    ReplayFile file;
    try {
        std::istringstream in{std::string(data)};
        file = read_replay_file(in);
    } catch (const std::exception& e) {
        // A bad download must not end the program: the error page shows why.
        log << "Can't read replay " << play_id << ": " << e.what() << "\n";
        replace(("error?" + std::string(e.what())).c_str());
        return;
    }
    if (!page) return;
    g_play_version = file.version;
    page->replay = file.records;
    const auto ou = file.header.find("OU");
    std::printf("RP OU %s\n", ou == file.header.end() ? "" : ou->second.c_str());
    std::printf("RP %lli frames\n", static_cast<long long>(page->replay.count_frames()));
    // The fields are set before replace, because navigating runs the replaying page's enter.
    page->play_id = play_id;
    page->instance = instance;
    page->play_version = file.version;
    replace("replaying");
    wipe_in();
}

}  // namespace qar
