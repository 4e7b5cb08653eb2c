// qartool play LEVEL --moves "R R U w30 P X" [--show x,y]... [--replay-out FILE]
//                    [--trace] [--state] [--at TICK] [--player]
// Plays a level headless on the running game: LEVEL is a map file or a text
// level (.txt). R, L, U, D hold that direction for one move (9 ticks) and
// release it; P picks up or drops; X uses the carried item; wN waits N
// ticks; --at stops at that tick. Prints the signals raised (--trace), the
// result, the controlled entity's cell (and the player's, --player), the
// kinds of each shown cell and the level's state (--state); --replay-out
// writes the recording for qartool verify. Everything the game writes goes
// to a private folder that is removed afterwards.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/Replay.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/PlayTrace.hpp"
#include "tools/qartool/headless.hpp"
#include "tools/qartool/qartool.hpp"

namespace {

constexpr const char* usage =
    "play LEVEL --moves \"R R U w30 P X\" [--show x,y]... [--replay-out FILE] [--trace] [--state] [--at TICK] "
    "[--player]";

struct Options {
    std::string level, moves, replay_out;
    std::vector<qar::GridRef> shown;
    bool trace = false, state = false, player = false;
    int at = -1;
};

const char* result_word(std::uint16_t flags) {
    using R = qar::LevelResult;
    if (!(flags & R::Ended)) return "running";
    if (flags & R::Won) return "won";
    if (flags & R::Died) return "died";
    return "left";
}

void write_entity(std::ostream& out, const char* label, qar::Entity* e) {
    if (!e || e->is_dead()) {
        out << label << " none\n";
        return;
    }
    const qar::GridRef g = e->get_position().square();
    out << label << " " << g.x << " " << g.y;
    if (std::string(label) != "player") out << " " << e->get_archetype()->name;
    out << "\n";
}

int play(const Options& o, std::ostream& out) {
    std::vector<qar::levels::Move> steps;
    try {
        steps = qar::levels::parse_moves(o.moves);
    } catch (const std::exception& e) {
        std::cerr << "--moves: " << e.what() << "\n";
        return 1;
    }
    std::string level_bytes;
    if (!qartool::read_level_bytes(o.level, level_bytes)) return 1;

    qartool::PrivateHome home;
    if (home.dir().empty()) {
        std::cerr << "cannot make a private folder\n";
        return 1;
    }
    // A save point reached during play goes to the private folder as well.
    qar::levels::BytesLevel level(o.level, level_bytes, home.dir() / "Save");
    qar::Game game;
    try {
        game.set_level(qar::Level::object(&level), false);
    } catch (const std::exception& e) {
        std::cerr << o.level << ": " << e.what() << "\n";
        return 1;
    }
    std::unique_ptr<qar::levels::SignalTrace> trace;
    if (o.trace) trace = std::make_unique<qar::levels::SignalTrace>(game);
    qar::levels::play_moves(game, steps, {}, o.at);
    if (trace)
        for (const std::string& line : trace->lines()) out << line << "\n";
    trace.reset();

    const std::uint16_t flags = game.result.flags;
    out << "result " << result_word(flags) << " flags " << flags << " ticks " << game.controller.get_tick() << "\n";
    qar::Map* map = game.get_map();
    write_entity(out, "player", game.get_player());
    if (o.player) {
        write_entity(out, "controlled", game.get_player());
        write_entity(out, "player-entity", map ? map->player : nullptr);
    }
    if (map) {
        qar::MapScope scope(map);
        for (qar::GridRef g : o.shown) {
            out << "cell " << g.x << " " << g.y << ":";
            map->for_entities_at(g, [&](qar::Entity& e) { out << " " << e.get_archetype()->name; });
            out << "\n";
        }
    }
    if (o.state) qar::levels::write_state(out, game);

    if (!o.replay_out.empty()) {
        qar::ReplayFile file_out;
        const bool won = flags & qar::LevelResult::Won;
        file_out.header["OU"] = won ? "W" : "L";
        if (!won) {
            const qar::GridRef last = game.get_last_square();
            file_out.header["LL"] = std::to_string(last.x) + "/" + std::to_string(last.y);
        }
        file_out.records = qar::levels::recorded_replay(game);
        if (!qar::write_replay_file(o.replay_out, file_out)) {
            std::cerr << "cannot write " << o.replay_out << "\n";
            return 1;
        }
    }
    return 0;
}

bool parse_cell(const std::string& s, qar::GridRef& g) {
    std::istringstream in(s);
    char comma = 0;
    return (in >> g.x >> comma >> g.y) && comma == ',' && in.peek() == std::char_traits<char>::eof();
}

bool parse_tick(const std::string& s, int& tick) {
    std::istringstream in(s);
    return (in >> tick) && tick >= 0 && in.peek() == std::char_traits<char>::eof();
}

qartool::Registration reg{"play", usage, [](const std::vector<std::string>& args) {
                              Options o;
                              bool have_moves = false;
                              for (std::size_t i = 0; i < args.size(); ++i) {
                                  const std::string& a = args[i];
                                  const bool has_value = i + 1 < args.size();
                                  if (a == "--moves" && has_value) {
                                      o.moves = args[++i];
                                      have_moves = true;
                                  } else if (a == "--show" && has_value) {
                                      qar::GridRef g;
                                      if (!parse_cell(args[++i], g)) {
                                          std::cerr << "bad cell: " << args[i] << " (x,y)\n";
                                          return 2;
                                      }
                                      o.shown.push_back(g);
                                  } else if (a == "--at" && has_value) {
                                      if (!parse_tick(args[++i], o.at)) {
                                          std::cerr << "bad tick: " << args[i] << "\n";
                                          return 2;
                                      }
                                  } else if (a == "--replay-out" && has_value) {
                                      o.replay_out = args[++i];
                                  } else if (a == "--trace") {
                                      o.trace = true;
                                  } else if (a == "--state") {
                                      o.state = true;
                                  } else if (a == "--player") {
                                      o.player = true;
                                  } else if (o.level.empty() && a.rfind("--", 0) != 0) {
                                      o.level = a;
                                  } else {
                                      o.level.clear();
                                      break;
                                  }
                              }
                              if (o.level.empty() || !have_moves) {
                                  std::cerr << "usage: qartool " << usage << "\n";
                                  return 2;
                              }
                              // The game's log stays off the output, which starts with the
                              // first line asked for.
                              qartool::QuietLog quiet;
                              const int status = play(o, quiet.out());
                              quiet.out().flush();
                              return status;
                          }};

}  // namespace

