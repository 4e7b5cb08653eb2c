#pragma once
// The client of the online level service: one free function per request.
// Each formats its URL below the compiled-in base address, queues the
// request on the HTTP transport and returns at once; the completion runs on
// the main thread inside the transport's pump, decodes the reply and calls
// the caller's function, or logs the failure and hands the request to the
// one service error handler. With network access off, and for get_user of
// the logged-in user, the function is called before the request returns.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "service/HTTP.hpp"

namespace qar {

class LocalLevel;
class LocalEdit;

// A replay or proof file reduced to what a publication sends: the magic, the
// version byte, only the "OU" and "LL" entries of its key/value block, and
// the body byte for byte. Throws std::runtime_error "Bad file", "Not a
// replay" or "Unknown replay version".
void StripReplay(std::istream& in, std::ostream& out);

namespace Gorvale {

struct User {
    std::int32_t id = 0;  // 0: nobody is logged in
    std::string username;
    std::string country;
    std::string created;
};

struct ListLevel {
    std::int32_t gorvale_id = 0;
    std::int32_t gorvale_instance = 0;
    std::int32_t author_id = 0;
    std::string name;
    std::string author_name;
    std::string author_country;
};

struct List {
    std::vector<ListLevel> entries;
};

struct LevelMeta {
    std::string title;
    std::string author_name;
    std::string author_country;
    std::string updated;
    std::int32_t identity = 0;
    std::int32_t instance = 0;
    std::int32_t author = 0;
    std::int32_t votes = 0;
    std::int32_t num_plays = 0;
    std::int32_t num_wins = 0;
};

struct LeaderboardEntry {
    std::int32_t play_id = 0;
    std::int32_t player = 0;
    std::int32_t version = -1;
    std::int32_t instance = 0;
    std::string username;
    std::string created;
    std::int32_t frames = 0;
    bool died = false;
    bool watchable = false;
};

struct Leaderboard {
    std::vector<LeaderboardEntry> entries;
};

struct MyWin {
    std::int32_t play_id = 0;
    std::int32_t instance = 0;
    std::string created;
    std::int32_t frames = 0;
    bool died = false;
    bool found = false;
};

struct OeuvreEntry {
    std::int32_t id = 0;
    std::int32_t instance = 0;
    std::string title;
    std::int32_t my_win = 0;
};

struct Oeuvre {
    std::vector<OeuvreEntry> entries;
};

struct PublishResult {
    std::int32_t identity = 0;
    std::int32_t instance = 0;
    std::int32_t play_id = 0;
};

struct DownloadProgress {
    std::int32_t total = 0;
    std::int32_t received = 0;
};

using Failure = std::function<void(const HTTP::Request&)>;

// What the pages can show of a text from the service: a name fits a text
// field's buffer, a country code and a time stamp a few bytes. Longer texts
// are cut to these, and the reply is used as it stands.
inline constexpr std::size_t max_name_bytes = 63;
inline constexpr std::size_t max_code_bytes = 8;
inline constexpr std::size_t max_stamp_bytes = 40;

// The largest level or replay file that is downloaded.
inline constexpr std::uint64_t max_file_bytes = 32u << 20;
using Data = std::function<void(const unsigned char* bytes, std::uint64_t length)>;

// The logged-in player of this run; id 0 is nobody.
extern User user;

void init();
void set_error_handler(std::function<void(HTTP::Request)> handler);
// Logs the failed request and hands the error handler what may be shown of
// it: its URL, its status and the start of its body, never its completion.
void handle_failure(const HTTP::Request& request);
// The update feed: "SERVER" + "/updates" when that variable is set.
const char* get_appcast_url();

// A request whose completion reaches a page belongs to the page shown when
// it was queued. page_left() (the user interface's navigation calls it
// before the page is left) cancels what that page still waits for, with a
// log line each, and a reply that comes anyway is dropped and logged: a page
// the player has left neither moves the player nor shows an error. What the
// program asks for itself (the level cache's downloads, reports, renames,
// publications) outlives pages.
void page_left();
// Cancels a request of the page shown that is still under way; anything
// else (null, finished, unknown) does nothing.
void cancel(void* transfer);
// Who a download belongs to.
enum class Owner { Page, Program };

// The getters below return their transfer (null when none was queued).
void* login(const char* email, const char* password, std::function<void(User)> done, Failure failed);
void get_list(const char* name, std::function<void(const List&)> done);
void* get_level_meta(int identity, std::function<void(const LevelMeta&)> done);
void* get_leaderboard(int identity, std::function<void(const Leaderboard&)> done);
void* get_my_win(int identity, std::function<void(const MyWin&)> done);
void* get_file(const char* url, std::function<void(const DownloadProgress&)> progress, Data data, Failure failed,
               Owner owner = Owner::Page);
void* get_replay_file(int play, std::function<void(const DownloadProgress&)> progress, Data data, Failure failed);
void* get_instance_file(int instance, std::function<void(const DownloadProgress&)> progress, Data data,
                        Failure failed, Owner owner = Owner::Page);
// False when the last replay file could not be read; nothing is sent then.
bool submit_replay(int instance);
void submit_empty_replay(int instance);
// Publication of an own level or of a local edit, with its proof: true when
// the map upload was queued; `done` runs once both uploads were accepted.
bool publish_level(LocalLevel& level, std::function<void(PublishResult)> done);
bool publish_changes(LocalEdit& edit, std::function<void(PublishResult)> done);
void rename(int identity, const char* title);
void get_user(int id, std::function<void(User)> done);
void get_oeuvre(int id, std::function<void(const Oeuvre&)> done);
void search(const char* query, Failure failed, std::function<void(std::vector<LevelMeta>)> done);
void event(const char* name, const char* json);
void* set_username(const char* name, Failure failed, std::function<void()> done);

void replay_submitted(const HTTP::Request& request);
void renamed(const HTTP::Request& request);

// The whole file; false (bytes untouched) when it cannot be opened.
bool read_file(std::filesystem::path path, std::vector<unsigned char>& bytes);

// The service's base address (compiled in).
const char* get_base();

}  // namespace Gorvale

// Percent-encodes the whole text (every byte but letters, digits, "-", ".",
// "_" and "~") into the buffer, cut to its size minus one and terminated.
void URLEncode(char* out, std::size_t size, const char* text);

}  // namespace qar
