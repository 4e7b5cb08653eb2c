#pragma once
// Textures from the asset pack: KTX containers (entries 240-541) with the
// program's own sampling flags in their key/value data, created once per
// entry and kept in a cache by entry number.
#include <cstddef>

#include "gfx/gfx.hpp"

namespace qar {

constexpr int first_texture_entry = 240;
constexpr int last_texture_entry = 541;
// Loaded in place of every requested texture under "--trivial-textures": a 4 x 4 texture.
constexpr int trivial_texture_entry = 501;

// The cache: slot i holds the texture of entry first_texture_entry + i, or
// the invalid handle while it is not loaded.
extern gfx::TextureHandle textures[last_texture_entry - first_texture_entry + 1];

// While set, every texture request loads the trivial texture instead of the
// requested entry and caches it under the requested entry.
extern bool g_trivial_textures;

// The cached texture of a pack entry, loaded on first request. An entry
// outside 240-541 is not a texture: std::out_of_range.
gfx::TextureHandle get_texture(int index);

// Loads a texture entry (the trivial one while g_trivial_textures is set),
// bypassing the cache. A container the flags cannot be read from throws
// CorruptFile; a container the renderer cannot use gives the invalid handle.
gfx::TextureHandle load_texture(int index);

// The loader's body for a KTX container already in memory: the flags from its
// key/value data, then the texture from a copy of the whole container.
gfx::TextureHandle load_texture(const void* data, std::size_t size);

// Destroys every cached texture and empties the cache; the view calls it when it stops.
void cleanup_textures();

}  // namespace qar
