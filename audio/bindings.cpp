// The link between play and sound: listeners on the game's signals, the
// entity event signals and the hub's signals. Game rules and the hub never
// call audio themselves. Each listener holds the effects it plays, loaded
// just before it is installed; the installing order is the loading order.
#include <array>
#include <utility>

#include "audio/Backend.hpp"
#include "campaign/OverworldEvents.hpp"
#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Game.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/copiers.hpp"
#include "entities/exits.hpp"
#include "entities/guns.hpp"
#include "entities/player.hpp"

namespace qar::audio {

namespace {

// A listener that plays its effect at the entity the signal names.
template <class E>
auto at_entity(const Chunk* chunk) {
    return [chunk](const E& e) { play(chunk, e.get_position()); };
}

auto at_cell(const Chunk* chunk) {
    return [chunk](GridRef cell) { play(chunk, cell.center()); };
}

auto centred(const Chunk* chunk) {
    return [chunk] { play(chunk); };
}

void install_game_bindings(Game& g) {
    g.level_ended.subscribe([](const LevelResult&) { stop_music(); });
    g.level_started.subscribe([](Level) { start_music(); });
    g.playback_started.subscribe([] { start_music(); });
    g.playback_finished.subscribe([] { stop_music(); });
}

void install_entity_bindings() {
    using namespace ent;

    const Chunk* blast = load_chunk(223);
    const Chunk* bomb = load_chunk(215);
    // Only the explosion's origin sounds: a plain one, a bomb's centre and a
    // WBomb's own cell; the rings and colour locks around them stay silent.
    exploded.subscribe([blast, bomb](GridRef cell, int kind) {
        if (kind == 0) play(blast, cell.center());
        if (kind == 2 || kind == 4) play(bomb, cell.center());
    });

    const Chunk* shot = load_chunk(172);
    gun_fired.subscribe(at_entity<Gun>(shot));
    missile_fired.subscribe(at_entity<Entity>(shot));
    misfired.subscribe(at_entity<Entity>(load_chunk(203)));
    enemy_died.subscribe(at_entity<Entity>(load_chunk(145)));
    bullet_deflected.subscribe(at_entity<Bullet>(load_chunk(221)));
    saved.subscribe(at_entity<Save>(load_chunk(201)));
    one_way_closed.subscribe(at_entity<Entity>(load_chunk(134)));
    pmanip_fired.subscribe(at_cell(load_chunk(207)));
    const Chunk* one_way = load_chunk(196);
    one_way_opened.subscribe(at_entity<Entity>(one_way));
    one_way_closed_smoothly.subscribe(at_entity<Entity>(one_way));
    copier_copied.subscribe(at_entity<Copier>(load_chunk(217)));

    // Chosen by the kind the tile has when the signal is raised, which is the
    // kind it is leaving.
    const Chunk* container = load_chunk(228);
    const Chunk* lock = load_chunk(183);
    const Chunk* gem = load_chunk(225);
    const Chunk* hidden_wall = load_chunk(169);
    const std::array<std::pair<const char*, const Chunk*>, 5> changes = {{
        {"ContU", container},
        {"Lock", lock},
        {"Diamond", gem},
        {"Coin", gem},
        {"IWall", hidden_wall},
    }};
    became.subscribe([changes](const Entity& tile, const Archetype*) {
        if (g_mass_transforming) return;
        const std::string& kind = tile.get_archetype()->name;
        for (const auto& [name, chunk] : changes) {
            if (kind == name) return play(chunk, tile.get_position());
        }
    });

    colour_doors_opened.subscribe(centred(container));
    pegs_swapped.subscribe(centred(load_chunk(136)));
    const Chunk* item = load_chunk(197);
    item_picked_up.subscribe(centred(item));
    item_swapped.subscribe(centred(item));
    item_dropped.subscribe(centred(load_chunk(238)));
    possessed.subscribe(centred(load_chunk(198)));
    diamond_doors_opened.subscribe(centred(load_chunk(189)));
    player_squashed.subscribe(centred(load_chunk(186)));
    // Two listeners: every lock sounds on two channels at once.
    const Chunk* locked = load_chunk(150);
    doors_locked.subscribe(centred(locked));
    doors_locked.subscribe(centred(locked));
}

// The ship's moves in the hub, all centred: the camera follows the ship.
void install_hub_bindings() {
    OverworldEvents::JumpPadLanded.subscribe(centred(load_chunk(206)));
    // The launch loads its own copy of the copier's effect.
    OverworldEvents::JumpPadLaunched.subscribe(centred(load_chunk(217)));
    OverworldEvents::EnterLevel.subscribe(centred(load_chunk(128)));
    const Chunk* engine = load_chunk(164);
    const Chunk* lift_off = load_chunk(190);
    // Both parts of the take-off start together, on two channels.
    OverworldEvents::Undocked.subscribe([engine, lift_off] {
        play(engine);
        play(lift_off);
    });
    OverworldEvents::Docked.subscribe(centred(load_chunk(153)));
}

void install_teleport_binding() {
    const Chunk* teleport = load_chunk(227);
    // Only the player's own teleport sounds, centred: it is where the camera is.
    ent::teleported.subscribe([teleport](const Entity& mover, GridRef, GridRef) {
        if (mover.get_archetype() == ent::Player_a) play(teleport);
    });
}

}  // namespace

void install_bindings(Game* g) {
    if (g) install_game_bindings(*g);
    install_entity_bindings();
    install_hub_bindings();
    install_teleport_binding();
}

}  // namespace qar::audio
