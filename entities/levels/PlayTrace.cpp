/*
 * Records what a running game does, for comparing runs as text. SignalTrace subscribes to many of
 * the game's signals and keeps one line per raise, tagged with the game's current tick, in the
 * order the raises happen. Its state sits in a shared Shared object held by every listener, so the
 * listeners stay valid after the trace is gone and only fall silent. write_state dumps the tick,
 * the map's counters and every live mover, bullet and beam, and state_text returns that dump as a
 * string.
 */
#include "entities/levels/PlayTrace.hpp"

#include <ostream>
#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/GridMover.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/copiers.hpp"
#include "entities/exits.hpp"
#include "entities/guns.hpp"
#include "entities/lasers.hpp"
#include "entities/player.hpp"

namespace qar::levels {

namespace {

// Any direction other than the four, such as Direction::nowhere, shows as "none".
const char* direction_letter(Direction d) {
    if (d == Direction::up) return "U";
    if (d == Direction::left) return "L";
    if (d == Direction::down) return "D";
    if (d == Direction::right) return "R";
    return "none";
}

std::string cell_text(GridRef g) { return std::to_string(g.x) + "," + std::to_string(g.y); }
std::string fine_text(Coord c) { return std::to_string(c.x) + "," + std::to_string(c.y); }
// A null archetype shows as "none", so a mover with an empty inventory prints "carries none".
std::string kind_text(const Archetype* a) { return a ? a->name : "none"; }

// One signal argument as the trace shows it.
std::string arg_text(const Entity& e) { return kind_text(e.get_archetype()) + "@" + cell_text(e.get_position().square()); }
std::string arg_text(GridRef g) { return cell_text(g); }
std::string arg_text(int n) { return std::to_string(n); }
std::string arg_text(bool b) { return b ? "true" : "false"; }
std::string arg_text(const Archetype* a) { return kind_text(a); }

}  // namespace

// Owned jointly by the trace and by every listener it subscribes, so it lives as long as the
// longest of them.
struct SignalTrace::Shared {
    const Game* game;
    bool listening = true;
    std::vector<std::string> lines;

