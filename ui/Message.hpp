#pragma once
// The modal message box drawn over every page, in the 800 x 450 canvas: it
// opens with an animation, reveals its text one byte at a time and closes on
// the next key or controller button once the whole text is shown and has
// stood long enough to be read. While it is shown it takes every key and button before the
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
    float shown = 0;     // seconds since this text was set
    int phase = 0;       // 0 opening, 1 pause, 2 revealing
    const char* msg_text = nullptr;  // kept, not copied: the caller keeps it alive
    bool new_text = false;

    // Binds the box to the context and publishes it in x_message.
    void init(vg::Context* context);
    void setText(const char* text);
    bool is_visible() const { return visible; }
    void process(float dt);
    // Draws the box in the 800 x 450 canvas of a window of that size,
    // whatever transform, clip and alpha the page left.
    void draw(int window_width, int window_height);
    bool key_down(Key key);
    bool button_down(int button);
    // Seconds from the text being set until a key may close the box: the
    // reveal at its own pace and a second more, however fast it was hurried.
    float reading_seconds() const;

private:
    bool take_input();
};

extern Message* x_message;
void x_show_message(const char* text);
bool x_message_ok();
bool x_message_visible();

}  // namespace qar
