/*
 * Tracks which render context the current thread draws in, and gives context and pass names for
 * the renderer's views.
 */
#include "render/RenderContext.hpp"

namespace qar {

thread_local int RenderContext::id = 0;
thread_local int RenderContext::offset = 0;

void RenderContext::select(int context_id) {
    id = context_id;
    // Fourteen views per context: selecting Preview (2) makes Objects view 28 and Wipe view 41.
    offset = Pass::Count * context_id;
}

const char* RenderContext::name(int context_id) {
    static const char* const names[Count] = {"Main", "Swatch", "Preview"};
    return context_id >= 0 && context_id < Count ? names[context_id] : "?";
}

const char* Pass::name(int pass) {
    static const char* const names[Count] = {
        "Objects",         "Shadows",     "GlowingTransparent", "CompToGlow", "ShadowBuffer",
        "GlowToComp",      "TransparentObjects", "GlowToBlur",  "Utility",    "Overlay",
        "CompToBackBuf",   "NVGUI",       "Swatch",             "Wipe"};
    return pass >= 0 && pass < Count ? names[pass] : "?";
}

}  // namespace qar
