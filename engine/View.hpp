#pragma once
// The interface between the game and whatever presents it. The base class
// owns the fixed-step driver (1/60 s steps at an adjustable speed) and the
// per-frame timers; everything else is the presenting view's own.
#include <boost/function.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/grid.hpp"
#include "shell/Controls.hpp"

namespace qar {

class Map;

class View {
public:
    View() = default;
    // Views live for the whole run and are never destroyed.
    virtual ~View() = default;

    virtual std::string get_name() const = 0;
    virtual std::string get_caps() const = 0;
    virtual void* get_window_handle() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void show_game() = 0;
    virtual void show_menu(const std::string& name) = 0;
    virtual void show_overworld() = 0;
    // The fixed-step driver: turns frame times into do_step calls. The time
    // already run by advance() in this frame is not run again.
    virtual void process(float dt);
    virtual void do_step(float dt) = 0;
    virtual void interpolate(float fraction) = 0;
    virtual void do_frame(float dt) = 0;
    virtual void enable_tracking() = 0;
    virtual void disable_tracking() = 0;
    virtual void set_edit_mode(bool) {}
    virtual void set_palette(bool) {}
    virtual void scroll_palette(float) {}
    virtual Map* get_map() const = 0;
    virtual void retrack_all() {}
    virtual void debug_key_pressed(int) {}
    virtual void fade_in(float) {}
    virtual void fade_out(float) {}
    virtual void ui_event(const char*) {}
    virtual void set_swatch_visible(bool) {}
    virtual void set_swatch_rect(int, int, int, int) {}
    virtual void handle_input_direction(Direction) {}
    virtual void handle_input_control(Control::Enum) {}
    virtual void draw_preview(Map*, int, int, void**, unsigned long*) {}

    // Clamped to -10..10. Speed n > 0 runs n steps per 1/60 s; n <= 0 runs
    // one step every 2 - n periods.
    void set_speed(int n);
    int get_speed() const { return speed_; }

    // Input takes effect at the step of the moment it was made, whatever the
    // frame rate: before handing over an input, the desktop runs the steps
    // owed up to its moment with advance(), and it hands over input that
    // has to wait (a release in the same step as its press) from the hook
    // that is called before every step with the moment of that step. The
    // moments are on the driver's clock: the time handed to it so far.
    void advance(float dt);
    void set_before_step(std::function<void(double moment)> hook) { before_step_ = std::move(hook); }
    static double driver_clock();
    static std::uint64_t steps_taken();
    // The driver's shared state as at start-up (for tests that run several
    // loops in one process).
    static void reset_driver();

    void add_timer(const boost::function<void(float)>& timer) { timers_.push_back(timer); }
    // Calls every timer in the order added.
    void process_timers(float dt);

private:
    void run(float dt);

    std::vector<boost::function<void(float)>> timers_;
    std::function<void(double)> before_step_;
    int speed_ = 1;
};

}  // namespace qar
