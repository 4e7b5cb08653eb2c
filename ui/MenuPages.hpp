#pragma once
// The pages reached from the main menu or the pause pages: "options" (a
// row of choices per registered option), "controls" (the key and
// controller bindings of the eight game controls) and "credits" (the roll
// after the campaign's last level). Options and controls opened over a
// paused level ("?inline") dim the game instead of drawing the title.
#include <string>

#include "shell/Controls.hpp"
#include "ui/Page.hpp"

namespace qar {

class OptionsPage : public Page {
public:
    bool is_inline = false;
    bool restart_note = false;  // a renderer choice was changed on this visit

    void enter(const char* arg) override;
    using Page::enter;
    void process(float dt) override;
    void ui() override;
    void cancel() override;
};

// "J00" to "J31".
extern const char* const ui_button_names[32];

class ControlsPage : public Page {
public:
    static constexpr int slots_per_row = 3;

    struct Slot {
        std::string label;  // empty: no binding shown
        int key_code = 0;   // 0 for a button slot
        int button = 0;     // 0 for a key slot
    };
    struct ControlRow {
        Slot slots[slots_per_row];
        Control::Enum control = Control::None;
        const char* name = "";
    };

    int row_count = 8;
    ControlRow rows[8];
    int editing_row = -1, editing_slot = -1;
    char prompt[64] = {};
    bool is_inline = false;

    void enter(const char* arg) override;
    using Page::enter;
    void process(float dt) override;
    bool key_down(Key key) override;
    void mouse_up(Mouse m) override;
    bool button_down(int button) override;
    void ui() override;
    void cancel() override;

private:
    bool is_editing() const { return editing_row >= 0; }
    void stop_slot_editing() { editing_row = editing_slot = -1; }
    // Removes the edited slot's binding and empties it.
    void unbind_edited_slot();
    void show(int row, Slot slot);
};

class CreditsPage : public Page {
public:
    float roll_y = 0;
    float leave_at = 0;  // the page's time at which it leaves; 0 while not leaving

    using Page::enter;
    void enter() override;
    void process(float dt) override;
    bool key_down(Key key) override;
    void cancel() override;
};

}  // namespace qar
