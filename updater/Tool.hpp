#pragma once
// Runs a system tool with the program's environment, its standard input
// from /dev/null so that it can never wait for an answer, and waits for it.
#include <string>
#include <vector>

// True when the tool ran and exited with status 0. Otherwise prints why
// (standard output), naming the tool as `name` in "Failed to run NAME: ..."
// and the failure as `failure` in "FAILURE (returned N)".
bool run_tool(const char* path, const std::vector<std::string>& args, const char* name, const char* failure);
