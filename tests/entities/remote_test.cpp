// Remote control: which receiver a signal reaches, which cells it excites,
// and who sends one.
#include <gtest/gtest.h>

#include "engine/Archetype.hpp"
#include "entities/remote.hpp"
#include "doors_events.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::DoorsTest;
using test::events;
using test::Play;
using Events = std::vector<std::string>;

void emit_from(Play& play, GridRef g) { ent::emit(play.map(), g); }

// A signal sent from the cell `from` of each grid: the cells excited (a
// "Spy" stands on every floor cell) show which receiver was reached.
TEST_F(DoorsTest, NearestReceiverWinsTiesByTestOrder) {
    const struct {
        const char* why;
        const char* grid;
        GridRef from;
        Events excited;
    } cases[] = {
        // Right (offset (i, 0)) is tested before up (0, i), both before a corner.
        {"right before up", ".r.\n.or\n...\n", {1, 1}, {"excite 1,1", "excite 2,0", "excite 2,2"}},
        {"up before corner", "rr.\n.o.\n...\n", {1, 1}, {"excite 1,1", "excite 2,2"}},
        // Side offset -1 before +1: below the right-hand cell before above it.
        {"-1 before +1", ".....\n....r\n..o..\n....r\n.....\n", {2, 2},
         {"excite 3,1", "excite 4,0", "excite 4,2"}},
        {"lower right corner first", "..r\n.o.\n..r\n", {1, 1}, {"excite 1,0", "excite 2,1"}},
        {"distance 2 up beats 3 right", ".r....\n......\n.o..r.\n", {1, 0},
         {"excite 0,2", "excite 1,1", "excite 2,2"}},
        {"none", "...\n.o.\n...\n", {1, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Play play(std::string("legend\n. Floor Spy\no Floor Spy\nr Receiver\ngrid\n") + c.grid);
        events().clear();
        emit_from(play, c.from);
        EXPECT_EQ(events(), c.excited);
    }
}

TEST_F(DoorsTest, ReceiverAtTheEdgeExcitesItsNeighboursInsideTheMap) {
    Play play("legend\n. Floor Spy\nr Receiver\ngrid\nr..\n...\n");
    emit_from(play, {2, 0});
    EXPECT_EQ(events(), (Events{"excite 0,0", "excite 1,1"}));
}

TEST_F(DoorsTest, PushedBlockOnAButtonSpendsAColourLock) {
    Play play(R"(legend
. Floor
# Wall
P Floor Player
B Floor Block
b Button
r Receiver
l Lock1
d Door1
grid
#d#####
#lr####
#PBb..#
#######
)");
    play.run("R");
    EXPECT_EQ(play.cell(3, 1), "Button Block");
    EXPECT_EQ(play.cell(1, 2), "SpentColourLock");
    EXPECT_EQ(play.cell(1, 3), "ExDoor1");
}

TEST_F(DoorsTest, RemoteControlSignalsAndStaysCarried) {
    Play play("legend\n. Floor\nP Floor Player(carries=RC)\nr Receiver\ns Switcher\nu PegU\ngrid\nP..sr\n...u.\n");
    play.run("X");
    EXPECT_EQ(play.cell(3, 0), "PegD");
    EXPECT_EQ(play.player()->inventory, ent::RC_a);
    play.run("X");
    EXPECT_EQ(play.cell(3, 0), "PegU");
}

}  // namespace
}  // namespace qar
