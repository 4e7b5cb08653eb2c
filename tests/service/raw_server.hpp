#pragma once
// A server that speaks raw bytes on 127.0.0.1, for replies no well-behaved
// server library would send: cut short, silent, dripping.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace qar::test {

// A server that speaks raw bytes on 127.0.0.1: each connection gets the
// request read and then whatever `answer` does with the socket.
class RawServer {
public:
    explicit RawServer(std::function<void(int fd)> answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 8);
        socklen_t n = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (true) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0 || stop_) {
                    if (fd >= 0) ::close(fd);
                    return;
                }
                char buffer[4096];
                (void)::recv(fd, buffer, sizeof buffer, 0);
                answer_(fd);
                ::close(fd);
            }
        });
    }
    ~RawServer() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    // The client's compiled-in host now reaches this server.
    void serve_the_client() const { ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port_)).c_str(), 1); }

private:
    std::function<void(int)> answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// False once the other side has gone.
inline bool send_text(int fd, const std::string& s) { return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) >= 0; }

}  // namespace qar::test
