#pragma once
// The user interface's image over the scene. The interface rasterises each
// frame on the CPU (vg); the view uploads what changed into a texture and
// draws it on the back buffer in the NVGUI pass of the Main context.
namespace qar {

// Uploads the interface's last frame and submits it; nothing before its first frame.
void draw_ui_layer();
// Releases the texture (the view stops).
void cleanup_ui_layer();

}  // namespace qar
