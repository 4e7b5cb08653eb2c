#pragma once
// The program-wide cache of level thumbnails drawn by the level lists and
// the level page: a page asks for a level's preview in a rectangle and gets
// it, or a placeholder while it is rendered off-screen, at most one per
// frame, from the user interface's frame before any page draws.
#include <cstdint>

#include "engine/Level.hpp"
#include "vg/vg.hpp"

namespace qar {

class PreviewImage {
public:
    static constexpr int slot_count = 128;
    static constexpr int size = 512;  // previews are size x size
    static constexpr std::uint16_t no_texture = 0xFFFF;

    // What draw reports. Unavailable: a download of the level failed; the
    // preview says whether it is tried again.
    enum Result { Placeholder = 1, Drawn = 2, TooNew = 3, Unavailable = 4 };
    // Slot images that are not images.
    enum { Waiting = -1, Corrupt = -2 };

    struct Slot {
        std::uint8_t key[16] = {};  // all zero: free
        Level level;
        int image = 0;  // 0 none, Waiting, Corrupt, or an image of the drawing layer
        std::uint16_t texture = no_texture;
        float created = 0;
        bool failed = false;  // waiting, but not rendered when tried: tried again after the next claim
    };

    static Slot cache[slot_count];
    static int evict_id;
    static bool cache_dirty;
    static float time;

    // Draws the level's preview or a placeholder in the rectangle.
    static int draw(vg::Context* ctx, float x, float y, float w, float h, Level level);
    // Advances the clock and renders at most one waiting preview.
    static void process(vg::Context* ctx, float dt);
    // Frees the level's slot so that its preview is rendered again.
    static void invalidate(vg::Context* ctx, Level level);
    static void evict(vg::Context* ctx, int slot);
    // Empties the cache and its clock, as at start-up.
    static void reset(vg::Context* ctx);

    // The identity a level's preview is kept under: the instance name of
    // own levels and local edits (a level saved as a new instance gets a
    // new preview), otherwise the level identifier.
    static void key_of(Level level, std::uint8_t (&key)[16]);
};

}  // namespace qar
