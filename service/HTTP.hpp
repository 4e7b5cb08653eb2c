#pragma once
// The program's only network layer: transfers queued with a URL and a
// completion run without blocking inside one per-frame pump on the main
// thread over one libcurl multi handle; the pump completes at most one
// finished transfer per call. With network access off, every request
// completes at once, inside the queueing call, with status 0.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace qar {

// The network switch ("Internet"); read by every queueing call.
extern bool g_enable_internet;

namespace HTTP {

struct Request;
using Callback = std::function<void(const Request&)>;
using Progress = std::function<void(int received, int total)>;

// A transfer, and the argument of its completion. A status from 200 to 299
// is success; 0 means cancelled, no response, or network access off.
struct Request {
    void* handle = nullptr;  // the transfer's identity (a libcurl easy handle)
    Progress progress;
    Callback callback;
    bool length_known = false;
    std::int32_t status = 0;
    std::string url;
    std::string body;  // raw bytes; may hold zero bytes
};

// Creates the multi and share handles; once, before any request.
void init();

// GET; the user-agent header only. Null when network access is off or the
// URL is refused (the completion then runs in the next pump, with status 0).
void* get(const char* url, Callback done);
void* get(const char* url, Progress progress, Callback done);
// POST with one extra header line ("Name: value"); the body is copied,
// exactly `length` bytes. Like get, these return the transfer or null.
void* post(const char* url, const char* header, const void* body, std::size_t length, Callback done);
// POST and PATCH of a JSON text with "Content-Type: application/json".
void* post_json(const char* url, const char* json, Callback done);
void* patch_json(const char* url, const char* json, Callback done);
// A GET with progress whose completion writes the body to the file; a status
// outside 200-299 or a failed write reaches `failed` instead.
void* download_file(const char* url, const std::filesystem::path& path, Progress progress,
                    std::function<void(const char*)> failed, Callback done);
// Queues a GET with progress and waits for its completion. Only for threads
// other than the main thread: the main thread's pump completes it. A
// non-zero `limit` replaces the transfer's body limit.
Request get(const char* url, Progress progress, std::uint64_t limit = 0);
// Where a body goes as it arrives instead of into memory (an update archive
// of hundreds of MiB): false when it could not take the bytes, which fails
// the transfer.
using Sink = std::function<bool(const char* data, std::size_t n)>;
// As the GET above, the body handed to `sink` (and the reply's left empty).
Request get(const char* url, Progress progress, std::uint64_t limit, Sink sink);

// What a reply may cost. A body larger than its transfer's limit, a server
// that does not connect within `connect` seconds, one that sends less than a
// byte a second for `stall` seconds, or a transfer not whole by its deadline
// ends the transfer as failed (status 0, empty body), so a hostile or broken
// server can neither exhaust memory nor hold a request forever, not even by
// sending a byte now and then.
struct Limits {
    std::uint64_t body = 4u << 20;  // service replies: a few MiB
    long connect = 15;
    long stall = 30;
    // The deadline: `total` seconds, and one more for every `rate` bytes
    // the transfer's body may hold, so that a large download on a slow but
    // steady line still has its time.
    long total = 30;
    std::uint64_t rate = 64u << 10;

    long deadline(std::uint64_t body_limit) const { return total + (rate ? long(body_limit / rate) : 0); }
};
Limits limits();
// Tests shorten the time-outs; the body limit is the default for new transfers.
void set_limits(const Limits& limits);
// A larger (or smaller) body limit, and the deadline that goes with it, for
// one queued transfer: downloads of levels, replays and update archives know
// their own sizes.
void set_body_limit(void* handle, std::uint64_t bytes);

// Only https is followed, for requests and for redirects; plain http only to
// a loopback host or below an address the build itself names. Any other
// scheme (file:, ftp:, ...) fails the request at once.
bool is_allowed_url(const char* url);

// Drops one transfer without calling its completion; null or unknown
// handles do nothing.
void cancel(void* handle);
// The next pump completes every pending transfer with status 0 and an empty
// body, in queueing order, before anything else.
void cancel_all();
// The pump: once per frame, on the main thread.
void process();
// Transfers queued and not yet completed or cancelled.
std::size_t pending();

// The start of a reply body, as logs and the error page show it: at most
// `lines` lines and `bytes` bytes, with "..." when more was cut.
std::string excerpt(const std::string& body, std::size_t lines = 8, std::size_t bytes = 1024);

// "User-Agent: Dromquilex <version> (Linux)".
const char* get_user_agent_header();

}  // namespace HTTP
}  // namespace qar
