#include "service/HTTP.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

#include "shell/system.hpp"

#ifndef QAR_SERVICE_BASE_URL
#define QAR_SERVICE_BASE_URL ""
#endif
#ifndef QAR_UPDATE_SERVER_URL
#define QAR_UPDATE_SERVER_URL ""
#endif

namespace qar {

bool g_enable_internet = true;

namespace HTTP {

namespace {

// A table entry: the request as completions see it, the header list it owns,
// and whether the main thread has handed it to the multi handle yet.
struct Transfer {
    Request request;
    curl_slist* headers = nullptr;
    bool joined = false;
    bool refused = false;      // an address that is not followed: fails in the next pump
    bool overflowed = false;   // the body passed its limit
    std::uint64_t limit = 0;
    Sink sink;                 // takes the body instead of request.body when set
    std::uint64_t sunk = 0;    // bytes handed to the sink
};

CURLM* curlm = nullptr;
CURLSH* share = nullptr;
std::vector<Transfer> requests;
std::mutex mutex;
bool cancel_all_requested = false;
Limits current_limits;

// An announced length is only a hint from the other side: the body reserves
// at most this much up front and grows as the bytes really arrive.
constexpr curl_off_t max_reserved_body = 16 << 20;

Transfer* find(void* handle) {
    for (auto& t : requests)
        if (t.request.handle == handle) return &t;
    return nullptr;
}

void release(CURL* handle, curl_slist* headers) {
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
}

size_t write_function(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    std::lock_guard<std::mutex> lock(mutex);
    Transfer* t = find(user);
    if (!t) return n;
    Request& r = t->request;
    if (t->overflowed || (t->sink ? t->sunk : r.body.size()) + n > t->limit) {
        // Returning less than was given makes libcurl end the transfer.
        t->overflowed = true;
        return 0;
    }
    if (t->sink) {
        t->sunk += n;
        return t->sink(data, n) ? n : 0;
    }
    if (!r.length_known) {
        curl_off_t length = -1;
        curl_easy_getinfo(static_cast<CURL*>(user), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) {
            r.body.reserve(std::size_t(std::min<curl_off_t>({length, max_reserved_body, curl_off_t(t->limit)})));
            r.length_known = true;
            std::printf("Content-Length is %lu\n", static_cast<unsigned long>(length));
        } else {
            std::printf("No content length!");
        }
    }
    r.body.append(data, n);
    return n;
}

int progress_function(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    Progress progress;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (Transfer* t = find(user)) progress = t->request.progress;
    }
    if (progress) progress(int(dlnow), int(dltotal));
    return 0;  // progress never aborts a transfer
}

// Offline: no handle, no table entry; the completion runs inside the call.
bool complete_offline(const Callback& done) {
    if (g_enable_internet) return false;
    Request r;
    r.body = "Internet access is disabled";
    done(r);
    return true;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The host of an "http://" URL, without user, port or path.
std::string_view http_host(std::string_view url) {
    url.remove_prefix(7);
    url = url.substr(0, url.find_first_of("/?#"));
    if (const auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    if (starts_with(url, "[")) return url.substr(0, url.find(']') + 1);
    return url.substr(0, url.find(':'));
}

bool is_loopback_host(std::string_view host) {
    // 127.x.y.z written as an address, not a name that merely starts so.
    const bool ipv4_literal = host.find_first_not_of("0123456789.") == std::string_view::npos;
    return host == "localhost" || host == "[::1]" || (ipv4_literal && starts_with(host, "127."));
}

CURL* create_handle(const char* url) {
    init();
    std::printf("%s\n", get_user_agent_header());
    CURL* h = curl_easy_init();
    // Redirects may not leave the request's own scheme for a weaker one.
    const char* schemes = starts_with(url, "https://") ? "https" : "http,https";
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, current_limits.connect);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, current_limits.stall);
    // The in-memory cookie engine: the login cookie reaches every later
    // request of the run and is never written to disk.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(h, CURLOPT_URL, url);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_function);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, h);
    return h;
}

curl_slist* headers_with(const char* extra) {
    curl_slist* list = curl_slist_append(nullptr, get_user_agent_header());
    if (extra) list = curl_slist_append(list, extra);
    return list;
}

// Enters the transfer in the table. Any thread may queue; only the main
// thread's pump hands handles to the multi handle, so the multi handle is
// never driven by two threads at once.
void* dispatch(CURL* h, curl_slist* headers, const char* url, Progress progress, Callback done,
               std::uint64_t limit = 0, Sink sink = {}) {
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    std::lock_guard<std::mutex> lock(mutex);
    Transfer t;
    t.request.handle = h;
    t.request.progress = std::move(progress);
    t.request.callback = std::move(done);
    t.request.url = url;
    t.headers = headers;
    t.limit = limit ? limit : current_limits.body;
    curl_easy_setopt(h, CURLOPT_TIMEOUT, current_limits.deadline(t.limit));
    t.sink = std::move(sink);
    t.refused = !is_allowed_url(url);
    // A refused transfer never joins the multi handle; the pump fails it.
    t.joined = t.refused;
    if (t.request.progress) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress_function);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, h);
    }
    requests.push_back(std::move(t));
    return h;
}

