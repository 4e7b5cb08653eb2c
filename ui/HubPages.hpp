#pragma once
// "overworld" shows the hub, passes keys and held directions to it, opens
// "overworld-pause" on the Menu control and starts a built-in level when the
// hub reports one selected or approached; "overworld-pause" is a small menu
// over the dimmed hub.
#include <string>

#include "engine/Input.hpp"
#include "ui/Page.hpp"

namespace qar {

class OverworldPage : public Page, public Input::Listener {
public:
    int leaving = 0;  // 1 while the page wipes out toward a level
    int target_level = 0;
    float leave_timer = 0;

    bool wants_cursor() override { return false; }
    using Page::enter;
    void enter() override;
    void pushed_from(const char* name) override;
    void popped_from(const char* name) override;
    void process(float dt) override;
    bool key_down(Key key) override;
    bool key_up(Key key) override;
    void event(const char* name, const char* data) override;
    std::string debug_command(std::string command) override;
    void direction_changed(Direction d) override;

    void start_level();
    static float wipe_linear(float t) { return t; }

private:
    void begin_leaving();
};

class OverworldPausePage : public Page {
public:
    void process(float dt) override;
    bool key_down(Key key) override;
    void ui() override;
    void cancel() override;
};

}  // namespace qar
