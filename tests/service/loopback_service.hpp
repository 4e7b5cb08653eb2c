#pragma once
// A scripted level service on 127.0.0.1 for the client's tests. It records
// every request (method, target, headers, body) and answers from a table of
// replies by method and path. The client under test is built against the
// address "http://gorvale.test/zadevididez/"; `serve_the_client` points the
// standard proxy variable at this server, so those requests arrive here (as
// proxy requests with the whole URL as target) and nowhere else.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "service/HTTP.hpp"

namespace qar::testing {

struct Recorded {
    std::string method;
    std::string path;  // the target below the host, query included
    std::string body;
    httplib::Headers headers;

    std::string header(const char* name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool has_header(const char* name) const { return headers.count(name) != 0; }
};

struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool chunked = false;  // no Content-Length
    int delay_ms = 0;      // waits before answering
    bool never = false;    // holds the request unanswered until the server stops
};

class LoopbackService {
public:
    LoopbackService() {
        // Requests of the tests go to this server or nowhere: no proxy of
        // the environment may carry them off the machine.
        for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) ::unsetenv(name);
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Patch(".*", handler);
        server_.Put(".*", handler);
        server_.Delete(".*", handler);
        server_.set_keep_alive_timeout(1);  // quick shut-down with connections still open
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackService() {
        stopping_ = true;
        server_.stop();
        thread_.join();
        ::unsetenv("http_proxy");
    }

    int port() const { return port_; }
    // A URL on this server, for requests made without the proxy.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Requests to the client's compiled-in host reach this server.
    void serve_the_client() {
        ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    }

    // The reply to "METHOD path"; a path of the client's service is
    // "/zadevididez/..." with its query.
    void route(const std::string& method, const std::string& path, Reply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[method + " " + path] = std::move(reply);
    }
    void route(const std::string& method, const std::string& path, int status, std::string body) {
        route(method, path, Reply{status, std::move(body), {}, false, 0});
    }
    // Computes replies that the table does not hold.
    void fallback(std::function<Reply(const Recorded&)> f) {
        std::lock_guard<std::mutex> lock(mutex_);
        fallback_ = std::move(f);
    }

    std::vector<Recorded> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_.size();
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res) {
        Recorded r{req.method, req.target, req.body, req.headers};
        // A proxy request names the whole URL; keep the part below the host.
        const std::string scheme = "http://";
        if (r.path.compare(0, scheme.size(), scheme) == 0) {
            const auto slash = r.path.find('/', scheme.size());
            r.path = slash == std::string::npos ? "/" : r.path.substr(slash);
        }
        Reply reply{404, "no such route", {}, false, 0};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(r);
            auto it = routes_.find(r.method + " " + r.path);
            if (it != routes_.end())
                reply = it->second;
            else if (fallback_)
                reply = fallback_(r);
        }
        if (reply.never) {
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        if (reply.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delay_ms));
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
        if (reply.chunked) {
            auto body = std::make_shared<std::string>(reply.body);
            res.set_chunked_content_provider("application/octet-stream",
                                             [body](size_t offset, httplib::DataSink& sink) {
                                                 if (offset < body->size()) {
                                                     const size_t n = std::min<size_t>(7, body->size() - offset);
                                                     sink.write(body->data() + offset, n);
                                                 } else {
                                                     sink.done();
                                                 }
                                                 return true;
                                             });
        } else {
            res.set_content(reply.body, "application/octet-stream");
        }
    }

    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    std::function<Reply(const Recorded&)> fallback_;
    std::vector<Recorded> requests_;
};

// Runs the transport's pump until the condition holds; false after the
// deadline (the transport itself sets no time-outs).
inline bool pump_until(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        HTTP::process();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace qar::testing
