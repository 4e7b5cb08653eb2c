#pragma once
// The campaign as the level checks and the whole-campaign test see it: the
// order in which the campaign lets the player into the built-in levels, the
// starts through which the hub lets the player into each, and the progress
// (levels won, machine events, hard balls) a player has when the campaign
// first lets them in. The campaign test holds this table to the hub scene.
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/GameProgress.hpp"
#include "campaign/Quest.hpp"
#include "campaign/Superstructure.hpp"
#include "engine/Game.hpp"
#include "engine/grid.hpp"
#include "entities/levels/LevelCheck.hpp"
#include "tools/levelc/builtin_levels.hpp"

namespace qar::levels {

// The islands, the summit's bonus levels, the station (its machines first,
// then the sites, the pad to 214 on the near side, the gate once levels
// 204, 206 and 210 have stopped its machines, the far side beyond it), then
// the chain from the summit.
inline std::vector<int> campaign_order() {
    std::vector<int> order;
    for (int n = 1; n <= 100; ++n) order.push_back(n);
    for (int n : {106, 107, 108, 200, 201, 203, 204, 206, 207, 208, 210, 202, 205, 209, 214, 211, 212, 213, 101, 102,
                  103, 104, 105})
        order.push_back(n);
    return order;
}

// A start the hub gives a level: entering through the hub marker `marker`
// by a walk in direction `dir` ("" for the level's own start), with the
// levels in `won_before` won besides those the campaign's order puts before
// it. Its solution is the level's "solution-from" line named `solution`
// (the "solution" line when that is empty). A passage is a way back through
// a level already won (101 come back to from the chain it opened, the gate
// crossed back from the far side): it has to be passed, not solved again.
struct HubStart {
    std::string marker;
    Direction dir = Direction::nowhere;
    std::vector<int> won_before = {};
    std::string solution = marker;
    bool passage = false;
};

inline std::vector<HubStart> hub_starts(int level) {
    const Direction up = Direction::up, down = Direction::down, left = Direction::left, right = Direction::right;
    static const std::map<int, std::vector<HubStart>> sided = {
        {101, {{"101D", up, {}, ""}, {"101D", down, {101}, "101-above", true}}},
        {102, {{"101D", up, {}, ""}}},
        {103, {{"101D", up, {}, ""}}},
        {104, {{"101D", up, {}, ""}}},
        {201, {{"", up}, {"201L", right}}},
        {202, {{"", up}, {"202L", right}, {"202R", left}, {"202U", down}}},
        {205, {{"205D", up}, {"205L", right}, {"205R", left}, {"205U", down}}},
        {209, {{"209D", up}, {"209L", right}}},
        {211, {{"211", up, {}, ""}, {"211", down, {211}, "211-above", true}}},
    };
    const auto found = sided.find(level);
    return found == sided.end() ? std::vector<HubStart>{HubStart{}} : found->second;
}

// The name a start is reported by: its solution's name ("205L",
// "211-above"), the marker's for a start from the solution line.
inline std::string start_name(const HubStart& start) { return start.solution.empty() ? start.marker : start.solution; }

// The quest a player has when the campaign first lets them into `level`
// through `start`: every level before it in the campaign's order won, the
// machine events of those levels raised, a hard ball for each of them
// that holds one (`holds_hard_ball`), nothing collected.
inline void give_progress(Quest& quest, int level, const HubStart& start,
                          const std::function<bool(int)>& holds_hard_ball) {
    static const std::map<int, std::uint8_t> events = {{200, 1}, {201, 2}, {204, 4}, {206, 8}, {210, 16}};
    quest.level_flags.fill(0);
    quest.coin_masks.fill(0);
    quest.event_flags = 0;
    quest.hard_balls = 0;
    auto win = [&](int n) {
        if (quest.level_flags[n] & Quest::won) return;
        quest.level_flags[n] |= Quest::won;
        if (const auto e = events.find(n); e != events.end()) quest.event_flags |= e->second;
        if (holds_hard_ball(n)) ++quest.hard_balls;
    };
    for (const int n : campaign_order()) {
        if (n == level) break;
        win(n);
    }
    for (const int n : start.won_before) win(n);
}

// While it lives, levels begin as the hub starts them through `start`: the
// quest's entrance source answers with the start's marker and direction.
// Afterwards the endless level's generator is off again.
class HubEntrance {
public:
    explicit HubEntrance(const HubStart& start) {
        Quest::entrance_source = [start] { return Quest::Entrance{start.marker, start.dir}; };
    }
    ~HubEntrance() {
        Quest::entrance_source = nullptr;
        g_superstructure.set_enabled(false);
    }
    HubEntrance(const HubEntrance&) = delete;
    HubEntrance& operator=(const HubEntrance&) = delete;
};

// Whether a text level's legend names the kind (as a word of a legend line).
inline bool holds_kind(const std::string& text, const std::string& kind) {
    std::istringstream in(text);
    bool legend = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "legend") legend = true;
        if (line == "grid") break;
        if (!legend || line.size() < 2) continue;
        std::istringstream words(line.substr(1));
        for (std::string w; words >> w;)
            if (w.substr(0, w.find('(')) == kind) return true;
    }
    return false;
}

// Whether built-in level `level`, as its text in the levels folder `dir`
// stands, holds a hard ball.
inline bool level_holds_hard_ball(const std::filesystem::path& dir, int level) {
    std::string text;
    return read_level_text(dir / (builtin_level_name(level) + ".txt"), text) && holds_kind(text, "Hardball");
}

// What a start asks of the level: a passage is passed, not solved.
inline LevelRow row_from(LevelRow row, const HubStart& start) {
    row.passage = start.passage;
    return row;
}

// The checker's verdict on built-in level `level` entered through `start`.
inline LevelCheck check_from(const std::string& text, int level, const HubStart& start, const SearchLimits& limits,
                             const std::function<bool(int)>& holds_hard_ball) {
    const HubEntrance entrance(start);
    const auto setup = [&](Game& game) {
        if (Quest* quest = quest_of(game)) give_progress(*quest, level, start, holds_hard_ball);
        // As the game chooses the level: the endless level's rooms follow.
        game.campaign().level_chosen(Level::make(Level::BuiltIn, level));
        game.campaign().map_adopted(game.get_map());
    };
    return check_level(text, level, limits, setup, start.solution);
}

}  // namespace qar::levels
