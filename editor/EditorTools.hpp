#pragma once
// The editor page's tools for the left mouse button: each turns a press or
// a movement of the held button into an operation of the editor model on
// the cell under the mouse.
#include "shell/Key.hpp"

namespace qar {

class Editor;

struct ToolEvent {
    const Mouse* mouse;  // the event being handled
    int dx, dy;          // movement since the last mouse event; 0 for a press
    Editor* editor;
};

struct Tool {
    const char* name;
    const char* key_label;  // null: no key lends the tool
    void (*operation)(const ToolEvent&);
    int key_code;  // 0 for none
};

void do_paint(const ToolEvent& e);
void do_pan(const ToolEvent& e);
void do_pickup(const ToolEvent& e);
void do_fill(const ToolEvent& e);

namespace ToolIndex {
enum Enum : int { Draw = 0, Pan, Pickup, Fill, Count };
}

// Draw, Pan (Space), Pickup (Alt), Fill (Shift), in toolbar order.
extern const Tool tools[ToolIndex::Count];

}  // namespace qar
