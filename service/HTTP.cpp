#include "service/HTTP.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

#include "shell/system.hpp"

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
};

CURLM* curlm = nullptr;
CURLSH* share = nullptr;
std::vector<Transfer> requests;
std::mutex mutex;
bool cancel_all_requested = false;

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
    if (!r.length_known) {
        curl_off_t length = -1;
        curl_easy_getinfo(static_cast<CURL*>(user), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) {
            r.body.reserve(std::size_t(std::min(length, max_reserved_body)));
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

CURL* create_handle(const char* url) {
    init();
    std::printf("%s\n", get_user_agent_header());
    CURL* h = curl_easy_init();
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
void* dispatch(CURL* h, curl_slist* headers, const char* url, Progress progress, Callback done) {
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    std::lock_guard<std::mutex> lock(mutex);
    Transfer t;
    t.request.handle = h;
    t.request.progress = std::move(progress);
    t.request.callback = std::move(done);
    t.request.url = url;
    t.headers = headers;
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

}  // namespace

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

void* get(const char* url, Progress progress, Callback done) {
    if (complete_offline(done)) return nullptr;
    CURL* h = create_handle(url);
    return dispatch(h, headers_with(nullptr), url, std::move(progress), std::move(done));
}

void post(const char* url, const char* header, const void* body, std::size_t length, Callback done) {
    if (complete_offline(done)) return;
    CURL* h = create_handle(url);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The size first, so that the copy takes exactly these bytes, zeros included.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(length));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, length ? body : "");
    dispatch(h, headers_with(header), url, Progress(), std::move(done));
}

namespace {

void send_json(const char* method, const char* url, const char* json, Callback done) {
    if (complete_offline(done)) return;
    CURL* h = create_handle(url);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (method) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, json);
    curl_slist* headers = headers_with("Content-Type: application/json");
    dispatch(h, headers, url, Progress(), std::move(done));
}

}  // namespace

void post_json(const char* url, const char* json, Callback done) { send_json(nullptr, url, json, std::move(done)); }

void patch_json(const char* url, const char* json, Callback done) {
    send_json("PATCH", url, json, std::move(done));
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

Request get(const char* url, Progress progress) {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    Request result;
    get(url, std::move(progress), [&](const Request& r) {
        std::lock_guard<std::mutex> lock(m);
        result = r;
        finished = true;
        cv.notify_all();
    });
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
    join_queued();
    int running = 0;
    curl_multi_perform(curlm, &running);

    int left = 0;
    CURLMsg* msg = curl_multi_info_read(curlm, &left);
    if (!msg || msg->msg != CURLMSG_DONE) return;
    // The transfer's own result code is not looked at: without a response
    // the response code is 0.
    CURL* h = msg->easy_handle;
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);

    Transfer done;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::find_if(requests.begin(), requests.end(),
                               [&](const Transfer& t) { return t.request.handle == h; });
        if (it != requests.end()) {
            it->request.status = std::int32_t(code);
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
