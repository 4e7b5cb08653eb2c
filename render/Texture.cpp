/*
 * Loads pack entries 240-541 as renderer textures. Each handle is cached in its slot on first
 * request, and cleanup_textures destroys them all so later requests load again.
 */
#include "render/Texture.hpp"

#include <stdexcept>
#include <string>

#include "engine/MapFile.hpp"
#include "gfx/ktx.hpp"
#include "shell/Packfile.hpp"
#include "shell/system.hpp"

namespace qar {

namespace {
// 302 slots, one per texture entry.
constexpr int slot_count = last_texture_entry - first_texture_entry + 1;
}

gfx::TextureHandle textures[slot_count];
bool g_trivial_textures = false;

gfx::TextureHandle get_texture(int index) {
    if (index < first_texture_entry || index > last_texture_entry)
        throw std::out_of_range("Pack entry " + std::to_string(index) + " is not a texture (" +
                                std::to_string(first_texture_entry) + "-" + std::to_string(last_texture_entry) +
                                ")");
    gfx::TextureHandle& slot = textures[index - first_texture_entry];
    // A load that gives the invalid handle is not remembered, so the next request loads again.
    if (!gfx::is_valid(slot)) slot = load_texture(index);
    return slot;
}

gfx::TextureHandle load_texture(int index) {
    unsigned size = 0;
    // The entry is chosen at load time, so switching the flag later does not change slots already
    // filled.
    const void* data = system::get_packfile().read(g_trivial_textures ? trivial_texture_entry : index, size);
    return load_texture(data, size);
}

gfx::TextureHandle load_texture(const void* data, std::size_t size) {
    std::uint64_t flags = 0;
    try {
        flags = gfx::read_ktx_flags(data, size);
    } catch (const gfx::KtxError&) {
        throw CorruptFile();
    }
    // The container is copied for the renderer, so the pack's buffer need not outlive this call.
    return gfx::create_texture(gfx::copy(data, std::uint32_t(size)), flags, 0, nullptr);
}

void cleanup_textures() {
    for (gfx::TextureHandle& slot : textures) {
        if (gfx::is_valid(slot)) gfx::destroy(slot);
        slot = {};
    }
}

}  // namespace qar
