// The transport against a loopback server: what goes on the wire, one
// completion per transfer and at most one per pump, cancelling, cookies,
// progress, offline completion and the worker thread's blocking get.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "loopback_service.hpp"
#include "service/HTTP.hpp"

namespace qar {
namespace {

using testing::LoopbackService;
using testing::pump_until;
using testing::Reply;

class HTTPTest : public ::testing::Test {
protected:
    void SetUp() override {
        HTTP::init();
        g_enable_internet = true;
    }
    // The internet flag is global, so it is restored even when a test turns it off.
    void TearDown() override { g_enable_internet = true; }

    LoopbackService server;
};

TEST_F(HTTPTest, OfflineRequestsCompleteInsideTheCall) {
    g_enable_internet = false;
    int calls = 0;
    HTTP::Request seen;
    auto done = [&](const HTTP::Request& r) {
        ++calls;
        seen = r;
    };
    // Offline, get returns a null handle and runs the completion before returning.
    EXPECT_EQ(HTTP::get(server.url("/a").c_str(), done), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.url, "");
    // Unlike a refused connection, an offline failure carries a fixed message in its body.
    EXPECT_EQ(seen.body, "Internet access is disabled");
    EXPECT_EQ(seen.handle, nullptr);
    // post, post_json and patch_json fail the same way, each completing inside its own call.
    HTTP::post(server.url("/b").c_str(), "X-A: b", "x", 1, done);
    HTTP::post_json(server.url("/c").c_str(), "{}", done);
    HTTP::patch_json(server.url("/d").c_str(), "{}", done);
    EXPECT_EQ(calls, 4);

    g_enable_internet = true;
    // Turning the internet back on and pumping must neither send the requests late nor complete
    // them a second time.
    for (int i = 0; i < 20; ++i) HTTP::process();
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(HTTPTest, RepliesArriveWithStatusAndBody) {
    server.route("GET", "/ok", 200, "hello");
    server.route("GET", "/missing", 404, "not here");
    // Setting the Reply's fourth field sends this body in small chunks, which must reassemble into
    // the same text.
    server.route("GET", "/chunked", Reply{200, "a reply sent in small chunks", {}, true, 0});
    std::vector<HTTP::Request> done;
    for (const char* path : {"/ok", "/missing", "/chunked"})
        HTTP::get(server.url(path).c_str(), [&](const HTTP::Request& r) { done.push_back(r); });
    // Completion order is not fixed, so the replies are looked up by URL.
    ASSERT_TRUE(pump_until([&] { return done.size() == 3; }));
    std::map<std::string, HTTP::Request> by_url;
    for (const auto& r : done) by_url[r.url] = r;
    EXPECT_EQ(by_url[server.url("/ok")].status, 200);
    EXPECT_EQ(by_url[server.url("/ok")].body, "hello");
    EXPECT_TRUE(by_url[server.url("/ok")].length_known);
    EXPECT_EQ(by_url[server.url("/missing")].status, 404);
    EXPECT_EQ(by_url[server.url("/missing")].body, "not here");
    EXPECT_EQ(by_url[server.url("/chunked")].body, "a reply sent in small chunks");

    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("User-Agent"), "Dromquilex 2.2.5 (Linux)");
    }
}

TEST_F(HTTPTest, NoListenerGivesStatusZero) {
    // The scoped service yields a port with no listener once it has been destroyed.
    int port;
    {
        LoopbackService gone;
        port = gone.port();
    }
    bool finished = false;
    HTTP::Request seen;
    HTTP::get(("http://127.0.0.1:" + std::to_string(port) + "/x").c_str(), [&](const HTTP::Request& r) {
        finished = true;
        seen = r;
    });
    ASSERT_TRUE(pump_until([&] { return finished; }));
    // A refused connection completes through the pump with status 0 and an empty body.
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.body, "");
}

TEST_F(HTTPTest, UploadsCarryTheirMethodHeadersAndExactBytes) {
    server.route("POST", "/bin", 201, "made");
    server.route("POST", "/json", 200, "");
    server.route("PATCH", "/json", 200, "");
    // Zero bytes and 0xff show that the body is sent by length, not as a C string.
    const std::string binary("a\0b\0\xff\x00z", 7);
    int finished = 0;
    auto done = [&](const HTTP::Request&) { ++finished; };
    // The header argument is a raw header line; post_json and patch_json set the JSON content type
    // themselves.
    HTTP::post(server.url("/bin").c_str(), "Content-Type: application/x-dq-replay", binary.data(), binary.size(), done);
    HTTP::post_json(server.url("/json").c_str(), "{\n  \"a\": \"b\"\n}", done);
    HTTP::patch_json(server.url("/json").c_str(), "{\n  \"c\": \"d\"\n}", done);
    ASSERT_TRUE(pump_until([&] { return finished == 3; }));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    std::map<std::string, testing::Recorded> by_method;
    // Method plus path is the key, because two requests share /json.
    for (auto& r : requests) by_method[r.method + r.path] = r;
    const auto& bin = by_method["POST/bin"];
    EXPECT_EQ(bin.body, binary);
    EXPECT_EQ(bin.header("Content-Type"), "application/x-dq-replay");
    EXPECT_EQ(bin.header("User-Agent"), "Dromquilex 2.2.5 (Linux)");
    EXPECT_EQ(by_method["POST/json"].header("Content-Type"), "application/json");
    EXPECT_EQ(by_method["POST/json"].body, "{\n  \"a\": \"b\"\n}");
    EXPECT_EQ(by_method["PATCH/json"].header("Content-Type"), "application/json");
    EXPECT_EQ(by_method["PATCH/json"].body, "{\n  \"c\": \"d\"\n}");
}

