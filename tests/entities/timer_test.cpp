// Timers: arming, re-arming, firing, the rules-version gate, and counts read
// from files.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/Archetype.hpp"
#include "engine/MapFile.hpp"
#include "entities/fixtures.hpp"
#include "entities/timer.hpp"
#include "play.hpp"

namespace qar {
namespace {

using test::Play;

// A tile kind that counts its timer events and may re-arm its own cell.
int g_timer_events = 0;
// When nonzero, the handler re-arms its own cell with this count and flag 0; each test sets it
// back to 0.
int g_rearm_ticks = 0;

// A tile whose timer event adds one to g_timer_events, so a test can count firings without looking
// inside the timer.
class Ticking : public ent::BaseFloor {
public:
    static inline Archetype* archetype = nullptr;
    const Archetype* get_archetype() const override { return archetype; }
    void e_timer() override {
        ++g_timer_events;
        if (g_rearm_ticks) ent::set_timer(get_map(), position, g_rearm_ticks, 0);
    }
};

class TimerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Registers the kind once for the suite and removes it at the end, so that other suites
        // never see it.
        Ticking::archetype = Archetype::create("TestTicking", "Hidden", &SimpleTile::ctor<Ticking>, nullptr, 0);
    }
    static void TearDownTestSuite() { Archetype::remove("TestTicking"); }
    void SetUp() override { g_timer_events = g_rearm_ticks = 0; }

    static std::string level(int version) {
        // A one-cell map holding a single TestTicking tile at (0, 0); the first line sets the
        // map's rules version.
        return "version " + std::to_string(version) + "\nlegend\nt TestTicking\ngrid\nt\n";
    }
};

TEST_F(TimerTest, FiresAfterItsCountAndClampsToOne) {
    const struct {
        int ticks, fires_after;
    } cases[] = {{5, 5}, {1, 1}, {0, 1}, {-7, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        g_timer_events = 0;
        Play play(level(17));
        ent::set_timer(play.map(), {0, 0}, c.ticks, 0);
        play.tick(c.fires_after - 1);
        EXPECT_EQ(g_timer_events, 0);
        play.tick();
        EXPECT_EQ(g_timer_events, 1);
        EXPECT_EQ(play.cell(0, 0), "TestTicking");  // the timer is gone
    }
}

TEST_F(TimerTest, ReArmingRestartsUnlessKept) {
    Play play(level(17));
    ent::set_timer(play.map(), {0, 0}, 5, 0);
    play.tick(3);
    // Flag 0 restarts the count at the second arming, so the event comes 5 ticks later, at tick 8
    // overall.
    ent::set_timer(play.map(), {0, 0}, 5, 0);
    play.tick(4);
    EXPECT_EQ(g_timer_events, 0);
    play.tick();
    EXPECT_EQ(g_timer_events, 1);

    Play kept(level(17));
    ent::set_timer(kept.map(), {0, 0}, 5, 1);
    kept.tick(3);
    ent::set_timer(kept.map(), {0, 0}, 5, 1);
    kept.tick(2);
    // The counter was not reset after the first map, so its one event is included; the kept timer
    // fired at tick 5 from its first arming.
    EXPECT_EQ(g_timer_events, 2);
    EXPECT_EQ(kept.cell(0, 0), "TestTicking");
}

// The handler re-arms for 3 ticks. Only at version 14 and above does that new timer fire again.
TEST_F(TimerTest, AHandlerReArmingItsCellChainsFromVersion14) {
    for (int version : {13, 14}) {
        SCOPED_TRACE(version);
        g_timer_events = 0;
        g_rearm_ticks = 3;
        Play play(level(version));
        ent::set_timer(play.map(), {0, 0}, 2, 0);
        play.tick(2);
        EXPECT_EQ(g_timer_events, 1);
        // Stops a second re-arm, so at most one more firing can be counted.
        g_rearm_ticks = 0;
        play.tick(3);
        EXPECT_EQ(g_timer_events, version >= 14 ? 2 : 1);
    }
}

TEST_F(TimerTest, SavedCountRunsOnAfterLoading) {
    Play play(level(17));
    ent::set_timer(play.map(), {0, 0}, 7, 0);
    // 2 of the 7 ticks pass before saving, so the loaded map should fire on its fifth process.
    play.tick(2);
    std::istringstream in(save_map_bytes(play.map()));
    auto loaded = load_map(in);
    for (int i = 0; i < 4; ++i) loaded->process();
    EXPECT_EQ(g_timer_events, 0);
    loaded->process();
    EXPECT_EQ(g_timer_events, 1);
}

TEST_F(TimerTest, CountBelowOneFromAFileFiresAtTheNextTick) {
    for (const char* time : {"0", "-5", "-2147483648"}) {
        SCOPED_TRACE(time);
        g_timer_events = 0;
        // This text has no version line; INT_MIN checks that the lowest count read also clamps to
        // 1.
        Play written(std::string("legend\nt TestTicking Timer(time=") + time + ")\ngrid\nt\n");
        std::istringstream in(save_map_bytes(written.map()));
        auto loaded = load_map(in);
        loaded->process();
        EXPECT_EQ(g_timer_events, 1);
    }
}

}  // namespace
}  // namespace qar
