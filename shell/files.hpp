#pragma once
// Whole-file writes for the user's files: the new content goes to a temporary
// file beside the target and replaces it by rename, so a failed write never
// leaves a half-written file behind.
#include <filesystem>
#include <string_view>

namespace qar {

// Returns false after logging "[ERROR] ..." when the file could not be
// replaced; the previous file is then untouched.
bool write_file_whole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qar
