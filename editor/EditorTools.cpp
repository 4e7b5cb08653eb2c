/*
 * Binds the four left-button tools to editor operations: paint, pickup and fill act on the cell
 * projected under the mouse, and pan moves by the event's movement.
 */
#include "editor/EditorTools.hpp"

#include "editor/Editor.hpp"

namespace qar {

namespace {

// A press the camera cannot place stays on the origin's cell.
GridRef cell_under(const ToolEvent& e) {
    GridRef cell{0, 0};
    e.editor->project(e.mouse->x, e.mouse->y, cell);
    return cell;
}

}  // namespace

void do_paint(const ToolEvent& e) { e.editor->paint(cell_under(e), e.editor->get_brush()); }
void do_pan(const ToolEvent& e) { e.editor->pan(e.dx, e.dy); }
void do_pickup(const ToolEvent& e) { e.editor->pickup(cell_under(e)); }
void do_fill(const ToolEvent& e) { e.editor->fill(cell_under(e)); }

// The order must follow ToolIndex, which indexes this array; Draw has no key that lends it.
const Tool tools[ToolIndex::Count] = {
    {"Draw", nullptr, do_paint, KeyCodes::Unknown},
    {"Pan", "Space", do_pan, KeyCodes::Space},
    {"Pickup", "Alt", do_pickup, KeyCodes::Alt},
    {"Fill", "Shift", do_fill, KeyCodes::Shift},
};

}  // namespace qar
