#include "ui/PreviewImage.hpp"

#include <cstdio>
#include <cstring>

#include "engine/LocalLevel.hpp"
#include "engine/MapFile.hpp"
#include "engine/View.hpp"
#include "gfx/gfx.hpp"
#include "shell/log.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"

namespace qar {

PreviewImage::Slot PreviewImage::cache[slot_count];
int PreviewImage::evict_id = 0;
bool PreviewImage::cache_dirty = false;
float PreviewImage::time = 0;

namespace {

// The renderer's targets are stored bottom-up (OpenGL), but the drawing
// layer reads a texture back with its top row first (the root's texture
// reader), so previews stand upright with their height as it is.
constexpr bool rows_read_top_first = true;

UIHost& host() { return *(g_page_nvgui ? g_page_nvgui : mod_nvgui)->host; }

bool all_zero(const std::uint8_t (&key)[16]) {
    for (std::uint8_t b : key)
        if (b) return false;
    return true;
}

void instance_key(const std::string& instance, std::uint8_t (&key)[16]) {
    std::memset(key, 0, sizeof key);
    std::memcpy(key, instance.data(), std::min(instance.size(), sizeof key));
}

void rounded(vg::Context* ctx, float x, float y, float w, float h) {
    vg::begin_path(ctx);
    vg::rounded_rect(ctx, x, y, w, h, 5);
}

// A black card with a line of text in place of the preview.
void notice(vg::Context* ctx, float x, float y, float w, float h, const char* text) {
    rounded(ctx, x, y, w, h);
    vg::fill_color(ctx, vg::rgba(0, 0, 0, 255));
    vg::fill(ctx);
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, 12);
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 255));
    vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
    vg::text(ctx, x + w / 2, y + h / 2, text);
}

}  // namespace

void PreviewImage::key_of(Level level, std::uint8_t (&key)[16]) {
    switch (level.kind()) {
    case Level::Own: instance_key(LocalLevel::get(level.number()).instance, key); return;
    case Level::Edit: instance_key(LocalEdit::get(level.number()).instance, key); return;
    default: {
        std::memset(key, 0, sizeof key);
        const std::uint64_t v = level.value();
        std::memcpy(key, &v, sizeof v);
        return;
    }
    }
}

void PreviewImage::evict(vg::Context* ctx, int n) {
    Slot& s = cache[n];
    if (s.image > 0) vg::delete_image(ctx, s.image);
    if (s.texture != no_texture) gfx::destroy(gfx::TextureHandle{s.texture});
    s.texture = no_texture;
    std::memset(s.key, 0, sizeof s.key);
    s.image = 0;
}

void PreviewImage::reset(vg::Context* ctx) {
    for (int i = 0; i < slot_count; ++i) {
        evict(ctx, i);
        cache[i] = Slot();
    }
    evict_id = 0;
    cache_dirty = false;
    time = 0;
}

void PreviewImage::invalidate(vg::Context* ctx, Level level) {
    std::uint8_t key[16];
    key_of(level, key);
    for (int i = 0; i < slot_count; ++i)
        if (std::memcmp(cache[i].key, key, sizeof key) == 0) evict(ctx, i);
}

