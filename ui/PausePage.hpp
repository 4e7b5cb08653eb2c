#pragma once
// "pause": pushed by the playing page on the Menu control; dims the game
// and offers Continue, Restart, Clear Save (only with a save point), Options
// and Quit. It sits directly above the playing page's stack entry.
#include "ui/Page.hpp"

namespace qar {

class PausePage : public Page {
public:
    bool has_save = false;

    using Page::enter;
    void enter() override;
    void process(float dt) override;
    bool key_down(Key key) override;
    void ui() override;
    void cancel() override;

    void clear_save();
};

}  // namespace qar
