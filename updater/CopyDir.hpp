#pragma once
// A recursive folder copy through the system's copy tool. Nothing calls it.
#include <filesystem>

// Throws std::runtime_error "CopyDir failed" when the copy does not succeed.
void CopyDir(const std::filesystem::path& source, const std::filesystem::path& destination);
