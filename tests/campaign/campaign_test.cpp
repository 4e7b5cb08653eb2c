// The whole campaign from a fresh profile, headless: the real hub module
// over the shipped hub scene is driven only by the player's inputs (held
// directions, the use control, free flight steered by held directions; jump
// pads pass the ship on), every built-in level it reaches is played from its
// shipped solution from the start the hub gave it, as that built-in level on
// the running game (so the quest's scripts, the hub's entrance and the
// unlocks apply), and the hub is told how each level ended. Along the way,
// at every stage, every object the player could reach by walking and flying
// from there is tried with modules of its own, and no level may be entered
// before the levels the campaign puts before it. At the end every level was
// won, every story event raised, the pedestals filled, the far dock opened,
// every editor piece unlocked at the level that teaches it, and the endless
// level built rooms and wrapped. The table of special levels in the levels
// README is checked against the level files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/GameProgress.hpp"
#include "campaign/OverworldModule.hpp"
#include "campaign/Quest.hpp"
#include "campaign/Superstructure.hpp"
#include "campaign/Unlock.hpp"
#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/TextLevel.hpp"
#include "shell/Packfile.hpp"
#include "shell/Controls.hpp"
#include "shell/Storage.hpp"
#include "shell/system.hpp"
#include "campaign_scope.hpp"
#include "tools/levelc/builtin_levels.hpp"
#include "tools/levelc/campaign_starts.hpp"

namespace qar {
namespace {

namespace fs = std::filesystem;

const fs::path k_levels = fs::path(QAR_SOURCE_DIR) / "assets" / "levels";

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped text of a built-in level (the placeholder when it has none).
std::string level_text(int n) {
    static const std::string placeholder = read_file(k_levels / "placeholder.txt");
    return levels::builtin_level_text(k_levels, n, placeholder);
}

// Every kind name in a level's compiled map, tiles and list entities.
std::set<std::string> kinds_in(int n) {
    std::set<std::string> kinds;
    const levels::TextLevel level = levels::compile_level(level_text(n));
    Map* map = level.map.get();
    MapScope scope(map);
    MapUtils::for_all_entities(map, [&](Entity& e) { kinds.insert(e.get_archetype()->name); });
    return kinds;
}

// The rows of the README's table of special levels: level number and the
// kinds its script needs (the third column, names in backticks or quotes).
std::map<int, std::vector<std::string>> special_table() {
    std::map<int, std::vector<std::string>> rows;
    std::istringstream in(read_file(k_levels / "README.md"));
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inside = line == "## Special levels";
        if (!inside || line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        std::string cell;
        while (std::getline(row, cell, '|')) cells.push_back(cell);
        if (cells.size() < 3) continue;
        const int n = std::atoi(cells[0].c_str());
        if (n <= 0) continue;
        std::vector<std::string> kinds;
        std::stringstream names(cells[2]);
        std::string word;
        while (names >> word) {
            word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return !std::isalnum(c); }), word.end());
            if (!word.empty() && std::isupper(static_cast<unsigned char>(word[0]))) kinds.push_back(word);
        }
        rows[n] = kinds;
    }
    return rows;
}

void clear_progress_store() {
    std::vector<std::string> keys;
    for (const auto& kv : g_progress.values()) keys.push_back(kv.first);
    for (const std::string& key : keys) g_progress.set(key, "");
}

// The levels the campaign puts before each: the islands one after another,
// the summit's bonus levels in a row, the chain's foot and the station once
// the summit is reached, the far side once the gate is passed, the chain's
// rooms each after the one below.
std::vector<int> prerequisites(int level) {
    if ((level >= 2 && level <= 100) || level == 107 || level == 108) return {level - 1};
    if (level == 106 || level == 101 || (level >= 200 && level <= 211) || level == 214) return {100};
    if (level == 212 || level == 213) return {211};
    if (level >= 102 && level <= 105) return {level - 1};
    return {};
}

