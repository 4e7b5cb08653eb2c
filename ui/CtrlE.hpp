#pragma once
// The play-test toggle between the editor and play for the player's own
// levels: "editor" from the playing page, "playing" from the editor page.
namespace qar {

class Page;

// Only for own levels. Goes back when the wanted page lies directly below
// the top of the stack; otherwise the top entry becomes that page. Either
// way the stack keeps its depth.
void CtrlE(Page& page, const char* name);

}  // namespace qar
