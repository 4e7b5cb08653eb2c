/*
 * Runs the hub from frame to frame. Each process step advances the clock, opens the docks once the
 * quest allows it, runs any queued command text, and reads the scene on the first step. It then
 * either follows the current transition or flies the ship, and finally moves the camera, the light
 * and the background objects onto the ship. Direction input starts walks along the current
 * object's transitions, or sets flight thrust. Arriving at an object may pass the ship on,
 * announce a level through send, or store the hub's place in the progress store. walk,
 * start_transition, follow_transition and arrive share the travel state: transition,
 * transition_time, current, last and level.
 */
#include "campaign/OverworldModule.hpp"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "campaign/OverworldCollision.hpp"
#include "campaign/OverworldEvents.hpp"
#include "campaign/GameProgress.hpp"
#include "campaign/Quest.hpp"
#include "engine/Game.hpp"
#include "shell/Packfile.hpp"
#include "shell/Storage.hpp"
#include "shell/log.hpp"
#include "shell/system.hpp"

namespace qar {

Signal<float, float, float> OverworldEvents::Collided;
Signal<> OverworldEvents::JumpPadLaunched;
Signal<> OverworldEvents::JumpPadLanded;
Signal<> OverworldEvents::Docked;
Signal<> OverworldEvents::Undocked;
Signal<> OverworldEvents::EnterLevel;

int g_overworld_direct = 0;
bool g_overworld_holding_missile = false;
// Command text queued for the next process step, which runs it through do_cli and then clears it.
std::string g_overworld_cli;

overworld::Overworld g_static_overworld;
// The module interface points at the one static hub instance.
overworld::IOverworld* mod_overworld = &g_static_overworld;

namespace overworld {

void (*g_hub_gui_event)(const std::string& name, const char* data) = nullptr;

namespace {

// Added to the atan2 of a travel direction to give the ship's heading, both on paths and in
// flight.
constexpr float half_pi = 1.570795f;
// A transition's duration is its length times this: a walk of length 20 takes 2 s, a jump of the
// same length 1.2 s.
constexpr float walk_seconds_per_unit = 0.1f;  // scene units
constexpr float jump_seconds_per_unit = 0.06f;
// Thrust per axis while a direction is held. With a top speed of 5, a ship starting from rest
// reaches full speed in 0.5 s.
constexpr float flight_accel = 10;
constexpr float flight_top_speed = 5;
constexpr float ship_radius = 0.4f;
// Compared against squared distances, so no square root is needed.
constexpr float dock_reach2 = 2.25f;  // 1.5 world units, squared

// Level classes by a marker's level number: at-once markers start their
// level as soon as the ship arrives; ordinary markers wait for a use control.
bool at_once(int level) { return level == 101 || level == 105 || level >= 200; }
// For example, 12 is ordinary, while 101, 105 and 200 start at once and 0 is neither.
bool ordinary(int level) { return level >= 1 && level <= 199 && !at_once(level); }

// Markers that open only the way back until their level is won: an
// ordinary level's, and the station's gate (211), on whose marker the ship
// stays when the level is lost, so that nothing beyond it opens before it
// is passed.
bool gate(int level) { return ordinary(level) || level == 211; }

// Progress keys are "O_" plus the object's stored name, so two objects with the same name share
// one key.
std::string key_of(const Object& o) { return std::string("O_") + o.name; }

}  // namespace

Overworld::Overworld() = default;
Overworld::~Overworld() = default;

// --- the quest ---

Quest* Overworld::the_quest() const {
    // An explicitly set quest comes first. With neither one nor a running game the result is null:
    // level_won then reports false and saving does nothing.
    if (quest) return quest;
    Game* game = Game::current();
    return game ? quest_of(*game) : nullptr;
}

bool Overworld::level_won(int n) const {
    const Quest* q = the_quest();
    // Numbers outside 0 to Quest::levels - 1 count as unwon, so no flag byte outside the table is
    // read.
    return q && n >= 0 && n < Quest::levels && (q->level_flags[n] & Quest::won);
}

void Overworld::save_quest() const {
    if (const Quest* q = the_quest()) q->save();
}

// The level goes out as decimal text (12 becomes "12"), first to ui_event and then to the global
// hook if one is bound.
void Overworld::send(const char* event, int n) {
    const std::string data = std::to_string(n);
    ui_event(event, data.c_str());
    if (g_hub_gui_event) g_hub_gui_event(event, data.c_str());
}

// --- progress keys ---

void Overworld::set(const Object& object, int value) { g_progress.set(key_of(object), value); }

int Overworld::get(const Object& object) const { return g_progress.get_int(key_of(object)); }

// --- the scene ---

void Overworld::load_scene(int entry) {
    log << "Load scene\n";
    std::string bytes;
    // A failed pack read leaves bytes empty. read_scene then throws on the very first count, so
    // the failure ends in the catch below.
    if (read_entry) {
        bytes = read_entry(entry);
    } else {
        unsigned size = 0;
        if (const void* data = system::get_packfile().read(entry, size))
            bytes.assign(static_cast<const char*>(data), size);
    }
    std::istringstream in(bytes);
    try {
        // read_scene assigns scene_data only after every section was read, so a corrupt entry
        // leaves the scene as it was.
        read_scene(in, scene_data);
    } catch (const CorruptScene& e) {
        // The hub stays empty: nothing to walk on, nothing drawn.
        log << e.what() << "\n";
        return;
    }
    // Stays -1 when no mesh is named "Dock". Docks opened later then get mesh -1, and draw_world
    // skips them.
    dock_mesh = scene_data.find_mesh("Dock");
    // Pads unlocked in an earlier run.
    for (Object& o : scene_data.objects)
        if (o.kind == Object::Pad && o.locked && get(o) != 0) o.locked = false;
    log << "Loaded scene\n";
}

void Overworld::first_step() {
    // Set before the load so that a corrupt scene is not read again on every step.
    started = true;
    load_scene(scene_entry);
    last = g_progress.get_int("LastObject");
    int start = g_progress.get_int("LastLevel");
    // A stored 105 resumes on 101's marker. A stored 0 starts on level 1.
    if (start == 105) start = 101;
    if (start == 0) start = 1;
    cam_rotated = g_progress.get_int("CamRotated") != 0;
    camera.angle = cam_rotated ? quarter_turn : 0;
    // A stored level without a marker (an older scene) starts at level 1.
    if (!teleport(start) && start != 1) teleport(1);
}

void Overworld::open_docks() {
    // Called on every step. It does its work only once, the first time the quest's flag is set and
    // a scene with objects is loaded.
    if (docks_opened || scene_data.objects.empty()) return;
    const Quest* q = the_quest();
    if (!q || !(q->event_flags & 2)) return;  // level 201's event
    docks_opened = true;
    for (Object& o : scene->objects) {
        // Only docks that are still locked (read from a "LockedDock" mesh) are unlocked and given
        // the dock mesh.
        if (o.kind != Object::Dock || !o.locked) continue;
        o.locked = false;
        o.mesh = dock_mesh;
    }
}

// --- stepping ---

void Overworld::process(float dt) {
    clock += dt;
    open_docks();
    // Runs before first_step. A "t" teleport queued before the first frame therefore finds no
    // levels yet, and is only logged.
    if (!g_overworld_cli.empty()) {
        const std::string text = g_overworld_cli;
        do_cli(text);
        g_overworld_cli.clear();
    }
    if (!started) first_step();
    if (transition) follow_transition(dt);
    if (flying) fly(dt);

    camera.track[0] = position[0];
    camera.track[1] = position[1];
    camera.track[2] = position[2];
    camera.distance = 4;
    camera.height = 10;
    light[0] = position[0];
    light[1] = position[1];
    light[2] = position[2] + 1;
    // Background objects follow the ship in x and y (matrix entries 12 and 13 are the
    // translation), so the sky never falls behind.
    for (Object& o : scene->objects) {
        if (!o.background) continue;
        o.matrix[12] = position[0];
        o.matrix[13] = position[1];
    }
}

void Overworld::follow_transition(float dt) {
    const Transition& t = *transition;
    transition_time += dt;
    if (transition_time > transition_duration) transition_time = transition_duration;
    // A duration of 0 gives u = 1 at once. The clamp above makes u reach exactly 1.0, which is
    // what triggers arrive.
    const float u = transition_duration > 0 ? transition_time / transition_duration : 1.0f;

    // Points form m cubic Bezier segments. With 7 points, m = 2; at u = 0.6, s = 1 and v = (0.6 -
    // 0.5) / 0.5 = 0.2. At u = 1, s is clamped to 1 and v becomes 1.
    const int m = static_cast<int>(t.points.size() - 1) / 3;
    const float share = 1.0f / static_cast<float>(m);
    int s = static_cast<int>(u * static_cast<float>(m));
    if (s > m - 1) s = m - 1;
    const float v = (u - static_cast<float>(s) * share) / share;
    const Point &p0 = t.points[3 * s], &p1 = t.points[3 * s + 1], &p2 = t.points[3 * s + 2], &p3 = t.points[3 * s + 3];
    const float w = 1 - v;
    const float b0 = w * w * w, b1 = 3 * w * w * v, b2 = 3 * w * v * v, b3 = v * v * v;
    // Path points are in scene units (twice the world units, see scene_position), so the curve
    // point is halved back.
    const float x = 0.5f * (b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x);
    const float y = 0.5f * (b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y);
    // The heading from the old position to the new one, with y negated as in
    // handle_input_direction's flight heading.
    heading = std::atan2(position[1] - y, x - position[0]) + half_pi;
    position[0] = x;
    position[1] = y;

    // Height is interpolated linearly between the origin object (still current while travelling)
    // and the target. The path points carry no height.
    const float z0 = scene->objects[current].z(), z1 = scene->objects[t.to].z();
    position[2] = z0 + (z1 - z0) * u;
    // A jump adds an arc that peaks 1.2 units high at the middle of the transition.
    if (t.kind == Transition::Jump) position[2] += 1.2f * std::sin(3.141f * u);

    // The camera turns gradually with u, and cam_rotated switches at once, so input is remapped
    // from the first frame of the turn.
    if (t.flags & Transition::TurnCamera) {
        camera.angle = quarter_turn * u;
        cam_rotated = true;
    }
    if (t.flags & Transition::TurnCameraBack) {
        camera.angle = quarter_turn - quarter_turn * u;
        cam_rotated = false;
    }
    if (u == 1.0f) arrive();
}

void Overworld::arrive() {
    const Transition& t = *transition;
    const int target = t.to;
    const Object& to = scene->objects[target];
    last = current;
    current = target;
    level = to.level;
    entrance.dir = t.dir;
    if (level == 101 && level_won(104)) level = 105;  // the marker of 101 leads on once 104 is won
    if (t.kind == Transition::Jump) OverworldEvents::JumpPadLanded();
    transition = nullptr;

    // Only ordinary markers are stored as the resume point, so a restart never lands on a marker
    // that starts its level at once.
    if (ordinary(level)) {
        g_progress.set("LastLevel", level);
        g_progress.set("LastObject", last);
        g_progress.set("CamRotated", cam_rotated ? 1 : 0);
        g_progress.save();
    }
    // Holding a direction keeps the ship travelling from object to object.
    // On a pad a walk that way replaces the pass-on, so the pass-on is only
    // started when no such walk starts: a level announced, or a jump raised,
    // for a way the ship then does not take would leave the hub page covered
    // waiting for a level that never starts.
    const bool holding = !(held == Direction::nowhere);
    // transition was cleared above, so both walk and start_transition can set a new one here.
    if (to.kind == Object::Pad && !(holding && walk(held))) {
        // Passed on without stopping, never back where the ship came from.
        for (const Transition& onward : to.transitions) {
            // When every onward transition leads back to where the ship came from, none starts and
            // the ship rests on the pad.
            if (onward.to == transition_from) continue;
            start_transition(onward);
            break;
        }
    }
    // level may have been switched to 105 on 101's marker above. In that case the entrance info is
    // reset rather than named.
    if (to.kind == Object::Marker && at_once(to.level)) {
        log << "E " << to.name << "\n";
        if (level == 105)
            entrance = EntranceInfo{};
        else
            entrance.name = to.name;
        enter_level();
    }
    // The progress key written here lets load_scene unlock the pad again on later runs.
    if (to.kind == Object::Pad && to.locked) {
        scene->objects[target].locked = false;
        set(to, 1);
    }
    // On an unwon gate marker this walk fails unless it leads back, so the ship stops there.
    if (holding && to.kind != Object::Pad) walk(held);
}

void Overworld::fly(float dt) {
    // Speed is capped by scaling: a velocity of (6, 8), with speed 10, becomes (3, 4).
    velocity.x += thrust.x * dt;
    velocity.y += thrust.y * dt;
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    if (speed > flight_top_speed) {
        velocity.x *= flight_top_speed / speed;
        velocity.y *= flight_top_speed / speed;
    }
    position[0] += velocity.x * dt;
    position[1] += velocity.y * dt;

    // The first dock in list order within 1.5 units becomes the candidate.
    dock_candidate = -1;
    for (std::uint16_t d : scene->docks) {
        const Object& o = scene->objects[d];
        const float dx = o.x() - position[0], dy = o.y() - position[1];
        if (dx * dx + dy * dy < dock_reach2) {
            dock_candidate = d;
            break;
        }
    }

    for (const Hull& hull : scene->hulls) {
        const Contact k = collide_hull_circle(hull, {position[0], position[1]}, ship_radius);
        if (!k.hit) continue;
        position[0] += k.push.x;
        position[1] += k.push.y;
        // Removing 1.5 times the normal component bounces the ship back at half its incoming
        // normal speed. The event's strength for d = 3 is 0.2 * 2.5 = 0.5, capped at 1 once |d|
        // reaches 5.5.
        const float d = velocity.x * k.axis.x + velocity.y * k.axis.y;
        velocity.x -= 1.5f * d * k.axis.x;
        velocity.y -= 1.5f * d * k.axis.y;
        if (std::fabs(d) > 0.5f) OverworldEvents::Collided(position[0], position[1], 0.2f * std::min(std::fabs(d) - 0.5f, 5.0f));
    }

    // use_feature disarms docking at takeoff. The ship must first leave every dock's reach, or it
    // would settle straight back on the dock it left.
    if (dock_candidate == -1) {
        dock_armed = true;
    } else if (dock_armed) {
        last = current;
        current = dock_candidate;
        // Level 0 on a dock makes the use control take off again.
        level = 0;
        position[0] = scene->objects[current].x();
        position[1] = scene->objects[current].y();
        flying = false;
        OverworldEvents::Docked();
    }

    if (flying) {
        // Wrapping example: with x bounds 0 to 100, a ship at x = -3 moves to 97.
        const auto& b = scene->bounds;
        // A zero-sized world has nowhere to wrap to.
        if (b[2] > b[0]) {
            while (position[0] < b[0]) position[0] = position[0] - b[0] + b[2];
            while (position[0] > b[2]) position[0] = position[0] - b[2] + b[0];
        }
        if (b[3] > b[1]) {
            while (position[1] < b[1]) position[1] = position[1] - b[1] + b[3];
            while (position[1] > b[3]) position[1] = position[1] - b[3] + b[1];
        }
    }
}

// --- travelling ---

void Overworld::start_transition(const Transition& t) {
    // arrive reads this so that a pad never passes the ship back to the object it started from.
    transition_from = current;
    transition = &t;
    transition_time = 0;
    // read_transitions never leaves a length of 0, so this duration is positive.
    transition_duration = t.length * (t.kind == Transition::Walk ? walk_seconds_per_unit : jump_seconds_per_unit);
    if (t.kind == Transition::Jump) OverworldEvents::JumpPadLaunched();
    // Announced at the start of travel, for any target that carries a level.
    if (const int n = scene->objects[t.to].level) send("approaching-level", n);
}

bool Overworld::walk(Direction d) {
    log << "Walk " << d.to_gridref() << " from " << current << "\n";
    // current is -1 while flying, so no walk starts then.
    if (current < 0 || current >= static_cast<int>(scene->objects.size())) return false;
    const Object& here = scene->objects[current];
    const Transition* t = nullptr;
    // Only the first transition listed for the direction is considered.
    for (const Transition& c : here.transitions) {
        if (c.dir == d) {
            t = &c;
            break;
        }
    }
    if (!t) return false;
    // From an unwon level's marker only the way back is open.
    if (gate(here.level) && !level_won(here.level) && t->to != last) return false;
    // Locked targets, such as locked pads and docks, refuse the walk.
    if (scene->objects[t->to].locked) return false;
    start_transition(*t);
    return true;
}

void Overworld::handle_input_direction(Direction d) {
    // Recorded even during a transition, so that arrive can keep the ship moving in that
    // direction.
    held = d;
    if (transition) return;
    // With the camera turned, each direction maps to the next by (angle() + 1) % 4.
    if (cam_rotated && !(d == Direction::nowhere)) d = Direction((d.angle() + 1) % 4);
    if (flying) {
        thrust = {flight_accel * static_cast<float>(d.x), flight_accel * static_cast<float>(d.y)};
        if (!(d == Direction::nowhere)) heading = std::atan2(-thrust.y, thrust.x) + half_pi;
    } else {
        walk(d);
    }
}

bool Overworld::handle_input_control(Control::Enum control) {
    if (transition) return false;
    // Returns true to consume the control only on land. In flight both controls are left to
    // others.
    if ((control == Control::PickupDrop || control == Control::UseItem) && !flying) {
        use_feature();
        return true;
    }
    return false;
}

void Overworld::use_feature() {
    // A marker's level is entered whether or not it starts at once. Otherwise only a dock reacts,
    // by taking off with zero velocity and thrust.
    if (level != 0) {
        OverworldEvents::EnterLevel();
        enter_level();
        return;
    }
    if (current >= 0 && current < static_cast<int>(scene->objects.size()) && scene->objects[current].kind == Object::Dock) {
        current = -1;
        level = 0;
        flying = true;
        dock_armed = false;
        velocity = thrust = Point{};
        OverworldEvents::Undocked();
    }
}

void Overworld::enter_level() { send("level-selected", level); }

bool Overworld::teleport(int n) {
    log << "tele " << n << "\n";
    // Level table entries without a marker hold object 0.
    const bool known = n > 0 && n < static_cast<int>(scene->levels.size()) &&
                       scene->objects[scene->levels[n].object].kind == Object::Marker &&
                       scene->objects[scene->levels[n].object].level == n;
    if (!known) {
        log << "no marker for level " << n << "\n";
        return false;
    }
    const int object = scene->levels[n].object;
    log << "to_level.object_id " << object << "\n";
    const Object& o = scene->objects[object];
    transition = nullptr;
    current = object;
    level = n;
    position[0] = o.x();
    position[1] = o.y();
    position[2] = o.z();
    flying = false;
    return true;
}

void Overworld::enter() {
    // Directions are tried in the order down, left, right, up, and the first walk that starts
    // wins. held is cleared so that arrive does not keep walking.
    if (level == 101 || level == 105 || (level >= 200 && level != 211)) {
        // Back on a marker that starts its level at once: step off it.
        for (Direction d : {Direction::down, Direction::left, Direction::right, Direction::up})
            if (walk(d)) break;
        held = Direction::nowhere;
    }
}

// Any key toggles the current level's won bit and saves the quest.
void Overworld::debug_key(int) {
    Quest* q = the_quest();
    if (!q || level < 0 || level >= Quest::levels) return;
    q->level_flags[level] ^= Quest::won;
    q->save();
}

void Overworld::do_cli(const std::string& text) {
    if (!text.empty() && text[0] == 't') {
        // "t12" teleports to level 12. Text that is not a number gives 0, which teleport rejects.
        teleport(std::atoi(text.c_str() + 1));
    } else if (text == "reset") {
        if (Quest* q = the_quest()) q->reset();
    }
}


}  // namespace overworld
}  // namespace qar
