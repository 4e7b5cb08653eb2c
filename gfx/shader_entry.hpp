#pragma once
// Shader entries of the asset pack: the magic "VSH" (vertex) or "FSH"
// (fragment), the format version byte 6, then a little-endian u32 length and
// that many bytes of GLSL 330 source, and nothing after it.
// Header-only and free of OpenGL, so the pack builder can write entries too.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qar::gfx {

struct ShaderStage {
    enum Enum { Vertex, Fragment };
};

constexpr std::uint8_t SHADER_ENTRY_VERSION = 6;
constexpr std::size_t SHADER_ENTRY_HEADER = 8;

struct ShaderEntry {
    ShaderStage::Enum stage = ShaderStage::Vertex;
    std::string_view source;  // points into the parsed bytes
};

// Parses an entry; on failure returns false with a one-line reason in `error`.
inline bool parse_shader_entry(const void* data, std::size_t size, ShaderEntry& out, std::string& error) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size < SHADER_ENTRY_HEADER) {
        error = "shader entry too short (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (std::memcmp(p, "VSH", 3) == 0) {
        out.stage = ShaderStage::Vertex;
    } else if (std::memcmp(p, "FSH", 3) == 0) {
        out.stage = ShaderStage::Fragment;
    } else {
        error = "not a shader entry (magic is neither VSH nor FSH)";
        return false;
    }
    if (p[3] != SHADER_ENTRY_VERSION) {
        error = "unsupported shader entry version " + std::to_string(p[3]) + " (expected 6)";
        return false;
    }
    const std::uint32_t length = std::uint32_t(p[4]) | std::uint32_t(p[5]) << 8 | std::uint32_t(p[6]) << 16 |
                                 std::uint32_t(p[7]) << 24;
    if (length != size - SHADER_ENTRY_HEADER) {
        error = "shader entry length " + std::to_string(length) + " does not match its " +
                std::to_string(size - SHADER_ENTRY_HEADER) + " bytes of source";
        return false;
    }
    out.source = std::string_view(reinterpret_cast<const char*>(p + SHADER_ENTRY_HEADER), length);
    return true;
}

inline std::string make_shader_entry(ShaderStage::Enum stage, std::string_view source) {
    std::string out(stage == ShaderStage::Vertex ? "VSH" : "FSH");
    out += char(SHADER_ENTRY_VERSION);
    const auto n = std::uint32_t(source.size());
    for (int i = 0; i < 4; ++i) out += char((n >> (8 * i)) & 0xff);
    out += source;
    return out;
}

}  // namespace qar::gfx
