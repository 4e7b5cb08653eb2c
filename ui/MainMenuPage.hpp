#pragma once
// "main-menu": the entry point after login, with the title picture, the
// version and Play, Options, the level service (offline: the own levels)
// and Quit. The title is drawn by draw_title, shared with the options,
// controls and credits pages.
#include "ui/Page.hpp"

namespace qar {

// The title picture (pack entry 686) over (100, y), 600 x 150.
void draw_title(vg::Context* context, float y);

class MainMenuPage : public Page {
public:
    using Page::enter;
    void enter() override;
    void popped_from(const char* name) override;
    void process(float dt) override;
    void ui() override;
    void cancel() override;
};

}  // namespace qar
