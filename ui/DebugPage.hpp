#pragma once
// Developer aids: the page "debug" plots the renderer's per-frame waiting
// times and switches vsync (registered; nothing navigates to it), and the
// overlay lists the navigation stack, the pause state and the quest's story
// flags over stacked bars of the profiler's section times (nothing calls it).
#include <string>
#include <vector>

#include "ui/Page.hpp"

namespace qar {

class DebugPage : public Page {
public:
    static constexpr int history_size = 60;

    struct Waits {
        double render = 0;  // seconds the main thread waited for the render thread
        double submit = 0;  // seconds spent waiting in frame submission
    };
    Waits stats_history[history_size];
    int history_index = 0;

    bool wants_pause() override { return false; }
    void process(float dt) override;
    bool key_down(Key key) override;
    void ui() override;
    void cancel() override;
};

// The name of this overlay is not the renderer's DebugDraw (its
// developer line drawing), which it would otherwise clash with.
namespace DebugOverlay {

// One profiler section: its name and its last 60 frame times in seconds.
struct Section {
    std::string name;
    std::vector<double> history;
};

// The overlay's 18 colours, by section number modulo 18.
extern const vg::Color palette[18];

void draw(vg::Context* ctx, const std::vector<Section>& sections = {});
// Does nothing.
void process(float dt);

}  // namespace DebugOverlay

}  // namespace qar
