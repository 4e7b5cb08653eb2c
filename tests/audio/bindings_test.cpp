// The event sound bindings on a recording back end: which signal plays what,
// where, and when it stays silent.
#include <functional>
#include <string>
#include <vector>

#include "RecordingBackend.hpp"
#include "campaign/OverworldEvents.hpp"
#include "engine/Archetype.hpp"
#include "engine/Entity.hpp"
#include "engine/Map.hpp"
#include "entities/bullet.hpp"
#include "entities/copiers.hpp"
#include "entities/exits.hpp"
#include "entities/guns.hpp"

namespace qar::test {
namespace {

using Calls = std::vector<std::string>;

// Every effect source sits in cell (0, 0) and the listener one unit to its
// -x side: a positional effect sounds "191/63", a centred one "128/128".
class BindingsTest : public AudioTest {
protected:
    // Owned by each test; start hands it to audio::init, and the music test drives its level
    // callbacks.
    Game game;
    Map map{GridRef{4, 4}, GridRef{0, 0}};

    // start runs after the base SetUp has installed the recording back end, so init's open and
    // load calls land there and are then dropped; each test's take() sees only what the test
    // itself triggers.
    void SetUp() override {
        AudioTest::SetUp();
        map.begin();
        start(&game);
        // With every source in cell (0, 0), x = -1 puts the listener one unit to the source's -x
        // side. That is the same layout as the positional test's "one unit to +x" case, hence
        // "191/63".
        const float listener[3] = {-1, 0, 0.5f};
        audio::set_listener_pos(listener);
    }

    void TearDown() override {
        // Undoes SetUp in reverse order: the map ends before the back end and signals are reset.
        map.end();
        AudioTest::TearDown();
    }

    // Spawns the named archetype in cell (0, 0), so every entity-based signal below comes from the
    // same place and pans the same way.
    EntityRef make(const char* kind) { return Archetype::get(kind)->spawn(&map, GridRef{0, 0}); }
};

// One signal to raise and the exact back-end calls it must produce; an empty list means it must
// stay silent.
struct Row {
    const char* what;
    std::function<void()> raise;
    Calls calls;
};

// No row expects a load line, since init already loaded each listener's effect when start ran.
TEST_F(BindingsTest, EachSignalPlaysItsEffect) {
    using namespace ent;
    const EntityRef gun = make("GunU");
    const EntityRef save = make("Save");
    const EntityRef copier = make("Copier");
    Bullet bullet;  // a free bullet: it only needs a position
    const EntityRef block = make("Block");
    const EntityRef player = make("Player");
    // The block serves as the source for signals that accept any entity; its cell gives the
    // positional pan.
    const Entity& some = *block;
    const GridRef cell{0, 0};
    const std::string here = "191/63";
    const std::string centre = "128/128";
    // Rows that expect nothing check that a raise stays silent: explosion kinds 1, 3 and 5,
    // another mover's teleport, and signals with no bound listener. Doors locked and undocking
    // each expect two play calls from one raise.
    const std::vector<Row> rows = {
        {"plain explosion", [&] { exploded(cell, 0); }, {"play 223 " + here}},
        {"bomb ring", [&] { exploded(cell, 1); }, {}},
        {"bomb centre", [&] { exploded(cell, 2); }, {"play 215 " + here}},
        {"colour lock explosion", [&] { exploded(cell, 3); }, {}},
        {"WBomb's own cell", [&] { exploded(cell, 4); }, {"play 215 " + here}},
        {"WBomb ring", [&] { exploded(cell, 5); }, {}},
        {"gun", [&] { gun_fired(static_cast<const Gun&>(*gun)); }, {"play 172 " + here}},
        {"missile", [&] { missile_fired(some); }, {"play 172 " + here}},
        {"misfire", [&] { misfired(some); }, {"play 203 " + here}},
        {"enemy died", [&] { enemy_died(some); }, {"play 145 " + here}},
        {"deflection", [&] { bullet_deflected(bullet); }, {"play 221 " + here}},
        {"save point", [&] { saved(static_cast<const Save&>(*save)); }, {"play 201 " + here}},
        {"one-way closed", [&] { one_way_closed(some); }, {"play 134 " + here}},
        {"pmanip", [&] { pmanip_fired(cell); }, {"play 207 " + here}},
        {"one-way opened", [&] { one_way_opened(some); }, {"play 196 " + here}},
        {"one-way closed smoothly", [&] { one_way_closed_smoothly(some); }, {"play 196 " + here}},
        {"copier", [&] { copier_copied(static_cast<const Copier&>(*copier)); }, {"play 217 " + here}},
        {"colour doors", [&] { colour_doors_opened(); }, {"play 228 " + centre}},
        {"pegs", [&] { pegs_swapped(); }, {"play 136 " + centre}},
        {"item picked up", [&] { item_picked_up(); }, {"play 197 " + centre}},
        {"item swapped", [&] { item_swapped(); }, {"play 197 " + centre}},
        {"item dropped", [&] { item_dropped(); }, {"play 238 " + centre}},
        {"possessed", [&] { possessed(); }, {"play 198 " + centre}},
        {"diamond doors", [&] { diamond_doors_opened(); }, {"play 189 " + centre}},
        {"squashed", [&] { player_squashed(); }, {"play 186 " + centre}},
        {"doors locked sounds twice", [&] { doors_locked(); }, {"play 150 " + centre, "play 150 " + centre}},
        {"the player's teleport, centred", [&] { teleported(*player, cell, GridRef{3, 3}); }, {"play 227 " + centre}},
        {"another mover's teleport", [&] { teleported(some, cell, GridRef{3, 3}); }, {}},
        {"a signal without a listener", [&] { player_died(); }, {}},
        {"hub: jump pad landed", [] { OverworldEvents::JumpPadLanded(); }, {"play 206 " + centre}},
        {"hub: jump pad launched", [] { OverworldEvents::JumpPadLaunched(); }, {"play 217 " + centre}},
        {"hub: level entered", [] { OverworldEvents::EnterLevel(); }, {"play 128 " + centre}},
        {"hub: undocked, two effects at once", [] { OverworldEvents::Undocked(); },
         {"play 164 " + centre, "play 190 " + centre}},
        {"hub: docked", [] { OverworldEvents::Docked(); }, {"play 153 " + centre}},
        {"hub: a collision has no listener", [] { OverworldEvents::Collided(0, 0, 1); }, {}},
    };
    // take() empties the record after each row, so each expectation covers exactly one raise.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.raise();
        EXPECT_EQ(take(), row.calls);
    }
    // Sound off, music on, in the argument order act() uses in the playback tests. Every row,
    // including those that sounded, must now record nothing.
    audio::configure(false, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + ", effects off");
        row.raise();
        EXPECT_EQ(take(), Calls{});
    }
}

