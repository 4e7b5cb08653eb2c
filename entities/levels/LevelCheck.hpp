#pragma once
// The level checker: what a designer wants to know about a puzzle before it
// ships. It plays the level's solution, then searches the level breadth
// first over the running game's own rules, one move at a time (each of the
// four directions, a wait of one move, pick up or drop, use the item), with
// every reached state told apart by its map bytes and by whom the player
// steers (a possessed warg). From the searched states
// it tells the shortest win it found and the states from which no win can
// be reached any more (dead states: the level can be failed). A death is a
// dead state; leaving the level any other way than its goal (back out
// through an entrance) is no win and no loss.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "entities/levels/TextLevel.hpp"

namespace qar {
class Game;
}

namespace qar::levels {

struct SearchLimits {
    // The search stops expanding once it has seen this many states.
    int max_states = 20000;
};

// What the game holds before a built-in level begins (the progress a player
// has, the hub's entrance): applied to the game just before the campaign's
// scripts turn the start.
using StartSetup = std::function<void(Game&)>;

struct LevelCheck {
    int solution_moves = 0;  // moves of the solution line, waits not counted
    // The solution reaches the level's goal: a win, or for a level whose
    // solution leaves it through an entrance (the hub's chain: no exit,
    // no goal), leaving it the way the solution leaves.
    bool solution_wins = false;
    bool goal_is_leaving = false;

    int states = 0;         // distinct states seen
    bool complete = false;  // every reachable state was expanded: no state was cut off by the budget
    int depth = 0;          // every move string of at most this many moves was tried

    // The shortest win the search found (a wait of one move counts as a
    // move), replayed from the start to be sure; empty when none was found.
    std::vector<Move> shortest_win;
    bool found_win = false;

    // States from which the searched moves reach no win and no state left
    // unexpanded: provably lost. The deaths are among them.
    int dead_states = 0;
    int deaths = 0;             // distinct states in which the level ended lost
    std::vector<Move> to_dead;  // the shortest way into one of them

    // The start's cells that are not plain wall, entrance or void, and the
    // rows holding any of them: how much room the level gives.
    int open_cells = 0;
    int open_rows = 0;

    // The kinds the level's map holds, as written and as the level's
    // scripts turn them at the start.
    std::set<std::string> kinds;

    // For a start with a solution of its own (a side door of a level the hub
    // enters from several sides): the moves of the solution from the level's
    // own start. The level is its puzzle from every door, so the win from
    // this one is held to it. 0 from the level's own start.
    int own_start_moves = 0;

    // The shortest win found that leaves a hard ball on the map: the quest
    // counts a site's ball only for a win that holds it. Empty when every
    // win takes the ball (or the level has none).
    std::vector<Move> win_leaving_hard_ball;

    // A win shorter than the solution: the level has a hole.
    bool has_shortcut() const { return found_win && int(shortest_win.size()) < solution_moves; }
    // The search went as deep as the solution is long.
    bool searched_past_solution() const { return complete || depth >= solution_moves - 1; }
};

// Checks a text level; `level_number` > 0 applies the campaign's level
// scripts of that built-in level to the start, as the game does. Throws
// LevelError for a level that does not compile or has no solution.
// `solution_from` names the hub marker whose "solution-from" line is the
// solution from this start (the "solution" line when empty or missing).
LevelCheck check_level(const std::string& text, int level_number, const SearchLimits& limits = {},
                       const StartSetup& setup = {}, const std::string& solution_from = "");

// A move list as a move string ("R R w9 P").
std::string move_string(const std::vector<Move>& moves);

// What the levels README says of a level: whether it is a tutorial, and
// for a level whose state space is large, the search budget it needs and
// why its search may stop there (empty: it must finish). A start that is a
// passage (a way back through a level already won) asks for no puzzle.
struct LevelRow {
    bool tutorial = false;
    int search_states = 0;  // 0: the checker's default budget
    std::string cut_off;
    bool passage = false;
};

// A side door's shortest win is much shorter than the level's own
// solution, and so the door an easy way round the puzzle, when it takes
// fewer than three quarters of that solution's moves.
bool much_shorter(int door_moves, int own_start_moves);

// What keeps a checked level from shipping, one line each; none when it
// may ship. Only a tutorial or a passage may be impossible to fail, and
// only a passage may be much shorter from its door than from the level's
// own start. A win must take the level's hard ball. A search that the
// budget cut off proves nothing either way: it is a fault unless the row
// says why it is allowed.
std::vector<std::string> level_faults(const LevelCheck& check, const LevelRow& row);

// The levels the tables of the levels README name: a row whose "tutorial"
// column says "yes" is a tutorial; a table with a "search states" column
// gives budgets, and its next column why the search may stop there.
std::map<int, LevelRow> read_level_table(const std::string& markdown);

}  // namespace qar::levels
