#include "entities/levels/LevelCheck.hpp"

#include <array>
#include <deque>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/MapFile.hpp"
#include "engine/MapUtils.hpp"
#include "engine/grid.hpp"
#include "entities/item.hpp"
#include "entities/levels/PlayLevel.hpp"

namespace qar::levels {

namespace {

// The moves the search tries from every state, in this order; the last two
// only where there is an item to take or use.
const std::array<Move, 7> k_moves = {Move{Move::Up}, Move{Move::Left},       Move{Move::Down},
                                     Move{Move::Right}, Move{Move::Wait, 9}, Move{Move::PickupDrop},
                                     Move{Move::UseItem}};
constexpr int k_moves_without_items = 5;

// Without items P and X would only wait a tick, and splitting every wait
// into ticks would multiply the states of a level with a bullet in flight.
bool has_items(Map* map) {
    bool found = false;
    MapScope scope(map);
    MapUtils::for_all_entities(map, [&](Entity& e) {
        if (dynamic_cast<const Item*>(&e) || e.e_get_inventory()) found = true;
    });
    return found;
}

enum class Outcome : std::uint8_t { Live, Won, Lost, Left };

// A level's goal: its win, or for a level of the hub's chain, leaving it
// the way its solution leaves (back out the way the player came is no win).
struct Goal {
    bool leaving = false;
    Direction direction = Direction::nowhere;
};

Outcome outcome_of(const Game& game, const Goal& goal) {
    const std::uint16_t flags = game.result.flags;
    if (!(flags & LevelResult::Ended)) return Outcome::Live;
    if (flags & LevelResult::Died) return Outcome::Lost;
    if (flags & LevelResult::Entrance)
        return goal.leaving && game.result.direction == goal.direction ? Outcome::Won : Outcome::Left;
    if (flags & LevelResult::Won) return goal.leaving ? Outcome::Left : Outcome::Won;
    return Outcome::Lost;
}

// A state: the map's bytes, and whom the player steers when that is not the
// player (a possessed warg): control lives in the game, not in the map.
struct State {
    std::string bytes;
    std::string control;  // "KIND X Y", or empty
};

State capture(const Game& game) {
    State state{save_map_bytes(game.get_map()), {}};
    const Entity* steered = game.get_player();
    if (steered && steered != game.get_map()->player) {
        const GridRef at = steered->get_position().square();
        state.control = steered->get_archetype()->name + " " + std::to_string(at.x) + " " + std::to_string(at.y);
    }
    return state;
}

// The game never records here, so that no state ever writes a replay or a
// save point; each state is adopted afresh from its map bytes.
void adopt(Game& game, const State& state) {
    std::istringstream in(state.bytes);
    game.set_map(load_map(in).release(), false);
    game.result.flags = 0;
    if (state.control.empty()) return;
    std::istringstream control(state.control);
    std::string kind;
    GridRef at{};
    control >> kind >> at.x >> at.y;
    Entity* steered = nullptr;
    game.get_map()->for_entities_at(at, [&](Entity& e) {
        if (e.get_archetype()->name == kind) steered = &e;
    });
    if (steered) game.set_player(steered);
}

Outcome play(Game& game, const State& from, const std::vector<Move>& moves, const Goal& goal) {
    adopt(game, from);
    play_moves(game, moves);
    return outcome_of(game, goal);
}

// States are told apart by a pair of independent 64-bit hashes of their
// bytes, which keeps the table small enough for large searches.
struct Key {
    std::uint64_t a, b;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::size_t(k.a ^ (k.b * 0x9e3779b97f4a7c15ull)); }
};
// The key leaves out the random generator that ends the bytes: each shot
// and blast draws from it, so that a gun stepped on again and again would
// make every visit a new state. The generator drives only random enemies
// and the spread of bullets and blasts.
Key key_of(const State& state, Map* map) {
    std::ostringstream generator, trailer;
    generator << map->rng;
    write_short_string(trailer, generator.str());
    const std::string_view map_bytes(state.bytes.data(), state.bytes.size() - trailer.str().size());
    std::uint64_t fnv = 0xcbf29ce484222325ull;
    for (const std::string_view part : {map_bytes, std::string_view(state.control)})
        for (const unsigned char c : part) fnv = (fnv ^ c) * 0x100000001b3ull;
    const std::hash<std::string_view> hash;
    return {fnv, hash(map_bytes) ^ (hash(state.control) * 0x9e3779b97f4a7c15ull)};
}

struct Node {
    int parent = -1;
    int move = -1;  // index into k_moves
    int depth = 0;
    Outcome outcome = Outcome::Live;
    bool expanded = false;
    std::vector<int> next;
};

std::vector<Move> path_to(const std::vector<Node>& nodes, int n) {
    std::vector<Move> out;
    for (; nodes[n].parent >= 0; n = nodes[n].parent) out.push_back(k_moves[nodes[n].move]);
    return {out.rbegin(), out.rend()};
}

int count_moves(const std::vector<Move>& moves) {
    int n = 0;
    for (const Move& m : moves) n += m.kind != Move::Wait;
    return n;
}

}  // namespace

