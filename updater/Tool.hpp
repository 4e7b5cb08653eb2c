#pragma once
// Runs a system tool with the program's environment, its standard input
// from /dev/null so that it can never wait for an answer, and waits for it.
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

class ToolStop;

// True when the tool ran and exited with status 0. Otherwise prints why
// (standard output), naming the tool as `name` in "Failed to run NAME: ..."
// and the failure as `failure` in "FAILURE (returned N)". With `stop`, a
// request ends the tool (false, "NAME stopped") or keeps it from starting.
bool run_tool(const char* path, const std::vector<std::string>& args, const char* name, const char* failure,
              ToolStop* stop = nullptr);

// Lets another thread end the tool a run_tool waits for.
class ToolStop {
public:
    // Kills the tool that runs, if one does; from now on no tool starts.
    void request();
    bool requested() const;

private:
    friend bool run_tool(const char*, const std::vector<std::string>&, const char*, const char*, ToolStop*);
    mutable std::mutex mutex_;
    // The running tool until it is reaped: till then its id cannot be
    // another process's, so a kill under the lock finds the tool or nothing.
    pid_t child_ = 0;
    bool requested_ = false;
};
