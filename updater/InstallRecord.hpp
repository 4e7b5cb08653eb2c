#pragma once
// What an install folder records of the update archives installed into it:
// the feed's signature does not cover the version word, so an archive listed
// under a higher version than its own is known by its digest and not
// installed again. The record speaks only for the program it was installed
// with, known by that program's own digest: once the program has been
// replaced (by the player, by hand) the record says nothing of it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct InstallRecord {
    std::string program;                // SHA-256 of the program installed with the newest archive
    std::vector<std::string> archives;  // SHA-256 of each archive installed into the folder, oldest first
};
// Digests are lower-case hex. Only the newest archives are kept.
inline constexpr std::size_t max_recorded_archives = 64;
// Far above the largest record that is written.
inline constexpr std::uintmax_t max_install_record_bytes = 16u << 10;

// Reads a record. Whatever is not a plain file in the written form reads as
// an empty record: a missing, damaged or oversized one, a folder or a pipe
// in its place (never opened), and the one-line form that named an archive
// but not the program it gave.
InstallRecord read_install_record(const std::filesystem::path& file);
std::string format_install_record(const InstallRecord& record);
// Appends an archive, dropping the oldest beyond the bound.
void add_installed_archive(InstallRecord& record, const std::string& digest);
