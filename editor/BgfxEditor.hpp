#pragma once
// The editor the program runs: the model (editor/Editor.hpp) with the
// drawing side's camera and palette. Window points become cells through the
// game camera, which this editor pans and zooms; the palette is hovered and
// picked on its own camera (editor/Palette.hpp). Making it installs the
// palette into the view.
#include "editor/Editor.hpp"

namespace qar {

class BgfxEditor : public Editor {
public:
    explicit BgfxEditor(Game* game);
    ~BgfxEditor() override;

    // The nearest cell to the ground point under the window point.
    bool project(int x, int y, GridRef& out) override;
    // Moves the view so that the level follows a mouse movement.
    void pan(int dx, int dy) override;
    // The camera height in steps of 4 within 8 to 20.
    void zoom_in() override;
    void zoom_out() override;
    void track_palette(int x, int y) override;
    bool pick_palette(int x, int y, const Archetype*& out) override;
};

}  // namespace qar
