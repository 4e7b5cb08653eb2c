#pragma once
// A hub module over a small fixture scene, with its own quest, a clean
// progress store and recorders of the hub's signals and interface events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "campaign/OverworldEvents.hpp"
#include "campaign/OverworldModule.hpp"
#include "campaign/Quest.hpp"
#include "hub_fixture.hpp"
#include "shell/Storage.hpp"

namespace hubfix {

// Objects in world units; every walk between neighbours is 5 world units
// (10 scene units, 1 s on foot, 0.6 s as a jump).
//
//   PadB(6) (0,10)
//     |jump
//   PadA(5) (0,5)      "101"(4) (5,5) -- N8(8) (10,5)
//     |jump                               |
//   Dock(7) -- N0(0) -- "1"(1) -- "7"(2) -- "202L"(3)
//   (-10,0)    (0,0)    (5,0)    (10,0)    (15,0)
//
// plus the locked dock "Dock2"(9) at (-10,-5), reached from the dock by
// walking down, a marker "104"(10) far away and "OverworldBG"(11).
inline SceneBuilder small_hub() {
    SceneBuilder b;
    b.object("N0", "Nubbin", 0, 0);               // 0
    b.object("1", "LevelMarker", 5, 0);           // 1
    b.object("7", "LevelMarker", 10, 0, 1);       // 2
    b.object("202L", "LevelMarker", 15, 0);       // 3
    b.object("101", "LevelMarker", 5, 5);         // 4
    b.object("PadA", "JumpPad", 0, 5);            // 5
    b.object("PadB", "LockedJumpPad", 0, 10);     // 6
    b.object("Dock1", "Dock", -10, 0);            // 7
    b.object("N8", "Nubbin", 10, 5);              // 8
    b.object("Dock2", "LockedDock", -10, -5);     // 9
    b.object("104", "LevelMarker", 40, 40);       // 10
    b.object("OverworldBG", "Sky", 0, 0, -5);     // 11
    b.link(0, 1, Right);
    b.link(1, 0, Left);
    b.link(1, 2, Right);
    b.link(2, 1, Left);
    b.link(2, 3, Right);
    b.link(3, 2, Left);
    b.link(2, 8, Up);
    b.link(8, 2, Down);
    b.link(8, 4, Left);
    b.link(4, 8, Right);
    b.link(0, 5, Up, 1);
    b.link(5, 0, Down, 1);
    b.link(5, 6, Up, 1);
    b.link(6, 5, Down, 1);
    b.link(0, 7, Left);
    b.link(7, 0, Right);
    b.link(7, 9, Down);
    b.mesh("Dock");
    b.hulls.push_back({{20, -2}, {24, -2}, {24, 2}, {20, 2}});
    b.bounds = {-30, -30, 30, 30};
    return b;
}

// A pad that throws the ship onto a locked pad, which passes it on to the
// at-once marker "214" unless a held direction takes it on to "Far":
//
//   "214"(4) (0,15)
//     |
//   Secret(3) (0,10) -- Far(5) (5,10)
//     |jump
//   Launch(2) (0,5)
//     |
//   N0(0) (0,0) -- "1"(1) (5,0)
//
// An empty store starts on "1", come from N0.
inline SceneBuilder thrown_hub() {
    SceneBuilder b;
    b.object("N0", "Nubbin", 0, 0);               // 0
    b.object("1", "LevelMarker", 5, 0);           // 1
    b.object("Launch", "JumpPad", 0, 5);          // 2
    b.object("Secret", "LockedJumpPad", 0, 10);   // 3
    b.object("214", "LevelMarker", 0, 15);        // 4
    b.object("Far", "Nubbin", 5, 10);             // 5
    b.link(0, 1, Right);
    b.link(1, 0, Left);
    b.link(0, 2, Up);
    b.link(2, 0, Down);
    b.link(2, 3, Up, 1);
    b.link(3, 4, Up);  // the pass-on: first in the pad's list
    b.link(3, 2, Down, 1);
    b.link(3, 5, Right);
    b.link(4, 3, Down);
    b.link(5, 3, Left);
    return b;
}

inline std::string as_string(const packbuild::Bytes& b) { return std::string(b.begin(), b.end()); }

class HubWorld : public ::testing::Test {
protected:
    void SetUp() override {
        qar::reset_quest_state();
        qar::g_overworld_direct = 0;
        qar::g_overworld_holding_missile = false;
        qar::g_overworld_cli.clear();
        using E = qar::OverworldEvents;
        E::Collided.clear();
        E::Collided.subscribe([this](float x, float y, float s) {
            collisions.push_back(s);
            events.push_back("Collided");
        });
        subscribe(E::JumpPadLaunched, "JumpPadLaunched");
        subscribe(E::JumpPadLanded, "JumpPadLanded");
        subscribe(E::Docked, "Docked");
        subscribe(E::Undocked, "Undocked");
        subscribe(E::EnterLevel, "EnterLevel");
        quest = std::make_unique<qar::Quest>();
    }

    // The signals are program-wide; their listeners point into this fixture.
    void TearDown() override {
        qar::reset_quest_state();
        using E = qar::OverworldEvents;
        E::Collided.clear();
        for (qar::Signal<>* s : {&E::JumpPadLaunched, &E::JumpPadLanded, &E::Docked, &E::Undocked, &E::EnterLevel})
            s->clear();
    }

    void subscribe(qar::Signal<>& s, std::string name) {
        s.clear();
        s.subscribe([this, name] { events.push_back(name); });
    }

    // A module over the scene, stepped once (which reads the scene and puts
    // the ship on the stored level's marker).
    qar::overworld::Overworld& start(const SceneBuilder& b = small_hub(), float first_dt = 0) {
        hub = std::make_unique<qar::overworld::Overworld>();
        hub->quest = quest.get();
        hub->game_level = [this] { return game_level; };
        hub->read_entry = [bytes = as_string(b.bytes())](int entry) { return entry == 676 ? bytes : std::string(); };
        hub->ui_event.subscribe([this](const char* name, const char* data) {
            ui.push_back(std::string(name) + " " + data);
        });
        hub->process(first_dt);
        return *hub;
    }

    // Steps until the running transition ends (at most 10 s).
    void finish_transition() {
        for (int i = 0; i < 1000 && hub->travelling(); ++i) hub->process(0.01f);
        ASSERT_FALSE(hub->travelling());
    }

    void win(int level) { quest->level_flags[level] |= qar::Quest::won; }

    std::string name_of_current() const {
        return hub->current < 0 ? "" : std::string(hub->scene->objects[hub->current].name);
    }

    std::unique_ptr<qar::Quest> quest;
    std::unique_ptr<qar::overworld::Overworld> hub;
    int game_level = 0;
    std::vector<std::string> events;
    std::vector<float> collisions;
    std::vector<std::string> ui;
};

}  // namespace hubfix
