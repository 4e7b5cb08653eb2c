#pragma once
// A view that shows nothing and answers every call with nothing: tests of
// the loop, the step driver, the pages and the editor override only what
// they watch.
#include <string>

#include "engine/View.hpp"

namespace qar::test {

class QuietView : public View {
public:
    std::string get_name() const override { return "test"; }
    std::string get_caps() const override { return {}; }
    void* get_window_handle() const override { return nullptr; }
    void start() override {}
    void stop() override {}
    void show_game() override {}
    void show_menu(const std::string&) override {}
    void show_overworld() override {}
    void do_step(float) override {}
    void interpolate(float) override {}
    void do_frame(float) override {}
    void enable_tracking() override {}
    void disable_tracking() override {}
    Map* get_map() const override { return nullptr; }
};

}  // namespace qar::test
