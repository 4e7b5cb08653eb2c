// Binds the hub module to the program: it draws through the renderer and
// its interface events reach the user interface. Linked whole into the
// program, so that this registration runs at start-up.
#include "hub/OverworldCanvas.hpp"
#include "campaign/OverworldModule.hpp"
#include "ui/GUI.hpp"

namespace qar::overworld {

namespace {

const bool g_bound = [] {
    g_hub_canvas = &renderer_canvas();
    g_hub_gui_event = &GUI::event;
    return true;
}();

}  // namespace

}  // namespace qar::overworld
