#pragma once
// What the subcommands that run the game headless share.
//
// The player's files stay untouched: every verb that runs the game does so
// inside a PrivateHome (tools/levelc/private_home.hpp).
// The game's log goes to standard output; a QuietLog keeps it off the
// tool's own output for its lifetime.
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>

#include "tools/levelc/private_home.hpp"

namespace qartool {

using qar::levels::PrivateHome;

// The map bytes of LEVEL: a text level (".txt") compiled, or a map file as it
// is. On failure, writes the reason to standard error and returns false.
bool read_level_bytes(const std::string& path, std::string& bytes);

// Sends std::cout to nowhere while it lives; `out` writes to the real
// standard output.
class QuietLog {
public:
    QuietLog();
    ~QuietLog();
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

    std::ostream& out() { return out_; }

private:
    struct NullBuf : std::streambuf {
        int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    } null_;
    std::streambuf* real_;
    std::ostream out_;
};

}  // namespace qartool
