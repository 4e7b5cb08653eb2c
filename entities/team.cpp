// The team counts rise whenever a team floor is placed and fall only in this
// family's own flips: a team floor replaced by anything else (a copier's
// clone) stays counted, and stored replays rely on that.
#include "entities/team.hpp"

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/doors.hpp"
#include "entities/fixtures.hpp"
#include "entities/kinds.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* Team1_a = nullptr;
Archetype* Team2_a = nullptr;
Archetype* Team1Lock_a = nullptr;
Archetype* Team2Lock_a = nullptr;
Archetype* TeamTurner_a = nullptr;

void ping_doors() {
    Map* map = Map::current();
    if (!map) return;
    MapUtils::for_all_entities(map, [&](Entity& e) {
        const Archetype* a = e.get_archetype();
        if (a == Team1Lock_a || a == Team2Lock_a) ping(map, e.get_position().square(), e);
    });
}

namespace {

// True when one of the counts went from 0 to non-zero or back.
bool doors_changed(int t1_before, int t2_before, const Map* map) {
    return (t1_before == 0) != (map->team1_tiles == 0) || (t2_before == 0) != (map->team2_tiles == 0);
}

class Team : public BaseFloor {
public:
    // 0 for "Team1", 1 for "Team2".
    virtual int get_team() const = 0;

    void on_add() override {
        Map* map = get_map();
        ++(get_team() == 0 ? map->team1_tiles : map->team2_tiles);
    }

    void e_arrive(GridMover& mover) override {
        int side;
        if (mover.e_is_deadly())
            side = 1;
        else if (mover.get_archetype() == Player_a)
            side = static_cast<const Player&>(mover).is_phased() ? 1 : 0;
        else
            return;
        if (side == get_team()) return;

        Map* map = get_map();
        const int t1 = map->team1_tiles, t2 = map->team2_tiles;
        if (get_team() == 1) {
            become(Team1_a);
            --map->team2_tiles;
        } else {
            become(Team2_a);
            --map->team1_tiles;
        }
        if (t2 == 0 && map->team2_tiles != 0) team1_closed.raise();
        if (t2 != 0 && map->team2_tiles == 0) team1_opened.raise();
        if (t1 == 0 && map->team1_tiles != 0) team2_closed.raise();
        if (t1 != 0 && map->team1_tiles == 0) team2_opened.raise();
        if (doors_changed(t1, t2, map)) ping_doors();
    }
};

template <int Side>
class TeamN : public Team {
public:
    const Archetype* get_archetype() const override { return Side == 0 ? Team1_a : Team2_a; }
    int get_team() const override { return Side; }
};

// "Team1Lock" opens while no "Team2" floor is left, "Team2Lock" while no
// "Team1" floor is left.
template <int Side>
class TeamLock : public BaseDoor {
public:
    const Archetype* get_archetype() const override { return Side == 0 ? Team1Lock_a : Team2Lock_a; }
    bool is_open() const override {
        const Map* map = get_map();
        return (Side == 0 ? map->team2_tiles : map->team1_tiles) == 0;
    }
};

// Shot (or excited), swaps the side of every team floor; it stays.
class TeamTurner : public ShootableWall {
public:
    const Archetype* get_archetype() const override { return TeamTurner_a; }
    void on_shot() override {
        Map* map = get_map();
        teams_flipped.raise();
        g_mass_transforming = true;
        MapUtils::for_all_entities(map, [&](Entity& e) {
            if (e.get_archetype() == Team1_a) {
                e.become(Team2_a);
                --map->team1_tiles;
            } else if (e.get_archetype() == Team2_a) {
                e.become(Team1_a);
                --map->team2_tiles;
            }
        });
        g_mass_transforming = false;
        if (map->team1_tiles == 0 || map->team2_tiles == 0) ping_doors();
    }
};

struct Registration {
    Registration() {
        Team1_a = register_tile<TeamN<0>>("Team1", "Misc");
        Team2_a = register_tile<TeamN<1>>("Team2", "Misc");
        Team1Lock_a = register_tile<TeamLock<0>>("Team1Lock", "Doors");
        Team2Lock_a = register_tile<TeamLock<1>>("Team2Lock", "Doors");
        TeamTurner_a = register_tile<TeamTurner>("TeamTurner", "Fixtures");
    }
} registration;

}  // namespace
}  // namespace qar::ent
