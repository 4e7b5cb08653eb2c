// PNG entries 684 (800 x 450 service background), 686 (1024 x 256 title) and
// 687 (1024 x 512 flag sheet: 26 x 26 cells of 39 x 19 pixels, column = first
// letter of the code, row = second letter). The title is set in the display
// face of assets/fonts.txt with FreeType; the flags are abstract designs
// derived from each code, not the flags of any country.
#include <png.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/packbuild/Image.hpp"
#include "tools/packbuild/Pack.hpp"

namespace packbuild {

namespace {

Bytes encode_png(const Image& img) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw std::runtime_error("libpng: out of memory");
    Bytes out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng: cannot encode");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y)
        png_write_row(png, const_cast<png_bytep>(&img.px[static_cast<std::size_t>(y) * img.w * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string font_path(const Sources& src, const std::string& role) {
    std::ifstream in(src.assets / "fonts.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string entry, name, path;
        if (fields >> entry >> name >> path && name == role) return path;
    }
    throw std::runtime_error("assets/fonts.txt names no font for " + role);
}

// Alpha coverage of `text` set in the font at `px` pixels, centred in w x h.
std::vector<float> set_text(const std::string& path, const std::string& text, int px, int w, int h) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType cannot start");
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        throw std::runtime_error("FreeType cannot open " + path);
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    int width = 0;
    for (char c : text) {
        FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT);
        width += int(face->glyph->advance.x >> 6);
    }
    std::vector<float> cover(static_cast<std::size_t>(w) * h, 0);
    int pen = (w - width) / 2;
    const int baseline = h / 2 + int((face->size->metrics.ascender + face->size->metrics.descender) >> 7);
    for (char c : text) {
        FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER);
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = pen + face->glyph->bitmap_left + int(col), y = baseline - face->glyph->bitmap_top + int(r);
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                float& a = cover[static_cast<std::size_t>(y) * w + x];
                a = std::max(a, bm.buffer[r * unsigned(bm.pitch) + col] / 255.0f);
            }
        pen += int(face->glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return cover;
}

Image title(const Sources& src) {
    const int w = 1024, h = 256;
    const std::vector<float> text = set_text(font_path(src, "ethnocentric"), "DROMQUILEX", 150, w, h);
    // A soft glow: the coverage spread by a box blur, drawn under the letters.
    std::vector<float> glow(text.size(), 0);
    const int r = 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int dy = -r; dy <= r; dy += 2)
                for (int dx = -r; dx <= r; dx += 2) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) sum += text[static_cast<std::size_t>(sy) * w + sx];
                }
            glow[static_cast<std::size_t>(y) * w + x] = std::min(1.0f, sum / 40);
        }
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = text[static_cast<std::size_t>(y) * w + x], g = glow[static_cast<std::size_t>(y) * w + x];
            const Rgba face = mix(rgb(1, 0.85f, 0.35f), rgb(1, 0.45f, 0.1f), float(y) / h);
            const Rgba halo = rgb(0.2f, 0.5f, 1.0f, g * 0.8f);
            const float alpha = a + halo.a * (1 - a);
            Rgba c = alpha > 0 ? mix(halo, face, a / alpha) : rgb(0, 0, 0, 0);
            img.set(x, y, with_alpha(alpha > 0 ? c : rgb(0, 0, 0), alpha));
        }
    return img;
}

// Pale steel with a faint grid: the service pages set their titles, details
// and leaderboards in black straight on it (white text sits on dark cards),
// so it stays light everywhere.
Image service_background() {
    return paint(800, 450, [](float u, float v) {
        Rgba c = mix(rgb(0.8f, 0.84f, 0.87f), rgb(0.64f, 0.7f, 0.76f), v);
        c = scale(c, 0.95f + 0.1f * fbm(u * 2, v, 4, 4, 684));
        const float gx = std::fmod(u * 40, 1.0f), gy = std::fmod(v * 22.5f, 1.0f);
        if (gx < 0.04f || gy < 0.07f) c = scale(c, 0.94f);
        return c;
    });
}

// One flag design per two-letter code, from a hash of the code.
void draw_flag(Image& img, int col, int row) {
    static const Rgba palette[] = {rgb(0.8f, 0.1f, 0.15f), rgb(0.1f, 0.3f, 0.7f), rgb(0.95f, 0.95f, 0.95f),
                                   rgb(0.1f, 0.55f, 0.25f), rgb(0.98f, 0.8f, 0.1f), rgb(0.05f, 0.05f, 0.05f),
                                   rgb(0.4f, 0.7f, 0.95f), rgb(0.9f, 0.45f, 0.1f)};
    const std::uint32_t h = hash3(col, row, 687);
    const Rgba a = palette[h % 8], b = palette[(h / 8 % 7 + 1 + h % 8) % 8], c = palette[(h / 64) % 8];
    const int design = int(h / 512 % 5);
    const int x0 = col * 39, y0 = row * 19;
    for (int y = 1; y < 18; ++y)
        for (int x = 1; x < 38; ++x) {
            const float u = (x - 1) / 37.0f, v = (y - 1) / 17.0f;
            Rgba p;
            switch (design) {
                case 0: p = v < 1 / 3.0f ? a : v < 2 / 3.0f ? b : c; break;
                case 1: p = u < 1 / 3.0f ? a : u < 2 / 3.0f ? b : c; break;
                case 2: p = std::fabs(u - 0.35f) < 0.08f || std::fabs(v - 0.5f) < 0.14f ? b : a; break;
                case 3: p = std::hypot((u - 0.5f) * 2.2f, v - 0.5f) < 0.3f ? b : a; break;
                default: p = u + v < 1 ? a : b; break;
            }
            img.set(x0 + x, y0 + y, p);
        }
    // A dark rim so that pale flags stand out.
    for (int x = 0; x < 39; ++x) {
        img.set(x0 + x, y0, rgb(0.2f, 0.2f, 0.2f));
        img.set(x0 + x, y0 + 18, rgb(0.2f, 0.2f, 0.2f));
    }
    for (int y = 0; y < 19; ++y) {
        img.set(x0, y0 + y, rgb(0.2f, 0.2f, 0.2f));
        img.set(x0 + 38, y0 + y, rgb(0.2f, 0.2f, 0.2f));
    }
}

Image flag_sheet() {
    Image img(1024, 512);  // transparent black outside the cells
    for (int col = 0; col < 26; ++col)
        for (int row = 0; row < 26; ++row) draw_flag(img, col, row);
    return img;
}

}  // namespace

void build_images(Pack& pack, const Sources& src) {
    pack.put(684, encode_png(service_background()));
    pack.put(686, encode_png(title(src)));
    pack.put(687, encode_png(flag_sheet()));
}

}  // namespace packbuild
