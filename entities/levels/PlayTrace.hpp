#pragma once
// What a headless play shows of the rules at work, for `qartool play` and
// the rule tests: the trace of every game event signal raised, and the state
// of the level at a tick. Both are plain text, one fact a line, so that a
// test can compare them whole and a reader can diff them.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qar {
class Game;
}

namespace qar::levels {

// Listens to every game event signal while it lives and keeps one line per
// raise: "tick T NAME ARG...". Entities show as "Kind@x,y" (their cell),
// cells as "x,y", kinds by name. The signals are program-wide, so only one
// trace should listen at a time.
class SignalTrace {
public:
    explicit SignalTrace(const Game& game);
    ~SignalTrace();
    SignalTrace(const SignalTrace&) = delete;
    SignalTrace& operator=(const SignalTrace&) = delete;

    const std::vector<std::string>& lines() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// The level's state, in this order:
//   tick T
//   counters bullets B diamonds D enemies E team1 A team2 B
//   mover KIND CX,CY at X,Y facing F carries KIND speed S [moving D N]
//   bullet CX,CY at X,Y velocity VX,VY [phased]
//   beam CX,CY back B out O
// CX,CY is the cell; X,Y the fine position (4096 units to a cell, the cell's
// centre at a multiple of 4096). Directions are U, L, D, R or none; a mover
// that carries nothing "carries none"; speed is ticks per move, and a mover
// under way tells its direction and the ticks left. Entities are listed cell
// by cell, rows from the lowest y upward, each cell in list order.
void write_state(std::ostream& out, Game& game);
std::string state_text(Game& game);

}  // namespace qar::levels
