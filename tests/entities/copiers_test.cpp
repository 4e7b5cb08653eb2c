// Copiers: what they clone, from where onto where, and the version gates of
// the player and of items.
#include <gtest/gtest.h>

#include "entities/player.hpp"
#include "shots.hpp"

namespace qar {
namespace {

using test::Heard;
using test::Play;

// Subcell units per cell, used to place a bullet by position.
constexpr int S = EngineConfig::subdiv;

// Calls e_excite on the tile at g directly, inside a MapScope for the play's map, so a copy
// happens without any tick or shot.
void excite(Play& play, GridRef g) {
    MapScope scope(play.map());
    TileBinding tile(play.map()->get_cell(g).tile, g);
    tile->e_excite();
}

// The source holds a Block and the target a Heavy; afterwards both cells hold Floor Block, so the
// clone replaces what stood on the target and the source keeps its own entity. Each copy is heard
// once as copied and once as entity_copied.
TEST(CopierTest, CopiesFromOneSideOntoTheOther) {
    const struct {
        const char* copier;
        GridRef source, target;
    } cases[] = {
        {"CopierL", {2, 1}, {0, 1}},
        {"CopierR", {0, 1}, {2, 1}},
        {"CopierU", {1, 2}, {1, 0}},
        {"CopierD", {1, 0}, {1, 2}},
        {"Copier", {0, 1}, {2, 1}},  // the legacy name is CopierR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copier);
        Heard heard;
        Play play(std::string("legend\n. Floor\nc ") + c.copier + "\ngrid\n...\n.c.\n...\n");
        Map* map = play.map();
        {
            MapScope scope(map);
            Archetype::get("Block")->spawn(map, c.source);
            Archetype::get("Heavy")->spawn(map, c.target);
        }
        excite(play, {1, 1});
        EXPECT_EQ(play.cell(c.source.x, c.source.y), "Floor Block");
        EXPECT_EQ(play.cell(c.target.x, c.target.y), "Floor Block");
        EXPECT_EQ(heard.entity_copied, 1);
        EXPECT_EQ(heard.copied, 1);
    }
}

TEST(CopierTest, NothingWithoutFloorOnTheTarget) {
    // None of these targets is floor; a space in this list is written into the legend as "-".
    const char* targets[] = {"Wall", "Grill", "ExGrill", " "};
    for (const char* target : targets) {
        Heard heard;
        Play play(std::string("legend\n. Floor Block\nt ") + (target[0] == ' ' ? "-" : target) +
                  "\nc CopierR\ngrid\n.ct\n");
        excite(play, {1, 0});
        EXPECT_EQ(heard.copied, 0) << target;
        EXPECT_EQ(heard.entity_copied, 0);
    }
    // A source outside the map.
    Heard heard;
    // A CopierR in column 0 takes its source from beyond the map's left edge.
    Play play("legend\n. Floor\nc CopierR\ngrid\nc.\n");
    excite(play, {0, 0});
    EXPECT_EQ(heard.copied, 0);
}

TEST(CopierTest, ShotCopierWithNothingToCloneStillReports) {
    Heard heard;
    Play play("legend\n. Floor\np Pit\nc CopierU\ngrid\n...\n.c.\n.p.\n");
    // The bullet starts just inside column 0 in the copier's row and reaches the copier within
    // four ticks, where it dies and triggers a copy that clones nothing.
    test::place_bullet(play.map(), {S / 2 - 1, S}, {170, 0});
    play.tick(4);
    EXPECT_EQ(heard.died, 1);
    EXPECT_EQ(heard.copied, 1);  // a pit counts as floor
    EXPECT_EQ(heard.entity_copied, 0);
}

// Version 16 stops copying the player and stops putting items onto Pit or Safe, though Damage
// still receives an item; version 15 copies both.
TEST(CopierTest, PlayersAndItemsByRulesVersion) {
    const struct {
        int version;
        const char* source;
        const char* target;
        const char* after;
    } cases[] = {
        {15, "Floor Player", "Floor", "Floor Player"},
        {16, "Floor Player", "Floor", "Floor"},
        {15, "Floor Key", "Pit", "Pit Key"},
        {16, "Floor Key", "Pit", "Pit"},
        {16, "Floor Key", "Damage", "Damage Key"},
        {16, "Floor Key", "Safe", "Safe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.source + " onto " + c.target);
        Play play("version " + std::to_string(c.version) + "\nlegend\ns " + c.source + "\nt " + c.target +
                  "\nc CopierR\ngrid\nsct\n");
        excite(play, {1, 0});
        EXPECT_EQ(play.cell(2, 0), c.after);
    }
}

}  // namespace
}  // namespace qar
