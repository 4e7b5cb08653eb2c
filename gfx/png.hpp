#pragma once
// Writes RGBA8 pixels (top row first) as a PNG file, whole: into a temporary
// file in the same folder, then renamed over the target.
#include <cstdint>
#include <filesystem>
#include <string>

namespace qar::gfx {

bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               const std::uint8_t* rgba, std::string& error);

}  // namespace qar::gfx
