/*
 * Runs one game session: owns the current map and the controller, chooses levels, and turns the
 * map's events into level results. set_level loads a map from the save point or from the level,
 * then starts recording into the replay. Each process call advances the controller before the map
 * and then removes dead entities. The map's hooks call win, warp, leave, save and player death,
 * and the level-ending ones go through end. end records the result, informs the campaign, writes
 * the replay and proof, and raises level_ended.
 */
#include "engine/Game.hpp"

#include <exception>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/GridMover.hpp"
#include "engine/LocalLevel.hpp"
#include "engine/Map.hpp"
#include "engine/MapFile.hpp"
#include "engine/MapUtils.hpp"
#include "engine/SaveState.hpp"
#include "shell/files.hpp"
#include "shell/log.hpp"
#include "shell/notices.hpp"
#include "shell/system.hpp"

namespace qar {

bool g_mass_transforming = false;

void achievements::get(const char*) {}

namespace {

// The direction last handed to on_directional_input: a save point taken
// while it is held records a stop before the snapshot and the direction
// again after it.
Direction g_dir = Direction::nowhere;

// Kinds of the catalogue that the game recognises, looked up by name once
// they are registered.
const Archetype* kind(const Archetype*& cache, const char* name) {
    // find neither logs nor throws. A null result is not cached, so the lookup repeats until the
    // kind is registered.
    if (!cache) cache = Archetype::find(name);
    return cache;
}
const Archetype* player_kind() {
    static const Archetype* a = nullptr;
    return kind(a, "Player");
}
const Archetype* missile_kind() {
    static const Archetype* a = nullptr;
    return kind(a, "Missile");
}
const Archetype* hardball_kind() {
    static const Archetype* a = nullptr;
    return kind(a, "ExHardball");
}

// "Replay" and the proofs are replaced at level ends; one that does not read
// is kept aside first, like every other damaged file of the player's.
void keep_damaged_replay_aside(const std::filesystem::path& path) {
    // A missing file is left alone. A damaged file is set aside with its problem. A readable file
    // is parsed through every record, and a ReplayError also sets it aside; other exceptions
    // propagate.
    const UserFile file = read_user_file(path);
    if (file.status == UserFile::Missing) return;
    if (file.status == UserFile::Damaged) {
        set_aside(path, file.problem);
        return;
    }
    try {
        std::istringstream in(file.bytes);
        read_replay_file(in).records.count_frames();
    } catch (const ReplayError& e) {
        set_aside(path, e.what());
    }
}

}  // namespace

namespace {
Game* g_current = nullptr;
}  // namespace

Game* Game::current() { return g_current; }

Game::CampaignMaker Game::make_campaign = nullptr;

// The game that was current before is kept so the destructor can restore it. This game becomes
// current only after its blank map and player are set up.
Game::Game()
    : campaign_(make_campaign ? make_campaign() : std::make_unique<GameCampaign>()), previous_(g_current) {
    std::unique_ptr<Map> blank = load_map();
    set_map(blank.release(), true);
    g_current = this;
}

// The previous game is restored only if this one is still current. The controller loses its player
// before the map holding that entity is deleted.
Game::~Game() {
    if (g_current == this) g_current = previous_;
    player_ = nullptr;
    controller.set_player(nullptr);
    delete map_;
    map_changed.clear();
    level_started.clear();
    level_ended.clear();
    playback_started.clear();
    playback_finished.clear();
}

void Game::take_control(Entity* e) {
    player_ = e;
    controller.set_player(e);
}

void Game::set_map(Map* map, bool create_player) {
    // Setting the same map again returns early, so its hooks are never subscribed twice.
    if (map == map_) return;
    Map* previous = map_;
    map_ = map;
    controller.set_map(map);
    // Made current for the whole adoption, since spawn and find_one work on Map::current().
    MapScope scope(map);

    Entity* player = player_kind() ? map->find_one(player_kind()) : nullptr;
    if (!player && create_player) {
        // With no player on the map, the origin cell is emptied and given a Floor and a Player, so
        // even a blank map has an entity to control.
        const GridRef origin{0, 0};
        Map::Cell& cell = map->get_cell(origin);
        if (cell.has_tile()) {
            TileBinding tile(cell.tile, origin);
            map->remove_entity(&*tile);
        }
        map->walk_entities(cell, [&](ListEntity& e) { map->remove_entity(&e); });
        Archetype::get("Floor")->spawn(map, origin);
        player = Archetype::get("Player")->spawn(map, origin).get_entity_pointer();
    }
    if (player != player_) take_control(player);

    map->new_entity_hooks.subscribe([this](Entity* e) { on_new_entity(e); });
    map->wormhole_hooks.subscribe([this] { warp(); });
    map->save_hooks.subscribe([this] { save(); });
    map->player_die_hooks.subscribe([this](Entity* e) { on_player_die(e); });
    map->win_hooks.subscribe([this] { win(false); });
    map->unrecorded_win_hooks.subscribe([this] { win(true); });
    map->leave_hooks.subscribe([this] { leave(); });
    map->quest_event_hooks.subscribe([this](int n) { campaign_->event(n); });

    campaign_->map_adopted(map);
    if (const int n = get_level_number()) {
        // Raised for the length of begin_level and restored afterwards, even when begin_level
        // throws.
        const bool was = g_mass_transforming;
        g_mass_transforming = true;
        try {
            campaign_->begin_level(n, map);
        } catch (...) {
            g_mass_transforming = was;
            throw;
        }
        g_mass_transforming = was;
    }
    map_changed.raise(map);
    // The old map is deleted only after map_changed listeners have seen the new one.
    delete previous;
}

void Game::set_level(Level level, bool use_save_point) {
    // Every level starts at play version 1; play_replay sets its own afterwards.
    g_play_version = 1;
    if (!(level == Level::invalid)) BlackBox::set("Last Level", level.describe());
    level_ = level;
    // Starting no level keeps the current map, which goes on running.
    if (!(level == Level::invalid)) {
        campaign_->level_chosen(level);
        std::unique_ptr<Map> map;
        if (use_save_point) map = level.get_save_state().get_state();
        if (!map) map = level.load();
        // Reached when neither the save point nor the level gave a map.
        if (!map) throw CorruptFile();
        set_map(map.release(), true);
    }
    // Each call, even with no level, clears the result and starts a fresh recording from tick 0.
    result.flags = 0;
    replay.reset();
    controller.record(&replay);
}

void Game::play_replay(Level level, const Replay& r, int play_version) {
    set_level(level, false);
    replay = r;
    // set_level has just started recording, so the copied replay replaces that recording and the
    // controller switches to playing it. The play version is set after set_level because set_level
    // resets it to 1.
    controller.play(&replay);
    g_play_version = play_version;
    playback_started.raise();
}

void Game::set_player(Entity* e) {
    if (e != player_) take_control(e);
}

void Game::on_directional_input(Direction d) {
    g_dir = d;
    controller.move(d);
}

void Game::process(float) {
    if (!paused_) {
        // Taken before the tick, so end reports the square the player stood on when the tick
        // began.
        if (player_) last_square_ = player_->get_position().square();
        MapScope scope(map_);
        if (!controller.is_finished()) {
            controller.process();
            if (controller.is_finished()) playback_finished.raise();
        }
        map_->process();
    }
    MapScope scope(map_);
    // Dead entities are removed even while paused.
    map_->remove_dead_entities();
}

// 0 means no built-in level, and callers then skip the campaign calls.
int Game::get_level_number() const { return level_.kind() == Level::BuiltIn ? level_.number() : 0; }

void Game::win(bool unrecorded) {
    // Progress a win could not keep is told at each win, though told before.
    const NoticeOccasion a_win;
    std::uint16_t flags = LevelResult::Won;
    if (unrecorded) flags |= LevelResult::Unrecorded;
    // Hardball is added only while the map still holds an entity of hardball_kind().
    if (hardball_kind() && MapUtils::has(map_, hardball_kind())) flags |= LevelResult::Hardball;
    campaign_->won(get_level_number(), level_, map_, flags & LevelResult::Hardball);
    end(flags);
}

void Game::warp() {
    achievements::get("find_wormhole");
    end(LevelResult::Wormhole | LevelResult::Won);
}

void Game::leave() {
    const bool missile = player_ && missile_kind() && player_->e_get_inventory() == missile_kind();
    // Missile is added when the player carries an item of missile_kind().
    end(missile ? LevelResult::Entrance | LevelResult::Missile : LevelResult::Entrance);
}

void Game::end(std::uint16_t flags) {
    // Every result carries Ended on top of the cause.
    result.flags = flags | LevelResult::Ended;
    result.last = last_square_;
    const GridMover* mover = player_ ? player_->e_as_gm() : nullptr;
    result.direction = mover ? mover->orientation : Direction::nowhere;
    if (const int n = get_level_number()) {
        MapScope scope(map_);
        campaign_->end_level(n, result, map_);
    }
    // noop records the ticks since the last action, so the replay covers the time up to the end.
    // The player's intent then stops and the controller lets go, so later input reaches no entity.
    controller.noop();
    if (player_) {
        player_->e_set_player_intent(Direction::nowhere);
        controller.set_player(nullptr);
    }
    // Only a recording writes files; a replay being played or one with Unrecorded writes nothing.
    if (!(result.flags & LevelResult::Unrecorded) && controller.is_recording()) {
        save_replay(flags & LevelResult::Won, GridRef{0, 0});
        if (no_player_) achievements::get("death_win");
    }
    // A win or a departure through the entrance clears the save point; a death keeps it.
    if ((flags & (LevelResult::Won | LevelResult::Entrance)) && !(level_ == Level::invalid))
        level_.get_save_state().clear();
    level_ended.raise(result);
}

void Game::on_new_entity(Entity* e) {
    // A Player that appears later, for example by cloning, takes over control.
    if (e && e != player_ && player_kind() && e->get_archetype() == player_kind()) take_control(e);
}

void Game::on_player_die(Entity*) {
    Entity* other = player_kind() ? map_->find_one(player_kind()) : nullptr;
    // While another Player lives, control moves to it and the level goes on.
    if (other) {
        if (other != player_) take_control(other);
        return;
    }
    take_control(nullptr);
    end(LevelResult::Died);
}

void Game::save() {
    // A save fixture reached while a replay plays (or after it ran out)
    // must not touch the player's own save point.
    if (controller.is_playing() || controller.is_finished()) return;
    if (level_ == Level::invalid) return;
    if (g_dir != Direction::nowhere) controller.move(Direction::nowhere);
    controller.noop();
    // The replay since the last save point goes into the save state and the live replay starts
    // empty. save_replay later joins the two so the file covers the whole play.
    level_.get_save_state().append(map_, replay);
    replay.reset();
    if (g_dir != Direction::nowhere) controller.move(g_dir);
}

std::filesystem::path Game::proof_path() const {
    if (level_.kind() == Level::Own) return LocalLevel::get(level_.number()).get_proof_path();
    if (level_.kind() == Level::Edit) return LocalEdit::get(level_.number()).get_proof_path();
    return {};
}

void Game::save_replay(bool won, GridRef last) {
    ReplayFile file;
    file.version = current_replay_version;
    file.header["OU"] = won ? "W" : "L";
    // Example: last {3, -2} is written as "3/-2".
    if (!won) file.header["LL"] = std::to_string(last.x) + "/" + std::to_string(last.y);
    if (level_.kind() == Level::Own) {
        // A key the map lacks is written empty and added to the map, empty.
        const std::string id = map_->keyval["ID"];
        const std::string in = map_->keyval["IN"];
        file.header["ID"] = id;
        file.header["IN"] = in;
        log << "Save play IN=" << in << "\n";
    }
    if (!(level_ == Level::invalid)) level_.get_save_state().get_replay(file.records);
    file.records.append(replay);
    keep_damaged_replay_aside(system::get_replay_path());
    // The record of a win the player would miss: a failed write is told.
    write_players_file(system::get_replay_path(), replay_file_bytes(file), "This level's replay is not saved.");
    // end reads this right after the call, to award "death_win".
    no_player_ = map_->player == nullptr;

    // Only own and edited levels get a proof.
    if (level_.kind() != Level::Own && level_.kind() != Level::Edit) return;
    try {
        const std::filesystem::path proof = proof_path();
        constexpr std::string_view proof_lost = "This level's proof is not saved.";
        log << "Save proof " << proof << "\n";
        if (!make_user_folder(proof.parent_path(), proof_lost)) return;
        // A proof that does not read may still be the player's only win.
        keep_damaged_replay_aside(proof);
        if (!won) {
            // A loss never replaces a proof that solves the level.
            try {
                if (read_replay_file(proof).header["OU"] == "W") {
                    log << "Kept winning proof " << proof << "\n";
                    return;
                }
            } catch (const ReplayError&) {
                // no readable proof: the loss is written
            }
        }
        write_players_file(proof, replay_file_bytes(file), proof_lost);
    } catch (const std::exception& e) {
        log << "[ERROR] " << e.what() << "\n";
    }
}

}  // namespace qar