// libcurl may call the progress function while a handle joins or leaves
// the multi handle, so neither happens while the table is locked.
void join_queued() {
    std::vector<CURL*> joining;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& t : requests) {
            if (t.joined) continue;
            t.joined = true;
            joining.push_back(static_cast<CURL*>(t.request.handle));
        }
    }
    for (CURL* h : joining) {
        curl_easy_setopt(h, CURLOPT_SHARE, share);
        curl_multi_add_handle(curlm, h);
    }
}

void cancel_everything() {
    std::vector<Transfer> copy;
    {
        std::lock_guard<std::mutex> lock(mutex);
        copy.swap(requests);
    }
    for (auto& t : copy)
        if (t.joined) curl_multi_remove_handle(curlm, static_cast<CURL*>(t.request.handle));
    for (auto& t : copy) {
        t.request.status = 0;
        t.request.length_known = false;
        t.request.body.clear();
        t.request.callback(t.request);
        release(static_cast<CURL*>(t.request.handle), t.headers);
    }
}

// Fails every refused transfer, in queueing order, before any reply.
void fail_refused() {
    std::vector<Transfer> failed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = requests.begin(); it != requests.end();) {
            if (!it->refused) {
                ++it;
                continue;
            }
            failed.push_back(std::move(*it));
            it = requests.erase(it);
        }
    }
    for (auto& t : failed) {
        std::printf("Refused address: %s\n", t.request.url.c_str());
        t.request.status = 0;
        t.request.body.clear();
        t.request.callback(t.request);
        release(static_cast<CURL*>(t.request.handle), t.headers);
    }
}

}  // namespace

std::string excerpt(const std::string& body, std::size_t lines, std::size_t bytes) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < lines && end < body.size() && end < bytes; ++n) {
        const std::size_t eol = body.find('\n', end);
        end = eol == std::string::npos ? body.size() : eol + 1;
    }
    end = std::min(end, bytes);
    if (end >= body.size()) return body;
    std::string cut = body.substr(0, end);
    if (!cut.empty() && cut.back() == '\n') cut.pop_back();
    return cut + "...";
}

Limits limits() { return current_limits; }

void set_limits(const Limits& l) { current_limits = l; }

void set_body_limit(void* handle, std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    Transfer* t = find(handle);
    if (!t) return;
    t->limit = bytes;
    curl_easy_setopt(static_cast<CURL*>(handle), CURLOPT_TIMEOUT, current_limits.deadline(bytes));
}

bool is_allowed_url(const char* url) {
    const std::string_view u(url ? url : "");
    if (starts_with(u, "https://")) return true;
    if (!starts_with(u, "http://")) return false;
    if (is_loopback_host(http_host(u))) return true;
    // A build whose own addresses are plain http (a development or test
    // build) may reach exactly those.
    for (std::string_view own : {std::string_view(QAR_SERVICE_BASE_URL), std::string_view(QAR_UPDATE_SERVER_URL "/")})
        if (starts_with(own, "http://") && starts_with(u, own)) return true;
    return false;
}

const char* get_user_agent_header() {
    static char line[64];
    static std::once_flag once;
    std::call_once(once, [] {
        std::snprintf(line, sizeof line, "User-Agent: Dromquilex %s (Linux)", get_version().c_str());
    });
    return line;
}

void init() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        curlm = curl_multi_init();
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    });
}

void* get(const char* url, Callback done) { return get(url, Progress(), std::move(done)); }