// A tile that reports any kind: the change of kind sounds by the kind the tile
// is leaving.
class Tile : public StaticEntity {
public:
    // Set before each became call; get_archetype returns it, so the binding reads the kind the
    // tile is leaving.
    const Archetype* kind = nullptr;
    const Archetype* get_archetype() const override { return kind; }
    void save(std::ostream&) const override {}
    void load(std::istream&, GridRef) override {}
    // A fixed position in cell (0, 0) gives the same "191/63" pan as the spawned entities.
    Coord get_position() const override { return {0, 0}; }
    void set_location(GridRef) override {}
};

// The pairs tie the sound to the old kind. Floor to Coin is silent while Lock to Floor sounds, and
// Lock1 to Floor stays silent although its new kind is the same.
TEST_F(BindingsTest, AChangeOfKindSoundsByTheOldKind) {
    const struct {
        const char* old_kind;
        const char* new_kind;
        Calls calls;
    } cases[] = {
        {"ContU", "Floor", {"play 228 191/63"}},
        {"Lock", "Floor", {"play 183 191/63"}},
        {"Diamond", "Floor", {"play 225 191/63"}},
        {"Coin", "ExCoin", {"play 225 191/63"}},
        {"IWall", "Wall", {"play 169 191/63"}},
        {"Floor", "Coin", {}},
        {"Lock1", "Floor", {}},
    };
    // One tile is reused; only its kind changes between cases.
    Tile tile;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old_kind);
        tile.kind = Archetype::get(c.old_kind);
        ent::became(tile, Archetype::get(c.new_kind));
        EXPECT_EQ(take(), c.calls);
        // While this global flag is set, the same change must be silent. It is cleared before the
        // next case, so that case's first call runs with the flag off.
        g_mass_transforming = true;
        ent::became(tile, Archetype::get(c.new_kind));
        g_mass_transforming = false;
        EXPECT_EQ(take(), Calls{}) << "while many tiles change at once";
    }
}

TEST_F(BindingsTest, LevelsAndReplaysStartAndStopTheMusic) {
    // set_level can throw; this turns the exception into a test failure with its message, and the
    // test ends here.
    try {
        game.set_level(Level::make(Level::BuiltIn, 102), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // Level 102's track is 224, the same entry the track-table test expects; the halt comes before
    // the new track starts.
    game.level_started(game.get_level());
    EXPECT_EQ(take(), (Calls{"halt", "music 224"}));
    // level_ended marks the music stopped; its fade is checked together with the later calls.
    game.level_ended(LevelResult{});
    EXPECT_TRUE(audio::music_stopped);
    game.playback_started();
    EXPECT_FALSE(audio::music_stopped);
    game.playback_finished();
    // Four calls in order: level_ended's fade, playback_started's halt and restart of 224, and
    // playback_finished's fade.
    EXPECT_EQ(take(), (Calls{"fade 100", "halt", "music 224", "fade 100"}));

    // Both switches off; take() drops the halt that turning the music off records.
    audio::configure(false, false);
    take();
    game.level_started(game.get_level());
    EXPECT_EQ(take(), Calls{}) << "the music switch is off";
    game.level_ended(LevelResult{});
    EXPECT_EQ(take(), Calls{"fade 100"}) << "a level end fades whatever plays";
}

// Resets the fixture, so the back end holds no calls from start and init runs once with no game.
TEST_F(BindingsTest, InitLoadsTheMusicThenEachListenersEffects) {
    AudioTest::TearDown();
    AudioTest::SetUp();
    // Without a game no track is chosen, yet all six tracks and every effect still load.
    audio::init(nullptr);
    const Calls expected = {
        "open", "load music 135", "load music 138", "load music 224", "load music 154", "load music 141",
        "load music 204", "load 223", "load 215", "load 172", "load 203", "load 145", "load 221", "load 201",
        "load 134", "load 207", "load 196", "load 217", "load 228", "load 183", "load 225", "load 169",
        "load 136", "load 197", "load 238", "load 198", "load 189", "load 186", "load 150", "load 206",
        "load 217", "load 128", "load 164", "load 190", "load 153", "load 227",
    };
    // Effects load per listener, not per entry: 217 appears twice, once for the copier and once
    // for the jump-pad launch. The pause and publish sounds, 181 and 211, are absent; the playback
    // tests show them loading on first use.
    EXPECT_EQ(take(), expected);
}

}  // namespace
}  // namespace qar::test
