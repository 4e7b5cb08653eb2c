/*
 * Runs an external program and waits for it, with a ToolStop to end it from another thread.
 * run_tool checks for a stop request, spawns and records the child's id, all under the stop's
 * mutex. It then waits without reaping, clears the id under the lock, and only then reaps. So
 * request() can kill only a child whose id has not yet been freed for reuse.
 */
#include "updater/Tool.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

void ToolStop::request() {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_ = true;
    // child_ is nonzero only from spawn until just before reaping, so the signal cannot reach an
    // unrelated process.
    if (child_ > 0) ::kill(child_, SIGKILL);
}

bool ToolStop::requested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_;
}

bool run_tool(const char* path, const std::vector<std::string>& args, const char* name, const char* failure,
              ToolStop* stop) {
    std::vector<char*> argv;
    // posix_spawn takes char* const[], so a cast is needed. The strings stay owned by args, which
    // outlives the spawn.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Spawned under the stop's lock: a request comes before the tool, which
    // then never starts, or after its id is known.
    std::unique_lock<std::mutex> lock;
    if (stop) {
        lock = std::unique_lock<std::mutex>(stop->mutex_);
        if (stop->requested_) {
            std::printf("%s stopped\n", name);
            return false;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptor 0 is replaced by /dev/null opened read-only.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (err != 0) {
        std::printf("Failed to run %s: %s\n", name, std::strerror(err));
        return false;
    }
    if (stop) {
        stop->child_ = pid;
        lock.unlock();
    }
    // Waits for the end without reaping, so that the id stays the tool's
    // while a request may still kill it; then forgets it and reaps.
    siginfo_t info{};
    int r;
    do {
        // WNOWAIT leaves the ended child unreaped, so its id stays reserved while child_ still
        // names it.
        r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    if (stop) {
        lock.lock();
        stop->child_ = 0;
        lock.unlock();
    }
    int status = 0;
    // Reaps only when waitid succeeded; otherwise r stays negative and the errno from waitid is
    // printed below.
    if (r == 0) {
        do {
            r = ::waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
    }
    if (r < 0) {
        std::printf("waitpid failed: %s\n", std::strerror(errno));
        return false;
    }
    // A signal death while a stop was requested counts as stopped, not as a failure. Any other
    // signal death falls to the next check.
    if (WIFSIGNALED(status) && stop && stop->requested()) {
        std::printf("%s stopped\n", name);
        return false;
    }
    if (!WIFEXITED(status)) {
        std::printf("%s (didn't exit normally)\n", failure);
        return false;
    }
    if (WEXITSTATUS(status) != 0) {
        std::printf("%s (returned %i)\n", failure, WEXITSTATUS(status));
        return false;
    }
    return true;
}
