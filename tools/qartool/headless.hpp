#pragma once
// What the subcommands that run the game headless share.
//
// A developer tool never touches the player's files: while a PrivateHome
// lives, the user and cache folders ($XDG_DATA_HOME, $XDG_CACHE_HOME, $HOME)
// point into a fresh folder of its own under the temporary folder, which it
// removes with everything the game wrote there ("Replay", save points, the
// progress store, logs). Two runs at once never see each other's files.
// The game's log goes to standard output; a QuietLog keeps it off the
// tool's own output for its lifetime.
#include <filesystem>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace qartool {

class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // Empty when no folder could be made (the caller must not go on).
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Sends std::cout to nowhere while it lives; `out` writes to the real
// standard output.
// The map bytes of LEVEL: a text level (".txt") compiled, or a map file as it
// is. On failure, writes the reason to standard error and returns false.
bool read_level_bytes(const std::string& path, std::string& bytes);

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
