// The hub module: the first step, walking between objects, markers and
// their events, pads, the turned camera, free flight with docking and hull
// collision, the developer command, and the facade.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "campaign/OverworldCollision.hpp"
#include "hub_world.hpp"

namespace qar::overworld {
namespace {

using hubfix::HubWorld;
using Events = std::vector<std::string>;

class HubNavigation : public HubWorld {};

TEST_F(HubNavigation, FirstStepPutsTheShipOnTheStoredLevelsMarker) {
    // An empty store starts on level 1, with the ship having come from object 0.
    Overworld& h = start();
    EXPECT_EQ(name_of_current(), "1");
    EXPECT_EQ(h.level, 1);
    EXPECT_EQ(h.last, 0);
    EXPECT_FLOAT_EQ(h.position[0], 5);
    EXPECT_FALSE(h.cam_rotated);
    EXPECT_FLOAT_EQ(h.camera.angle, 0);
    EXPECT_FLOAT_EQ(h.camera.distance, 4);
    EXPECT_FLOAT_EQ(h.camera.height, 10);
    // The sky follows the ship.
    EXPECT_FLOAT_EQ(h.scene->objects[11].x(), 5);

    struct Case {
        int stored;
        const char* marker;
    } cases[] = {{105, "101"}, {7, "7"}, {150, "1"}};  // 150 has no marker
    for (const Case& c : cases) {
        g_progress.set("LastLevel", c.stored);
        g_progress.set("LastObject", 2);
        g_progress.set("CamRotated", 1);
        start();
        EXPECT_EQ(name_of_current(), c.marker) << c.stored;
        EXPECT_EQ(hub->last, 2);
        EXPECT_TRUE(hub->cam_rotated);
        EXPECT_FLOAT_EQ(hub->camera.angle, Overworld::quarter_turn);
    }
}

TEST_F(HubNavigation, WalkingToAnOrdinaryMarkerAnnouncesItStoresThePlaceAndWaitsForUse) {
    Overworld& h = start();
    win(1);
    EXPECT_TRUE(h.walk(Direction::right));
    EXPECT_EQ(ui, Events{"approaching-level 7"});
    EXPECT_EQ(h.current, 1);  // still the object left
    // 10 scene units on foot: one second.
    h.process(0.5f);
    EXPECT_TRUE(h.travelling());
    EXPECT_NEAR(h.position[0], 7.5f, 1e-4);
    EXPECT_NEAR(h.position[2], 0.5f, 1e-4);  // height moves with the way travelled
    EXPECT_NEAR(h.heading, 1.570795f, 1e-4);  // heading east
    h.process(0.5f);
    EXPECT_FALSE(h.travelling());
    EXPECT_EQ(name_of_current(), "7");
    EXPECT_EQ(h.last, 1);
    EXPECT_EQ(h.level, 7);
    EXPECT_EQ(g_progress.get_int("LastLevel"), 7);
    EXPECT_EQ(g_progress.get_int("LastObject"), 1);
    EXPECT_EQ(g_progress.get_string("CamRotated"), "0");
    EXPECT_EQ(ui.size(), 1u);

    // The level starts only with a use control.
    EXPECT_FALSE(h.handle_input_control(Control::Menu));
    EXPECT_TRUE(h.handle_input_control(Control::UseItem));
    EXPECT_EQ(ui.back(), "level-selected 7");
    EXPECT_EQ(events, Events{"EnterLevel"});
    EXPECT_TRUE(h.handle_input_control(Control::PickupDrop));
    EXPECT_EQ(ui.size(), 3u);
}

TEST_F(HubNavigation, AnUnwonMarkerOnlyLetsTheShipGoBack) {
    Overworld& h = start();  // on level 1, come from object 0
    EXPECT_FALSE(h.walk(Direction::right));
    EXPECT_FALSE(h.walk(Direction::up));  // no transition at all
    EXPECT_TRUE(h.walk(Direction::left));
    finish_transition();
    h.walk(Direction::right);
    finish_transition();
    // Back on level 1, come from 0 again; once won every way is open.
    win(1);
    EXPECT_TRUE(h.walk(Direction::right));
}

TEST_F(HubNavigation, ControlsAndDirectionsDuringATransitionOnlyUpdateTheHeldDirection) {
    Overworld& h = start();
    h.handle_input_direction(Direction::left);
    ASSERT_TRUE(h.travelling());
    EXPECT_FALSE(h.handle_input_control(Control::UseItem));
    h.handle_input_direction(Direction::down);
    EXPECT_EQ(h.held, Direction::down);
    EXPECT_EQ(h.transition->to, 0);
    h.handle_input_direction(Direction::nowhere);
    finish_transition();
    EXPECT_EQ(name_of_current(), "N0");
}

TEST_F(HubNavigation, HoldingADirectionKeepsTheShipTravelling) {
    Overworld& h = start();
    win(1);
    win(7);
    h.handle_input_direction(Direction::right);  // held
    h.process(1.0f);  // arrives on 7 and walks on to 202L
    EXPECT_EQ(name_of_current(), "7");
    ASSERT_TRUE(h.travelling());
    EXPECT_EQ(h.transition->to, 3);
}

TEST_F(HubNavigation, ArrivingAtAnAtOnceMarkerSelectsItsLevelAndRecordsTheEntrance) {
    Overworld& h = start();
    win(1);
    win(7);
    h.walk(Direction::right);
    finish_transition();
    ui.clear();
    h.walk(Direction::right);
    finish_transition();
    EXPECT_EQ(ui, (Events{"approaching-level 202", "level-selected 202"}));
    EXPECT_STREQ(h.get_entrance_info()->name, "202L");
    EXPECT_EQ(h.get_entrance_info()->dir, Direction::right);
    EXPECT_EQ(g_progress.get_int("LastLevel"), 7);  // unchanged
    EXPECT_TRUE(events.empty());                    // no use control, no EnterLevel

    // Shown again, the ship steps off the marker (its only way is left).
    h.enter();
    ASSERT_TRUE(h.travelling());
    EXPECT_EQ(h.transition->to, 2);
    EXPECT_EQ(h.held, Direction::nowhere);
}

TEST_F(HubNavigation, TheMarkerOf101LeadsTo105OnceLevel104IsWon) {
    g_progress.set("LastLevel", 7);
    Overworld& h = start();
    win(7);
    for (bool won104 : {false, true}) {
        if (won104) win(104);
        h.teleport(7);
        h.walk(Direction::up);
        finish_transition();
        ui.clear();
        h.walk(Direction::left);
        finish_transition();
        if (won104) {
            EXPECT_EQ(ui, (Events{"approaching-level 101", "level-selected 105"}));
            EXPECT_STREQ(h.get_entrance_info()->name, "");
            EXPECT_EQ(h.get_entrance_info()->dir, Direction::nowhere);
        } else {
            EXPECT_EQ(ui, (Events{"approaching-level 101", "level-selected 101"}));
            EXPECT_STREQ(h.get_entrance_info()->name, "101");
            EXPECT_EQ(h.get_entrance_info()->dir, Direction::left);
        }
    }
}

TEST_F(HubNavigation, PadsThrowTheShipOnAndUnlockLockedPads) {
    Overworld& h = start();
    h.walk(Direction::left);
    finish_transition();
    events.clear();
    // A jump of 10 scene units takes 0.6 s and arcs up to 1.2 above the way.
    EXPECT_TRUE(h.walk(Direction::up));
    EXPECT_EQ(events, Events{"JumpPadLaunched"});
    h.process(0.3f);
    EXPECT_NEAR(h.position[2], 1.2f, 1e-3);
    h.process(0.3f);
    // PadA passes the ship on to the locked PadB without a key press.
    EXPECT_EQ(name_of_current(), "PadA");
    ASSERT_TRUE(h.travelling());
    EXPECT_EQ(h.transition->to, 6);
    EXPECT_EQ(events, (Events{"JumpPadLaunched", "JumpPadLanded", "JumpPadLaunched"}));
    h.process(0.6f);
    // PadB unlocks (kept as "O_PadB"); its only way leads back, so the ship
    // stops there.
    EXPECT_FALSE(h.scene->objects[6].locked);
    EXPECT_EQ(g_progress.get_int("O_PadB"), 1);
    EXPECT_EQ(name_of_current(), "PadB");
    EXPECT_FALSE(h.travelling());
    // Back down, PadA passes the ship on toward N0 ...
    EXPECT_TRUE(h.walk(Direction::down));
    h.process(0.6f);
    ASSERT_TRUE(h.travelling());
    EXPECT_EQ(h.transition->to, 0);
    // ... unless a held direction with a transition from the pad overrides it.
    h.teleport(1);
    h.current = 6;
    h.level = 0;
    h.walk(Direction::down);
    h.handle_input_direction(Direction::up);
    h.process(0.6f);
    EXPECT_EQ(name_of_current(), "PadA");
    ASSERT_TRUE(h.travelling());
    EXPECT_EQ(h.transition->to, 6);

    // A pad unlocked in an earlier run loads unlocked; walking onto a
    // locked one is refused.
    start();
    EXPECT_FALSE(hub->scene->objects[6].locked);
    g_progress.set("O_PadB", 0);
    start();
    EXPECT_TRUE(hub->scene->objects[6].locked);
    hub->teleport(1);
    hub->current = 5;
    hub->level = 0;
    EXPECT_FALSE(hub->walk(Direction::up));
}

// A direction held as the ship lands on a pad takes it on that way in place
// of the pad's pass-on, which is then not started: nothing announces a level
// the ship does not travel to.
TEST_F(HubNavigation, ADirectionHeldOntoAPadReplacesItsPassOnUnannounced) {
    struct Case {
        Direction held;  // from the throw onto the locked pad on
        const char* lands_on;
        Events ui;
    };
    const Events level214 = {"approaching-level 214", "level-selected 214"};
    const Case cases[] = {
        {Direction::nowhere, "214", level214},
        {Direction::up, "214", level214},
        {Direction::right, "Far", {}},
        {Direction::down, "N0", {}},  // thrown back, and on down past the pad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lands_on);
        Overworld& h = start(hubfix::thrown_hub());
        h.walk(Direction::left);
        finish_transition();
        h.walk(Direction::up);
        h.process(1.0f);  // on the pad, thrown on toward the locked one
        ASSERT_TRUE(h.travelling());
        ASSERT_EQ(h.transition->to, 3);
        ui.clear();
        h.handle_input_direction(c.held);
        finish_transition();
        EXPECT_EQ(name_of_current(), c.lands_on);
        EXPECT_EQ(ui, c.ui);
        EXPECT_FALSE(h.scene->objects[3].locked);
    }
}

TEST_F(HubNavigation, WithTheCameraTurnedDirectionsTurnAQuarter) {
    g_progress.set("CamRotated", 1);
    Overworld& h = start();
    h.current = 0;
    h.level = 0;
    struct Case {
        Direction pressed;
        int target;  // object, -1 none
    } cases[] = {{Direction::up, 7}, {Direction::left, -1}, {Direction::down, 1}, {Direction::right, 5}};
    for (const Case& c : cases) {
        h.transition = nullptr;
        h.handle_input_direction(c.pressed);
        if (c.target < 0) {
            EXPECT_FALSE(h.travelling());
        } else {
            ASSERT_TRUE(h.travelling());
            EXPECT_EQ(h.transition->to, c.target);
        }
        EXPECT_EQ(h.held, c.pressed);  // held as given
    }
}

TEST_F(HubNavigation, TransitionFlagsTurnTheCamera) {
    hubfix::SceneBuilder b = hubfix::small_hub();
    b.transitions[0].flags = 1;  // N0 -> 1 turns it
    b.transitions[1].flags = 2;  // 1 -> N0 turns it back
    Overworld& h = start(b);
    h.walk(Direction::left);
    h.process(0.5f);
    EXPECT_NEAR(h.camera.angle, Overworld::quarter_turn / 2, 1e-5);
    EXPECT_FALSE(h.cam_rotated);
    finish_transition();
    h.handle_input_direction(Direction::down);  // turned: down is right
    EXPECT_FALSE(h.travelling());  // still unturned: down has no way from N0
    h.walk(Direction::right);
    finish_transition();
    EXPECT_TRUE(h.cam_rotated);
    EXPECT_FLOAT_EQ(h.camera.angle, Overworld::quarter_turn);
    win(1);
    EXPECT_EQ(g_progress.get_string("CamRotated"), "1");
}

TEST_F(HubNavigation, FlightFromADockWithCollisionDockingAndWrapping) {
    Overworld& h = start();
    h.walk(Direction::left);
    finish_transition();
    h.walk(Direction::left);
    finish_transition();
    ASSERT_EQ(name_of_current(), "Dock1");
    events.clear();

    EXPECT_TRUE(h.handle_input_control(Control::UseItem));
    EXPECT_TRUE(h.flying);
    EXPECT_EQ(h.current, -1);
    EXPECT_EQ(events, Events{"Undocked"});
    EXPECT_FALSE(h.handle_input_control(Control::UseItem));  // flying: not consumed

    // Right: 10 units/s² up to 5 units/s.
    h.handle_input_direction(Direction::right);
    EXPECT_FLOAT_EQ(h.thrust.x, 10);
    EXPECT_NEAR(h.heading, 1.570795f, 1e-5);
    h.process(0.25f);
    EXPECT_FLOAT_EQ(h.velocity.x, 2.5f);
    EXPECT_EQ(h.dock_candidate, 7);
    EXPECT_FALSE(h.dock_armed);  // still within the dock's reach
    h.process(0.25f);
    h.process(1.0f);
    EXPECT_FLOAT_EQ(h.velocity.x, 5);
    EXPECT_EQ(h.dock_candidate, -1);
    EXPECT_TRUE(h.dock_armed);

    // Into the hull's west edge at 3: back at 1.5, Collided with 0.5.
    h.handle_input_direction(Direction::nowhere);
    h.position[0] = 19.7f;
    h.position[1] = 0;
    h.velocity = {3, 0};
    h.process(0);
    EXPECT_NEAR(h.position[0], 19.6f, 1e-4);
    EXPECT_NEAR(h.velocity.x, -1.5f, 1e-5);
    ASSERT_EQ(collisions.size(), 1u);
    EXPECT_NEAR(collisions[0], 0.5f, 1e-5);
    // A gentle touch bounces without a signal.
    h.position[0] = 19.7f;
    h.velocity = {0.4f, 0};
    h.process(0);
    EXPECT_EQ(collisions.size(), 1u);

    // Past max x the ship comes in at min x plus the excess.
    h.position[0] = 29.9f;
    h.velocity = {2, 0};
    h.process(0.1f);
    EXPECT_NEAR(h.position[0], -29.9f, 1e-4);

    // Back into the dock's reach: docked at once, on the dock.
    h.position[0] = -11;
    h.position[1] = 0.5f;
    h.velocity = {};
    h.process(0);
    EXPECT_FALSE(h.flying);
    EXPECT_EQ(name_of_current(), "Dock1");
    EXPECT_FLOAT_EQ(h.position[0], -10);
    EXPECT_FLOAT_EQ(h.position[1], 0);
    EXPECT_EQ(events.back(), "Docked");
}

TEST_F(HubNavigation, LockedDocksOpenWithLevel201sEvent) {
    hubfix::SceneBuilder b = hubfix::small_hub();
    Overworld& h = start(b);
    const int dock_mesh = h.scene->find_mesh("Dock");
    h.process(0);
    EXPECT_TRUE(h.scene->objects[9].locked);
    quest->event_flags |= 2;
    h.process(0);
    EXPECT_TRUE(h.docks_opened);
    EXPECT_FALSE(h.scene->objects[9].locked);
    EXPECT_EQ(h.scene->objects[9].mesh, dock_mesh);
    h.current = 7;
    h.level = 0;
    EXPECT_TRUE(h.walk(Direction::down));
}

TEST_F(HubNavigation, DeveloperCommandsAndKey) {
    Overworld& h = start();
    g_overworld_cli = "t7";
    h.process(0);
    EXPECT_TRUE(g_overworld_cli.empty());
    EXPECT_EQ(name_of_current(), "7");
    EXPECT_EQ(h.level, 7);
    // A level without a marker leaves the ship where it is.
    for (const char* cli : {"t150", "t0", "t-3", "tx", "t99999999999", "hello"}) {
        g_overworld_cli = cli;
        h.process(0);
        EXPECT_EQ(name_of_current(), "7") << cli;
    }
    h.debug_key(6);
    EXPECT_TRUE(h.level_won(7));
    h.debug_key(6);
    EXPECT_FALSE(h.level_won(7));
    win(7);
    quest->event_flags = 2;
    g_overworld_cli = "reset";
    h.process(0);
    EXPECT_FALSE(h.level_won(7));
    EXPECT_EQ(quest->event_flags, 0);
}

TEST_F(HubNavigation, ACorruptSceneLeavesAnEmptyHub) {
    hubfix::SceneBuilder b = hubfix::small_hub();
    b.transitions[0].points.pop_back();  // 3 points: not 3k + 1
    Overworld& h = start(b);
    EXPECT_TRUE(h.scene->objects.empty());
    EXPECT_EQ(h.current, -1);
    h.handle_input_direction(Direction::right);
    EXPECT_FALSE(h.handle_input_control(Control::UseItem) && h.flying);
    h.enter();
    h.process(0.1f);
    EXPECT_FALSE(h.travelling());
}

TEST_F(HubNavigation, TheFacadeForwardsToTheProgramWideModule) {
    EXPECT_EQ(mod_overworld, static_cast<IOverworld*>(&g_static_overworld));
    EXPECT_EQ(qar::Overworld::get_entrance_info(), &g_static_overworld.entrance);
    EXPECT_EQ(qar::Overworld::get_entrance_info(), g_static_overworld.get_entrance_info());
    EXPECT_STREQ(qar::Overworld::get_entrance_info()->name, "");
    EXPECT_EQ(g_overworld_direct, 0);
    EXPECT_FALSE(g_overworld_holding_missile);
}

TEST(HubCollision, ProjectionsAndOverlaps) {
    const Hull square = [] {
        Hull h;
        h.points = {{0, -2}, {4, -2}, {4, 2}, {0, 2}};
        h.normals = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        h.centre = {2, 0};
        h.radius2 = 8;
        return h;
    }();
    const Range r = project_hull({1, 0}, square);
    EXPECT_FLOAT_EQ(r.min, 0);
    EXPECT_FLOAT_EQ(r.max, 4);
    const Range none = project_hull({1, 0}, Hull{});
    EXPECT_TRUE(std::isinf(none.min) && none.min > 0);
    EXPECT_TRUE(std::isinf(none.max) && none.max < 0);

    struct Case {
        Range a, b;
        float overlap;
    } cases[] = {{{0, 4}, {5, 6}, 0}, {{0, 4}, {4, 6}, 0}, {{0, 4}, {3.5f, 6}, 0.5f}, {{0, 4}, {-1, 0.25f}, -0.25f}, {{0, 4}, {1, 2}, -2}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(intersect(c.a, c.b), c.overlap) << c.a.min << " " << c.b.min;

    // Just past the north edge: pushed north by the overlap (the south
    // normal comes first and finds the same overlap, pointing the other way).
    Contact k = collide_hull_circle(square, {2, 2.3f}, 0.4f);
    ASSERT_TRUE(k.hit);
    EXPECT_FLOAT_EQ(std::fabs(k.axis.y), 1);
    EXPECT_NEAR(k.push.x, 0, 1e-6);
    EXPECT_NEAR(k.push.y, 0.1f, 1e-5);
    // From the west, the east normal's negative overlap pushes west.
    k = collide_hull_circle(square, {-0.3f, 0}, 0.4f);
    ASSERT_TRUE(k.hit);
    EXPECT_NEAR(k.push.x, -0.1f, 1e-5);
    // Near a corner, the axis toward the nearest point separates them.
    EXPECT_FALSE(collide_hull_circle(square, {4.3f, 2.3f}, 0.4f).hit);
    // Only the centre is tested against the hull's radius.
    EXPECT_FALSE(collide_hull_circle(square, {2, 2.9f}, 0.95f).hit);
}

// The shipped hub from a fresh progress store.
class HubShippedScene : public HubWorld {};

TEST_F(HubShippedScene, TheShipStartsOnLevelOnesMarkerAndCanLeaveIt) {
    Quest q;
    Overworld h;
    h.quest = &q;
    h.process(0);
    ASSERT_FALSE(h.scene->objects.empty());
    ASSERT_GE(h.current, 0);
    EXPECT_EQ(h.level, 1);
    bool moved = false;
    for (Direction d : {Direction::up, Direction::left, Direction::down, Direction::right}) moved = moved || h.walk(d);
    EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace qar::overworld

namespace qar::overworld {
namespace {

// With every level won and the docks open, walking (and flying from dock to
// dock) from level 1's marker reaches every marker of the shipped hub.
TEST_F(HubShippedScene, EveryMarkerCanBeReachedOnceEverythingIsWon) {
    Quest q;
    q.level_flags.fill(Quest::won);
    q.event_flags = 0xff;
    Overworld h;
    h.quest = &q;
    h.process(0);
    h.process(0);  // the docks open
    const std::vector<Object>& objects = h.scene->objects;
    std::vector<bool> seen(objects.size(), false);
    std::vector<int> todo{h.current};
    seen[h.current] = true;
    auto reach = [&](int o) {
        if (o >= 0 && !seen[o]) {
            seen[o] = true;
            todo.push_back(o);
        }
    };
    while (!todo.empty()) {
        const int o = todo.back();
        todo.pop_back();
        if (objects[o].kind == Object::Dock)
            for (std::uint16_t d : h.scene->docks) reach(d);
        for (Direction d : {Direction::up, Direction::left, Direction::down, Direction::right}) {
            h.transition = nullptr;
            h.held = Direction::nowhere;
            h.current = o;
            h.last = -1;
            h.level = objects[o].level;
            if (!h.walk(d)) continue;
            for (int i = 0; i < 2000 && h.travelling(); ++i) h.process(0.05f);
            ASSERT_FALSE(h.travelling());
            reach(h.current);
        }
    }
    int markers = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].kind != Object::Marker) continue;
        ++markers;
        EXPECT_TRUE(seen[i]) << objects[i].name;
    }
    EXPECT_GT(markers, 100);
}

}  // namespace
}  // namespace qar::overworld
