#pragma once
// The main loop's turn on the running game without drawing: a fake clock,
// a view that steps the game, the playing page's part of the input, and a
// corridor level to walk along.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/FrameLoop.hpp"
#include "desktop/events.hpp"
#include "desktop_fakes.hpp"
#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/Input.hpp"
#include "engine/Level.hpp"
#include "engine/Replay.hpp"
#include "engine/View.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "tests/engine/quiet_view.hpp"

namespace qar::test {

class FakeClock final : public LoopClock {
public:
    double t = 100.0;  // the clocks started long before the loop
    std::vector<double> waits;
    double seconds() override { return t; }
    std::uint32_t event_ms() override { return std::uint32_t(t * 1000.0 + 0.5); }
    void wait(double s) override {
        waits.push_back(s);
        t += s;
    }
};

// What the renderer's view does with the game in each step, without drawing.
class GameView final : public QuietView {
public:
    explicit GameView(Game& game) : game_(game) {}
    void do_step(float dt) override { game_.process(dt); }
    void do_frame(float dt) override { process(dt); }
    Map* get_map() const override { return game_.get_map(); }

private:
    Game& game_;
};

// The playing page's part: held directions go to the game; each new
// direction notes where the player stood.
class Playing final : public Input::Listener {
public:
    explicit Playing(Game& game) : game_(game) {}
    std::vector<GridRef> squares_at_press;
    void direction_changed(Direction d) override {
        if (d != Direction::nowhere && game_.get_player())
            squares_at_press.push_back(game_.get_player()->get_position().square());
        game_.on_directional_input(d);
    }

private:
    Game& game_;
};

struct Played {
    std::vector<GridRef> squares_at_press;
    GridRef end_square{0, 0};
    LevelResult result;
    Replay replay;  // the whole recording
};

// Plays `level` through the loop at `fps` frames a second for `seconds` or
// until it ends; `before_turn` runs before each turn, the clock moved on.
inline Played play_loop(Level level, FakeClock& clock, FrameLoop::Poll poll, double fps, double seconds,
                        const std::function<void()>& before_turn = {}) {
    View::reset_driver();
    Game game;
    game.set_level(level, false);
    GameView view(game);
    Playing playing(game);
    g_input.set_listener(&playing);
    Played run;
    {
        FrameLoop loop(view, clock, std::move(poll), handle_event);
        const double end = clock.t + seconds;
        while (clock.t < end && !(game.result.flags & LevelResult::Ended)) {
            clock.t += 1.0 / fps;
            if (before_turn) before_turn();
            loop.turn();
        }
    }
    g_input.set_listener(nullptr);
    calls = {};
    run.squares_at_press = playing.squares_at_press;
    if (game.get_player()) run.end_square = game.get_player()->get_position().square();
    run.result = game.result;
    run.replay = levels::recorded_replay(game);
    return run;
}

// A corridor of 40 cells with the player at its west end, facing east.
inline const levels::BytesLevel& corridor() {
    static const levels::BytesLevel level("corridor.txt", levels::compile_level_bytes(
                                                              "version 17\n"
                                                              "title Corridor\n"
                                                              "legend\n"
                                                              ". Floor\n"
                                                              "# Wall\n"
                                                              "P Floor Player(facing=R)\n"
                                                              "grid\n" +
                                                              std::string(42, '#') + "\n#P" + std::string(39, '.') +
                                                              "#\n" + std::string(42, '#') + "\nend\n"));
    return level;
}

}  // namespace qar::test
