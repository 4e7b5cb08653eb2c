// The update worker against a loopback feed, and the installer in a child
// process. The transport here keeps the program's rule: the worker's GET
// waits until the main thread's pump performs it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "updater/Updater.hpp"
#include "tests/updater/zip_archive.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using namespace update_test;

namespace {

// ---- the transport: GETs wait for the main thread's pump ----------------------------

class PumpTransport {
public:
    // Every function of the returned transport goes through this object. get and download queue a
    // request and block until a pump performs it. cancel_all only raises a flag. process is the
    // pump itself. The lambdas capture this, so the pump must outlive every Updater bound to it;
    // the fixture keeps it as a member for the whole test.
    UpdateTransport bind() {
        UpdateTransport t;
        t.get = [this](const std::string& url, UpdateTransport::Progress progress, std::uint64_t limit) {
            // A plain GET passes an empty sink, so perform() collects the body into the reply
            // instead of handing it on chunk by chunk.
            return get(url, progress, limit, {});
        };
        t.download = [this](const std::string& url, UpdateTransport::Progress progress, std::uint64_t limit,
                            UpdateTransport::Sink sink) { return get(url, progress, limit, std::move(sink)); };
        t.cancel_all = [this] {
            // Cancel leaves the queue alone and only sets the flag under the mutex, so it takes
            // effect at the next pump, whichever thread asks for it.
            std::lock_guard<std::mutex> lock(mutex_);
            cancel_ = true;
        };
        t.process = [this] { process(); };
        return t;
    }

    // One pump: a pending cancel completes every waiting GET with status 0;
    // otherwise the oldest waiting GET is performed.
    void process() {
        std::unique_lock<std::mutex> lock(mutex_);
        // A pending cancel takes priority over the queue. Each waiter is marked finished with its
        // reply untouched, and notify_all wakes every blocked get() to return that reply. The flag
        // is then cleared so that later GETs run normally.
        if (cancel_) {
            cancel_ = false;
            for (Pending* p : queue_) p->finished = true;
            queue_.clear();
            done_.notify_all();
            return;
        }
        // run() pumps every millisecond, so an empty queue is the usual case and returns at once.
        if (queue_.empty()) return;
        Pending* p = queue_.front();
        queue_.pop_front();
        // The lock is released during the transfer so that other threads can queue or cancel
        // meanwhile. p stays valid because its owner in get() cannot return before finished is
        // set.
        lock.unlock();
        perform(*p);
        lock.lock();
        // finished is set under the lock and only after perform() returns, so the waiting get()
        // never reads a half-written reply.
        p->finished = true;
        done_.notify_all();
    }

private:
    struct Pending {
        std::string url;
        UpdateTransport::Progress progress;
        std::uint64_t limit = 0;
        UpdateTransport::Sink sink;  // set: the body goes there as it arrives
        UpdateTransport::Reply reply;
        bool finished = false;
    };

    UpdateTransport::Reply get(const std::string& url, UpdateTransport::Progress progress, std::uint64_t limit,
                               UpdateTransport::Sink sink) {
        // The request lives in this frame and only its address is queued. That address stays valid
        // because this call returns only after the pump marks the request finished.
        Pending p{url, progress, limit, std::move(sink), {}, false};
        std::unique_lock<std::mutex> lock(mutex_);
        queue_.push_back(&p);
        // There is no timeout: only a pump that performs the request or a cancel ends this wait.
        done_.wait(lock, [&] { return p.finished; });
        return p.reply;
    }

    static void perform(Pending& p) {
        const std::size_t slash = p.url.find('/', 7);  // after "http://"
        httplib::Client client(p.url.substr(0, slash));
        // A two-second connect timeout lets the unreachable-server case end promptly instead of
        // holding the pump.
        client.set_connection_timeout(2);
        // The transport fails a reply over its limit.
        std::uint64_t received = 0;
        // The receiver sees the body in chunks. Returning false aborts the transfer, which leaves
        // res empty.
        auto res = client.Get(p.url.substr(slash), [&](const char* data, std::size_t n) {
            received += n;
            // A limit of zero means no limit. With a limit of 100 and 64-byte chunks, the second
            // chunk brings received to 128 and the transfer stops.
            if (p.limit && received > p.limit) return false;
            // With a sink the body never collects in memory, and a false from the sink also
            // aborts.
            if (p.sink) return p.sink(data, n);
            p.reply.body.append(data, n);
            return true;
        });
        // Any failed transfer (refused connection, limit passed, sink refusal) leaves the status
        // unset and the body empty. The too-long-archive case therefore expects the same code 1 as
        // an unreachable server.
        if (!res) {
            p.reply.body.clear();
            return;
        }
        // Progress is reported once, at the end, with both figures equal to the bytes received.
        // This is why bytes_done equals the archive length in the tests.
        p.reply.status = res->status;
        p.progress(static_cast<int>(received), static_cast<int>(received));
    }

