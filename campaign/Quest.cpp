#include "campaign/Quest.hpp"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "shell/Storage.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

// The progress store, loaded by the shell before the game is made.
SecretStorage g_progress([] { return (system::get_user_dir() / "Progress").string(); });

bool g_scripts_disabled = false;

std::function<Quest::Entrance()> Quest::entrance_source;

namespace {

const Archetype* kind(const char* name) { return Archetype::get(name); }

void swap(Map* map, const char* from, const char* to) { MapUtils::replace_one_per_cell(map, kind(from), kind(to)); }

std::vector<std::string> tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// The leading decimal integer of a token, as atoi reads it; values beyond
// the int range are clamped so that they stay out of range.
long long leading_int(const std::string& token) {
    return std::strtoll(token.c_str(), nullptr, 10);
}

// A token read as "%u" does: optional sign, digits; a minus wraps.
bool read_unsigned(const std::string& token, std::uint32_t& out) {
    const char* s = token.c_str();
    char* end = nullptr;
    const unsigned long v = std::strtoul(s, &end, 10);
    if (end == s) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

template <class T>
std::string pairs_text(const std::array<T, Quest::levels>& entries, bool as_signed) {
    std::string text;
    for (int k = 0; k < Quest::levels - 1; ++k) {
        if (!entries[k]) continue;
        const long long v = as_signed ? static_cast<std::int32_t>(entries[k]) : static_cast<long long>(entries[k]);
        text += " " + std::to_string(k) + " " + std::to_string(v);
    }
    return text;
}

bool in_level_range(long long k) { return k >= 0 && k < Quest::levels; }

// The player's mover in the map; null when the map has no player.
GridMover* player_of(Map* map) {
    Entity* player = map->find_one(kind("Player"));
    return player ? player->e_as_gm() : nullptr;
}

// The offset from an entrance into the level, or nowhere when the hub's
// entrance asks for no placement.
Direction entrance_offset(int level, const Quest::Entrance& entrance) {
    if ((level == 211 || level == 101) && entrance.dir != Direction::nowhere) {
        if (entrance.dir == Direction::up || entrance.dir == Direction::down) return entrance.dir;
        return Direction::nowhere;
    }
    if (entrance.name.size() < 4) return Direction::nowhere;
    switch (entrance.name[3]) {
    case 'D': return Direction::up;
    case 'U': return Direction::down;
    case 'L': return Direction::right;
    case 'R': return Direction::left;
    default: return Direction::nowhere;
    }
}

// The player starts one step inside the level, facing inward, at the first
// Entrance whose outside neighbour is empty.
void place_at_entrance(int level, Map* map) {
    const Quest::Entrance entrance = Quest::entrance_source ? Quest::entrance_source() : Quest::Entrance{};
    if (level != 211 && entrance.name.size() != 4) return;
    const Direction offset = entrance_offset(level, entrance);
    if (offset == Direction::nowhere) return;
    log << "offs = " << offset.to_gridref() << "\n";
    const Archetype* entrance_kind = kind("Entrance");
    bool placed = false;
    MapUtils::for_all_entities(map, [&](Entity& e) {
        if (placed || e.get_archetype() != entrance_kind) return;
        const GridRef at = e.get_position().square();
        const GridRef candidate = at - offset;
        log << "entrance at " << candidate << "\n";
        if (!MapUtils::is_empty(map, candidate)) return;
        log << "free\n";
        placed = true;
        if (GridMover* player = player_of(map)) {
            player->set_location(at + offset);
            player->set_orientation(offset);
        }
    });
}

// Level 211: its k-th Frame (scan order) opens with bit 2 + k/2 of the
// story events, so that each of the three gate events opens two Frames.
// Frames past the sixth have no gate event and stay.
void open_gates(Map* map, std::uint8_t events) {
    const Archetype* frame = kind("Frame");
    const Archetype* wall = kind("Wall");
    constexpr int gates = 3;
    int k = 0;
    MapUtils::for_all_entities(map, [&](Entity& e) {
        if (e.get_archetype() != frame) return;
        const int gate = k++ / 2;
        if (gate < gates && (events >> (2 + gate) & 1)) e.become(wall);
    });
}

// Coins collected before show collected: the k-th cell holding a "Coin"
// (its first one, tile first) turns when bit k modulo 32 of the mask is set.
void restore_coins(Map* map, std::uint32_t mask) {
    const Archetype* coin = kind("Coin");
    const Archetype* collected = kind("ExCoin");
    int k = 0;
    for (int i = 0; i < map->cell_count(); ++i) {
        bool seen = false;
        map->for_entities_at(map->get_cell_pos(map->cell_at_index(i)), [&](Entity& e) {
            if (seen || e.get_archetype() != coin) return;
            seen = true;
            if (mask >> (k++ % 32) & 1) e.become(collected);
        });
    }
}

// The collected coins of a map: per cell its tile, or its first list entity
// when it has none; a "Coin" only counts, an "ExCoin" sets its bit.
std::uint32_t collected_coins(Map* map) {
    const Archetype* coin = kind("Coin");
    const Archetype* collected = kind("ExCoin");
    std::uint32_t mask = 0;
    int k = 0;
    for (int i = 0; i < map->cell_count(); ++i) {
        Map::Cell& cell = map->cell_at_index(i);
        const Archetype* a = nullptr;
        if (cell.has_tile()) {
            TileBinding tile(cell.tile, map->get_cell_pos(cell));
            a = tile->get_archetype();
        } else if (!cell.entities.empty()) {
            a = cell.entities.front()->get_archetype();
        }
        if (a == collected) mask |= std::uint32_t(1) << (k % 32);
        if (a == coin || a == collected) ++k;
    }
    return mask;
}

}  // namespace

void reset_quest_state() {
    g_progress.clear();
    g_scripts_disabled = false;
    Quest::entrance_source = nullptr;
}

Quest::Quest() { load(); }

void Quest::load() {
    log << "Load Q\n";
    if (g_progress.get_int("QV") != 1) {
        log << "Unknown QV\n";
        return;
    }

    const std::string flags = g_progress.get_string("QLF");
    log << "QLF = " << flags << "\n";
    const std::vector<std::string> f = tokens(flags);
    for (std::size_t i = 0; i < f.size(); i += 2) {
        const long long k = leading_int(f[i]);
        if (!in_level_range(k)) {
            log << "Error in QLF k\n";
            return;
        }
        if (i + 1 == f.size()) {
            log << "Error in QLF " << k << "v\n";
            break;
        }
        const long long v = leading_int(f[i + 1]);
        if (v < 0 || v > 255) {
            log << "Error in QLF " << k << "vi\n";
            return;
        }
        level_flags[k] = static_cast<std::uint8_t>(v);
    }

    const std::string masks = g_progress.get_string("QLM");
    log << "QLM = " << masks << "\n";
    const std::vector<std::string> m = tokens(masks);
    for (std::size_t i = 0; i < m.size(); i += 2) {
        const long long k = leading_int(m[i]);
        if (!in_level_range(k)) {
            log << "Error in QLM k=" << m[i] << "\n";
            return;
        }
        if (i + 1 == m.size()) {
            log << "Error in QLM k=" << k << " v=nil\n";
            break;
        }
        std::uint32_t v = 0;
        if (!read_unsigned(m[i + 1], v)) {
            log << "Error in QLM v=" << m[i + 1] << "\n";
            return;
        }
        coin_masks[k] = v;
    }

    hard_balls = static_cast<std::uint8_t>(g_progress.get_int("QHB"));
    event_flags = static_cast<std::uint8_t>(g_progress.get_int("QF"));
}

std::string Quest::flags_text() const { return pairs_text(level_flags, false); }
std::string Quest::masks_text() const { return pairs_text(coin_masks, true); }

void Quest::save() const {
    log << "Save Q\n";
    g_progress.set("QV", 1);
    g_progress.set("QLF", flags_text());
    g_progress.set("QLM", masks_text());
    g_progress.set("QHB", hard_balls);
    g_progress.set("QF", event_flags);
    g_progress.save();
}

void Quest::reset() {
    level_flags.fill(0);
    coin_masks.fill(0);
    hard_balls = 0;
    event_flags = 0;
    save();
}

void Quest::event(int) {
    const Game* game = Game::current();
    event_of(game ? game->get_level_number() : 0, game ? game->get_map() : nullptr);
}

void Quest::event_of(int level, Map* map) {
    static constexpr struct {
        int level;
        std::uint8_t bit;
    } events[] = {{200, 1}, {201, 2}, {204, 4}, {206, 8}, {210, 16}};
    for (const auto& e : events) {
        if (e.level != level) continue;
        event_flags |= e.bit;
        save();
        // Level 200's machine makes every floor safe at once.
        if (level == 200 && map) swap(map, "Unsafe", "Safe");
    }
}

void Quest::begin_level(int level, Map* map) {
    if (g_scripts_disabled || !map) return;
    // Only built-in numbers have entries; the game never adopts others here.
    if (level <= 0 || level >= levels) return;
    MapScope scope(map);

    if (!(event_flags & 1)) swap(map, "Safe", "Unsafe");
    if (level == 101 && (level_flags[101] & won)) {
        swap(map, "Pedestal", "ExPedestal");
        swap(map, "Frame", "Wall");
    }
    if ((level == 200 && (event_flags & 1)) || (level == 201 && (event_flags & 2))) {
        swap(map, "Gun1U", "Floor");
        swap(map, "CPU", "Machine0");
    }
    if (level == 201 && (level_flags[201] & left_201)) {
        swap(map, "Floor1", "Pit");
        for (int i = 0; i < map->cell_count(); ++i) {
            Map::CellView& view = map->cell_view_at_index(i);
            view.explosion_time = -1000.0f;
            view.view_time = -1000.0f;
        }
    }
    if ((level == 204 && (event_flags & 4)) || (level == 206 && (event_flags & 8)) ||
        (level == 210 && (event_flags & 16)))
        swap(map, "CPU", "Machine0");
    if (level == 211) open_gates(map, event_flags);

    place_at_entrance(level, map);

    if (coin_masks[level]) restore_coins(map, coin_masks[level]);
}

const std::vector<std::string>& Quest::script_kinds() {
    static const std::vector<std::string> kinds = {"Safe", "Unsafe", "Pedestal", "Frame", "Gun1U",
                                                   "CPU",  "Floor1", "Entrance", "Coin"};
    return kinds;
}

void Quest::end_level(int level, const LevelResult& result, Map* map) {
    if (level <= 0 || level >= levels || !map) return;
    MapScope scope(map);
    if (level == 201) {
        log << result.direction.to_gridref() << " lo\n";
        if (result.direction == Direction::left) {
            level_flags[201] |= left_201;
            save();
        }
    }
    coin_masks[level] = collected_coins(map);
    save();
}

}  // namespace qar
