#pragma once
// A patch file that turns one installed version into the next: a list of
// records, each keeping, deleting, storing or diffing one file of the
// installed folder. Nothing makes one: every update installs a full archive.
//
// Layout (little-endian): "QARDQD", version byte 0, u32 record count, then
// the records back to back: u8 operation (1 Keep, 2 Delete, 3 Store, 4 Diff),
// u32 offset of the file's relative path (a zero-terminated text elsewhere in
// the file), u32 checksum (not read), and for Store and Diff the u32 start
// and end (exclusive) offsets of the data.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

class DeltaFile {
public:
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Reads the whole file; throws Failure when it cannot.
    explicit DeltaFile(const std::filesystem::path& path);

    // Applies the records in order. The first failure stops it, with the
    // records before it applied: "Corrupt delta (magic)", "Unreadable delta
    // (too new)", "Bad delta (p)" for a path that leaves the folder, "Bad
    // delta (op)", "Bad delta (r)" for a record or data range outside the
    // file, "File missing: PATH\n".
    void apply_to(const std::filesystem::path& folder);

    // Only checks that the file exists.
    void check_crc(const std::filesystem::path& path, unsigned crc);
    void delete_(const std::filesystem::path& path);
    // Writes the bytes as the whole file (a temporary file, then renamed).
    void store(const std::filesystem::path& path, const char* bytes, std::size_t length);
    // Applies nothing: the data of a Diff record has no defined meaning.
    void diff(const std::filesystem::path& path, const char* bytes, std::size_t length);

private:
    std::string data_;  // the whole file and a terminating zero byte
    std::size_t size_ = 0;
};
