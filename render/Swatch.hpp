#pragma once
// The swatch: while the level editor is open, the brush drawn alone into a
// small off-screen image (the Swatch render context), pasted into the window
// as a square of pixels.
#include "gfx/gfx.hpp"

namespace qar {

class Swatch {
public:
    bool visible = false;
    int x = 0, y = 0;  // the window pixel it is centred on, origin top left
    int w = 0, h = 0;  // its size in pixels, also its frame buffer's
    bool dirty = false;
    gfx::FrameBufferHandle framebuffer;

    void set_visible(bool on) { visible = on; }
    // A changed rectangle makes the frame buffer again before the next drawing.
    void set_rect(int x, int y, int w, int h);
    // Colour BGRA8 (sampled clamped) and depth D16, owned by the frame buffer.
    void create_framebuffer();
    // Draws the brush into the frame buffer; runs after the frame is
    // submitted, so what it records shows with the next frame.
    void update();
    // Pastes the frame buffer's colour into the window.
    void draw();
    // Whether the editor shows the swatch: edit mode, visible, no palette.
    bool shown() const;
};

}  // namespace qar
