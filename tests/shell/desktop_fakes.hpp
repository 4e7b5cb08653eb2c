#pragma once
// Recording stand-ins for the user interface facade, the audio switches and
// the desktop's game, so the shell's routing can be tested without them (the
// tests link the desktop library without the user interface and audio
// libraries).
#include <string>
#include <vector>

namespace qar {
class Game;
}

namespace qar::test {

struct Calls {
    std::vector<std::string> gui;  // "key_down 27", "button_down 5", "wheel 1.5 -2", "navigate playing", ...
    bool consume_keys = false;
    std::vector<std::pair<bool, bool>> audio;  // configure(effects, music)
    Game* game = nullptr;                       // what Desktop::get_game returns
};

extern Calls calls;

}  // namespace qar::test