// Directions steer the ship as the player holds them: in the turned camera
// of the far side a held direction is turned a quarter, so the one that
// moves the ship `world` is the quarter before it.
Direction held_for(const overworld::Overworld& h, Direction world) {
    return h.cam_rotated ? Direction((world.angle() + 3) % 4) : world;
}

// One step of the player at the hub: a direction held until the ship
// leaves its object and released, or a flight from the dock the ship stands
// on to another dock. A walk may be followed by a direction held from the
// ship's `from`-th way on (the walk's own is the first) through every
// arrival, on pads, markers and docks and off a level's marker, until the
// ship stands still.
struct HubInput {
    Direction walk = Direction::nowhere;
    int dock = -1;
    Direction hold = Direction::nowhere;
    int from = 0;
};

// Free flight from the dock the ship stands on towards another dock, as a
// player steers it: take off with the use control, then hold, one axis at
// a time, the direction that brings the ship's speed nearer to the speed
// that carries it over the dock. True when it came down there.
bool fly(overworld::Overworld& h, int dock) {
    h.handle_input_control(Control::UseItem);
    if (!h.flying) return false;
    const overworld::Object& target = h.scene->objects[dock];
    for (int i = 0; i < 20000 && h.flying; ++i) {
        const float want_x = std::clamp(target.x() - h.position[0], -4.0f, 4.0f);
        const float want_y = std::clamp(target.y() - h.position[1], -4.0f, 4.0f);
        const float dx = want_x - h.velocity.x, dy = want_y - h.velocity.y;
        const Direction d = std::fabs(dx) > std::fabs(dy) ? (dx > 0 ? Direction::right : Direction::left)
                                                          : (dy > 0 ? Direction::up : Direction::down);
        h.handle_input_direction(held_for(h, d));
        h.process(0.02f);
    }
    h.handle_input_direction(Direction::nowhere);
    return !h.flying && h.current == dock;
}

class Campaign : public ::testing::Test {
protected:
    void SetUp() override {
        clear_progress_store();
        Unlock::init();
        game = std::make_unique<Game>();
        hub.quest = quest_of(*game);
        hub.game_level = [this] { return game->get_level_number(); };
        hub.ui_event.subscribe([this](const char* name, const char* data) {
            if (std::string(name) == "level-selected") selected.push_back(std::atoi(data));
        });
        Quest::entrance_source = [this] {
            const overworld::EntranceInfo* e = hub.get_entrance_info();
            return Quest::Entrance{e->name ? e->name : "", e->dir};
        };
        g_superstructure.listeners.push_back([this](GridRef) { ++wraps; });
        g_overworld_direct = 0;
        g_overworld_holding_missile = false;
        hub.process(0);
        ASSERT_GE(hub.current, 0) << "the hub scene did not load";
    }

    void TearDown() override {
        Quest::entrance_source = nullptr;
        g_superstructure.listeners.clear();
        g_superstructure.set_enabled(false);
        g_overworld_direct = 0;
        game.reset();
        clear_progress_store();
        Unlock::init();
    }

    const overworld::Object& object(int i) const { return hub.scene->objects[i]; }
    std::string name(int i) const { return std::string(object(i).get_name()); }
    int marker_level(int i) const { return object(i).level; }
    bool at_once(int level) const { return level == 101 || level == 105 || level >= 200; }
    bool won(int level) const { return quest_of(*game)->level_flags[level] & Quest::won; }

    void finish_travel() {
        for (int i = 0; i < 100000 && hub.travelling(); ++i) hub.process(0.02f);
        ASSERT_FALSE(hub.travelling());
    }

    // Objects the ship may pass on its way from `from`: anything but a
    // locked pad or dock, an unwon ordinary marker, or a marker that starts
    // its level at once (except the target and the one the way starts on).
    bool passable(int i, int target, int from) const {
        if (i == target || i == from) return true;
        const overworld::Object& o = object(i);
        if (o.locked) return false;
        const int level = o.level;
        if (level == 0) return true;
        return won(level);  // a won marker that starts its level at once is played again on the way
    }