    template <class... Args>
    void add(const char* name, const Args&... args) {
        if (!listening) return;
        // A line reads like "tick 42 gun_fired Gun@3,5 true": the fold below appends each argument
        // in order, and the arg_text overload is picked by the argument's type.
        std::string line = "tick " + std::to_string(game->controller.get_tick()) + " " + name;
        ((line += " " + arg_text(args)), ...);
        lines.push_back(std::move(line));
    }
};

namespace {

// Subscribes one line per raise; the listener outlives the trace (signals
// cannot drop one listener) and goes quiet with it.
template <class... Args>
void watch(const std::shared_ptr<SignalTrace::Shared>& shared, const char* name, Signal<Args...>& signal) {
    // The lambda keeps its own copy of the shared pointer, and name is a string literal, so both
    // stay valid for as long as the signal keeps the listener.
    signal.subscribe([shared, name](Args... args) { shared->add(name, args...); });
}

}  // namespace

// Only raises after construction are recorded, so the trace must exist before the moves it should
// cover are played.
SignalTrace::SignalTrace(const Game& game) : shared_(std::make_shared<Shared>()) {
    shared_->game = &game;
    using namespace ent;
    watch(shared_, "bullet_deflected", bullet_deflected);
    watch(shared_, "bullet_phased", bullet_phased);
    watch(shared_, "bullet_died", bullet_died);
    watch(shared_, "bullet_blocked", bullet_blocked);
    watch(shared_, "bullet_bounced", bullet_bounced);
    watch(shared_, "misfired", misfired);
    watch(shared_, "diamond_doors_opened", diamond_doors_opened);
    watch(shared_, "pegs_swapped", pegs_swapped);
    watch(shared_, "doors_locked", doors_locked);
    watch(shared_, "colour_doors_opened", colour_doors_opened);
    watch(shared_, "happy_door_transformed", happy_door_transformed);
    watch(shared_, "enemy_died", enemy_died);
    watch(shared_, "enemy_doors_opened", enemy_doors_opened);
    watch(shared_, "possessed", possessed);
    watch(shared_, "exploded", exploded);
    watch(shared_, "saved", saved);
    watch(shared_, "copier_copied", copier_copied);
    watch(shared_, "entity_copied", entity_copied);
    watch(shared_, "goal_exploded", goal_exploded);
    watch(shared_, "player_grilled", player_grilled);
    watch(shared_, "fell", fell);
    watch(shared_, "force_floors_switched", force_floors_switched);
    watch(shared_, "gun_fired", gun_fired);
    watch(shared_, "gun_misfired", gun_misfired);
    watch(shared_, "missile_fired", missile_fired);
    watch(shared_, "pmanip_fired", pmanip_fired);
    watch(shared_, "one_way_opened", one_way_opened);
    watch(shared_, "one_way_closed", one_way_closed);
    watch(shared_, "one_way_closed_smoothly", one_way_closed_smoothly);
    watch(shared_, "item_swapped", item_swapped);
    watch(shared_, "item_dropped", item_dropped);
    watch(shared_, "item_picked_up", item_picked_up);
    watch(shared_, "player_died", player_died);
    watch(shared_, "player_squashed", player_squashed);
    watch(shared_, "player_phased", player_phased);
    watch(shared_, "teams_flipped", teams_flipped);
    watch(shared_, "team1_opened", team1_opened);
    watch(shared_, "team1_closed", team1_closed);
    watch(shared_, "team2_opened", team2_opened);
    watch(shared_, "team2_closed", team2_closed);
    watch(shared_, "teleported", teleported);
    watch(shared_, "became", became);
    watch(shared_, "warped", warped);
    // The map argument is the level itself: only the news is shown.
    get_bullet_safety_signal().subscribe([s = shared_](Map*, bool first) { s->add("bullet_safety", first); });
    get_inventory_changed_signal().subscribe([s = shared_](Player& p) { s->add("inventory_changed", p); });
}

// Listeners cannot be removed, so the trace silences them instead; they stay subscribed but add
// nothing more.
SignalTrace::~SignalTrace() { shared_->listening = false; }

// The reference is valid only while this trace is alive.
const std::vector<std::string>& SignalTrace::lines() const { return shared_->lines; }

void write_state(std::ostream& out, Game& game) {
    out << "tick " << game.controller.get_tick() << "\n";
    Map* map = game.get_map();
    // With no map only the tick line is written.
    if (!map) return;
    out << "counters bullets " << map->bullets << " diamonds " << map->diamonds << " enemies " << map->enemies
        << " team1 " << map->team1_tiles << " team2 " << map->team2_tiles << "\n";
    MapScope scope(map);
    // Bullets and beams are gathered apart so the dump lists every mover first, then every bullet,
    // then every beam, whatever order the cells hold them in.
    std::ostringstream bullets, beams;
    map->for_each_cell_pos([&](GridRef g) {
        map->for_entities_at(g, [&](Entity& e) {
            // Dead entities still on the map are left out of the dump.
            if (e.is_dead()) return;
            if (const GridMover* m = e.e_as_gm()) {
                out << "mover " << kind_text(m->get_archetype()) << " " << cell_text(m->position.square()) << " at "
                    << fine_text(m->position) << " facing " << direction_letter(m->orientation) << " carries "
                    << kind_text(m->e_get_inventory()) << " speed " << m->ticks_per_move;
                // The travel direction is the moving delta quantized to one of the four
                // directions, followed by the ticks left in the current move.
                if (m->moving) out << " moving " << direction_letter(quantize(m->delta)) << " " << m->ticks_remaining;
                out << "\n";
            } else if (e.get_archetype() == ent::Bullet_a) {
                // This cast relies on the archetype check above; any other entity reaching this
                // branch would be misread.
                const auto& b = static_cast<const ent::Bullet&>(e);
                bullets << "bullet " << cell_text(b.position.square()) << " at " << fine_text(b.position)
                        << " velocity " << fine_text(b.velocity) << (b.is_phased() ? " phased" : "") << "\n";
            } else if (e.get_archetype() == ent::LaserBeam_a) {
                const auto& beam = static_cast<const ent::LaserBeam&>(e);
                beams << "beam " << cell_text(beam.location) << " back " << direction_letter(beam.back) << " out "
                      << direction_letter(beam.out) << "\n";
            }
        });
    });
    // Written after the cell walk so the gathered bullet and beam lines follow every mover line.
    out << bullets.str() << beams.str();
}

std::string state_text(Game& game) {
    std::ostringstream out;
    write_state(out, game);
    return out.str();
}

}  // namespace qar::levels