std::string move_string(const std::vector<Move>& moves) {
    static const char* const words[] = {"U", "L", "D", "R", "P", "X"};
    std::string out;
    for (const Move& m : moves) {
        if (!out.empty()) out += ' ';
        out += m.kind == Move::Wait ? "w" + std::to_string(m.ticks) : words[m.kind];
    }
    return out;
}

namespace {

void add_kinds(Map* map, std::set<std::string>& kinds) {
    MapScope scope(map);
    MapUtils::for_all_entities(map, [&](Entity& e) { kinds.insert(e.get_archetype()->name); });
}

// Room: cells that are not void, plain wall or an entrance, and the rows
// that hold them.
void count_room(Map* map, LevelCheck& check) {
    static const std::set<std::string> closed = {"Wall", "AWall", "Entrance"};
    MapScope scope(map);
    std::set<int> rows;
    for (int i = 0; i < map->cell_count(); ++i) {
        const GridRef at = map->get_cell_pos(map->cell_at_index(i));
        bool open = false, any = false;
        map->for_entities_at(at, [&](Entity& e) {
            if (!any) open = !closed.count(e.get_archetype()->name);  // the tile decides
            any = true;
        });
        if (!open) continue;
        ++check.open_cells;
        rows.insert(at.y);
    }
    check.open_rows = int(rows.size());
}

std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = row.find('|') + 1; i < row.size(); ++i) {
        if (row[i] != '|') {
            cell += row[i];
            continue;
        }
        const auto first = cell.find_first_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
        cell.clear();
    }
    return cells;
}

}  // namespace

