/*
 * Connects game signals to the view. subscribe_view_hooks registers a handler for each signal.
 * Each handler starts an effect through the view's Effects, stamps g_time on the affected cell's
 * view record, or updates the camera and shared view globals. Cell stamps go to the current map
 * and are skipped when no map is current. Each call adds another set of subscriptions.
 */
#include "render/view_hooks.hpp"

#include "campaign/Superstructure.hpp"
#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/Map.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/copiers.hpp"
#include "entities/exits.hpp"
#include "entities/guns.hpp"
#include "entities/player.hpp"
#include "render/TrackingCamera.hpp"
#include "render/ambience.hpp"
#include "render/view_parts.hpp"
#include "render/view_state.hpp"
#include "render/MeshMat.hpp"
#include "render/routines.hpp"

namespace qar {

namespace {

GridRef cell_of(const Entity& e) { return e.get_position().square(); }

// The view's stamps of a cell of the map whose entity raised the signal (the
// current map); null when no map is current.
Map::CellView* current_view(GridRef g) {
    Map* map = Map::current();
    return map ? &map->cell_view(g) : nullptr;
}

// Does nothing when no map is current.
void stamp_view_time(GridRef g) {
    if (Map::CellView* view = current_view(g)) view->view_time = g_time;
}

// Handlers call this without a check, so the view's Effects must exist before any subscribed
// signal fires.
Effects& fx() { return *g_view_parts.fx; }

void on_map_changed(Game* game, Map* new_map) {
    MeshPartMat::reclaim_memory();
    if (const Entity* player = ent::Player::get_instance(game->get_map())) {
        const Coord p = player->get_position();
        // Positions count subdivisions, so dividing by EngineConfig::subdiv gives cells; a player
        // at x = 3 * subdiv tracks x = 3.
        const float track[3] = {float(p.x) / EngineConfig::subdiv, float(p.y) / EngineConfig::subdiv, 0};
        g_camera.set_track_point(track);
        g_camera.height = 7.61f;
    }
    // Ambience is set up last, for the new map and the game's level.
    init_ambience(game->get_level(), new_map);
}

void on_exploded(GridRef g, int kind) {
    // A first blast at 10.0 is stamped. A second at 10.5 gives 9.8, which is not past 10.0, so the
    // stamp stays. One at 10.8 gives 10.1 and restamps.
    if (Map::CellView* view = current_view(g)) {
        // A second blast within 0.7 s keeps the first one's stamp.
        if (double(g_time) - 0.7 > double(view->explosion_time)) view->explosion_time = g_time;
    }
    fx().explode(g, kind);
}

// Plays the copy effect at both ends; only the player's move points the camera target at the
// destination cell.
void on_teleported(const Entity& mover, GridRef destination, GridRef source) {
    fx().copy(destination);
    fx().copy(source);
    if (mover.get_archetype() == ent::Player_a) {
        camera_target[0] = float(destination.x);
        camera_target[1] = float(destination.y);
        camera_target[2] = 0;
    }
}

// The firing entity is ignored: the shot starts from the current player's cell and facing, and
// there is none without a player.
void on_missile_fired(const Entity&) {
    const ent::Player* player = ent::Player::get_instance(Map::current());
    if (player) fx().shoot(cell_of(*player), player->orientation);
}

void on_bullet_died(const ent::Bullet& bullet) {
    const Coord v = bullet.velocity;
    // The effect starts one velocity step behind the bullet's position.
    fx().bullet_die(bullet.get_position() - v, quantize(v));
}

// Only a switch between holding something and holding nothing restamps g_customs_time; trading one
// item for another does not.
void on_inventory_changed(ent::Player& player) {
    const bool holding = player.e_get_inventory() != nullptr;
    if (holding == g_was_holding) return;
    g_was_holding = holding;
    g_customs_time = g_time;
}

// A tile about to change kind (it still has the old kind).
void on_became(const Entity& tile, const Archetype* new_kind) {
    // The archetypes are looked up by name once, on the first call, through the function-local
    // static.
    struct Kinds {
        const Archetype* lock = Archetype::get("Lock");
        const Archetype* coloured[4] = {Archetype::get("Lock1"), Archetype::get("Lock2"), Archetype::get("Lock3"),
                                        Archetype::get("Lock4")};
        const Archetype* ex_pedestal = Archetype::get("ExPedestal");
        const Archetype* ex_hardball = Archetype::get("ExHardball");
        const Archetype* pit = Archetype::get("Pit");
        const Archetype* floor1 = Archetype::get("Floor1");
    };
    static const Kinds kinds;
    const Archetype* old_kind = tile.get_archetype();
    const GridRef g = cell_of(tile);
    // The first matching check wins: a plain lock, then a coloured lock by its index 0 to 3, then
    // a change into pedestal or hardball.
    if (old_kind == kinds.lock) return fx().copy(g);
    for (int n = 0; n < 4; ++n)
        if (old_kind == kinds.coloured[n]) return fx().lock(g, n);
    if (new_kind == kinds.ex_pedestal || new_kind == kinds.ex_hardball) return fx().copy(g);
    // Only a floor tile sinking into a pit animates; other tiles turn into pits at once.
    if (new_kind == kinds.pit && old_kind != kinds.floor1) return;
    stamp_view_time(g);
}

// A block whose archetype is not in falling_block_archs gets only the time stamp.
void on_fell(const Entity& block) {
    const GridRef g = cell_of(block);
    stamp_view_time(g);
    for (std::size_t i = 0; i < falling_block_archs.size(); ++i) {
        if (falling_block_archs[i] != block.get_archetype()) continue;
        // Stores 1 plus the list index, so 0 stays free; the third archetype stores 3.
        if (Map::CellView* view = current_view(g)) view->view_byte = std::uint8_t(1 + i);
        return;
    }
}

void set_now(float& stamp) { stamp = g_time; }

}  // namespace

void subscribe_view_hooks(Game* game) {
    using namespace ent;
    // With a null game, map changes are not followed.
    if (game) game->map_changed.subscribe([game](Map* map) { on_map_changed(game, map); });
    // Each swap flips the flag, so two swaps restore it.
    pegs_swapped.subscribe([] { g_pegs_swapped = !g_pegs_swapped; });
    exploded.subscribe(on_exploded);
    copier_copied.subscribe([](const Copier& c) { fx().copy(cell_of(c) + c.get_offset()); });
    teleported.subscribe(on_teleported);
    missile_fired.subscribe(on_missile_fired);
    gun_fired.subscribe([](const Gun& gun) {
        fx().shoot(cell_of(gun), gun.dir());
        stamp_view_time(cell_of(gun));
    });
    gun_misfired.subscribe([](const Gun& gun) { stamp_view_time(cell_of(gun)); });
    happy_door_transformed.subscribe([](const Entity& door) { stamp_view_time(cell_of(door)); });
    pmanip_fired.subscribe([](GridRef g) { fx().shoot(g, Direction::nowhere); });
    bullet_died.subscribe(on_bullet_died);
    // Pickup, swap and drop share one stamp, and each team's opening and closing share another.
    item_picked_up.subscribe([] { set_now(g_pickup_time); });
    item_swapped.subscribe([] { set_now(g_pickup_time); });
    item_dropped.subscribe([] { set_now(g_pickup_time); });
    team1_opened.subscribe([] { set_now(g_team_1_time); });
    team1_closed.subscribe([] { set_now(g_team_1_time); });
    team2_opened.subscribe([] { set_now(g_team_2_time); });
    team2_closed.subscribe([] { set_now(g_team_2_time); });
    get_inventory_changed_signal().subscribe(on_inventory_changed);
    bullet_deflected.subscribe([](const Bullet& b) { stamp_view_time(cell_of(b)); });
    saved.subscribe([](const Save& s) { fx().save(cell_of(s)); });
    goal_exploded.subscribe([](const Goal& g) { fx().win(cell_of(g)); });
    became.subscribe(on_became);
    fell.subscribe(on_fell);
    // The endless level moves its contents by whole cells; the view keeps its
    // place over them.
    g_superstructure.listeners.push_back([](GridRef offset) {
        // An offset of (2, -1) moves the track point 2 along x and 1 down y.
        g_camera.track[0] += float(offset.x);
        g_camera.track[1] += float(offset.y);
    });
}

}  // namespace qar
