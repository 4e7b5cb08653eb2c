// Where the ship is put when a built-in level is left through its entrance:
// the exit objects of the hub by level and last direction, and the chain of
// levels 101 to 105, which are played one after another without the hub.
#include <array>

#include "campaign/OverworldModule.hpp"
#include "campaign/Quest.hpp"
#include "engine/Game.hpp"
#include "shell/log.hpp"

namespace qar::overworld {

namespace {

enum class Exit {
    None,
    Place,         // onto the exit object, then walk
    ChainUp,       // 101 or 105 left upward: on to the first unwon of 102-105
    ChainBack,     // 102-104 left downward: back to 101, entered from its top
    ChainOnward,   // 102-104 left upward: on to the next level
    Stay,          // the ship stays and walks on in the last direction
};

struct ExitRule {
    int first, last_level;  // the levels the row covers
    Direction dir;          // nowhere: any direction
    Exit exit;
    const char* object;     // for Place
    Direction walk;         // for Place
};

constexpr Direction any = Direction::nowhere;
constexpr Direction U = Direction::up, D = Direction::down, L = Direction::left, R = Direction::right;

// The first row whose levels and direction match applies.
constexpr ExitRule k_exits[] = {
    {101, 101, U, Exit::ChainUp, nullptr, any},
    {105, 105, U, Exit::ChainUp, nullptr, any},
    {101, 101, any, Exit::Place, "101D", D},
    {105, 105, any, Exit::Place, "101D", D},
    {102, 104, D, Exit::ChainBack, nullptr, any},
    {102, 104, U, Exit::ChainOnward, nullptr, any},
    {201, 201, L, Exit::Place, "201L", L},
    {201, 201, any, Exit::Place, "201", D},
    {202, 202, L, Exit::Place, "202L", L},
    {202, 202, R, Exit::Place, "202R", R},
    {202, 202, U, Exit::Place, "202U", U},
    {202, 202, D, Exit::Place, "202", D},
    {205, 205, L, Exit::Place, "205L", L},
    {205, 205, R, Exit::Place, "205R", R},
    {205, 205, U, Exit::Place, "205U", U},
    {205, 205, D, Exit::Place, "205D", D},
    {209, 209, L, Exit::Place, "209L", L},
    {209, 209, D, Exit::Place, "209D", D},
    {211, 211, any, Exit::Stay, nullptr, any},
};

const ExitRule* find_exit(int level, Direction dir) {
    for (const ExitRule& r : k_exits)
        if (level >= r.first && level <= r.last_level && (r.dir == any || r.dir == dir)) return &r;
    return nullptr;
}

}  // namespace

void Overworld::level_ended(const LevelResult& result) {
    held = Direction::nowhere;
    g_overworld_holding_missile = (result.flags & LevelResult::Missile) != 0;
    if (!(result.flags & LevelResult::Entrance)) return;  // won, lost and wormhole ends leave the ship be

    int n = 0;
    if (game_level) {
        n = game_level();
    } else if (const Game* game = Game::current()) {
        n = game->get_level_number();
    }
    log << result.direction.to_gridref() << Direction::left.to_gridref() << "\n";

    const ExitRule* rule = find_exit(n, result.direction);
    if (!rule) return;
    Quest* q = the_quest();
    auto win = [&](int level) {
        if (!q) return;
        q->level_flags[level] |= Quest::won;
        q->save();
    };
    switch (rule->exit) {
    case Exit::None:
        break;
    case Exit::Place: {
        const int object = scene->find(rule->object);
        if (object >= 0) {
            const Object& o = scene->objects[object];
            transition = nullptr;
            current = object;
            position[0] = o.x();
            position[1] = o.y();
            position[2] = o.z();
            level = o.level;
            flying = false;
        }
        walk(rule->walk);
        break;
    }
    case Exit::ChainUp:
        if (n == 101) win(101);
        for (int next = 102; next <= 105; ++next) {
            if (!level_won(next)) {
                g_overworld_direct = next;
                break;
            }
        }
        break;
    case Exit::ChainBack:
        g_overworld_direct = 101;
        entrance.dir = Direction::down;
        break;
    case Exit::ChainOnward:
        win(n);
        g_overworld_direct = n + 1;
        break;
    case Exit::Stay:
        log << "HEY 211 " << result.direction.to_gridref() << Direction::left.to_gridref() << "\n";
        walk(result.direction);
        break;
    }
}

}  // namespace qar::overworld
