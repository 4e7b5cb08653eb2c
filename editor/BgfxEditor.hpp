#pragma once
// The editor the program runs: the model with the drawing side's camera and
// palette. Stand-in until the editor camera lands: no window point hits a
// cell and panning does nothing.
#include "editor/Editor.hpp"

namespace qar {

class BgfxEditor : public Editor {
public:
    using Editor::Editor;
    bool project(int, int, GridRef&) override { return false; }
    void pan(int, int) override {}
};

}  // namespace qar
