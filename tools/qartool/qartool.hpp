#pragma once
// The developer tool: each subcommand lives in its own cmd_*.cpp file and
// registers itself by name.
#include <functional>
#include <string>
#include <vector>

namespace qartool {

// Arguments after the subcommand words; returns the process exit status.
using Command = std::function<int(const std::vector<std::string>& args)>;

struct Registration {
    Registration(std::string words, std::string usage, Command command);
};

}  // namespace qartool
