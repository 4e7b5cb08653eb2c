// qartool render LEVEL OUT.png [--size WxH] [--ticks N] [--moves "..."] [--ambience NAME]
// qartool render --hub OUT.png | --menu OUT.png [--size WxH] [--ticks N]
// qartool render --sheet OUT.png [--columns N]
// Draws the game's own view headless (EGL on llvmpipe) and writes it as a
// PNG: a level (a built-in number, a map file or a text level) after the
// moves and ticks, the hub, the menu background, or a contact sheet of
// every built-in level's thumbnail.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/Level.hpp"
#include "tools/levelc/private_home.hpp"
#include "tools/qartool/draw_verbs.hpp"
#include "tools/qartool/qartool.hpp"
#include "tools/qartool/scene_snapshot.hpp"

namespace {

namespace fs = std::filesystem;
using qar::snapshot::Image;
using qar::snapshot::Scene;

const char* const usage = qartool::draw_verbs::render_usage;

struct Request {
    enum Kind { Level, Hub, Menu, Sheet } kind = Level;
    std::string level, out, moves, ambience;
    int width = 800, height = 450, ticks = 0, columns = 10;
};

bool parse_int(const std::string& s, int& out) {
    try {
        std::size_t used = 0;
        out = std::stoi(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

bool parse_size(const std::string& s, int& w, int& h) {
    const auto x = s.find('x');
    return x != std::string::npos && parse_int(s.substr(0, x), w) && parse_int(s.substr(x + 1), h) && w >= 16 &&
           h >= 16 && w <= 8192 && h <= 8192;
}

std::optional<Request> parse(const std::vector<std::string>& args) {
    Request r;
    std::vector<std::string> free;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--hub") {
            r.kind = Request::Hub;
        } else if (a == "--menu") {
            r.kind = Request::Menu;
        } else if (a == "--sheet") {
            r.kind = Request::Sheet;
        } else if (a == "--size" && has_value) {
            if (!parse_size(args[++i], r.width, r.height)) return std::nullopt;
        } else if (a == "--ticks" && has_value) {
            if (!parse_int(args[++i], r.ticks) || r.ticks < 0) return std::nullopt;
        } else if (a == "--columns" && has_value) {
            if (!parse_int(args[++i], r.columns) || r.columns < 1) return std::nullopt;
        } else if (a == "--moves" && has_value) {
            r.moves = args[++i];
        } else if (a == "--ambience" && has_value) {
            r.ambience = args[++i];
        } else if (a.rfind("--", 0) != 0) {
            free.push_back(a);
        } else {
            return std::nullopt;
        }
    }
    if (r.kind == Request::Level) {
        if (free.size() != 2) return std::nullopt;
        r.level = free[0];
        r.out = free[1];
    } else {
        if (free.size() != 1) return std::nullopt;
        r.out = free[0];
    }
    return r;
}

void show_level(Scene& scene, const std::string& level) {
    int number = 0;
    if (parse_int(level, number) && !fs::exists(level)) {
        if (!qar::Level::is_builtin_number(number)) throw std::runtime_error("no built-in level " + level);
        scene.show_builtin(number);
    } else {
        scene.show_level(level, qar::snapshot::read_level_bytes(level));
    }
}

int run(const Request& r) {
    // Whatever the game would keep (settings, save points, caches) goes to
    // a private folder for the run.
    const qar::levels::PrivateHome home;
    if (home.dir().empty()) {
        std::cerr << "cannot make a private folder\n";
        return 1;
    }
    Image image;
    bool failed = false;
    try {
        Scene scene(r.width, r.height);
        switch (r.kind) {
        case Request::Sheet: {
            // Thumbnails are 512 x 512 in the game; a sheet shows them smaller.
            const auto levels = qar::snapshot::builtin_levels();
            std::vector<int> blank;
            image = qar::snapshot::contact_sheet(scene, levels, 160, 160, r.columns, blank);
            std::cout << levels.size() << " levels\n";
            // A level whose thumbnail shows nothing is a fault of the renderer
            // or of the level; the sheet is still written to look at.
            for (const int n : blank) std::cerr << "render: level " << n << ": blank thumbnail\n";
            if (!blank.empty()) failed = true;
            break;
        }
        case Request::Hub: scene.show_hub(); break;
        case Request::Menu: scene.show_menu(); break;
        case Request::Level:
            show_level(scene, r.level);
            if (!r.ambience.empty() && !scene.set_ambience(r.ambience))
                throw std::runtime_error("no ambience " + r.ambience +
                                         " (cavern, sunny, dank, deep, space, red)");
            if (!r.moves.empty()) scene.play(r.moves);
            break;
        }
        if (r.kind != Request::Sheet) {
            scene.step(r.ticks);
            image = scene.draw();
        }
    } catch (const std::exception& e) {
        std::cerr << "render: " << e.what() << "\n";
        return 1;
    }
    std::string error;
    if (!image.write_png(r.out, error)) {
        std::cerr << "render: " << r.out << ": " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << r.out << " (" << image.width << " x " << image.height << ")\n";
    return failed ? 1 : 0;
}

qartool::Registration reg{"render", usage, [](const std::vector<std::string>& args) {
                              const auto request = parse(args);
                              if (!request) {
                                  std::cerr << "usage: qartool " << usage << "\n";
                                  return 2;
                              }
                              return run(*request);
                          }};

}  // namespace