TEST_F(HTTPTest, EveryTransferCompletesOnceAndAtMostOnePerPump) {
    server.fallback([](const testing::Recorded&) { return Reply{200, "x", {}, false, 0}; });
    constexpr int n = 6;
    std::vector<int> calls(n, 0);
    for (int i = 0; i < n; ++i)
        HTTP::get(server.url("/" + std::to_string(i)).c_str(), [&calls, i](const HTTP::Request&) { ++calls[i]; });
    // Let every transfer finish on the server before completing any.
    ASSERT_TRUE(pump_until([&] { return server.count() == std::size_t(n); }));
    // The pause gives the transport time to see every finished transfer, so one pump could
    // complete several at once if that were allowed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int total = 0;
    for (int c : calls) total += c;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (total < n && std::chrono::steady_clock::now() < deadline) {
        HTTP::process();
        int now = 0;
        for (int c : calls) now += c;
        // Each process() call may deliver at most one completion.
        EXPECT_LE(now - total, 1);
        total = now;
    }
    // Extra pumps show that no completion repeats.
    for (int i = 0; i < 20; ++i) HTTP::process();
    for (int c : calls) EXPECT_EQ(c, 1);
}

TEST_F(HTTPTest, CancelAllCompletesEveryPendingTransferInOrder) {
    // The last Reply field, 300 here, holds the reply back, so the transfers are still outstanding
    // when they are cancelled.
    server.route("GET", "/slow", Reply{200, "late", {}, false, 300});
    server.route("GET", "/after", 200, "fine");
    std::vector<HTTP::Request> done;
    for (int i = 0; i < 3; ++i)
        HTTP::get(server.url("/slow?" + std::to_string(i)).c_str(), [&](const HTTP::Request& r) { done.push_back(r); });
    HTTP::process();
    // cancel_all runs no completion itself; all three arrive on the next pump, in request order,
    // each with status 0, an empty body and its own url.
    HTTP::cancel_all();
    EXPECT_TRUE(done.empty());
    HTTP::process();
    ASSERT_EQ(done.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(done[i].status, 0);
        EXPECT_EQ(done[i].body, "");
        EXPECT_EQ(done[i].url, server.url("/slow?" + std::to_string(i)));
    }

    HTTP::Request after;
    // The transport still works after cancel_all, and the cancelled transfers never complete
    // again.
    HTTP::get(server.url("/after").c_str(), [&](const HTTP::Request& r) { after = r; });
    ASSERT_TRUE(pump_until([&] { return after.status != 0; }));
    EXPECT_EQ(after.body, "fine");
    EXPECT_EQ(done.size(), 3u);
}

TEST_F(HTTPTest, CancelSuppressesTheCompletion) {
    server.route("GET", "/a", 200, "a");
    server.route("GET", "/b", 200, "b");
    bool a_called = false, b_called = false;
    // The handle returned by get is what cancel takes.
    void* a = HTTP::get(server.url("/a").c_str(), [&](const HTTP::Request&) { a_called = true; });
    HTTP::get(server.url("/b").c_str(), [&](const HTTP::Request&) { b_called = true; });
    ASSERT_NE(a, nullptr);
    // Cancelling a live handle drops the transfer without ever calling its completion.
    HTTP::cancel(a);
    HTTP::cancel(a);  // unknown by now: nothing happens
    HTTP::cancel(nullptr);
    ASSERT_TRUE(pump_until([&] { return b_called; }));
    for (int i = 0; i < 20; ++i) HTTP::process();
    EXPECT_FALSE(a_called);
}

