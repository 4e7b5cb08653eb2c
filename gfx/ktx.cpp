/*
 * Reads KTX 1.1 containers held in memory. parse_ktx checks the header, accepts only uncompressed
 * 8-bit 2D textures in the formats of format_rows, then walks the mip chain and returns levels
 * pointing into the caller's buffer, which must outlive them. read_ktx_flags checks only the size
 * and byte order before walking the key/value block for pairs whose key starts with "DQ". Both
 * report problems by throwing KtxError.
 */
#include "gfx/ktx.hpp"

#include <cstring>
#include <iostream>

namespace qar::gfx {

namespace {

constexpr std::uint8_t ktx_identifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
// Header fields sit at fixed offsets from 12 to 60, each a 32-bit little-endian value.
constexpr std::size_t ktx_header_size = 64;

// Little-endian whatever the host's byte order; the caller must ensure four bytes are readable.
std::uint32_t read_u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// At least four hex digits: e.g. 0x1401 prints as "0x1401", 0x8C41 as "0x8c41".
std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04x", v);
    return buf;
}

// GL enums of the uncompressed formats we accept.
constexpr std::uint32_t GL_UNSIGNED_BYTE_ = 0x1401;
constexpr std::uint32_t GL_RED_ = 0x1903, GL_RG_ = 0x8227, GL_RGB_ = 0x1907, GL_RGBA_ = 0x1908, GL_BGRA_ = 0x80E1;
constexpr std::uint32_t GL_R8_ = 0x8229, GL_RG8_ = 0x822B, GL_RGB8_ = 0x8051, GL_RGBA8_ = 0x8058;
constexpr std::uint32_t GL_SRGB8_ = 0x8C41, GL_SRGB8_ALPHA8_ = 0x8C43;

// A file matches a row when its format equals gl_format and its internal format equals one of the
// non-zero internal_formats; zero entries are padding.
struct FormatRow {
    std::uint32_t gl_format;
    std::uint32_t internal_formats[3];
    TextureFormat::Enum format;
    std::uint32_t bytes_per_pixel;
};

// E.g. format GL_RGB with internal format GL_SRGB8 selects RGB8 at 3 bytes per pixel.
constexpr FormatRow format_rows[] = {
    {GL_RED_, {GL_R8_, GL_RED_, 0}, TextureFormat::R8, 1},
    {GL_RG_, {GL_RG8_, GL_RG_, 0}, TextureFormat::RG8, 2},
    {GL_RGB_, {GL_RGB8_, GL_SRGB8_, GL_RGB_}, TextureFormat::RGB8, 3},
    {GL_RGBA_, {GL_RGBA8_, GL_SRGB8_ALPHA8_, GL_RGBA_}, TextureFormat::RGBA8, 4},
    {GL_BGRA_, {GL_RGBA8_, GL_SRGB8_ALPHA8_, GL_BGRA_}, TextureFormat::BGRA8, 4},
};

[[noreturn]] void corrupt() { throw KtxError("Corrupt file"); }

}  // namespace

