#pragma once
// The modal message box drawn over every page, in the 800 x 450 canvas: it
// opens with an animation, reveals its text one byte at a time and closes on
// the next key or controller button once the whole text has stood in sight
// for a second. While it is shown it takes every key and button before the
// page: a key hurries the reveal, but never closes the box before then.
#include "shell/Key.hpp"
#include "vg/vg.hpp"

namespace qar {

class Message {
public:
    static constexpr int max_rows = 4;

    vg::Context* ctx = nullptr;
    vg::TextRow rows[max_rows] = {};
    const char* shown_end[max_rows] = {};  // per row, the end of its revealed part
    int row_count = 0;
    float phase_time = 0;
    float scale = 0;    // opening scale, 0 to 1
    bool done = false;  // the whole text is revealed
    bool visible = false;
    float step = 0.05f;  // seconds per revealed byte
    float clock = 0;     // seconds while visible (drives the pulse)
    float in_sight = 0;  // seconds the whole text has stood uncovered
    bool covered = false;  // the screen's wipe or fade lay over it in the last frame
    int phase = 0;         // 0 opening, 1 pause, 2 revealing
    const char* msg_text = nullptr;  // kept, not copied: the caller keeps it alive
    bool new_text = false;

    // Binds the box to the context and publishes it in x_message.
    void init(vg::Context* context);
    void setText(const char* text);
    bool is_visible() const { return visible; }
    // One frame; `covered_now`: the screen's wipe or fade lies over the
    // interface now, wholly or in part.
    void process(float dt, bool covered_now = false);
    // Draws the box in the 800 x 450 canvas of a window of that size,
    // whatever transform, clip and alpha the page left.
    void draw(int window_width, int window_height);
    bool key_down(Key key);
    bool button_down(int button);
    // Whether a key or button closes the box now; the pulsing square shows
    // exactly then. Keys the player still presses for the game as a box
    // opens, and keys while the screen is wiped, must not close it unread:
    // the whole text must have stood uncovered for a second first.
    bool closable() const;

private:
    bool take_input();
};

extern Message* x_message;
void x_show_message(const char* text);
bool x_message_ok();
bool x_message_visible();

}  // namespace qar