LevelCheck check_level(const std::string& text, int level_number, const SearchLimits& limits,
                       const StartSetup& setup, const std::string& solution_from) {
    TextLevel level = compile_level(text);
    const auto own = level.entrance_solutions.find(solution_from);
    const std::string& moves_text = own == level.entrance_solutions.end() ? level.solution : own->second;
    if (moves_text.empty()) throw LevelError(0, "the level has no solution line");
    LevelCheck check;
    add_kinds(level.map.get(), check.kinds);
    const std::vector<Move> solution = parse_moves(moves_text);
    check.solution_moves = count_moves(solution);
    if (own != level.entrance_solutions.end() && !level.solution.empty())
        check.own_start_moves = count_moves(parse_moves(level.solution));

    // The start, after the level's scripts, as the game starts it.
    Game game;
    game.set_map(level.map.release(), true);
    if (setup) setup(game);
    if (level_number > 0) game.campaign().begin_level(level_number, game.get_map());
    const State start = capture(game);
    const Key start_key = key_of(start, game.get_map());
    add_kinds(game.get_map(), check.kinds);
    count_room(game.get_map(), check);
    // A win that leaves this kind on the map leaves the site's hard ball.
    const Archetype* hard_ball = Archetype::find("Hardball");
    if (hard_ball && !MapUtils::has(game.get_map(), hard_ball)) hard_ball = nullptr;
    // Asked of the start: at the end of the solution its items may be used up.
    const int moves = has_items(game.get_map()) ? int(k_moves.size()) : k_moves_without_items;

    // A level with neither exit nor goal is one of the hub's chain: it is
    // passed by leaving it the way its solution leaves.
    Goal goal;
    check.solution_wins = play(game, start, solution, goal) == Outcome::Won;
    const bool winnable = check.kinds.count("Exit") || check.kinds.count("Goal");
    if (!winnable && (game.result.flags & LevelResult::Entrance) && !(game.result.flags & LevelResult::Died)) {
        goal = {true, game.result.direction};
        check.goal_is_leaving = true;
        check.solution_wins = true;
    }
    const Goal& leaving = goal;

    std::vector<Node> nodes(1);
    std::vector<State> pending(1, start);  // states not yet expanded
    std::unordered_map<Key, int, KeyHash> seen{{start_key, 0}};
    std::deque<int> queue{0};
    int first_win = -1, first_win_leaving_ball = -1;
    bool stopped = false;
    while (!queue.empty()) {
        const int n = queue.front();
        if (int(nodes.size()) >= limits.max_states) {
            stopped = true;
            break;
        }
        queue.pop_front();
        const State from = std::move(pending[n]);
        pending[n] = State{};
        nodes[n].expanded = true;
        for (int m = 0; m < moves; ++m) {
            const Outcome outcome = play(game, from, {k_moves[m]}, leaving);
            State state = capture(game);
            const auto [it, fresh] = seen.emplace(key_of(state, game.get_map()), int(nodes.size()));
            if (fresh) {
                Node child;
                child.parent = n;
                child.move = m;
                child.depth = nodes[n].depth + 1;
                child.outcome = outcome;
                nodes.push_back(child);
                pending.push_back(outcome == Outcome::Live ? std::move(state) : State{});
                if (outcome == Outcome::Live) queue.push_back(it->second);
                if (outcome == Outcome::Won && first_win < 0) first_win = it->second;
                if (outcome == Outcome::Won && first_win_leaving_ball < 0 && hard_ball &&
                    MapUtils::has(game.get_map(), hard_ball))
                    first_win_leaving_ball = it->second;
            }
            if (it->second != n) nodes[n].next.push_back(it->second);
        }
    }
    check.states = int(nodes.size());
    check.complete = !stopped;
    // Every state of depth d was expanded when the queue's head lies deeper.
    check.depth = stopped ? nodes[queue.front()].depth : nodes.back().depth;

    // A map adopted from its bytes runs its actors in row order, which may
    // differ from the live game's order: only a replayed win counts.
    if (first_win >= 0) {
        std::vector<Move> win = path_to(nodes, first_win);
        if (play(game, start, win, leaving) == Outcome::Won) {
            check.shortest_win = std::move(win);
            check.found_win = true;
        }
    }
    if (first_win_leaving_ball >= 0) {
        std::vector<Move> win = path_to(nodes, first_win_leaving_ball);
        if (play(game, start, win, leaving) == Outcome::Won && MapUtils::has(game.get_map(), hard_ball))
            check.win_leaving_hard_ball = std::move(win);
    }

    // A state may still be won when a win or an unexpanded state can be
    // reached from it; every other expanded live state is dead.
    std::vector<std::vector<int>> back(nodes.size());
    for (int n = 0; n < int(nodes.size()); ++n)
        for (const int to : nodes[n].next) back[to].push_back(n);
    std::vector<char> hopeful(nodes.size(), 0);
    std::deque<int> spread;
    for (int n = 0; n < int(nodes.size()); ++n) {
        const bool open = nodes[n].outcome == Outcome::Live && !nodes[n].expanded;
        if (nodes[n].outcome == Outcome::Won || open) {
            hopeful[n] = 1;
            spread.push_back(n);
        }
    }
    while (!spread.empty()) {
        const int n = spread.front();
        spread.pop_front();
        for (const int from : back[n])
            if (!hopeful[from]) {
                hopeful[from] = 1;
                spread.push_back(from);
            }
    }
    int first_dead = -1;
    for (int n = 0; n < int(nodes.size()); ++n) {
        const bool death = nodes[n].outcome == Outcome::Lost;
        if (hopeful[n] || !(death || nodes[n].outcome == Outcome::Live)) continue;
        ++check.dead_states;
        check.deaths += death;
        if (first_dead < 0) first_dead = n;  // nodes are numbered in breadth-first order
    }
    if (first_dead >= 0) check.to_dead = path_to(nodes, first_dead);
    return check;
}

