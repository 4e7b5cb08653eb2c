#pragma once
// The pages that carry a level from its start to its end: "ready" shows a
// card while the game stands paused and gives way to "playing" at the first
// key; "playing" runs the game and leaves when the level ends; "replaying"
// plays back a replay of the level service with a control panel.
#include <string>

#include "engine/Game.hpp"
#include "engine/Input.hpp"
#include "engine/Replay.hpp"
#include "ui/Page.hpp"

namespace qar {

class GetReadyPage : public Page {
public:
    float elapsed = 0;
    std::string title;
    std::string author;
    std::string country;

    bool wants_cursor() override { return false; }
    void enter(const char* arg) override;
    using Page::enter;
    void process(float dt) override;
    bool key_down(Key key) override;
    void ui() override;

private:
    void campaign_card();
    void level_card();
};

class PlayingPage : public Page, public Input::Listener {
public:
    float end_timer = 0;
    float wipe_timer = 0;
    LevelResult result;

    bool wants_pause() override { return false; }
    bool wants_cursor() override { return false; }
    void enter(const char* arg) override;
    using Page::enter;
    void process(float dt) override;
    bool key_down(Key key) override;
    bool key_up(Key key) override;
    void event(const char* name, const char* data) override;
    std::string debug_command(std::string command) override;
    void direction_changed(Direction d) override;

    bool handle_control_down(Control::Enum control);
    static float wipe_curve(float t) { return t; }

private:
    void level_ended(const LevelResult& r);
};

class ReplayingPage : public Page {
public:
    // What the replay is shown with: the level's title and author.
    struct LevelMeta {
        std::string title;
        std::string author_name;
    };

    Replay replay;
    int instance = 0;
    int play_version = 0;
    int play_id = 0;
    LevelMeta level_meta;
    std::string player_name;
    float end_timer = 0;
    float wipe_timer = 0;
    float panel_hold = 0;
    float panel_y = 450;  // 385 fully shown, 450 hidden
    bool started = false;
    bool panel_hover = false;  // the pointer is over the panel zone

    void enter(const char* arg) override;
    using Page::enter;
    void process(float dt) override;
    bool key_down(Key key) override;
    bool mouse_down(Mouse m) override;
    void mouse_move(Mouse m) override;
    void event(const char* name, const char* data) override;
    void ui() override;
    void cancel() override;

    void draw_info();
    void toggle_playback();
    static float wipe_curve(float t) { return t; }
};

}  // namespace qar
