#pragma once
// Reads a whole file from disk. The renderer's own assets come from the pack.
#include <stdexcept>
#include <string>

namespace qar {

struct FileNotFound : std::runtime_error {
    FileNotFound() : std::runtime_error("File not found") {}
};

// Logs "Read " and the path, then returns the file's bytes; a file that
// cannot be opened throws FileNotFound.
std::string read_file(std::string path);

}  // namespace qar
