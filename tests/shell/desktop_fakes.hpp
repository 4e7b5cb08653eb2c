#pragma once
// Recording stand-ins for the user interface facade and audio switches, so
// the shell's routing can be tested without them (the tests link the desktop
// library without the user interface and audio libraries).
#include <string>
#include <vector>

namespace qar::test {

struct Calls {
    std::vector<std::string> gui;  // "key_down 27", "button_down 5", "wheel 1.5 -2", ...
    bool consume_keys = false;
    std::vector<std::pair<bool, bool>> audio;  // configure(effects, music)
};

extern Calls calls;

}  // namespace qar::test
