/*
 * Writes a PNG so the target never holds a partly written image: write_png creates a temporary
 * file beside the target, encode streams the rows through libpng into it, and the file is flushed,
 * synced and closed before being renamed over the target. Any failure removes the temporary file
 * and leaves a message in error.
 */
#include "gfx/png.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace qar::gfx {

namespace {

bool encode(std::FILE* file, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba,
            std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // libpng reports errors by jumping back here with a nonzero result, after which both structs
    // are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, file);
    // 8 bits per channel, RGBA, no interlacing; each row below is width*4 bytes.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + std::size_t(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               const std::uint8_t* rgba, std::string& error) {
    if (width == 0 || height == 0 || !rgba) {
        error = "no pixels to write";
        return false;
    }
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // A hidden name in the same folder keeps the final rename within one file system.
    std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the trailing XXXXXX in temp itself, so temp then names the created file.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = std::strerror(errno);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    bool ok = encode(file, width, height, rgba, error);
    // The first error is kept: a flush or sync failure sets the message only when encoding
    // succeeded.
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
        if (ok) error = std::string("cannot write ") + temp + ": " + std::strerror(errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok) {
        std::error_code ec;
        std::filesystem::rename(temp, path, ec);
        if (ec) {
            error = "cannot rename onto " + path.string() + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace qar::gfx