bool much_shorter(int door_moves, int own_start_moves) { return 4 * door_moves < 3 * own_start_moves; }

std::vector<std::string> level_faults(const LevelCheck& c, const LevelRow& row) {
    std::vector<std::string> faults;
    if (!c.solution_wins) faults.push_back("the solution does not win");
    if (c.has_shortcut())
        faults.push_back("a win in " + std::to_string(c.shortest_win.size()) + " moves is shorter than the solution's " +
                         std::to_string(c.solution_moves) + ": " + move_string(c.shortest_win));
    if (!row.passage && c.own_start_moves && c.found_win && much_shorter(int(c.shortest_win.size()), c.own_start_moves))
        faults.push_back("a win in " + std::to_string(c.shortest_win.size()) +
                         " moves from this door is much shorter than the solution from the level's own start (" +
                         std::to_string(c.own_start_moves) + " moves; at least three quarters of it): " +
                         move_string(c.shortest_win));
    if (!c.win_leaving_hard_ball.empty())
        faults.push_back("a win in " + std::to_string(c.win_leaving_hard_ball.size()) +
                         " moves leaves the hard ball: " + move_string(c.win_leaving_hard_ball));
    if (!c.complete && row.cut_off.empty())
        faults.push_back("the search was cut off at " + std::to_string(c.states) +
                         " states and proves nothing: give the level the budget its states need, or say in the "
                         "README's search table why it may stop");
    if (!row.tutorial && !row.passage && c.complete && c.dead_states == 0)
        faults.push_back("all " + std::to_string(c.states) +
                         " reachable states can still be won: the level cannot be failed (a tutorial says so in "
                         "the README)");
    return faults;
}

std::map<int, LevelRow> read_level_table(const std::string& markdown) {
    std::map<int, LevelRow> rows;
    std::istringstream in(markdown);
    int tutorial_column = -1, budget_column = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind('|', 0) != 0) {
            tutorial_column = budget_column = -1;  // a table ends at its first other line
            continue;
        }
        const std::vector<std::string> cells = cells_of(line);
        if (cells.empty()) continue;
        const bool number = !cells[0].empty() && cells[0].find_first_not_of("0123456789") == std::string::npos;
        if (!number) {
            for (int i = 0; i < int(cells.size()); ++i) {
                if (cells[i] == "tutorial") tutorial_column = i;
                if (cells[i] == "search states") budget_column = i;
            }
            continue;
        }
        const auto cell = [&](int i) { return i >= 0 && i < int(cells.size()) ? cells[i] : std::string(); };
        LevelRow& row = rows[std::stoi(cells[0])];
        if (tutorial_column >= 0) row.tutorial = cell(tutorial_column) == "yes";
        if (budget_column >= 0) {
            const std::string budget = cell(budget_column);
            if (!budget.empty() && budget.find_first_not_of("0123456789") == std::string::npos)
                row.search_states = std::stoi(budget.substr(0, 9));
            row.cut_off = cell(budget_column + 1);
        }
    }
    return rows;
}

}  // namespace qar::levels