int PreviewImage::draw(vg::Context* ctx, float x, float y, float w, float h, Level level) {
    std::uint8_t key[16];
    key_of(level, key);
    const Slot* pending = nullptr;
    int free_slot = -1;
    bool missing = true;
    for (int i = 0; i < slot_count; ++i) {
        Slot& s = cache[i];
        if (std::memcmp(s.key, key, sizeof key) != 0) {
            if (all_zero(s.key)) free_slot = i;
            continue;
        }
        if (s.image == Waiting || s.image == Corrupt) {
            pending = &s;
            missing = false;
            break;
        }
        if (s.image == 0) break;
        if (s.created >= time) {
            // Rendered in this frame: the renderer draws it only when the
            // frame is submitted, and its pixels are read when first drawn.
            missing = false;
            break;
        }
        // A rendered preview.
        const float height = rows_read_top_first ? h : -h;
        const vg::Paint paint = vg::image_pattern(ctx, x, y, w, height, 0, s.image, 1);
        rounded(ctx, x, y, w, h);
        vg::fill_paint(ctx, paint);
        vg::fill(ctx);
        const float age = time - s.created;
        if (age < 0.5f) {
            rounded(ctx, x, y, w, h);
            vg::fill_color(ctx, vg::rgba(0, 0, 0, static_cast<unsigned char>(255 - 510 * age)));
            vg::fill(ctx);
        }
        return Drawn;
    }

    if (missing) {
        if (free_slot < 0) {
            std::printf("Evict from preview cache\n");
            evict(ctx, evict_id);
            free_slot = evict_id;
            evict_id = (evict_id + 1) % slot_count;
        }
        Slot& s = cache[free_slot];
        auto claim = [&] {
            s.image = Waiting;
            s.level = level;
            std::memcpy(s.key, key, sizeof key);
            // A new claim tries again the levels that could not be rendered.
            for (Slot& other : cache) other.failed = false;
            cache_dirty = true;
        };
        const int kind = level.value() == 0 ? -1 : level.kind();
        if (kind == Level::Own || kind == Level::Edit) {
            claim();
        } else if (kind == Level::Service) {
            switch (host().service_level_status(level.number())) {
            case 3: return TooNew;  // no slot, and nothing drawn
            case 2: claim(); break;
            case 4: notice(ctx, x, y, w, h, "DOWNLOAD FAILED, TRYING AGAIN"); return Unavailable;
            case 5: notice(ctx, x, y, w, h, "DOWNLOAD FAILED"); return Unavailable;
            case 0:
                std::printf("Queue %i\n", level.number());
                host().queue_service_level(level.number());
                break;
            default: break;
            }
        }
    }

    if (pending && pending->image == Corrupt) {
        notice(ctx, x, y, w, h, "CORRUPT FILE");
        return Drawn;
    }
    rounded(ctx, x, y, w, h);
    vg::fill_color(ctx, vg::rgba(0, 0, 0, 255));
    vg::fill(ctx);
    return Placeholder;
}

void PreviewImage::process(vg::Context* ctx, float dt) {
    time += dt;
    if (!cache_dirty) return;
    // One level is loaded a frame, whether or not it renders: a level can
    // take a while to load, and a list of them must not hold one frame.
    bool tried = false;
    for (Slot& s : cache) {
        if (s.image != Waiting || s.failed) continue;
        if (tried) return;  // the next frame's
        tried = true;
        std::unique_ptr<Map> map;
        try {
            map = s.level.load();
        } catch (const CorruptFile&) {
            log << "PreviewImage: corrupt file: " << s.level.get_path().string() << "\n";
            s.image = Corrupt;
            s.texture = no_texture;
            s.created = 1;
            return;
        } catch (const FileTooNew&) {
            // Not a damaged file, but one this program cannot show either;
            // left waiting it would be loaded again every frame.
            log << "PreviewImage: file too new: " << s.level.get_path().string() << "\n";
            s.image = Corrupt;
            s.texture = no_texture;
            s.created = 1;
            return;
        }
        View* view = host().get_view();
        if (!map || !view) {
            std::printf("Cannot render preview\n");
            s.failed = true;
            continue;
        }
        std::printf("Render preview %s\n", s.level.describe().c_str());
        // The view writes the new texture's handle into the first 16 bits.
        void* handle_bits;
        std::memset(&handle_bits, 0xFF, sizeof handle_bits);
        view->draw_preview(map.get(), size, size, &handle_bits, nullptr);
        map.reset();
        std::uint16_t texture;
        std::memcpy(&texture, &handle_bits, sizeof texture);
        if (texture == no_texture) {
            std::printf("Cannot render preview\n");
            s.failed = true;
            continue;
        }
        s.image = vg::create_image_from_texture(ctx, texture, size, size, 0);
        s.texture = texture;
        s.created = time;
        return;
    }
    cache_dirty = false;
}

}  // namespace qar
