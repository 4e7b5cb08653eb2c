// The controller: recording actions with their tick gaps, playing them back
// at the ticks where they took effect, and ignoring live input meanwhile.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include <string>
#include <vector>

#include "engine/Controller.hpp"
#include "engine/Replay.hpp"
#include "game_fixture.hpp"

namespace qar {
namespace {

// Writes down what it is told, with the controller's tick at the time.
class Listener : public test::Thing {
public:
    const Controller* controller = nullptr;
    std::vector<std::string> heard;

    void e_set_player_intent(Direction d) override {
        static const char* names[] = {"up", "left", "down", "right"};
        note(d == Direction::nowhere ? "stop" : names[d.angle()]);
    }
    void e_pickup_drop() override { note("pickup"); }
    void e_use_item() override { note("use"); }

private:
    void note(const std::string& what) { heard.push_back(std::to_string(controller->get_tick()) + " " + what); }
};

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

void run(Controller& c, int ticks) {
    for (int i = 0; i < ticks; ++i) c.process();
}

TEST(Controller, RecordsPressAndReleaseWithTheirGaps) {
    Replay replay;
    Controller c;
    Listener entity;
    entity.controller = &c;
    c.set_player(&entity);
    c.record(&replay);
    run(c, 10);
    c.move(Direction::right);
    run(c, 15);
    c.move(Direction::nowhere);
    c.noop();  // nothing: no time has passed since the last record
    run(c, 300);
    c.pickup_drop();
    c.use_item();
    run(c, 2);
    c.noop();
    EXPECT_EQ(hex(replay.bytes()), "0A 04 0F 05 FF 2C 01 06 00 07 02 00");
    EXPECT_EQ(entity.heard, (std::vector<std::string>{"10 right", "25 stop", "325 pickup", "325 use"}));
}

TEST(Controller, LiveModeAppliesWithoutRecording) {
    Replay replay;
    Controller c;
    Listener entity;
    entity.controller = &c;
    c.set_player(&entity);
    c.move(Direction::up);
    c.noop();
    c.record(&replay);
    c.stop();
    c.move(Direction::down);
    run(c, 5);  // live: the tick does not move either
    EXPECT_TRUE(replay.empty());
    EXPECT_EQ(entity.heard, (std::vector<std::string>{"0 up", "0 down"}));
    // Without a controlled entity nothing is applied, but recording goes on.
    c.set_player(nullptr);
    c.record(&replay);
    c.move(Direction::left);
    EXPECT_EQ(hex(replay.bytes()), "00 02");
}

TEST(Controller, PlaysRecordsBackInTheTickAfterTheirGap) {
    // Recorded live: right after tick 10, stop after tick 25, then two
    // actions in one gap after tick 325.
    Replay replay;
    replay.append(10, 4);
    replay.append(15, 5);
    replay.append(300, 6);
    replay.append(0, 7);
    Controller c;
    Listener entity;
    entity.controller = &c;
    c.set_player(&entity);
    c.play(&replay);
    int finished_at = 0;
    for (int t = 1; t <= 400 && !finished_at; ++t) {
        c.process();
        // Live input during playback reaches nothing.
        c.move(Direction::left);
        c.use_item();
        if (c.is_finished()) finished_at = t;
    }
    EXPECT_EQ(entity.heard, (std::vector<std::string>{"11 right", "26 stop", "326 pickup", "326 use"}));
    EXPECT_EQ(finished_at, 326);  // the tick in which the last record was consumed
    EXPECT_EQ(c.get_tick(), 326);
    // Finished: the tick stays, live input is still ignored.
    run(c, 3);
    c.move(Direction::up);
    EXPECT_EQ(c.get_tick(), 326);
    EXPECT_EQ(entity.heard.size(), 4u);
}

TEST(Controller, RecordingPlaysBackIdentically) {
    // Whatever is recorded live, with any gaps (zero, long, beyond 65535),
    // reaches the entity at the same ticks when played back.
    const std::vector<std::pair<int, int>> script = {{0, 1}, {3, 6}, {0, 5}, {254, 2}, {255, 7},
                                                     {70000, 3}, {1, 0}, {2, 4}};
    Replay replay;
    std::vector<std::string> live;
    {
        Controller c;
        Listener entity;
        entity.controller = &c;
        c.set_player(&entity);
        c.record(&replay);
        for (auto [gap, code] : script) {
            run(c, gap);
            if (code == 0)
                c.noop();
            else
                c.input(code);
        }
        live = entity.heard;
    }
    Controller c;
    Listener entity;
    entity.controller = &c;
    c.set_player(&entity);
    c.play(&replay);
    while (!c.is_finished()) c.process();
    ASSERT_EQ(entity.heard.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        // Live input after tick t is played in tick t + 1.
        const auto live_tick = std::stoi(live[i]);
        EXPECT_EQ(entity.heard[i], std::to_string(live_tick + 1) + live[i].substr(live[i].find(' ')));
    }
}

TEST(Controller, CutRecordThrowsDuringPlayback) {
    Replay replay;
    std::istringstream in(std::string("\x02\x01\xFF\x2C", 4));
    in >> replay;
    Controller c;
    c.play(&replay);
    c.process();
    c.process();
    EXPECT_THROW(
        {
            try {
                c.process();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Corrupt replay");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
}  // namespace qar