KtxImage parse_ktx(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size < ktx_header_size) throw KtxError("KTX file too short for its header");
    if (std::memcmp(p, ktx_identifier, sizeof ktx_identifier) != 0) throw KtxError("not a KTX 1.1 file");
    // A little-endian file stores this field so that it reads back as 0x04030201 here.
    if (read_u32(p + 12) != 0x04030201) throw KtxError("Big-endian KTX files not supported");

    KtxImage img;
    img.gl_type = read_u32(p + 16);
    img.gl_format = read_u32(p + 24);
    img.gl_internal_format = read_u32(p + 28);
    img.width = read_u32(p + 36);
    img.height = read_u32(p + 40);
    const std::uint32_t depth = read_u32(p + 44);
    const std::uint32_t array_elements = read_u32(p + 48);
    const std::uint32_t faces = read_u32(p + 52);
    std::uint32_t mips = read_u32(p + 56);
    const std::uint32_t kv_bytes = read_u32(p + 60);

    // A type of 0 marks a compressed format.
    if (img.gl_type == 0) throw KtxError("compressed KTX format " + hex(img.gl_internal_format) + " not supported");
    if (depth > 1 || array_elements != 0 || faces != 1)
        throw KtxError("only plain 2D KTX textures are supported (no volumes, arrays or cube maps)");
    if (img.width == 0 || img.width > 16384 || img.height > 16384) throw KtxError("KTX size out of range");
    // Height 0 is read as a single row; width 0 was already refused.
    if (img.height == 0) img.height = 1;
    if (mips == 0) mips = 1;
    // 15 levels take 16384, the largest size accepted above, down to 1.
    if (mips > 15) throw KtxError("KTX mip level count out of range");

    const FormatRow* row = nullptr;
    if (img.gl_type == GL_UNSIGNED_BYTE_) {
        for (const auto& r : format_rows) {
            if (r.gl_format != img.gl_format) continue;
            // Zero entries never match; a type other than unsigned byte finds no row at all.
            for (std::uint32_t f : r.internal_formats)
                if (f != 0 && f == img.gl_internal_format) row = &r;
        }
    }
    if (!row)
        throw KtxError("KTX format not supported (type " + hex(img.gl_type) + ", format " + hex(img.gl_format) +
                       ", internal format " + hex(img.gl_internal_format) + ")");
    img.format = row->format;

    // The key/value block is skipped here; read_ktx_flags reads it separately.
    std::size_t pos = ktx_header_size + std::size_t(kv_bytes);
    if (pos > size) throw KtxError("KTX key/value data runs past the end of the file");
    std::uint32_t w = img.width, h = img.height;
    for (std::uint32_t level = 0; level < mips; ++level) {
        if (pos + 4 > size) throw KtxError("KTX file ends before mip level " + std::to_string(level));
        const std::uint32_t image_size = read_u32(p + pos);
        pos += 4;
        // Rows are padded to 4 bytes: width 5 in RGB8 has 15 bytes per row, padded to 16, so a
        // height of 3 needs image_size exactly 48.
        const std::uint64_t pitch = (std::uint64_t(w) * row->bytes_per_pixel + 3) & ~std::uint64_t(3);
        if (image_size != pitch * h)
            throw KtxError("KTX mip level " + std::to_string(level) + " has " + std::to_string(image_size) +
                           " bytes, expected " + std::to_string(pitch * h));
        // Written as a subtraction because pos never exceeds size here, so the test cannot
        // overflow.
        if (image_size > size - pos)
            throw KtxError("KTX file ends inside mip level " + std::to_string(level));
        img.levels.push_back({w, h, p + pos, image_size});
        // Each level's data is followed by padding to the next 4-byte boundary.
        pos += (std::size_t(image_size) + 3) & ~std::size_t(3);
        // Each level halves, never below 1: 5x3 gives 2x1, then 1x1.
        w = std::max<std::uint32_t>(1, w / 2);
        h = std::max<std::uint32_t>(1, h / 2);
    }
    return img;
}

std::uint64_t read_ktx_flags(const void* data, std::size_t size, const char* label) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size < ktx_header_size) {
        std::cerr << "KTX file too short for its header\n";
        corrupt();
    }
    // Only the first byte of the endianness field is checked: a little-endian file stores 1 there.
    if (p[12] != 1) {
        std::cout << "Big-endian KTX files not supported\n";
        corrupt();
    }
    struct Known {
        std::string_view pair;
        std::uint64_t set;
        std::uint64_t clear;
    };
    using namespace std::string_view_literals;
    // Pairs are compared whole, key, NUL and value, so the literals are string_views that keep the
    // embedded NUL; a pair with any extra bytes does not match.
    static constexpr Known known[] = {
        {"DQClamp\0V"sv, SAMPLER_V_CLAMP, 0},
        {"DQClamp\0UV"sv, SAMPLER_U_CLAMP | SAMPLER_V_CLAMP, 0},
        {"DQColorSpace\0SRGB"sv, TEXTURE_SRGB, 0},
        {"DQColorSpace\0Linear"sv, 0, TEXTURE_SRGB},
    };

    // Flags start as sRGB; only a Linear pair clears it.
    std::uint64_t flags = TEXTURE_SRGB;
    // Signed, so a last pair whose padding outruns the declared size drives it below zero and ends
    // the loop.
    std::int64_t left = std::int64_t(read_u32(p + 60));
    std::size_t pos = ktx_header_size;
    while (left > 0) {
        if (pos + 4 > size) {
            std::cerr << "KTX key/value data runs past the end of the file\n";
            corrupt();
        }
        const std::uint32_t n = read_u32(p + pos);
        // pos + 4 <= size holds here, so the subtraction cannot wrap.
        if (n > size - pos - 4) {
            std::cerr << "KTX key/value data runs past the end of the file\n";
            corrupt();
        }
        const std::string_view pair(reinterpret_cast<const char*>(p + pos + 4), n);
        pos += 4 + n;
        // E.g. a 10-byte pair read at offset 64 ends at 78 and is padded to 80; left then drops by
        // 16.
        const std::size_t padding = (4 - pos % 4) % 4;
        pos += padding;

        bool matched = false;
        for (const auto& k : known) {
            if (pair == k.pair) {
                flags = (flags | k.set) & ~k.clear;
                matched = true;
            }
        }
        // Pairs whose key does not start with "DQ" are ignored; an unmatched "DQ" pair is fatal.
        if (!matched && pair.size() >= 2 && pair.substr(0, 2) == "DQ") {
            std::cerr << "Unknown flags in " << label << "\n";
            std::cerr.write(pair.data(), std::streamsize(pair.size()));
            std::cerr << "\n";
            corrupt();
        }
        left -= std::int64_t(4 + n + padding);
    }
    return flags;
}

}  // namespace qar::gfx
