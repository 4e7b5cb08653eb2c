/*
 * Implements the level service's requests on the HTTP transport and decodes their JSON replies
 * into the records the pages use. A request made for a page goes through page_get or of_page,
 * which record its transfer in page_transfers, and through for_page, which wraps its completion
 * with the visit counter current when it was queued. page_left bumps that counter and cancels the
 * recorded transfers, so a late reply is dropped. A reply is accepted only when its body decodes
 * and its identities are positive, and some requests also need a 2xx status. Failures go to
 * handle_failure, which logs them and passes a trimmed copy to the single error handler.
 */
#include "service/Gorvale.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/JSON.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

#ifndef QAR_SERVICE_BASE_URL
#error "QAR_SERVICE_BASE_URL must name the level service (a CMake setting)"
#endif
#ifndef QAR_UPDATE_SERVER_URL
#error "QAR_UPDATE_SERVER_URL must name the update server (a CMake setting)"
#endif

namespace qar {

namespace Gorvale {

// Written by login's completion: reset to nobody on every login reply, then filled on success.
// get_user answers from it without a request, and set_username reads its id.
User user;

namespace {

// Paths are appended straight after this text with no separator added, as in base + "login". The
// static_assert counts the terminating zero, so the base can be at most 63 characters.
char base[64] = QAR_SERVICE_BASE_URL;
static_assert(sizeof(QAR_SERVICE_BASE_URL) <= 64, "the service's base address must fit 63 characters");

// Empty until set_error_handler is called; handle_failure then only logs.
std::function<void(HTTP::Request)> error_handler;

// The page visit that queued requests belong to, and the page's transfers
// still under way.
struct PageTransfer {
    // The transport's handle, matched against a reply's handle to find this entry.
    void* transfer;
    // Kept only for the cancellation log line.
    std::string url;
};
// Bumped by page_left. A for_page completion compares the value it captured with this one to tell
// whether its page is still shown.
std::uint64_t visit = 0;
std::vector<PageTransfer> page_transfers;

// A page's completion: run while its page is shown, else dropped and logged.
HTTP::Callback for_page(HTTP::Callback done) {
    // The entry is erased on every reply, whether dropped or delivered, so the list holds only
    // transfers still under way. Example: a reply queued at visit 3 after page_left raised the
    // counter to 4 is logged and discarded.
    return [asked = visit, done = std::move(done)](const HTTP::Request& r) {
        std::erase_if(page_transfers, [&](const PageTransfer& p) { return p.transfer == r.handle; });
        if (asked != visit) {
            log << "Dropped the reply to " << r.url << ": its page was left\n";
            return;
        }
        done(r);
    };
}

// Keeps a page's transfer, so that leaving the page cancels it.
void* of_page(void* transfer, const std::string& url) {
    // A null transfer means nothing was queued; it is not recorded and null is returned unchanged.
    if (transfer) page_transfers.push_back({transfer, url});
    return transfer;
}

// A GET whose completion reaches the page shown now.
void* page_get(const std::string& address, HTTP::Callback done) {
    // for_page runs before HTTP::get, so the completion captures the visit shown now, not one
    // after the call.
    return of_page(HTTP::get(address.c_str(), for_page(std::move(done))), address);
}

// Only 2xx counts as success; 1xx, 3xx, 4xx and 5xx statuses all fail.
bool ok(const HTTP::Request& r) { return r.status >= 200 && r.status <= 299; }

// Identities, instances and play ids become file names and page arguments:
// a reply that names one that is not positive is a failed reply.
bool positive(std::initializer_list<std::int32_t> ids) {
    // An empty list passes.
    for (std::int32_t id : ids)
        if (id <= 0) return false;
    return true;
}

bool ids_ok(const ListLevel& l) { return positive({l.gorvale_id, l.gorvale_instance}); }
bool ids_ok(const LeaderboardEntry& e) { return positive({e.play_id, e.instance}); }
bool ids_ok(const OeuvreEntry& e) { return positive({e.id, e.instance}); }
bool ids_ok(const LevelMeta& m) { return positive({m.identity, m.instance}); }

// A request URL formatted into a buffer of N bytes; a longer one is cut.
template <std::size_t N>
std::string url(const char* format, ...) {
    // vsnprintf always writes a terminating zero within N bytes, so a long URL is cut, never
    // overflowed. Example: with url<64> and a 40-character base, 23 characters are left for the
    // path and arguments.
    char buffer[N];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, N, format, args);
    va_end(args);
    return buffer;
}

// Reply bodies are developer traces on standard output; they may hold zero bytes.
void print_body(const HTTP::Request& r) {
    // The excerpt is written with fwrite and its size, so embedded zero bytes are written too
    // instead of ending the output.
    const std::string shown = HTTP::excerpt(r.body, 40, 8192);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
}

template <typename T, typename Declare>
bool parse_list(const std::string& body, Declare declare, std::vector<T>& out) {
    JSONListDecoder<T> decoder;
    declare(decoder);
    // all_of holds for an empty vector. So an array that decodes with no elements succeeds.
    if (decoder.parse(body.c_str(), out) && std::all_of(out.begin(), out.end(), [](const T& e) { return ids_ok(e); }))
        return true;
    out.clear();  // a list that failed midway is dropped whole
    return false;
}

// Maps each JSON member of a list entry to its ListLevel field. Names and country are cut to the
// shared byte limits.
void declare_list_level(JSONListDecoder<ListLevel>& d) {
    d.declare_int("gorvale_id", &ListLevel::gorvale_id);
    d.declare_int("gorvale_instance", &ListLevel::gorvale_instance);
    d.declare_int("author_id", &ListLevel::author_id);
    d.declare_string("name", &ListLevel::name, max_name_bytes);
    d.declare_string("author_name", &ListLevel::author_name, max_name_bytes);
    d.declare_string("author_country", &ListLevel::author_country, max_code_bytes);
}

// Binds the members straight to one record's fields, because an object decoder fills a single
// object. The service's last_updated member goes to updated.
void declare_level_meta(JSONObjectDecoder& d, LevelMeta& m) {
    d.declare_string("title", &m.title, max_name_bytes);
    d.declare_string("author_name", &m.author_name, max_name_bytes);
    d.declare_string("author_country", &m.author_country, max_code_bytes);
    d.declare_string("last_updated", &m.updated, max_stamp_bytes);
    d.declare_int("identity", &m.identity);
    d.declare_int("instance", &m.instance);
    d.declare_int("author", &m.author);
    d.declare_int("votes", &m.votes);
    d.declare_int("num_plays", &m.num_plays);
    d.declare_int("num_wins", &m.num_wins);
}

void declare_leaderboard_entry(JSONListDecoder<LeaderboardEntry>& d) {
    d.declare_int("play_id", &LeaderboardEntry::play_id);
    d.declare_int("player", &LeaderboardEntry::player);
    d.declare_int("version", &LeaderboardEntry::version);
    d.declare_int("instance", &LeaderboardEntry::instance);
    d.declare_int("frames", &LeaderboardEntry::frames);
    d.declare_bool("died", &LeaderboardEntry::died);
    d.declare_bool("watchable", &LeaderboardEntry::watchable);
    d.declare_string("created", &LeaderboardEntry::created, max_stamp_bytes);
    d.declare_string("username", &LeaderboardEntry::username, max_name_bytes);
    // An entry may lack version or died without failing the whole list.
    d.set_optional("version");
    d.set_optional("died");
}

void declare_oeuvre_entry(JSONListDecoder<OeuvreEntry>& d) {
    d.declare_string("title", &OeuvreEntry::title, max_name_bytes);
    d.declare_int("id", &OeuvreEntry::id);
    d.declare_int("instance", &OeuvreEntry::instance);
    d.declare_int("my_win", &OeuvreEntry::my_win);
    // my_win may be missing from an entry.
    d.set_optional("my_win");
}

void declare_search_result(JSONListDecoder<LevelMeta>& d) {
    d.declare_int("identity", &LevelMeta::identity);
    d.declare_int("instance", &LevelMeta::instance);
    // Search results use the members "name" and "author_id", unlike the single-level reply that
    // declare_level_meta reads.
    d.declare_string("name", &LevelMeta::title, max_name_bytes);
    d.declare_int("author_id", &LevelMeta::author);
    d.declare_string("author_name", &LevelMeta::author_name, max_name_bytes);
    d.declare_string("author_country", &LevelMeta::author_country, max_code_bytes);
    d.declare_string("updated", &LevelMeta::updated, max_stamp_bytes);
}

// A JSON array reply decoded into a record holding `entries`; an undecodable
// reply goes to handle_failure.
template <typename Record, typename Declare>
HTTP::Callback list_reply(Declare declare, std::function<void(const Record&)> done, bool print) {
    // The closure copies declare and done, because it runs later inside the transport's pump. With
    // print set, the body is traced even when decoding then fails.
    return [declare, done, print](const HTTP::Request& r) {
        if (print) print_body(r);
        Record record;
        if (!parse_list(r.body, declare, record.entries)) {
            handle_failure(r);
            return;
        }
        done(record);
    };
}

}  // namespace

const char* get_base() { return base; }

// Nothing to prepare: the base address is fixed at compile time.
void init() {}

void page_left() {
    // The visit is bumped before anything is cancelled. A completion that still runs afterwards
    // then sees a changed visit and is dropped.
    ++visit;
    std::vector<PageTransfer> left;
    // The loop walks a local list. If a completion runs during HTTP::cancel, its erase_if touches
    // the emptied page_transfers, not the vector being iterated.
    left.swap(page_transfers);
    for (const PageTransfer& p : left) {
        log << "Cancelled " << p.url << ": its page was left\n";
        HTTP::cancel(p.transfer);
    }
}

// Transfers owned by the program are never recorded, so this never cancels them.
void cancel(void* transfer) {
    // Only a transfer still under way: a finished one's handle may be another's by now.
    if (std::erase_if(page_transfers, [&](const PageTransfer& p) { return p.transfer == transfer; }))
        HTTP::cancel(transfer);
}

void set_error_handler(std::function<void(HTTP::Request)> handler) { error_handler = std::move(handler); }

void handle_failure(const HTTP::Request& request) {
    log << "[ERROR] There was an error with the Gorvale API\n";
    log << "[ERROR] URL: " << request.url << "\n";
    log << "[ERROR] Status: " << request.status << "\n";
    log << "[ERROR] Response follows.\n" << HTTP::excerpt(request.body) << "\n";
    if (!error_handler) return;
    // Only what may be shown: the pages show the failure as text, its start
    // however much came. The completion stays behind, so that whoever keeps
    // the failure keeps nothing the completion holds (a publication would
    // count as on its way for as long as that lives).
    HTTP::Request shown;
    // Only the URL, the status and an excerpt are copied. The handle and completion of the
    // original request are left out.
    shown.url = request.url;
    shown.status = request.status;
    shown.body = HTTP::excerpt(request.body);
    error_handler(shown);
}

const char* get_appcast_url() {
    // Static, so the returned pointer stays valid after the call. While SERVER is set, each call
    // rewrites it, and snprintf cuts a long value to 63 bytes. Once written from SERVER, it does
    // not return to the compiled-in address.
    static char buffer[64] = QAR_UPDATE_SERVER_URL "/updates";
    if (const char* server = std::getenv("SERVER")) std::snprintf(buffer, sizeof buffer, "%s/updates", server);
    return buffer;
}

void* login(const char* email, const char* password, std::function<void(User)> done, Failure failed) {
    JSONEncoder body;
    body.member("email", email);
    body.member("password", password);
    body.finish();
    // Built with string concatenation, so unlike url<N> the address is never cut.
    const std::string address = std::string(base) + "login";
    // The login is recorded as the page's, so leaving the page cancels it and a late reply neither
    // logs the player in nor calls failed.
    return of_page(HTTP::post_json(address.c_str(), body.text.c_str(), for_page([done, failed](const HTTP::Request& r) {
        // Every login reply logs the player out first, so a failed login
        // never leaves the previous player's identity behind.
        user.id = 0;
        user.username.clear();
        log << "Post CB\n";
        if (!ok(r)) {
            failed(r);
            return;
        }
        log << HTTP::excerpt(r.body) << "\n";
        std::string username;
        std::int32_t uid = 0;
        JSONObjectDecoder decoder;
        decoder.declare_string("username", &username, max_name_bytes);
        decoder.declare_int("uid", &uid);
        // 0 is nobody: a reply that names no one is a bad reply.
        if (!decoder.parse(r.body.c_str()) || uid <= 0) {
            log << "Parse fail\n";
            handle_failure(r);
            return;
        }
        // country and created stay empty because the login reply is not read for them.
        user = User{uid, username, {}, {}};
        done(user);
    })), address);
}

void get_list(const char* name, std::function<void(const List&)> done) {
    // The list name goes into the path unescaped. The transfer is not returned, so only page_left
    // can cancel it.
    const std::string address = std::string(base) + "lists/" + name;
    page_get(address, list_reply<List>(declare_list_level, std::move(done), false));
}

void* get_level_meta(int identity, std::function<void(const LevelMeta&)> done) {
    return page_get(url<64>("%slevels/%i", base, identity), [done](const HTTP::Request& r) {
        LevelMeta meta;
        JSONObjectDecoder decoder;
        declare_level_meta(decoder, meta);
        // A body that decodes but has a non-positive identity or instance is treated as a failure.
        if (!decoder.parse(r.body.c_str()) || !ids_ok(meta)) {
            handle_failure(r);
            return;
        }
        done(meta);
    });
}

void* get_leaderboard(int identity, std::function<void(const Leaderboard&)> done) {
    return page_get(url<64>("%slevels/%i/chart", base, identity),
                    list_reply<Leaderboard>(declare_leaderboard_entry, std::move(done), true));
}

void* get_my_win(int identity, std::function<void(const MyWin&)> done) {
    return page_get(url<64>("%slevels/%i/my-win", base, identity), [done](const HTTP::Request& r) {
        // An empty body or a JSON null (after leading tabs, newlines and spaces) means there is no
        // win. Then done gets a default MyWin with found false.
        const char* text = r.body.c_str();
        while (*text == '\t' || *text == '\n' || *text == ' ') ++text;
        MyWin win;
        if (r.body.empty() || std::strncmp(text, "null", 4) == 0) {
            done(win);
            return;
        }
        JSONObjectDecoder decoder;
        decoder.declare_int("play_id", &win.play_id);
        decoder.declare_int("instance", &win.instance);
        decoder.declare_int("frames", &win.frames);
        decoder.declare_string("created", &win.created, max_stamp_bytes);
        decoder.declare_bool("died", &win.died);
        // frames and died may be missing; play_id, instance and created must be present.
        decoder.set_optional("frames");
        decoder.set_optional("died");
        if (!decoder.parse(r.body.c_str()) || !positive({win.play_id, win.instance})) {
            handle_failure(r);
            return;
        }
        win.found = true;
        done(win);
    });
}

void* get_file(const char* address, std::function<void(const DownloadProgress&)> progress, Data data,
              Failure failed, Owner owner) {
    // A download needs a 2xx status. Its failure goes to failed only, not to handle_failure or the
    // error handler.
    HTTP::Callback done = [data, failed](const HTTP::Request& r) {
        if (!ok(r)) {
            log << "DL FAIL\n";
            failed(r);
            return;
        }
        // The pointer refers into the reply's body, which may contain any bytes, including zeros.
        data(reinterpret_cast<const unsigned char*>(r.body.data()), std::uint64_t(r.body.size()));
    };
    // Only the completion is wrapped for the page. Progress reports do not pass through for_page
    // or its visit check.
    if (owner == Owner::Page) done = for_page(std::move(done));
    void* transfer = HTTP::get(
        address, [progress](int received, int total) { progress(DownloadProgress{total, received}); },
        std::move(done));
    // Recorded after HTTP::get, because the handle exists only then; a program download is never
    // recorded.
    if (owner == Owner::Page) of_page(transfer, address);
    // Level and replay files are larger than other replies, but bounded too.
    HTTP::set_body_limit(transfer, max_file_bytes);
    return transfer;
}

void* get_replay_file(int play, std::function<void(const DownloadProgress&)> progress, Data data, Failure failed) {
    // Replay downloads always belong to the page.
    return get_file(url<64>("%splays/%i/file", base, play).c_str(), std::move(progress), std::move(data),
                    std::move(failed), Owner::Page);
}

void* get_instance_file(int instance, std::function<void(const DownloadProgress&)> progress, Data data,
                        Failure failed, Owner owner) {
    return get_file(url<64>("%sinstances/%i", base, instance).c_str(), std::move(progress), std::move(data),
                    std::move(failed), owner);
}

bool submit_replay(int instance) {
    // Static, so each call rereads the replay into the same storage.
    static std::vector<unsigned char> buffer;
    if (!read_file(system::get_replay_path(), buffer)) return false;
    // Not tied to a page, so leaving the page does not cancel it. true means the file was read and
    // the request queued, not that the service accepted it.
    HTTP::post(url<256>("%sinstances/%i/plays", base, instance).c_str(), "Content-Type: application/x-dq-replay",
               buffer.data(), buffer.size(), replay_submitted);
    return true;
}

void submit_empty_replay(int instance) {
    // Same address as submit_replay, but with its own content type, no body, and the same
    // completion.
    HTTP::post(url<256>("%sinstances/%i/plays", base, instance).c_str(),
               "Content-Type: application/x-dq-empty-replay", nullptr, 0, replay_submitted);
}

// Only traces the status and body; a rejected replay never reaches handle_failure.
void replay_submitted(const HTTP::Request& r) {
    std::printf("Replay submitted: %i\n", r.status);
    print_body(r);
}

void renamed(const HTTP::Request&) { std::printf("Renamed\n"); }

void rename(int identity, const char* title) {
    JSONEncoder body;
    body.member("title", title);
    body.finish();
    // Not tied to a page. Its reply is not checked, so renamed runs for any status.
    HTTP::patch_json(url<256>("%slevels/%i", base, identity).c_str(), body.text.c_str(), renamed);
}

void get_user(int id, std::function<void(User)> done) {
    // Answers from the cached user without a request. With nobody logged in, get_user(0) returns
    // that empty user at once.
    if (id == user.id) {
        done(user);
        return;
    }
    page_get(url<256>("%susers/%i", base, id), [id, done](const HTTP::Request& r) {
        User found;
        JSONObjectDecoder decoder;
        decoder.declare_string("created", &found.created, max_stamp_bytes);
        decoder.declare_string("country", &found.country, max_code_bytes);
        decoder.declare_string("username", &found.username, max_name_bytes);
        if (!decoder.parse(r.body.c_str())) {
            handle_failure(r);
            return;
        }
        // The reply carries no id, so the requested one is stored.
        found.id = id;
        done(found);
    });
}

void get_oeuvre(int id, std::function<void(const Oeuvre&)> done) {
    page_get(url<256>("%susers/%i/oeuvre", base, id), list_reply<Oeuvre>(declare_oeuvre_entry, std::move(done), true));
}

void search(const char* query, Failure failed, std::function<void(std::vector<LevelMeta>)> done) {
    char encoded[64];
    // The query is encoded into 64 bytes, so a long query is cut before it reaches the URL.
    URLEncode(encoded, sizeof encoded, query);
    page_get(url<256>("%slevels?q=%s", base, encoded), [failed, done](const HTTP::Request& r) {
        print_body(r);
        std::vector<LevelMeta> results;
        if (!parse_list(r.body, declare_search_result, results)) {
            // A decode failure goes to the caller's failed, not to handle_failure, so the error
            // handler never sees it.
            failed(r);
            return;
        }
        done(results);
    });
}

void event(const char* name, const char* json) {
    // The event name goes into the path unescaped, and the reply is ignored whatever its status.
    HTTP::post_json(url<256>("%sevents/%s", base, name).c_str(), json, [](const HTTP::Request&) {});
}

void* set_username(const char* name, Failure failed, std::function<void()> done) {
    JSONEncoder body;
    body.member("username", name);
    body.finish();
    // Uses user.id at queue time. user.username is not changed here when the rename succeeds.
    const std::string address = url<256>("%susers/%i", base, user.id);
    return of_page(HTTP::patch_json(address.c_str(), body.text.c_str(), for_page([failed, done](const HTTP::Request& r) {
                       if (ok(r))
                           done();
                       else
                           failed(r);
                   })),
                   address);
}

bool read_file(std::filesystem::path path, std::vector<unsigned char>& bytes) {
    const UserFile file = read_user_file(path);
    // Any status other than Read counts as failure.
    if (file.status != UserFile::Read) return false;
    bytes.assign(file.bytes.begin(), file.bytes.end());
    return true;
}

}  // namespace Gorvale

void URLEncode(char* out, std::size_t size, const char* text) {
    if (size == 0) return;
    // A length of 0 makes curl measure the text itself. A null result gives an empty output,
    // because n stays 0.
    char* escaped = curl_easy_escape(nullptr, text, 0);
    std::size_t n = escaped ? std::strlen(escaped) : 0;
    // Example: "ab c" escapes to "ab%20c". With size 5, n becomes 4 ("ab%2"); the '%' two bytes
    // back is found, so n drops to 2 and the output is "ab".
    if (n > size - 1) {
        n = size - 1;
        // Never leave half an escape at the cut: "%4" would be a malformed URL.
        for (std::size_t back = 1; back <= 2 && back <= n; ++back)
            if (escaped[n - back] == '%') {
                n -= back;
                break;
            }
    }
    // memcpy is skipped when n is 0, so a null escape result is never copied from.
    if (n) std::memcpy(out, escaped, n);
    out[n] = '\0';
    curl_free(escaped);
}

}  // namespace qar
