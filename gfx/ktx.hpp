#pragma once
// KTX 1.1 containers: the header and mip chain of uncompressed 2D textures,
// and the program's own texture flags kept in the key/value block.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/gfx.hpp"

namespace qar::gfx {

// A container this layer cannot use; what() says why.
struct KtxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct KtxImage {
    std::uint32_t gl_type = 0;
    std::uint32_t gl_format = 0;
    std::uint32_t gl_internal_format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TextureFormat::Enum format = TextureFormat::Unknown;
    struct Level {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        const std::uint8_t* data = nullptr;  // rows padded to 4 bytes, bottom row first as stored
        std::uint32_t size = 0;
    };
    std::vector<Level> levels;  // largest first
};

// Checks the whole container and returns its mip chain (pointing into data).
KtxImage parse_ktx(const void* data, std::size_t size);

// The texture flags of a pack texture, from its key/value block: sRGB
// sampling unless "DQColorSpace" says "Linear", plus the "DQClamp" wrap
// modes. A big-endian file writes "Big-endian KTX files not supported" to
// standard output; an unknown "DQ" pair writes "Unknown flags in " + label
// and the pair's bytes to standard error. Both, and a block that runs past
// the data, throw KtxError("Corrupt file").
std::uint64_t read_ktx_flags(const void* data, std::size_t size, const char* label = "(Unknown)");

}  // namespace qar::gfx
