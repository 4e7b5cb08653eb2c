#include "updater/Tool.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

bool run_tool(const char* path, const std::vector<std::string>& args, const char* name, const char* failure) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        std::printf("Failed to run %s: %s\n", name, std::strerror(err));
        return false;
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        std::printf("waitpid failed: %s\n", std::strerror(errno));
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