    // The first direction of a shortest walk from the object (the ship's
    // by default) to the target; nowhere when there is none. A locked pad is
    // passed only when a pad throws the ship onto it (arriving unlocks it).
    Direction first_step(int target, int from = -1) const {
        if (from < 0) from = hub.current;
        const int n = static_cast<int>(hub.scene->objects.size());
        std::vector<bool> seen(n, false);
        std::vector<Direction> first(n, Direction::nowhere);
        std::deque<int> queue{from};
        seen[from] = true;
        while (!queue.empty()) {
            const int at = queue.front();
            queue.pop_front();
            if (at == target) return first[at];
            for (const overworld::Transition& t : object(at).transitions) {
                const bool thrown = object(at).kind == overworld::Object::Pad && object(t.to).kind == overworld::Object::Pad;
                if (seen[t.to] || !(passable(t.to, target, from) || thrown)) continue;
                seen[t.to] = true;
                first[t.to] = at == from ? t.dir : first[at];
                queue.push_back(t.to);
            }
        }
        return Direction::nowhere;
    }

    std::vector<int> docks() const {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(hub.scene->objects.size()); ++i)
            if (object(i).kind == overworld::Object::Dock && !object(i).locked) out.push_back(i);
        return out;
    }

    void fly_to(int dock) { ASSERT_TRUE(fly(hub, dock)) << "the ship did not dock at " << name(dock); }

    // Walks (and flies) the ship to the object; the levels it starts on the
    // way are played. Reaching a marker that starts its level at once plays
    // that level, after which the hub steps the ship off it again.
    void go_to(int target) {
        const int level = marker_level(target);
        const int before = plays[level];
        for (int steps = 0; steps < 400 && hub.current != target; ++steps) {
            if (at_once(level) && plays[level] > before) return;
            const Direction d = first_step(target);
            if (d == Direction::nowhere) {
                // Over the water: fly from a dock on this side to a dock
                // from which the target can be walked to.
                const std::vector<int> all = docks();
                const auto here = std::find(all.begin(), all.end(), hub.current);
                if (here == all.end()) {
                    const int dock = nearest_dock();
                    ASSERT_GE(dock, 0) << "no way from " << name(hub.current) << " to " << name(target);
                    go_to(dock);
                    continue;
                }
                bool flown = false;
                for (int dock : all) {
                    if (dock == hub.current) continue;
                    const int before = hub.current;
                    fly_to(dock);
                    if (first_step(target) != Direction::nowhere) {
                        flown = true;
                        break;
                    }
                    fly_to(before);
                }
                ASSERT_TRUE(flown) << "no dock leads to " << name(target);
                continue;
            }
            hub.handle_input_direction(held_for(hub, d));
            ASSERT_TRUE(hub.travelling()) << "the hub refused a walk from " << name(hub.current);
            hold_on_toward(target);
            play_selected();
        }
        if (at_once(level) && plays[level] > before) return;
        ASSERT_EQ(hub.current, target) << "the ship did not reach " << name(target);
    }

    // Follows the ship, holding through each arrival the way on toward the
    // target (as the hub sees a held key while the ship travels: unturned),
    // and nothing as it comes to the target or to a marker whose level
    // starts at once.
    void hold_on_toward(int target) {
        int toward = -1;
        for (int i = 0; i < 100000 && hub.travelling(); ++i) {
            const int next = hub.transition->to;
            if (next != toward) {
                toward = next;
                const bool stop = next == target || (object(next).level && at_once(object(next).level));
                hub.handle_input_direction(stop ? Direction::nowhere : first_step(target, next));
            }
            hub.process(0.02f);
        }
        hub.handle_input_direction(Direction::nowhere);
        ASSERT_FALSE(hub.travelling());
    }

    int nearest_dock() const {
        for (int dock : docks())
            if (first_step(dock) != Direction::nowhere) return dock;
        return -1;
    }

    // The marker the walk enters a level by: the one named by the level's
    // number alone, else the one entered from below, else any.
    int marker_of(int level) const {
        int best = -1, rank = 3;
        for (int i = 0; i < static_cast<int>(hub.scene->objects.size()); ++i) {
            if (object(i).kind != overworld::Object::Marker || marker_level(i) != level) continue;
            const std::string n = name(i);
            const int r = n == std::to_string(level) ? 0 : n.back() == 'D' ? 1 : 2;
            if (r < rank) best = i, rank = r;
        }
        return best;
    }

    // Plays every level the hub asked for, and those it chains to.
    void play_selected() {
        while (!selected.empty()) {
            const int n = selected.front();
            selected.erase(selected.begin());
            play(n);
            while (g_overworld_direct) {
                const int next = g_overworld_direct;
                g_overworld_direct = 0;
                play(next);
            }
            hub.enter();
            finish_travel();
        }
    }

    void play(int n) {
        SCOPED_TRACE("level " + std::to_string(n));
        reached.insert(n);
        ++plays[n];
        std::set<std::string> locked;
        for (const char* kind : Unlock::unlockables)
            if (Archetype::get(kind)->lock_state == Archetype::Locked) locked.insert(kind);
        levels::TextLevel text = levels::compile_level(level_text(n));
        const std::string moves = solution_from(n, text);
        game->set_level(Level::make(Level::BuiltIn, n), false);
        if (n == 104) {
            MapScope scope(game->get_map());
            EXPECT_TRUE(MapUtils::has(game->get_map(), GridRef{0, 4}, Archetype::get("Entrance")))
                << "level 104 built no start room";
        }
        levels::play_moves(*game, levels::parse_moves(moves));
        const LevelResult result = game->result;
        const bool chain = n >= 101 && n <= 104;
        if (chain)
            EXPECT_TRUE((result.flags & LevelResult::Entrance) && result.direction == Direction::up)
                << "level " << n << " was not left upward; flags " << result.flags;
        else
            EXPECT_TRUE(result.flags & LevelResult::Won) << "level " << n << " was not won; flags " << result.flags;
        hub.level_ended(result);
        for (const std::string& kind : locked)
            if (Archetype::get(kind)->lock_state == Archetype::Available) unlocked_at[kind] = n;
    }

    // The shipped solution from the start the hub gives the level now.
    std::string solution_from(int n, const levels::TextLevel& text) const {
        const std::string marker = hub.entrance.name ? hub.entrance.name : "";
        std::string key;
        for (const levels::HubStart& start : levels::hub_starts(n))
            if (start.marker == marker && (start.dir == hub.entrance.dir || marker.size() == 4)) {
                key = start.solution;
                break;
            }
        const auto own = text.entrance_solutions.find(key);
        return own == text.entrance_solutions.end() ? text.solution : own->second;
    }

    // --- every place the player can reach at a stage of the campaign ---

    // A hub module of its own over the game's quest and the progress store,
    // as the hub page makes one: it starts where the store says the ship
    // last stood on a level's marker.
    std::unique_ptr<overworld::Overworld> probe(std::vector<int>& entered) {
        auto h = std::make_unique<overworld::Overworld>();
        h->quest = quest_of(*game);
        h->game_level = [] { return 0; };
        h->ui_event.subscribe([&entered](const char* event, const char* data) {
            if (std::string(event) == "level-selected") entered.push_back(std::atoi(data));
        });
        h->process(0);
        return h;
    }

    // Follows the ship until it stands still and returns the number of ways
    // it set out on; a level it starts at once is given up (lost), as a
    // player may, and the hub is told so. The input's direction is held,
    // from its way on, as the hub sees a held key while the ship travels
    // (unturned), until the ship sets out on a way a second time: it would
    // go round for as long as the key is held, so the player lets go.
    static int settle(overworld::Overworld& h, std::vector<int>& entered, const HubInput& input) {
        int ways = 0;
        bool holding = input.from > 0;
        std::set<const overworld::Transition*> taken;
        const auto set_out = [&] {
            ++ways;
            if (!taken.insert(h.transition).second) holding = false;
        };
        if (h.travelling()) set_out();
        for (std::size_t handled = entered.size(), k = 0; k < 20; ++k) {
            for (int i = 0; i < 2000 && h.travelling(); ++i) {
                h.handle_input_direction(holding && ways >= input.from ? input.hold : Direction::nowhere);
                h.process(0.5f);  // a way ends exactly at its object, however long the step
                if (entered.size() != handled) break;  // the level starts
                if (h.travelling() && h.transition_time == 0) set_out();  // on again at an arrival
            }
            if (entered.size() == handled) break;
            handled = entered.size();
            LevelResult lost;
            lost.flags = LevelResult::Ended | LevelResult::Died;
            h.level_ended(lost);
            h.enter();
            if (h.travelling()) set_out();  // stepping off the level's marker
        }
        h.handle_input_direction(Direction::nowhere);
        return ways;
    }

    // One input of the player on a probe; the number of ways the ship set
    // out on, 0 when nothing moved.
    static int apply(overworld::Overworld& h, const HubInput& input, std::vector<int>& entered) {
        if (input.dock >= 0) {
            if (!fly(h, input.dock) && h.flying) return 0;
            return std::max(1, settle(h, entered, input));
        }
        h.handle_input_direction(held_for(h, input.walk));
        h.handle_input_direction(Direction::nowhere);
        if (!h.travelling()) return 0;
        return settle(h, entered, input);
    }

    // Fails for every level that the probe entered, or whose marker it
    // stands on ready to be entered, before the levels the campaign puts
    // before it were won.
    // The same for the stops beyond the story gate, which only level 211
    // won opens.
    void check_order(const overworld::Overworld& h, std::vector<int> entered, const std::string& stage) {
        if (h.level > 0 && h.level < Quest::levels && !won(h.level)) entered.push_back(h.level);
        for (const int level : entered)
            for (const int before : prerequisites(level))
                if (!won(before) && early.insert(level).second)
                    ADD_FAILURE() << stage << ": level " << level << " can be entered before level " << before
                                  << " is won";
        static const std::set<std::string> beyond_gate = {"Beyond", "Far"};
        if (h.current >= 0 && beyond_gate.count(name(h.current)) && !won(211) && passed_gate.insert(h.current).second)
            ADD_FAILURE() << stage << ": the ship reaches \"" << name(h.current) << "\" before level 211 is won";
    }

    // From where the campaign's walk stands, every object the player can
    // reach by walking (pads passing the ship on) and by flying between
    // docks, each reached afresh by its inputs from a new module. A won
    // level's marker on the islands is passed through, not explored from:
    // nothing on the islands opens later.
    void explore(const std::string& stage) {
        const std::map<std::string, std::string> store = g_progress.values();
        const auto restore = [&] {
            std::vector<std::string> keys;
            for (const auto& kv : g_progress.values()) keys.push_back(kv.first);
            for (const std::string& key : keys) g_progress.set(key, store.count(key) ? store.at(key) : "");
        };
        struct Node {
            std::vector<HubInput> path;
            int at;
        };
        std::vector<int> entered;
        std::set<std::pair<int, int>> seen;
        std::deque<Node> queue;
        {
            auto h = probe(entered);
            queue.push_back({{}, h->current});
            seen.insert({h->current, h->last});
        }
        restore();
        const std::vector<Direction> directions = {Direction::up, Direction::left, Direction::down, Direction::right};
        while (!queue.empty()) {
            const Node node = queue.front();
            queue.pop_front();
            std::vector<HubInput> inputs;
            for (Direction d : directions) inputs.push_back({d, -1});
            if (node.at >= 0 && object(node.at).kind == overworld::Object::Dock)
                for (int dock : hub.scene->docks)
                    if (dock != node.at) inputs.push_back({Direction::nowhere, dock});
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const HubInput input = inputs[i];
                entered.clear();
                auto h = probe(entered);
                for (const HubInput& earlier : node.path) apply(*h, earlier, entered);
                entered.clear();
                const int ways = apply(*h, input, entered);
                restore();
                if (!ways) continue;
                // A direction held through an arrival where the ship did not
                // stop (a pad passing it on, a level's marker stepped off);
                // held through the last, it is the next input from there.
                if (input.dock < 0 && input.from == 0)
                    for (int from = 1; from < ways; ++from)
                        for (Direction d : directions) inputs.push_back({input.walk, -1, d, from});
                check_order(*h, entered, stage);
                if (h->current < 0 || !seen.insert({h->current, h->last}).second) continue;
                const int level = object(h->current).level;
                if (level >= 1 && level <= 100 && won(level)) continue;
                std::vector<HubInput> path = node.path;
                path.push_back(input);
                queue.push_back({path, h->current});
            }
        }
    }

    test::CampaignScope campaign;  // games carry the campaign's part, as the program's do
    std::unique_ptr<Game> game;
    overworld::Overworld hub;
    std::vector<int> selected;
    std::set<int> reached;
    std::map<int, int> plays;
    std::map<std::string, int> unlocked_at;  // piece: the level whose win unlocked it
    std::set<int> early;                     // levels found open too early (each reported once)
    std::set<int> passed_gate;               // stops beyond the gate found open too early
    int wraps = 0;
};

