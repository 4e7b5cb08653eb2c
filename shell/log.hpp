#pragma once
// The program-wide log: everything written goes to "Logs/Game Log.txt" and
// then to standard output, in that order.
#include <filesystem>
#include <iostream>
#include <sstream>

namespace qar {

struct LogStream {
    std::ostream* file;  // the log file, once it is open
    // What is written before the file opens (making the log folder may
    // already keep a damaged file aside), up to a bound; the file starts
    // with it.
    std::ostringstream* early = nullptr;
};

inline constexpr std::streamoff max_early_log = 64 << 10;

extern LogStream log;

// Opens "Game Log.txt" in the log folder, truncating the previous run's lines.
// Anything but a plain file in its place (a folder, a pipe) is kept aside
// first, never opened; a pipe is told to the player as an unreadable file is.
void init_log();

// Writes the log's text to a file stream of the caller's choice instead
// (tests point it at a temporary file).
void init_log(const std::filesystem::path& file);

template <typename T>
LogStream& operator<<(LogStream& s, const T& value) {
    if (s.file)
        *s.file << value;
    else if (s.early && s.early->tellp() < max_early_log)
        *s.early << value;
    std::cout << value;
    return s;
}

// Paths are written quoted, with '"' and '&' escaped by '&'.
LogStream& operator<<(LogStream& s, const std::filesystem::path& p);

}  // namespace qar