    // mutex_ guards queue_, cancel_ and each request's finished flag. done_ wakes every waiter and
    // each one checks its own flag.
    std::mutex mutex_;
    std::condition_variable done_;
    // Oldest first. The entries point into the frames of get() calls that are still blocked.
    std::deque<Pending*> queue_;
    bool cancel_ = false;
};

// The bytes of the large archive at `offset`, made as they are served.
void big_bytes(std::uint64_t offset, char* out, std::size_t n) {
    // Each byte depends only on its absolute offset. The server can therefore produce any range on
    // demand, and the test can rebuild the same bytes to hash and sign.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(((offset + i) * 2654435761u) >> 13);
}

// The process's peak resident memory (kB), after resetting it to the
// present figure when `reset` is set.
long peak_kb(bool reset = false) {
    // Resetting the high-water mark first makes the later reading count only what happens after
    // this call.
    if (reset) std::ofstream("/proc/self/clear_refs") << "5";
    // VmHWM is given in kB. stol skips the spaces after the label and stops at " kB". The function
    // returns -1 if no such line exists.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// ---- the fixture --------------------------------------------------------------------

class WorkerTest : public ::testing::Test {
protected:
    httplib::Server server;
    std::thread server_thread;
    int port = 0;
    std::mutex routes_mutex;
    // The routes are read by the server thread while tests write them, so access goes through
    // routes_mutex, as does requested.
    std::map<std::string, std::pair<int, std::string>> routes;  // path -> status, body
    // Every path the server was asked for, in order, so that a test can tell whether an archive
    // was downloaded.
    std::vector<std::string> requested;
    std::uint64_t big_size = 0;  // the size of "/big.zip", made as it is sent (big_bytes)
    PumpTransport pump;
    // A fresh key pair for each test. make() gives the Updater pk, and offer() signs with sk
    // unless another key is passed.
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    fs::path root = fs::path(std::getenv("HOME")) / "update";

    void SetUp() override {
        // libsodium must be initialised before any key or hash call. It returns 1 when it is
        // already initialised, hence GE rather than EQ.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
        fs::remove_all(root);
        fs::create_directories(root / "Dromquilex");
        // One handler serves every path. It records the path, streams /big.zip once big_size is
        // set, and otherwise answers from routes or with 404.
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(routes_mutex);
            requested.push_back(req.path);
            if (req.path == "/big.zip" && big_size > 0) {
                // The content provider sends big_size bytes without ever holding them all. Each
                // call fills at most 64 KiB starting at offset.
                res.set_content_provider(big_size, "application/octet-stream",
                                         [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                             // The peak-memory check measures this whole process,
                                             // server thread included, so the server's chunk size
                                             // is kept small.
                                             std::string chunk(std::min<std::size_t>(length, 64 << 10), '\0');
                                             big_bytes(offset, chunk.data(), chunk.size());
                                             return sink.write(chunk.data(), chunk.size());
                                         });
                return;
            }
            auto r = routes.find(req.path);
            if (r == routes.end()) {
                res.status = 404;
                return;
            }
            res.status = r->second.first;
            res.set_content(r->second.second, "application/octet-stream");
        });
        // The server binds to any free loopback port, listens on its own thread, and SetUp spins
        // until it is running, so the first GET cannot race the listener.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        server_thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }

    void TearDown() override {
        // stop() ends listen_after_bind, which lets the join return.
        server.stop();
        server_thread.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    void serve(const std::string& path, int status, std::string body) {
        std::lock_guard<std::mutex> lock(routes_mutex);
        // A later call for the same path replaces the earlier route, so a test can change the feed
        // between runs.
        routes[path] = {status, std::move(body)};
    }

    // A feed line for an archive served at /u/VERSION.zip, signed with `key`
    // (the fixture's own key when null).
    std::string offer(const std::string& version, const std::string& archive, const unsigned char* key = nullptr) {
        // The archive is served at exactly the URL the feed line names. feed_line builds the line
        // from the archive bytes and the chosen secret key.
        const std::string path = "/u/" + version + ".zip";
        serve(path, 200, archive);
        return feed_line(version, url(path), archive, key ? key : sk);
    }

    std::unique_ptr<Updater> make() {
        // Each Updater gets a fresh transport bound to the shared pump, the fixture's public key
        // and folders under root. Tests compare those folders against the paths the worker
        // reports.
        auto u = std::make_unique<Updater>();
        u->transport = pump.bind();
        std::copy(std::begin(pk), std::end(pk), u->public_key.begin());
        // Feeds are compared against this version: 2.3.0 is newer and 2.2.4 is older.
        u->current_version = "2.2.5";
        u->appcast_url = url("/updates");
        u->app_dir = root / "Dromquilex";
        u->temp_dir = root / "cache";
        return u;
    }

    // Starts the worker and pumps until it ends (at most 10 s). A worker
    // still busy then is stuck: `unstick`, when given, frees it, so that a
    // test of something that would block for good fails instead of hanging.
    void run(Updater& u, const std::function<void()>& unstick = {}) {
        ::testing::internal::CaptureStdout();
        // The worker starts after stdout capture begins, so its output stays out of the test log;
        // the captured text is discarded.
        u.start();
        // This loop stands in for the main loop: it drives the transport on the test thread until
        // the worker stops being busy or the deadline passes.
        const auto pump_until = [&](std::chrono::steady_clock::time_point deadline) {
            while (u.busy() && std::chrono::steady_clock::now() < deadline) {
                pump.process();
                std::this_thread::sleep_for(1ms);
            }
        };
        pump_until(std::chrono::steady_clock::now() + 10s);
        // stuck is recorded only when an unstick function exists. Without one, a worker that is
        // still busy falls to the ASSERT below.
        const bool stuck = u.busy() && unstick;
        if (stuck) {
            // After freeing the worker, pumping continues for up to another 10 s so that it can
            // end before the failure is reported.
            unstick();
            pump_until(std::chrono::steady_clock::now() + 10s);
        }
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(stuck) << "the worker was stuck";
        ASSERT_FALSE(u.busy()) << "the worker did not end";
    }

    // The program writes its own path to the started file one level above its folder; for
    // root/Dromquilex that is root/started.
    static std::string program() { return "#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/../started\"\n"; }
    std::string good_archive() {
        // Modes are full st_mode values: 040755 is a directory, 0100755 an executable file and
        // 0100644 a plain file.
        return zip({{"Dromquilex/", "", 040755}, {"Dromquilex/dromquilex", program(), 0100755},
                    {"Dromquilex/Levels/1.dromquilex", "level", 0100644}});
    }
};

// The state, error code and message a run is expected to end with.
struct Outcome {
    int state;
    int code;
    std::string message;
};

void expect(Updater& u, const Outcome& o) {
    // The worker thread writes these fields, so they are read under the Updater's mutex.
    std::lock_guard<std::mutex> lock(u.mutex);
    EXPECT_EQ(u.state, o.state);
    EXPECT_EQ(u.error_code, o.code);
    EXPECT_EQ(u.message, o.message);
}

TEST_F(WorkerTest, ANewerArchiveIsCheckedUnpackedAndReady) {
    // The 2.9.0 line points at an unserved URL. The paths checked below show that the update
    // prepared is the one for 2.3.0.
    serve("/updates", 200, offer("2.3.0", good_archive()) + "version 2.9.0 linux 1 " + url("/u/x.zip") + "\n");
    auto u = make();
    run(*u);
    // This is the outcome the tests expect whenever an update has been unpacked and is ready to
    // install.
    expect(*u, {4, 0, ""});
    EXPECT_FALSE(fs::exists(root / "cache/2.3.0.zip")) << "unpacked, the archive has served";
    EXPECT_EQ(u->extract_dir, root / "cache/2.3.0");
    EXPECT_EQ(u->extracted_app_dir, root / "cache/2.3.0/Dromquilex");
    EXPECT_EQ(u->install_app_dir, root / "Dromquilex");
    EXPECT_TRUE(fs::is_regular_file(root / "cache/2.3.0/Dromquilex/Levels/1.dromquilex"));
    std::lock_guard<std::mutex> lock(u->mutex);
    // This figure comes from the single progress call at the end of perform().
    EXPECT_EQ(u->bytes_done, static_cast<int>(good_archive().size()));
}

TEST_F(WorkerTest, FailuresEndInStateSixWithTheirCodeAndText) {
    // A second key pair whose secret key signs the other-key case; the Updater trusts only the
    // fixture's pk.
    unsigned char other_pk[crypto_sign_PUBLICKEYBYTES], other_sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(other_pk, other_sk);
    // Each case builds its feed and routes lazily, after the previous case's routes are cleared,
    // and names the outcome it expects.
    const struct {
        const char* what;
        std::function<std::string()> feed;
        Outcome outcome;
    } cases[] = {
        {"no feed", [] { return std::string(); }, {5, 0, ""}},
        {"the first version is the running one",
         [&] { return "version 2.2.5 linux 1 " + url("/u/a.zip") + "\n" + offer("2.3.0", good_archive()); },
         {5, 0, ""}},
        {"an older version", [&] { return offer("2.2.4", good_archive()); }, {5, 0, ""}},
        {"the archive is refused",
         [&] {
             // The archive URL answers 403, which the expected outcome shows as code 2 with the
             // status in the message.
             serve("/u/2.3.0.zip", 403, "no");
             return "version 2.3.0 linux 100 " + url("/u/2.3.0.zip") + " 00 00\n";
         },
         {6, 2, "Download failed (403)"}},
        {"two top-level entries",
         [&] { return offer("2.3.0", zip({{"Dromquilex/dromquilex", program(), 0100755}, {"stray.txt", "x"}})); },
         {6, 3, "Several files in extracted dir"}},
        {"an empty archive", [&] { return offer("2.3.0", zip({})); }, {6, 3, "No files were extracted!"}},
        {"another folder's name",
         [&] { return offer("2.3.0", zip({{"Other/dromquilex", program(), 0100755}})); },
         {6, 4, "The update does not match the install folder"}},
        {"no program", [&] { return offer("2.3.0", zip({{"Dromquilex/readme", "x"}})); },
         {6, 3, "No program in the update"}},
        {"not a zip", [&] { return offer("2.3.0", "plain text"); }, {6, 3, "Unzip failed"}},
        {"signed with another key", [&] { return offer("2.3.0", good_archive(), other_sk); },
         {6, 4, "The update failed its signature check"}},
        {"no signature",
         [&] {
             // The archive is served, but the line ends after the URL with no digest or signature.
             serve("/u/2.3.0.zip", 200, good_archive());
             return "version 2.3.0 linux " + std::to_string(good_archive().size()) + " " + url("/u/2.3.0.zip") + "\n";
         },
         {6, 4, "The update failed its signature check"}},
        {"a version that is a path", [&] { return offer("../../x", good_archive()); },
         {6, 4, "Bad version in the update feed"}},
        {"an absolute version", [&] { return offer("/tmp/x", good_archive()); }, {6, 4, "Bad version in the update feed"}},
        {"an entry that climbs out",
         [&] { return offer("2.3.0", zip({{"Dromquilex/../../evil", "x"}})); },
         {6, 3, "Unsafe entry in the update: Dromquilex/../../evil"}},
        {"an absolute entry", [&] { return offer("2.3.0", zip({{"/tmp/evil", "x"}})); },
         {6, 3, "Unsafe entry in the update: /tmp/evil"}},
        {"a link", [&] { return offer("2.3.0", zip({{"Dromquilex/dromquilex", "/bin/sh", 0120777}})); },
         {6, 3, "Unsafe entry in the update: Dromquilex/dromquilex"}},
        {"an archive longer than its size word",
         [&] {
             // Replacing the size word with 100 makes the real archive longer than its limit, so
             // the transport aborts the download.
             std::string line = offer("2.3.0", good_archive());
             const std::string size = " " + std::to_string(good_archive().size()) + " ";
             return line.replace(line.find(size), size.size(), " 100 ");
         },
         {6, 1, "Could not contact the server."}},
        {"no size word",
         [&] {
             // A size word of 0 must be refused as a bad size. The transport on its own would read
             // a zero limit as no limit.
             std::string line = offer("2.3.0", good_archive());
             const std::string size = " " + std::to_string(good_archive().size()) + " ";
             return line.replace(line.find(size), size.size(), " 0 ");
         },
         {6, 4, "Bad size in the update feed"}},
        {"a valid signature with a wrong digest",
         [&] {
             std::string line = offer("2.3.0", good_archive());
             // The digest is the field after the URL. Its first character becomes '1' if it was
             // '0' and '0' otherwise, so it always changes.
             const std::size_t digest = line.find(' ', line.find(url("/u/"))) + 1;
             line[digest] = line[digest] == '0' ? '1' : '0';
             return line;
         },
         {6, 4, "The update failed its signature check"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no cache and no routes, so one case's files or feed cannot satisfy
        // the next.
        fs::remove_all(root / "cache");
        {
            std::lock_guard<std::mutex> lock(routes_mutex);
            routes.clear();
        }
        const std::string feed = c.feed();
        // An empty feed leaves /updates unrouted and the server answers 404. That case expects the
        // same outcome as an older version.
        if (!feed.empty()) serve("/updates", 200, feed);
        auto u = make();
        run(*u);
        expect(*u, c.outcome);
        // Only failed runs must leave the cache empty; the other runs are not checked for this.
        if (c.outcome.state == 6) {
            EXPECT_TRUE(!fs::exists(root / "cache") || fs::is_empty(root / "cache")) << "a failed update leaves nothing";
        }
        // In every case, the escapes tried by the climbing entry and the path-like version must
        // leave nothing at these two places.
        EXPECT_FALSE(fs::exists(root / "evil"));
        EXPECT_FALSE(fs::exists(root.parent_path() / "x.zip"));
    }
}

// The archive goes to a file as it arrives and is checked there: the
// program's peak memory stays near its idle figure whatever the size.
TEST_F(WorkerTest, ALargeArchiveIsStreamedToAFileAndCheckedThere) {
    // At 64 MiB, holding the archive in memory would far exceed the 16 MiB of growth allowed
    // below.
    constexpr std::uint64_t size = 64u << 20;
    std::string digest, signature;
    {
        // The whole archive exists only inside this block, to hash and sign it. It is freed before
        // the idle figure is taken.
        std::string bytes(size, '\0');
        big_bytes(0, bytes.data(), bytes.size());
        unsigned char d[crypto_hash_sha256_BYTES], sig[crypto_sign_BYTES];
        crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sk);
        digest = hex(d, sizeof d);
        signature = hex(sig, sizeof sig);
    }
    // From here on the server streams /big.zip from big_bytes instead of answering from routes.
    big_size = size;
    // Signed, but no zip: the update ends at the listing of its entries,
    // after the signature check passed.
    serve("/updates", 200,
          "version 2.3.0 linux " + std::to_string(size) + " " + url("/big.zip") + " " + digest + " " + signature + "\n");
    auto u = make();
    // The peak is reset after make() and just before the run, so only the worker's download and
    // checks count.
    const long idle = peak_kb(true);
    run(*u);
    const long peak = peak_kb();
    // The bytes are not a zip, so the signature check passes and unpacking fails with code 3.
    expect(*u, {6, 3, "Unzip failed"});
    {
        std::lock_guard<std::mutex> lock(u->mutex);
        // Every byte arrived and was counted.
        EXPECT_EQ(u->bytes_done, static_cast<int>(size));
    }
    EXPECT_TRUE(fs::is_empty(root / "cache")) << "a failed update leaves nothing";
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer keeps freed blocks resident for a while.)
    EXPECT_LT(peak - idle, 16 << 10) << "kB above the idle figure, for an archive of 64 MiB";
#endif
    // The measured figures are printed so that runs, including sanitizer runs where the check is
    // skipped, can be compared.
    std::printf("peak %ld kB above the idle %ld kB for %llu MiB\n", peak - idle, idle,
                static_cast<unsigned long long>(size >> 20));
}

TEST_F(WorkerTest, WhatAnEarlierRunLeftInTheDownloadFolderIsRemoved) {
    // Leftovers of a 2.2.9 run: an archive and an unpacked folder with a program in it.
    fs::create_directories(root / "cache/2.2.9/Dromquilex");
    std::ofstream(root / "cache/2.2.9.zip") << "an archive";
    std::ofstream(root / "cache/2.2.9/Dromquilex/dromquilex") << "a program";
    auto u = make();
    run(*u);
    // With no feed routed there is nothing newer, yet the leftovers must still be gone.
    expect(*u, {5, 0, ""});
    EXPECT_TRUE(fs::is_empty(root / "cache"));
}

TEST_F(WorkerTest, AFeedWithALongPatchChainIsReadPromptly) {
    // Thirty versions, each with two patches to the next: a walk over every
    // chain would take hours.
    std::string feed = offer("2.3.0", good_archive());
    // Each step from 2.2.(5+i) to 2.2.(6+i) has two deltas, of sizes 10 and 11.
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 2; ++k)
            feed += "delta 2.2." + std::to_string(5 + i) + " 2.2." + std::to_string(6 + i) + " linux " +
                    std::to_string(10 + k) + " " + url("/d") + "\n";
    // One last delta of size 1 links 2.2.35 to 2.3.0.
    feed += "delta 2.2.35 2.3.0 linux 1 " + url("/d") + "\n";
    serve("/updates", 200, feed);
    auto u = make();
    run(*u);
    expect(*u, {4, 0, ""});
    // Thirty steps from 2.2.5 up to 2.2.35, plus the last step to 2.3.0.
    EXPECT_EQ(u->chain.size(), 31u);
    // 301 is 30 steps at size 10 plus 1 for the last step, so the cheaper delta is chosen at every
    // step.
    EXPECT_EQ(DeltaChainSize(u->chain), 301u);
}

TEST_F(WorkerTest, AnUnreachableServerIsCodeOne) {
    auto u = make();
    // With the server stopped before the run, nothing listens on the port and the connection
    // fails.
    server.stop();
    run(*u);
    expect(*u, {6, 1, "Could not contact the server."});
}

TEST_F(WorkerTest, LeavingWhileTheWorkerWaitsReturnsAtOnce) {
    serve("/updates", 200, offer("2.3.0", good_archive()));
    auto u = make();
    // No pump runs, so the worker's first GET stays blocked in the transport.
    u->start();
    std::this_thread::sleep_for(20ms);  // the worker now waits for a pump
    const auto begin = std::chrono::steady_clock::now();
    // Destroying the Updater must end the worker within 5 s even though no pump ever performs the
    // GET.
    u.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    // An empty list shows the feed GET was never performed.
    EXPECT_TRUE(requested.empty()) << "no transfer ran";
}

// An old archive listed under a higher version installs once; the program it
// gives still reports the old version and must not install it again (nor
// download it), while another entry of the feed still installs.
TEST_F(WorkerTest, AnArchiveOnceInstalledIsNotInstalledAgain) {
    std::vector<std::string> started;
    UpdateSystem s;
    s.log = [](int, const std::string&) {};
    // exec records the path and returns -1, as a failed exec would, so the test process is never
    // replaced.
    s.exec = [&](const char* path, char* const*) -> int {
        started.push_back(path);
        return -1;
    };
    // exit does nothing, so the install call comes back to the test.
    s.exit = [](int) {};
    const auto install = [&] {
        auto u = make();
        run(*u);
        expect(*u, {4, 0, ""});
        u->install_and_restart_noreturn(s);
    };
    serve("/updates", 200, offer("9.0.0", good_archive()));
    install();
    ASSERT_EQ(started.size(), 1u);

    requested.clear();
    // A second Updater over the same install folder still reports 2.2.5 after 9.0.0 went in.
    auto again = make();  // the relaunched program: still 2.2.5
    run(*again);
    expect(*again, {6, 4, "Update 9.0.0 is installed but runs as 2.2.5"});
    // Only the feed was fetched: the archive is recognised as installed before any download.
    EXPECT_EQ(requested, std::vector<std::string>{"/updates"}) << "nothing was downloaded";

    // The feed now lists another archive: that one installs.
    serve("/updates", 200, offer("9.0.1", zip({{"Dromquilex/", "", 040755}, {"Dromquilex/dromquilex", program(), 0100755}})));
    // 9.0.1 is a different archive, without the level file, so it installs.
    install();
    EXPECT_EQ(started.size(), 2u);
}

// A system that installs without starting anything: it counts the starts.
UpdateSystem counting_starts(int& started) {
    UpdateSystem s;
    s.log = [](int, const std::string&) {};
    // started is captured by reference, so the int must outlive every use of the returned system.
    s.exec = [&started](const char*, char* const*) -> int {
        ++started;
        return -1;
    };
    s.exit = [](int) {};
    return s;
}

// Signed archives relabelled in turn as 9.0.0, each giving a program that
// still reports 2.2.5: each installs once, however the feed returns to them.
TEST_F(WorkerTest, RelabelledArchivesInstallAtMostOnceEach) {
    // The archives differ only by a comment line in the program, so their bytes differ under the
    // same version.
    const auto archive = [&](char name) {
        return zip({{"Dromquilex/", "", 040755},
                    {"Dromquilex/dromquilex", program() + "# archive " + name + "\n", 0100755}});
    };
    // For "ABCBAC", A, B and C each install once, and the later B, A and C are refused.
    for (const std::string feeds : {"ABA", "ABAB", "AAB", "ABCBAC"}) {
        SCOPED_TRACE("feeds " + feeds);
        // Each order starts from a fresh install folder, so records from the previous order do not
        // carry over.
        fs::remove_all(root);
        fs::create_directories(root / "Dromquilex");
        std::string installed;
        for (const char name : feeds) {
            SCOPED_TRACE(std::string("listing ") + name);
            serve("/updates", 200, offer("9.0.0", archive(name)));
            auto u = make();
            run(*u);
            // A letter already installed must be refused; a new letter must become ready and start
            // exactly once.
            if (installed.find(name) != std::string::npos) {
                expect(*u, {6, 4, "Update 9.0.0 is installed but runs as 2.2.5"});
                continue;
            }
            expect(*u, {4, 0, ""});
            int started = 0;
            u->install_and_restart_noreturn(counting_starts(started));
            ASSERT_EQ(started, 1);
            installed += name;
        }
    }
}

// After a good install the player puts the old program back by hand: the
// record speaks for the program it was installed with, not for this one.
TEST_F(WorkerTest, ARecordIsIgnoredOnceItsProgramIsReplaced) {
    serve("/updates", 200, offer("9.0.0", good_archive()));
    auto u = make();
    run(*u);
    expect(*u, {4, 0, ""});
    int started = 0;
    u->install_and_restart_noreturn(counting_starts(started));
    ASSERT_EQ(started, 1);

    // The program now has other bytes than those the record names, so the record no longer
    // matches.
    std::ofstream(root / "Dromquilex/dromquilex", std::ios::trunc) << "the 2.2.5 program, put back";
    auto again = make();
    run(*again);
    // 9.0.0 is therefore offered again and becomes ready.
    expect(*again, {4, 0, ""});
}

// What stands where the record should be is read as no record, without
// waiting on it or holding it in memory: the update goes ahead.
TEST_F(WorkerTest, ARecordThatIsNoPlainRecordReadsAsNone) {
    // The record sits in the install folder under the name g_installed_update.
    const fs::path record = root / "Dromquilex" / g_installed_update;
    std::string digest;
    {
        // The hex SHA-256 of the archive the feed will offer, which is how the record names it.
        const std::string bytes = good_archive();
        unsigned char d[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        digest = hex(d, sizeof d);
    }
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        // Names the archive but not the program it gave: it cannot tell
        // whether that program still runs, so the archive installs once more.
        {"the one-line form", [&] { std::ofstream(record) << digest << "\n"; }},
        {"a folder", [&] { fs::create_directories(record / digest); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }},
        {"256 MiB",
         [&] {
             // The file is created empty, then grown to 256 MiB. Reading it whole would show up in
             // the peak check below.
             std::ofstream{record};
             fs::resize_file(record, 256u << 20);
         }},
        {"a record cut short", [&] { std::ofstream(record) << "program " << digest << "\narchive " << digest.substr(9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh install folder with the program in place, so only what stands at
        // the record's path differs.
        fs::remove_all(root);
        fs::create_directories(root / "Dromquilex");
        std::ofstream(root / "Dromquilex/dromquilex") << program();
        c.make();
        serve("/updates", 200, offer("9.0.0", good_archive()));
        auto u = make();
        const long idle = peak_kb(true);
        // Opening the pipe for writing frees a reader blocked on it.
        run(*u, [&] { ::close(::open(record.c_str(), O_WRONLY | O_NONBLOCK)); });
        // The 64 MiB allowance is far below the 256 MiB file, so reading that file into memory
        // would fail the check.
        EXPECT_LT(peak_kb() - idle, 64 << 10) << "kB above the idle figure";
        expect(*u, {4, 0, ""});
    }
}

// ---- the installer ------------------------------------------------------------------

void write(const fs::path& p, const std::string& bytes, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    // Parent folders are created first. Permissions are set after writing, so a read-only mode
    // cannot block the write.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    fs::permissions(p, perms);
}

std::string slurp(const fs::path& p) {
    // The whole file comes back as bytes; a missing file reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class InstallTest : public ::testing::Test {
protected:
    fs::path root = fs::path(std::getenv("HOME")) / "install";
    // target is the installed folder and extracted is the unpacked new copy that replaces it.
    fs::path target = root / "Dromquilex";
    fs::path extracted = root / "cache/2.3.0/Dromquilex";

    void SetUp() override {
        fs::remove_all(root);
        write(target / "dromquilex", "old program");
        write(target / "old.txt", "old");
        // The new program writes its path and argument count to root/started, so a test sees which
        // copy ran and with how many arguments.
        write(extracted / "dromquilex", "#!/bin/sh\necho \"$0 $#\" > \"" + (root / "started").string() + "\"\n",
              fs::perms::owner_all);
        write(extracted / "new.txt", "new");
    }

    // A system whose log lines go to a file, so that a child's lines survive it.
    UpdateSystem system_logging_to(const fs::path& log) {
        // The real system calls are kept and only logging is redirected, because the test expects
        // the started program to run and write root/started.
        UpdateSystem s = system_update_system();
        s.log = [log](int priority, const std::string& line) {
            // Each line reopens the file and appends, so lines the forked child wrote remain after
            // the child is replaced.
            std::ofstream(log, std::ios::app) << priority << " " << line << "\n";
        };
        return s;
    }
};

// In both layouts the program started is the new one, whole and closed.
TEST_F(InstallTest, TheNewCopyReplacesTheOldAndIsStarted) {
    for (const bool bin : {false, true}) {
        SCOPED_TRACE(bin ? "bin and share" : "one folder");
        // SetUp runs again so that each layout starts from the same fresh tree.
        SetUp();
        fs::path folder = target, program = target / "dromquilex", from = extracted;
        if (bin) {
            // share/dromquilex holds the data, bin/dromquilex is the program that runs.
            folder = root / "share/dromquilex";
            program = root / "bin/dromquilex";
            fs::create_directories(folder.parent_path());
            fs::rename(target, folder);
            // In this layout the data folder holds no program; the one that runs is
            // bin/dromquilex.
            fs::remove(folder / "dromquilex");
            write(program, "old program", fs::perms::owner_all);
            // The unpacked folder takes the share folder's lower-case name.
            from = root / "cache/2.3.0/dromquilex";
            fs::create_directories(from.parent_path());
            fs::rename(extracted, from);
        }
        // A successful Install replaces the calling process with the new program, so it runs in a
        // forked child.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            UpdateSystem s = system_logging_to(root / "log");
            // _exit ends the child without running the test process's exit handlers.
            s.exit = [](int status) { _exit(status); };
            Install(from, folder, program, s);
            _exit(3);  // Install never returns after a successful swap
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // exec replaced the child, so its status is the started program's own.
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the started program's own status";
        // The shell writes "$0 $#": the program's path, then 0 for no arguments.
        EXPECT_EQ(slurp(root / "started"), program.string() + " 0\n");
        EXPECT_EQ(slurp(folder / "new.txt"), "new");
        EXPECT_FALSE(fs::exists(folder / "old.txt"));
        EXPECT_FALSE(fs::exists(from.parent_path())) << "nor is the folder it was unpacked in left";
        // In the bin layout the program itself is opened; in the one-folder layout, the folder.
        EXPECT_EQ(slurp(root / "log"), std::to_string(LOG_INFO) + " Updater: Restarting to finish update\n" +
                                           std::to_string(LOG_INFO) + " Updater: About to open " +
                                           (bin ? program : folder).string() + "\n");
        std::vector<std::string> left;
        // Install's working copies are dot-named, as .dromquilex.new in the bin test, and none may
        // remain.
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
            if (e.path().filename().string().front() == '.') left.push_back(e.path().string());
        EXPECT_EQ(left, std::vector<std::string>{}) << "the old copy goes once the new one is in place";
    }
}

TEST_F(InstallTest, ABinAndShareInstallIsUpdatedAsOneAndTheBinProgramStarted) {
    // share/dromquilex holds the data, bin/dromquilex is the program that runs.
    const fs::path share = root / "share/dromquilex", bin = root / "bin/dromquilex";
    fs::create_directories(share.parent_path());
    fs::rename(target, share);
    write(bin, "old program", fs::perms::owner_all);
    const fs::path from = root / "cache/2.3.0/dromquilex";
    fs::create_directories(from.parent_path());
    fs::rename(extracted, from);
    std::vector<std::string> log, started;
    UpdateSystem s;
    s.log = [&](int, const std::string& line) { log.push_back(line); };
    s.exec = [&](const char* path, char* const*) -> int {
        started.push_back(path);
        return -1;
    };
    s.exit = [&](int) {};
    // exec returns -1 here, so Install comes back to the test.
    Install(from, share, bin, s);
    EXPECT_EQ(started, std::vector<std::string>{bin.string()});
    // bin/ holds a copy of the new program from the share folder, with its owner execute bit set.
    EXPECT_EQ(slurp(bin), slurp(share / "dromquilex")) << "the program in bin/ is the new one";
    EXPECT_EQ(slurp(share / "new.txt"), "new");
    EXPECT_TRUE((fs::status(bin).permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_FALSE(fs::exists(root / "bin/.dromquilex.new"));
}

TEST_F(InstallTest, AFailedSwapPutsTheOldCopyBack) {
    // With the unpacked folder gone, moving the new copy into place fails.
    fs::remove_all(extracted);  // nothing to move into place
    std::vector<std::string> log;
    UpdateSystem s;
    s.log = [&](int priority, const std::string& line) { log.push_back(std::to_string(priority) + " " + line); };
    s.exec = [&](const char*, char* const*) -> int {
        ADD_FAILURE() << "started after a failed install";
        return -1;
    };
    s.exit = [&](int) { ADD_FAILURE() << "exited after a failed install"; };
    Install(extracted, target, target / "dromquilex", s);
    EXPECT_EQ(slurp(target / "old.txt"), "old");
    // After the failure the old copy is back in place and no renamed old folder remains.
    EXPECT_FALSE(fs::exists(root / "Dromquilex.old"));
    ASSERT_EQ(log.size(), 1u);
    // There must be exactly one log line, an error, and it must start with this prefix.
    EXPECT_EQ(log[0].rfind(std::to_string(LOG_ERR) + " Updater: Install failed: ", 0), 0u) << log[0];
}

TEST_F(InstallTest, AFailedStartIsLoggedAndExits) {
    std::vector<std::string> log;
    std::vector<std::string> started;
    int exited = -1;
    UpdateSystem s;
    s.log = [&](int, const std::string& line) { log.push_back(line); };
    // argv[0] is the program's file name alone, and nothing follows it.
    s.exec = [&](const char* path, char* const* argv) -> int {
        started = {path, argv[0]};
        EXPECT_EQ(argv[1], nullptr);
        // exec fails with ENOEXEC, as a real exec would report it.
        errno = ENOEXEC;
        return -1;
    };
    s.exit = [&](int status) { exited = status; };
    Install(extracted, target, target / "dromquilex", s);
    EXPECT_EQ(started, (std::vector<std::string>{(target / "dromquilex").string(), "dromquilex"}));
    EXPECT_EQ(exited, 1);
    // The failure text is the third of three log lines and ends with strerror's wording for the
    // errno exec set.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], std::string("Updater: Failed to restart: failed to launch extracted app: ") + std::strerror(ENOEXEC));
}

}  // namespace
