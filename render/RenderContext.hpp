#pragma once
// Render contexts: Main (the window), Swatch (the editor's brush preview) and
// Preview (level thumbnails). A context is a block of fourteen consecutive
// renderer views, one per pass; drawing code addresses a pass as the current
// context's first view plus the pass index, so the same drawing works in
// every context.
namespace qar {

struct RenderContext {
    enum Enum { Main, Swatch, Preview, Count };
    // 0 Main, 1 Swatch, 2 Preview.
    static thread_local int id;
    // The renderer view of the current context's first pass: 14 * id.
    static thread_local int offset;

    // Makes a context current: its id and its first view.
    static void select(int context_id);
    // "Main", "Swatch" or "Preview".
    static const char* name(int context_id);
};

struct Pass {
    enum Enum {
        Objects,
        Shadows,
        GlowingTransparent,
        CompToGlow,
        ShadowBuffer,
        GlowToComp,
        TransparentObjects,
        GlowToBlur,
        Utility,
        Overlay,
        CompToBackBuf,
        NVGUI,
        Swatch,
        Wipe,
        Count
    };
    // The pass's part of its renderer views' names ("Objects", ..., "Wipe").
    static const char* name(int pass);
};

}  // namespace qar
