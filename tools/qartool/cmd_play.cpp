// qartool play LEVEL --moves "R R U w30 P X" [--show x,y]... [--replay-out FILE]
// Plays a level headless on the running game: LEVEL is a map file or a text
// level (.txt). R, L, U, D hold that direction for one move (9 ticks) and
// release it; P picks up or drops; X uses the carried item; wN waits N
// ticks. Prints the result, the player's cell and the kinds of each shown
// cell; --replay-out writes the recording for qartool verify.
#include <unistd.h>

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
#include "tools/qartool/qartool.hpp"

namespace {

const char* result_word(std::uint16_t flags) {
    using R = qar::LevelResult;
    if (!(flags & R::Ended)) return "running";
    if (flags & R::Won) return "won";
    if (flags & R::Died) return "died";
    return "left";
}

int play(const std::string& path, const std::string& moves, const std::vector<qar::GridRef>& shown,
         const std::string& replay_out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "cannot open " << path << "\n";
        return 1;
    }
    std::stringstream content;
    content << file.rdbuf();
    std::vector<qar::levels::Move> steps;
    std::unique_ptr<qar::levels::BytesLevel> level;
    std::string level_bytes;
    try {
        steps = qar::levels::parse_moves(moves);
        const bool text = std::filesystem::path(path).extension() == ".txt";
        level_bytes = text ? qar::levels::compile_level_bytes(content.str()) : content.str();
    } catch (const std::exception& e) {
        std::cerr << path << ": " << e.what() << "\n";
        return 1;
    }

    // A save point reached during play is written to a private folder that
    // goes with the run.
    std::error_code ec;
    const auto save_dir = std::filesystem::temp_directory_path(ec) / ("qartool-play-" + std::to_string(::getpid()));
    std::filesystem::create_directory(save_dir, ec);
    std::filesystem::permissions(save_dir, std::filesystem::perms::owner_all, ec);
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            std::error_code e;
            std::filesystem::remove_all(dir, e);
        }
    } cleanup{save_dir};
    level = std::make_unique<qar::levels::BytesLevel>(path, level_bytes, save_dir / "Save");

    qar::Game game;
    try {
        game.set_level(qar::Level::object(level.get()), false);
    } catch (const std::exception& e) {
        std::cerr << path << ": " << e.what() << "\n";
        return 1;
    }
    qar::levels::play_moves(game, steps);

    const std::uint16_t flags = game.result.flags;
    std::cout << "result " << result_word(flags) << " flags " << flags << " ticks " << game.controller.get_tick()
              << "\n";
    qar::Map* map = game.get_map();
    if (qar::Entity* p = game.get_player(); p && !p->is_dead()) {
        const qar::GridRef g = p->get_position().square();
        std::cout << "player " << g.x << " " << g.y << "\n";
    } else {
        std::cout << "player none\n";
    }
    {
        qar::MapScope scope(map);
        for (qar::GridRef g : shown) {
            std::cout << "cell " << g.x << " " << g.y << ":";
            map->for_entities_at(g, [](qar::Entity& e) { std::cout << " " << e.get_archetype()->name; });
            std::cout << "\n";
        }
    }

    if (!replay_out.empty()) {
        qar::ReplayFile out;
        const bool won = flags & qar::LevelResult::Won;
        out.header["OU"] = won ? "W" : "L";
        if (!won) {
            const qar::GridRef last = game.get_last_square();
            out.header["LL"] = std::to_string(last.x) + "/" + std::to_string(last.y);
        }
        out.records = qar::levels::recorded_replay(game);
        if (!qar::write_replay_file(replay_out, out)) {
            std::cerr << "cannot write " << replay_out << "\n";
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

qartool::Registration reg{
    "play", "play LEVEL --moves \"R R U w30 P X\" [--show x,y]... [--replay-out FILE]",
    [](const std::vector<std::string>& args) {
        std::string level, moves, replay_out;
        std::vector<qar::GridRef> shown;
        bool have_moves = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            const bool has_value = i + 1 < args.size();
            if (a == "--moves" && has_value) {
                moves = args[++i];
                have_moves = true;
            } else if (a == "--show" && has_value) {
                qar::GridRef g;
                if (!parse_cell(args[++i], g)) {
                    std::cerr << "bad cell: " << args[i] << " (x,y)\n";
                    return 2;
                }
                shown.push_back(g);
            } else if (a == "--replay-out" && has_value) {
                replay_out = args[++i];
            } else if (level.empty() && a.rfind("--", 0) != 0) {
                level = a;
            } else {
                level.clear();
                break;
            }
        }
        if (level.empty() || !have_moves) {
            std::cerr << "usage: qartool play LEVEL --moves \"R R U w30 P X\" [--show x,y]... [--replay-out FILE]\n";
            return 2;
        }
        return play(level, moves, shown, replay_out);
    }};

}  // namespace
