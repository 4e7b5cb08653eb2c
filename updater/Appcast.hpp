#pragma once
// The update feed: a plain-text list of full archives and patches, one per
// line, of which only the lines for this platform count; the comparison of
// version texts; and the cheapest chain of patches between two versions.
// These have no state of their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The feed's platform word.
inline constexpr const char* g_appcast_platform = "linux";
// Lines of a feed beyond this many are not read.
inline constexpr std::size_t max_feed_lines = 1000;

class Appcast {
public:
    struct Fullzip {
        std::string url;
        std::string version;
        std::uint64_t size = 0;  // carried, not used
        std::string sha256;      // lower-case hex digest of the archive
        std::string signature;   // hex Ed25519 signature of the archive
    };
    struct Delta {
        std::string url;
        std::string from;
        std::string to;
        std::uint64_t size = 0;
    };

    std::vector<Delta> deltas;
    std::vector<Fullzip> fullzips;
    // The version of the first full archive (the server lists the newest
    // first), or empty; it refers into `fullzips`.
    const char* latest = "";

    Appcast() = default;
    Appcast(const Appcast&) = delete;
    Appcast& operator=(const Appcast&) = delete;

    // Replaces both lists. Lines are split into words:
    //   version VERSION PLATFORM SIZE URL [SHA256 SIGNATURE]
    //   delta FROM TO PLATFORM SIZE URL
    // Other lines and other platforms are skipped; a missing word reads as
    // empty and a size that is not a number as 0, with the words after it empty.
    void parse(const char* data, std::size_t length);
};

using DeltaChain = std::vector<const Appcast::Delta*>;

// True when a is a higher version than b. Each is read as three numbers
// "%i.%i.%i"; a text that does not read counts as higher.
bool VersionIsHigher(const char* a, const char* b);

// The chain of patches from one version to another with the smallest total
// size, using no patch twice; empty when none leads there (or when the two
// versions are the same).
DeltaChain DeltaChainFind(const std::vector<Appcast::Delta>& deltas, const std::string& from, const std::string& to);
std::uint64_t DeltaChainSize(const DeltaChain& chain);

// True for digits and dots only, in the form N.N.N: the only version texts
// that may become part of a path.
bool is_plain_version(const std::string& v);
