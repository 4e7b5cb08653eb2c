// The headless view of `qartool render` plays a level by the same rules as
// `qartool play`: starting the view clears what earlier views subscribed,
// never the rules' own listeners (a Customs or Safety door cuts a beam when
// it closes).
#include <gtest/gtest.h>

#include <string>

#include "engine/Archetype.hpp"
#include "engine/Game.hpp"
#include "engine/Level.hpp"
#include "engine/Map.hpp"
#include "entities/levels/PlayLevel.hpp"
#include "entities/levels/PlayTrace.hpp"
#include "entities/levels/TextLevel.hpp"
#include "tools/qartool/scene_snapshot.hpp"

namespace qar {
namespace {

// A turret's beam runs along the middle row through a Customs door; the
// player stands on a key above it. Picking the key up closes the door.
const char* const customs = R"(legend
. Floor
# Wall
T Floor TurR
C Customs
P Floor Player Key
grid
#######
#P....#
T..C..#
#######
end
)";

// The same beam through a Safety door; the player steps onto a gun, whose
// bullet closes the door while it flies.
const char* const safety = R"(legend
. Floor
# Wall
T Floor TurR
S Safety
P Floor Player
g GunR
grid
#######
#Pg...#
#######
T..S..#
#######
end
)";

// The cells of the beam's row past the door that hold a beam.
int beam_past_the_door(Map* map) {
    int cells = 0;
    MapScope scope(map);
    for (int x = 4; x <= 5; ++x)
        map->for_entities_at({x, 1}, [&](Entity& e) { cells += e.get_archetype()->name == "LaserBeam"; });
    return cells;
}

// The level played as `qartool play` plays it, after the one step that the
// view takes as it shows the level.
std::string played_headless(const levels::BytesLevel& level, const std::string& moves) {
    Game game;
    game.set_level(Level::object(&level), false);
    game.process(1.0f / 60);
    levels::play_moves(game, levels::parse_moves(moves));
    return levels::state_text(game);
}

TEST(SceneRules, ADoorChangedDuringTheMovesCutsItsBeamAsInPlay) {
    const struct {
        const char* level;
        const char* moves;
        int beam_past_the_door;
    } cases[] = {
        {customs, "w2", 2},      // the door is open
        {customs, "P w2", 0},    // the player carries the key: the door closes on the beam
        {customs, "P P w2", 2},  // and opens again when the key is dropped
        {safety, "R w3", 0},     // a bullet flies
        {safety, "R w150", 2},   // and has hit the wall
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level == customs ? "Customs " : "Safety ") + c.moves);
        const std::string bytes = levels::compile_level_bytes(c.level);
        const levels::BytesLevel level("door.txt", bytes);
        snapshot::Scene scene(160, 90);
        scene.show_level("door.txt", bytes);
        scene.play(c.moves);
        EXPECT_EQ(beam_past_the_door(scene.game().get_map()), c.beam_past_the_door);
        EXPECT_EQ(levels::state_text(scene.game()), played_headless(level, c.moves));
    }
}

}  // namespace
}  // namespace qar
