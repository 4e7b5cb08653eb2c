// Images: RGBA pixels, decoded files and images over renderer textures,
// kept as premultiplied ARGB surfaces for the rasteriser.
#include "vg/Context.hpp"

#include <stb_image.h>

#include <climits>

namespace qar::vg {

namespace {

// Sides above this are refused by valid_size, so w * 4 stays a valid int stride and w * h * 4
// stays well within size_t.
constexpr int max_side = 32767;  // the rasteriser's limit for one side

// Expects w * h tightly packed RGBA bytes and premultiplies them unless the image is flagged
// Premultiplied. The Cairo surface reads argb in place rather than copying it, so argb must keep
// its address while the surface lives. Later calls resize to the same w * h, which keeps the
// buffer where it is.
void convert(Image& image, const std::uint8_t* rgba) {
    std::size_t n = static_cast<std::size_t>(image.w) * static_cast<std::size_t>(image.h);
    image.argb.resize(n);
    bool premultiplied = (image.flags & ImageFlag::Premultiplied) != 0;
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t r = rgba[4 * k], g = rgba[4 * k + 1], b = rgba[4 * k + 2], a = rgba[4 * k + 3];
        if (!premultiplied) {
            // Rounded premultiplication; for example r = 200 and a = 128 give (25600 + 127) / 255
            // = 100.
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
        }
        // Alpha goes in the top byte of a native-endian word, which is the layout
        // CAIRO_FORMAT_ARGB32 expects.
        image.argb[k] = a << 24 | r << 16 | g << 8 | b;
    }
    if (!image.surface) {
        image.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.argb.data()),
                                                            CAIRO_FORMAT_ARGB32, image.w, image.h, image.w * 4);
    } else {
        // The surface already points at argb; marking it dirty tells Cairo that its pixels changed
        // behind its back.
        cairo_surface_mark_dirty(image.surface);
    }
    // read_paint reads a generation back from the recorded paint, so an image whose pixels changed
    // can make a frame's stream differ from an earlier one.
    ++image.generation;
}

// Ids count up from next_image and are not reused, so 0 stays free as the creators' failure value.
int add_image(Context& ctx, Image image) {
    int id = ctx.next_image++;
    ctx.images.emplace(id, std::move(image));
    return id;
}

bool valid_size(int w, int h) {
    return w > 0 && h > 0 && w <= max_side && h <= max_side;
}

}  // namespace

// Images marked by delete_image are hidden here, so every public call treats them as gone.
Image* find_image(Context& ctx, int id) {
    auto it = ctx.images.find(id);
    return it == ctx.images.end() || it->second.deleted ? nullptr : &it->second;
}

// The rasteriser still sees deleted images, because the frame being replayed may have drawn one
// before it was deleted.
Image* find_image_for_raster(Context& ctx, int id) {
    auto it = ctx.images.find(id);
    return it == ctx.images.end() ? nullptr : &it->second;
}

// Each surface is destroyed before its image is erased, because the surface reads the image's own
// argb vector.
void purge_deleted_images(Context& ctx) {
    for (auto it = ctx.images.begin(); it != ctx.images.end();) {
        if (it->second.deleted) {
            if (it->second.surface) cairo_surface_destroy(it->second.surface);
            it = ctx.images.erase(it);
        } else {
            ++it;
        }
    }
}

void ensure_image_filled(Context& ctx, Image& image) {
    // Texture images are read at most once: read_attempted is set before the reader runs, so a
    // failed read is not retried and the surface stays null.
    if (!image.from_texture || image.read_attempted || !ctx.texture_reader) return;
    image.read_attempted = true;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.w) * static_cast<std::size_t>(image.h) * 4);
    if (ctx.texture_reader(image.texture, image.w, image.h, rgba.data())) convert(image, rgba.data());
}

int create_image_rgba(Context* ctx, int w, int h, int flags, const std::uint8_t* data) {
    if (!valid_size(w, h) || !data) return 0;
    Image image;
    image.w = w, image.h = h, image.flags = flags;
    convert(image, data);
    return add_image(*ctx, std::move(image));
}

int create_image_mem(Context* ctx, int flags, const std::uint8_t* data, std::size_t size) {
    // The size must fit in an int for stb_image; empty input fails at once.
    if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return 0;
    int w = 0, h = 0, n = 0;
    // Four channels are always requested, whatever the file holds, so the result can go straight
    // to create_image_rgba.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (!pixels) return 0;
    // The decoded size is checked there too, so an oversized picture yields 0 once its pixels are
    // freed.
    int id = create_image_rgba(ctx, w, h, flags, pixels);
    stbi_image_free(pixels);
    return id;
}

// No pixels exist until ensure_image_filled reads the texture on the first rasterisation that
// needs it.
int create_image_from_texture(Context* ctx, std::uint16_t texture, int w, int h, int flags) {
    if (!valid_size(w, h)) return 0;
    Image image;
    image.w = w, image.h = h, image.flags = flags;
    image.from_texture = true;
    image.texture = texture;
    return add_image(*ctx, std::move(image));
}

void set_texture_reader(Context* ctx, TextureReader reader) {
    ctx->texture_reader = std::move(reader);
}

// data must hold w * h * 4 bytes. Setting read_attempted keeps a later lazy texture read from
// overwriting the pixels supplied here.
void update_image(Context* ctx, int id, const std::uint8_t* data) {
    Image* image = find_image(*ctx, id);
    if (!image || !data) return;
    image->read_attempted = true;
    convert(*image, data);
}

bool image_size(Context* ctx, int id, int& w, int& h) {
    Image* image = find_image(*ctx, id);
    if (!image) return false;
    w = image->w, h = image->h;
    return true;
}

void delete_image(Context* ctx, int id) {
    // Kept until the frame is rasterised: it may already have been drawn.
    if (Image* image = find_image(*ctx, id)) image->deleted = true;
}

}  // namespace qar::vg
