#pragma once
// A loopback update server that offers one archive as 9.0.0 and can hold a
// reply until it goes: the feed's (the worker checks), or the archive's
// after its first half (the worker downloads).
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace update_test {

enum class Phase { Check, Download, Install };

class HeldUpdateServer {
public:
    // `feed` makes the feed from the archive's address.
    HeldUpdateServer(Phase phase, std::string archive, std::function<std::string(const std::string& url)> feed)
        : archive_(std::move(archive)) {
        server_.Get("/updates", [this, phase, feed](const httplib::Request&, httplib::Response& res) {
            if (phase == Phase::Check) hold();
            res.set_content(feed(url("/u/9.0.0.zip")), "text/plain");
        });
        server_.Get("/u/9.0.0.zip", [this, phase](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                archive_.size(), "application/zip", [this, phase](std::size_t at, std::size_t, httplib::DataSink& sink) {
                    if (phase != Phase::Download) return sink.write(archive_.data() + at, archive_.size() - at);
                    sink.write(archive_.data(), archive_.size() / 2);
                    hold();
                    return false;
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (port_ > 0 && !server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldUpdateServer() {
        {
            std::lock_guard<std::mutex> lock(m_);
            released_ = true;
            cv_.notify_all();
        }
        server_.stop();
        thread_.join();
    }
    HeldUpdateServer(const HeldUpdateServer&) = delete;
    HeldUpdateServer& operator=(const HeldUpdateServer&) = delete;

    bool listening() const { return port_ > 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // True once a reply is held; waits at most `limit` for one.
    bool holding(std::chrono::seconds limit = std::chrono::seconds(0)) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, limit, [&] { return held_ > 0; });
    }

private:
    void hold() {
        std::unique_lock<std::mutex> lock(m_);
        ++held_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_; });
    }

    const std::string archive_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex m_;
    std::condition_variable cv_;
    int held_ = 0;
    bool released_ = false;
};

}  // namespace update_test