namespace {

void* get_limited(const char* url, Progress progress, Callback done, std::uint64_t limit, Sink sink = {}) {
    if (complete_offline(done)) return nullptr;
    CURL* h = create_handle(url);
    return dispatch(h, headers_with(nullptr), url, std::move(progress), std::move(done), limit, std::move(sink));
}

}  // namespace

void* get(const char* url, Progress progress, Callback done) {
    return get_limited(url, std::move(progress), std::move(done), 0);
}

void* post(const char* url, const char* header, const void* body, std::size_t length, Callback done) {
    if (complete_offline(done)) return nullptr;
    CURL* h = create_handle(url);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The size first, so that the copy takes exactly these bytes, zeros included.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(length));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, length ? body : "");
    return dispatch(h, headers_with(header), url, Progress(), std::move(done));
}

namespace {

void* send_json(const char* method, const char* url, const char* json, Callback done) {
    if (complete_offline(done)) return nullptr;
    CURL* h = create_handle(url);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (method) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, json);
    curl_slist* headers = headers_with("Content-Type: application/json");
    return dispatch(h, headers, url, Progress(), std::move(done));
}

}  // namespace

void* post_json(const char* url, const char* json, Callback done) {
    return send_json(nullptr, url, json, std::move(done));
}

void* patch_json(const char* url, const char* json, Callback done) {
    return send_json("PATCH", url, json, std::move(done));
}

void* download_file(const char* url, const std::filesystem::path& path, Progress progress,
                    std::function<void(const char*)> failed, Callback done) {
    return get(url, std::move(progress), [path, failed, done](const Request& r) {
        if (r.status < 200 || r.status > 299) {
            failed("HTTP Download Failed");
            return;
        }
        try {
            std::ofstream out;
            out.exceptions(std::ios::failbit | std::ios::badbit);
            out.open(path, std::ios::binary | std::ios::trunc);
            out.write(r.body.data(), std::streamsize(r.body.size()));
            out.close();
        } catch (const std::exception& e) {
            failed(e.what());
            return;
        }
        done(r);
    });
}

Request get(const char* url, Progress progress, std::uint64_t limit) { return get(url, std::move(progress), limit, {}); }

Request get(const char* url, Progress progress, std::uint64_t limit, Sink sink) {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    Request result;
    get_limited(
        url, std::move(progress),
        [&](const Request& r) {
            std::lock_guard<std::mutex> lock(m);
            result = r;
            finished = true;
            cv.notify_all();
        },
        limit, std::move(sink));
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return finished; });
    return result;
}

void cancel(void* handle) {
    if (!handle) return;
    Transfer dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::find_if(requests.begin(), requests.end(),
                               [&](const Transfer& t) { return t.request.handle == handle; });
        if (it == requests.end()) return;
        dropped = std::move(*it);
        requests.erase(it);
    }
    if (dropped.joined) curl_multi_remove_handle(curlm, static_cast<CURL*>(handle));
    release(static_cast<CURL*>(handle), dropped.headers);
}

void cancel_all() { cancel_all_requested = true; }

std::size_t pending() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests.size();
}

void process() {
    if (!curlm) return;
    if (cancel_all_requested) {
        cancel_all_requested = false;
        cancel_everything();
    }
    fail_refused();
    join_queued();
    int running = 0;
    curl_multi_perform(curlm, &running);

    int left = 0;
    CURLMsg* msg = curl_multi_info_read(curlm, &left);
    if (!msg || msg->msg != CURLMSG_DONE) return;
    // A transfer that libcurl did not finish (no connection, a time-out, a
    // body cut short or over its limit) is a failure whatever status line
    // arrived first: its body is not the reply.
    CURL* h = msg->easy_handle;
    const CURLcode result = msg->data.result;
    long code = 0;
    if (result == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);

    Transfer done;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::find_if(requests.begin(), requests.end(),
                               [&](const Transfer& t) { return t.request.handle == h; });
        if (it != requests.end()) {
            it->request.status = std::int32_t(code);
            if (result != CURLE_OK) {
                std::printf("Transfer failed: %s: %s\n", it->request.url.c_str(),
                            it->overflowed ? "reply too large" : curl_easy_strerror(result));
                it->request.body.clear();
                it->request.length_known = false;
            }
            done = std::move(*it);
            requests.erase(it);
            found = true;
        }
    }
    if (found) done.request.callback(done.request);
    curl_multi_remove_handle(curlm, h);
    release(h, found ? done.headers : nullptr);
}

}  // namespace HTTP
}  // namespace qar
