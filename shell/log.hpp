#pragma once
// The program-wide log: everything written goes to "Logs/Game Log.txt" and
// then to standard output, in that order.
#include <filesystem>
#include <fstream>
#include <iostream>

namespace qar {

struct LogStream {
    std::ofstream* file;
};

extern LogStream log;

// Opens "Game Log.txt" in the log folder, truncating the previous run's lines.
void init_log();

// Writes the log's text to a file stream of the caller's choice instead
// (tests point it at a temporary file).
void init_log(const std::filesystem::path& file);

template <typename T>
LogStream& operator<<(LogStream& s, const T& value) {
    if (s.file && s.file->is_open()) *s.file << value;
    std::cout << value;
    return s;
}

// Paths are written quoted, with '"' and '&' escaped by '&'.
LogStream& operator<<(LogStream& s, const std::filesystem::path& p);

}  // namespace qar
