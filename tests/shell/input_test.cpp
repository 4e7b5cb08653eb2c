/*
 * Drives qar::Input with presses and releases and checks which single direction it resolves from
 * the held controls, and when it calls the listener. Each case starts with a fresh Input and
 * Recorder. After every step the case expects exactly one more notification, and its value must
 * match get_direction(). The later tests show which events make no call at all, and that
 * update_direction calls the listener every time, whether or not the direction changed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Input.hpp"

using qar::Control::Enum;
using qar::Direction;
namespace Control = qar::Control;

namespace {

// Keeps every direction handed to the listener, in order, so a test can compare the whole sequence
// of calls and not only the last one.
struct Recorder : qar::Input::Listener {
    std::vector<Direction> seen;
    void direction_changed(Direction d) override { seen.push_back(d); }
};

// One event of a case: a press or release of control, plus the direction expected from the
// listener's latest call and from get_direction().
struct Step {
    bool down;
    Enum control;
    Direction resolved;  // what the listener hears after this step
};

TEST(InputResolve, HeldDirections) {
    const Direction up = Direction::up, down = Direction::down, left = Direction::left, right = Direction::right,
                    nowhere = Direction::nowhere;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"left then right cancel; releasing left gives right",
         {{true, Control::Left, left}, {true, Control::Right, nowhere}, {false, Control::Left, right}}},
        {"newest wins; releasing it gives the older again",
         {{true, Control::Up, up}, {true, Control::Left, left}, {false, Control::Left, up}}},
        {"three held: the one whose opposite is free",
         {{true, Control::Up, up}, {true, Control::Left, left}, {true, Control::Down, left}}},
        {"all four: nowhere; releasing one gives its opposite",
         {{true, Control::Up, up}, {true, Control::Left, left}, {true, Control::Down, left},
          {true, Control::Right, nowhere}, {false, Control::Left, right}}},
        {"release of the last held",
         {{true, Control::Down, down}, {false, Control::Down, nowhere}}},
    };
    for (const Case& c : cases) {
        qar::Input input;
        Recorder rec;
        input.set_listener(&rec);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            s.down ? input.on_control_down(s.control) : input.on_control_up(s.control);
            // ASSERT stops the whole test here, because with no call or with extra calls, back()
            // would hold another step's value.
            ASSERT_EQ(rec.seen.size(), i + 1) << c.name;
            EXPECT_EQ(rec.seen.back(), s.resolved) << c.name << " step " << i;
            EXPECT_EQ(input.get_direction(), s.resolved) << c.name;
        }
    }
}

TEST(InputResolve, IgnoredControlsDoNotCallTheListener) {
    qar::Input input;
    Recorder rec;
    input.set_listener(&rec);
    input.on_control_up(Control::Up);  // nothing held
    input.on_control_down(Control::Up);
    input.on_control_down(Control::Up);  // already held
    input.on_control_down(Control::PickupDrop);
    input.on_control_down(Control::None);
    input.on_control_up(Control::Left);  // not held
    input.on_control_up(Control::Menu);
    // Of the seven events, only the first press of Up is heard.
    EXPECT_EQ(rec.seen, std::vector<Direction>{Direction::up});
}

TEST(InputResolve, UpdateDirectionTellsTheListenerEvenWithoutChange) {
    qar::Input input;
    Recorder rec;
    input.update_direction();  // no listener: nothing to call
    input.set_listener(&rec);
    // Two identical calls still give two notifications, and the call with false is heard as
    // nowhere.
    input.update_direction(Direction::right, true);
    input.update_direction(Direction::right, true);
    input.update_direction(Direction::right, false);
    input.update_direction();
    EXPECT_EQ(rec.seen, (std::vector<Direction>{Direction::right, Direction::right, Direction::nowhere,
                                                Direction::nowhere}));
}

}  // namespace
