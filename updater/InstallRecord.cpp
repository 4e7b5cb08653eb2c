/*
 * Reads and writes the text record of an install folder: a line "program DIGEST" followed by one
 * or more "archive DIGEST" lines, each digest a lower-case hex SHA-256. The reader goes line by
 * line and returns an empty record on the first line out of that form. The writer emits the same
 * form, so its output reads back unchanged. add_installed_archive keeps the archive list within
 * max_recorded_archives.
 */
#include "updater/InstallRecord.hpp"

#include <sodium.h>

#include <algorithm>
#include <sstream>
#include <string_view>
#include <system_error>

#include "shell/files.hpp"

namespace fs = std::filesystem;

namespace {

bool is_digest(std::string_view word) {
    // A SHA-256 digest is 32 bytes, so exactly 64 characters, and only lower-case hex: an
    // upper-case digest fails the whole record.
    return word.size() == 2 * crypto_hash_sha256_BYTES &&
           std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

InstallRecord read_install_record(const fs::path& file) {
    // The reader would wait for good on a pipe: only a plain file is opened.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    const qar::UserFile read = qar::read_user_file(file, max_install_record_bytes);
    if (read.status != qar::UserFile::Read) return {};
    InstallRecord record;
    std::istringstream lines(read.bytes);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, digest, more;
        // Each line holds exactly two words. A third word or a missing digest empties the whole
        // record rather than skipping the line.
        if (!(words >> key >> digest) || (words >> more) || !is_digest(digest)) return {};
        // The program line must come first and only once. An archive before it, or a second
        // program line, falls to the else and empties the record.
        if (key == "program" && record.program.empty() && record.archives.empty())
            record.program = digest;
        else if (key == "archive" && !record.program.empty())
            add_installed_archive(record, digest);
        else
            return {};
    }
    // A program line with no archive after it reads as empty.
    if (record.archives.empty()) return {};
    return record;
}

std::string format_install_record(const InstallRecord& record) {
    std::string text = "program " + record.program + "\n";
    for (const std::string& digest : record.archives) text += "archive " + digest + "\n";
    return text;
}

void add_installed_archive(InstallRecord& record, const std::string& digest) {
    record.archives.push_back(digest);
    // With 65 entries, this erases the first 1 and keeps the newest 64.
    if (record.archives.size() > max_recorded_archives)
        record.archives.erase(record.archives.begin(),
                              record.archives.end() - std::ptrdiff_t(max_recorded_archives));
}
