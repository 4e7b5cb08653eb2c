#pragma once
// The stream of the player's inputs and the ticks at which they happened,
// and the replay file "QARDQR" that stores it with a key/value header.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "engine/grid.hpp"

namespace qar {

// Action codes: 0 nothing, 1-4 intent up/left/down/right, 5 stop,
// 6 pick up or drop, 7 use the carried item.
class Replay {
public:
    Replay() = default;
    Replay(const Replay& o) : bytes_(o.bytes_) {}
    Replay& operator=(const Replay& o);  // copies the records and rewinds

    // Ticks since the previous record (0 or more) and an action byte.
    // Counts above 65535 are split with filler records.
    void append(int ticks, int action);
    void append(const Replay& other);

    // The next record; sets end, leaving the others unchanged, when none is
    // left. A record cut short throws "Corrupt replay".
    void read(int& action, int& ticks, bool& end);

    // The sum of the ticks from the read position to the end; then the read
    // position is back at the start.
    std::int64_t count_frames();

    void reset();
    void rewind() { pos_ = 0; }

    const std::string& bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }

    friend std::ostream& operator<<(std::ostream& os, const Replay& r);
    friend std::istream& operator>>(std::istream& is, Replay& r);

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// Failures of replay files: "Bad file" (cannot be opened), "Not a replay",
// "Unknown replay version", "Corrupt replay".
struct ReplayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int current_replay_version = 2;

struct ReplayFile {
    int version = current_replay_version;  // readers accept 0-2: the play version
    KeyVal header;                          // "OU", "LL", "ID", "IN"
    Replay records;
};

ReplayFile read_replay_file(std::istream& is);
ReplayFile read_replay_file(const std::filesystem::path& path);

// The whole file; throws std::length_error for a header the format cannot hold.
std::string replay_file_bytes(const ReplayFile& file);
// Writes the whole file (temporary file and rename); false after logging
// when it could not be written.
bool write_replay_file(const std::filesystem::path& path, const ReplayFile& file);

}  // namespace qar
