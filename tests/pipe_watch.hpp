#pragma once
// A pipe (nobody at its other end) put where one of the player's files
// belongs, for the tests that check the game never waits on one: the pipe is
// watched for opens, and a step is run under a watchdog, so that a step that
// would wait for good fails the case instead of holding the program.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace qar::test {

class WatchedPipe {
public:
    // Makes the pipe at `path` (replacing what is there) and starts watching it;
    // the watch follows the pipe wherever it is moved.
    explicit WatchedPipe(const std::filesystem::path& path) : path_(path) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::filesystem::remove_all(path, ec);
        made_ = ::mkfifo(path.c_str(), 0600) == 0;
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0 && ::inotify_add_watch(watch_, path.c_str(), IN_OPEN) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
    ~WatchedPipe() {
        if (watch_ >= 0) ::close(watch_);
    }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    bool ready() const { return made_ && watch_ >= 0; }

    // True once anything opened the pipe since it was made. (The watch ends
    // with an event of its own when a rename replaces the pipe.)
    bool opened() {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->mask & IN_OPEN) opened_ = true;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return opened_;
    }

    // Runs `step` on this thread while a watchdog waits for it; false when it
    // still waited after a generous deadline. The watchdog then opens the
    // pipe's other end again and again (for reading and writing: that never
    // waits), so that the step returns and the table goes on.
    bool returns_promptly(const std::function<void()>& step) {
        // A step let go of this way may write on after the pipe's last reader left.
        struct sigaction ignore {}, saved {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &saved);
        std::mutex m;
        std::condition_variable cv;
        bool done = false, waited = false;
        std::thread watchdog([&] {
            std::unique_lock lock(m);
            if (cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return;
            waited = true;
            while (!cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) release();
        });
        {
            // Also when the step throws: the watchdog ends before the exception goes on.
            struct Finish {
                std::function<void()> finish;
                ~Finish() { finish(); }
            } finish{[&] {
                {
                    std::lock_guard lock(m);
                    done = true;
                }
                cv.notify_one();
                watchdog.join();
                ::sigaction(SIGPIPE, &saved, nullptr);
            }};
            step();
        }
        return !waited;
    }

private:
    void release() const {
        const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        char bytes[4096];
        if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
            while (::read(fd, bytes, sizeof bytes) > 0) {
            }
        ::close(fd);
    }

    std::filesystem::path path_;
    bool made_ = false;
    int watch_ = -1;
    bool opened_ = false;
};

}  // namespace qar::test