TEST_F(Campaign, EveryLevelEventPedestalDockAndPieceFromAFreshProfile) {
    for (int level : levels::campaign_order()) {
        if (level >= 102 && level <= 105) continue;  // the chain plays on from 101
        if (won(level)) continue;
        if (level == 1 || level % 10 == 1 || level >= 100) explore("before level " + std::to_string(level));
        if (HasFatalFailure()) return;
        const int marker = marker_of(level);
        ASSERT_GE(marker, 0) << "level " << level << " has no marker";
        go_to(marker);
        if (HasFatalFailure()) return;
        if (!at_once(level)) {
            hub.handle_input_control(Control::UseItem);
            play_selected();
        }
        EXPECT_TRUE(won(level)) << "level " << level << " is not won after the walk reached it";
    }

    for (int n : levels::builtin_level_numbers()) {
        EXPECT_TRUE(reached.count(n)) << "level " << n << " was never reached";
        EXPECT_TRUE(won(n)) << "level " << n << " was never won";
    }

    struct Event {
        int level;
        std::uint8_t bit;
    };
    for (Event e : {Event{200, 1}, Event{201, 2}, Event{204, 4}, Event{206, 8}, Event{210, 16}})
        EXPECT_TRUE(quest_of(*game)->event_flags & e.bit) << "level " << e.level << "'s machine was never stopped";

    const std::set<std::string> foot = kinds_in(101);
    int pedestals = 0;
    {
        const levels::TextLevel level = levels::compile_level(level_text(101));
        MapScope scope(level.map.get());
        pedestals = MapUtils::count(level.map.get(), Archetype::get("Pedestal"));
    }
    EXPECT_GT(pedestals, 0) << "level 101 holds no pedestal";
    EXPECT_GE(quest_of(*game)->hard_balls, pedestals) << "too few hard balls for the pedestals of level 101";

    EXPECT_TRUE(hub.docks_opened) << "level 201's event did not open the far dock";
    const int far_dock = [&] {
        for (int i = 0; i < static_cast<int>(hub.scene->objects.size()); ++i)
            if (name(i) == "DockC") return i;
        return -1;
    }();
    ASSERT_GE(far_dock, 0);
    EXPECT_FALSE(object(far_dock).locked) << "\"DockC\" stayed locked";

    // Each piece unlocks at the level that teaches it, the first that still
    // holds it when won (the finale only holds them all as a safety net).
    // Level 49's team lock opens only once no Team2 floor is left, so Team2
    // waits for level 50; 87's enemy lock opens only once its last walker is
    // gone, so the negotiator is kept walled in at 89.
    const std::map<std::string, int> teaches = {
        {"Evom", 30},      {"BBomb", 18},      {"Mimic", 20},     {"RedLego", 22},    {"BlueLego", 22},
        {"Drone", 37},     {"Safety", 43},     {"HappyDoor", 44}, {"SadDoor", 46},    {"CLockdown", 48},
        {"Team1", 49},     {"Team2", 50},      {"Team1Lock", 49}, {"Team2Lock", 50},  {"TeamTurner", 50},
        {"MirBSS", 63},    {"Sw", 64},         {"MirFSS", 64},    {"ShiftOn", 66},    {"ShiftOff", 66},
        {"Copier", 73},    {"Onion", 74},      {"Pea", 74},       {"GrillM", 76},     {"PManip", 77},
        {"Shy", 81},       {"Antimimic", 82},  {"Warg", 83},      {"IWarg", 83},      {"Negotiator", 89},
        {"OFloor", 97},
    };
    int pieces = 0;
    for (const char* kind : Unlock::unlockables) {
        const Archetype* a = Archetype::get(kind);
        if (a->lock_state == Archetype::Hidden) continue;
        ++pieces;
        const auto at = unlocked_at.find(kind);
        const auto want = teaches.find(kind);
        if (want == teaches.end()) {
            ADD_FAILURE() << kind << " has no level that teaches it in the table";
            continue;
        }
        EXPECT_TRUE(at != unlocked_at.end() && at->second == want->second)
            << kind << " unlocked at level " << (at == unlocked_at.end() ? 0 : at->second) << ", not at level "
            << want->second << " that teaches it";
    }
    EXPECT_EQ(pieces, int(teaches.size()));

    EXPECT_GT(wraps, 0) << "level 104 never wrapped the player";
}