TEST_F(HTTPTest, CookiesOfOneReplyGoWithTheNextRequest) {
    // Only the cookie's name=value pair comes back, without the Path attribute.
    server.route("POST", "/login", Reply{200, "{}", {{"Set-Cookie", "session=s3cr3t; Path=/"}}, false, 0});
    server.route("GET", "/me", 200, "me");
    bool logged_in = false, asked = false;
    HTTP::post_json(server.url("/login").c_str(), "{}", [&](const HTTP::Request&) { logged_in = true; });
    ASSERT_TRUE(pump_until([&] { return logged_in; }));
    HTTP::get(server.url("/me").c_str(), [&](const HTTP::Request&) { asked = true; });
    ASSERT_TRUE(pump_until([&] { return asked; }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first request went out with no cookie.
    EXPECT_FALSE(requests[0].has_header("Cookie"));
    EXPECT_EQ(requests[1].header("Cookie"), "session=s3cr3t");
}

TEST_F(HTTPTest, ProgressReportsTheDownload) {
    // A body of 300000 bytes is large enough for the progress callback to be called while the
    // download runs.
    const std::string big(300000, 'q');
    server.route("GET", "/big", 200, big);
    int last_received = -1, last_total = -1;
    bool finished = false;
    HTTP::get(
        server.url("/big").c_str(),
        [&](int received, int total) {
            last_received = received;
            last_total = total;
        },
        [&](const HTTP::Request& r) {
            finished = true;
            EXPECT_EQ(r.body.size(), big.size());
        });
    ASSERT_TRUE(pump_until([&] { return finished; }));
    // The last progress report gives the whole length as both received and total.
    EXPECT_EQ(last_received, int(big.size()));
    EXPECT_EQ(last_total, int(big.size()));
}

TEST_F(HTTPTest, DownloadFileWritesTheBodyOrReportsFailure) {
    server.route("GET", "/file", 200, std::string("QARDQM\0\x11", 8));
    const auto path = std::filesystem::path(std::getenv("HOME")) / "downloaded";
    bool written = false;
    std::string failure;
    HTTP::download_file(
        server.url("/file").c_str(), path, [](int, int) {}, [&](const char* m) { failure = m; },
        [&](const HTTP::Request&) { written = true; });
    ASSERT_TRUE(pump_until([&] { return written || !failure.empty(); }));
    ASSERT_TRUE(written);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("QARDQM\0\x11", 8));

    // /none has no route, and per the message below the reply is a 404, which must reach the
    // message callback, never the completion.
    HTTP::download_file(
        server.url("/none").c_str(), path, [](int, int) {}, [&](const char* m) { failure = m; },
        [&](const HTTP::Request&) { ADD_FAILURE() << "completion after a 404"; });
    ASSERT_TRUE(pump_until([&] { return !failure.empty(); }));
    EXPECT_EQ(failure, "HTTP Download Failed");
}

TEST_F(HTTPTest, BlockingGetOnAWorkerIsCompletedByTheMainPump) {
    server.route("GET", "/feed", 200, "feed body");
    std::atomic<bool> finished{false};
    HTTP::Request result;
    // This get overload takes no completion and returns the finished Request; it runs on a worker
    // because it waits on the main thread's pump.
    std::thread worker([&] {
        result = HTTP::get(server.url("/feed").c_str(), [](int, int) {});
        finished = true;
    });
    // The result is kept in ok and checked only after join, because destroying a joinable
    // std::thread calls std::terminate.
    const bool ok = pump_until([&] { return finished.load(); });
    worker.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "feed body");
    EXPECT_EQ(result.url, server.url("/feed"));
}

// A body handed to a sink as it arrives (an update archive) is never
// gathered in the reply; the body limit counts what the sink took.
TEST_F(HTTPTest, ABlockingGetWithASinkHandsTheBodyOverAsItArrives) {
    const std::string body(300000, 'b');
    server.route("GET", "/archive", 200, body);
    // A limit equal to the body size succeeds, and one byte less fails.
    for (const std::uint64_t limit : {std::uint64_t(body.size()), std::uint64_t(body.size() - 1)}) {
        SCOPED_TRACE(limit);
        std::atomic<bool> finished{false};
        HTTP::Request result;
        std::string sunk;
        std::thread worker([&] {
            // The sink receives each chunk as it arrives; returning true lets the transfer go on.
            result = HTTP::get(server.url("/archive").c_str(), [](int, int) {}, limit, [&](const char* data, std::size_t n) {
                sunk.append(data, n);
                return true;
            });
            finished = true;
        });
        const bool ok = pump_until([&] { return finished.load(); });
        worker.join();
        ASSERT_TRUE(ok);
        // In both cases the reply body stays empty, because the sink took everything.
        EXPECT_EQ(result.body, "");
        if (limit == body.size()) {
            EXPECT_EQ(result.status, 200);
            EXPECT_EQ(sunk, body);
        } else {
            // Going over the limit ends the transfer with status 0, and the sink never gets more
            // bytes than the limit.
            EXPECT_EQ(result.status, 0) << "over its limit";
            EXPECT_LE(sunk.size(), limit);
        }
    }
}

TEST_F(HTTPTest, CancelAllReleasesAWaitingWorker) {
    // The long hold keeps the reply outstanding while the worker waits.
    server.route("GET", "/stuck", Reply{200, "never seen", {}, false, 500});
    std::atomic<bool> finished{false};
    HTTP::Request result;
    std::thread worker([&] {
        result = HTTP::get(server.url("/stuck").c_str(), [](int, int) {});
        finished = true;
    });
    // Once the server has seen the request, the worker is inside its blocking get.
    ASSERT_TRUE(pump_until([&] { return server.count() == 1; }));
    // cancel_all followed by one pump releases the worker with status 0; without them, join would
    // wait for the held reply.
    HTTP::cancel_all();
    HTTP::process();
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
}

}  // namespace
}  // namespace qar