// Every side that the hub's markers name has an entrance in its level: a
// level entered through that marker places the player beside it.
TEST_F(Campaign, EveryNamedHubSideHasItsEntrance) {
    for (int i = 0; i < static_cast<int>(hub.scene->objects.size()); ++i) {
        const overworld::Object& o = object(i);
        if (o.kind != overworld::Object::Marker || !at_once(o.level)) continue;
        const std::string n = name(i);
        const bool placed_by_name = n.size() == 4;
        if (!placed_by_name && o.level != 101 && o.level != 211) continue;
        // The direction of the walk that reaches the marker.
        Direction dir = Direction::nowhere;
        for (const overworld::Object& from : hub.scene->objects)
            for (const overworld::Transition& t : from.transitions)
                if (t.to == i) dir = t.dir;
        hub.entrance.name = o.name;
        hub.entrance.dir = dir;
        SCOPED_TRACE("marker " + n);
        bool listed = false;  // the level checks and the built-in level test start it there too
        for (const levels::HubStart& start : levels::hub_starts(o.level))
            listed |= start.marker == n && (start.dir == dir || placed_by_name);
        EXPECT_TRUE(listed) << "the hub's starts of level " << o.level << " miss this marker";
        levels::TextLevel text = levels::compile_level(level_text(o.level));
        game->set_level(Level::make(Level::BuiltIn, o.level), false);
        const GridRef at = game->get_player()->get_position().square();
        MapScope scope(game->get_map());
        bool beside = false;
        for (GridRef d : {GridRef{1, 0}, GridRef{-1, 0}, GridRef{0, 1}, GridRef{0, -1}})
            beside |= MapUtils::has(game->get_map(), GridRef{at.x + d.x, at.y + d.y}, Archetype::get("Entrance"));
        EXPECT_TRUE(beside) << "level " << o.level << " has no entrance on the side of " << n;
    }
}

// The table of special levels names, for each, the kinds its script needs;
// each level file holds them.
TEST(SpecialLevels, TheReadmeTableMatchesTheLevelFiles) {
    const auto table = special_table();
    ASSERT_FALSE(table.empty()) << "the README has no table of special levels";
    for (const auto& [n, kinds] : table) {
        const std::set<std::string> present = kinds_in(n);
        for (const std::string& kind : kinds) {
            ASSERT_NO_THROW(Archetype::get(kind)) << "level " << n << ": " << kind << " is no kind";
            EXPECT_TRUE(present.count(Archetype::get(kind)->name))
                << "level " << n << " does not hold " << kind << " that its script needs";
        }
    }
    for (int n : {100, 101, 102, 103, 104, 105, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213,
                  214})
        EXPECT_TRUE(table.count(n)) << "level " << n << " is missing from the table of special levels";
}

}  // namespace
}  // namespace qar
