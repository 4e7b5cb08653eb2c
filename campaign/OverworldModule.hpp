#pragma once
// The overworld hub module: the ship moving between the scene's objects.
// On land it follows the transitions chosen by the held direction; pads and
// teleports pass it on; from a dock it takes off into free flight over the
// wrapping world, bouncing off hulls, until it comes back near a dock.
// Reaching or using a level marker tells the user interface to start that
// level. The hub keeps its place in the progress store.
//
// The module itself is headless: it draws through a HubCanvas
// (campaign/HubCanvas.hpp) and reaches the user interface through
// g_hub_gui_event; the program installs both where it links the renderer
// and the user interface.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "campaign/HubCanvas.hpp"
#include "campaign/Overworld.hpp"
#include "campaign/OverworldScene.hpp"
#include "engine/Signal.hpp"

namespace qar {

class MeshMat;
class Quest;

namespace overworld {

// Where the orbit camera that follows the ship stands; the drawing hands it
// to the renderer's tracking camera.
struct CameraRig {
    float track[3] = {0, 0, 0};
    float distance = 0;
    float height = 0;
    float angle = 0;  // radians; a quarter turn is 1.5705
};

class Overworld : public IOverworld {
public:
    static constexpr int scene_entry = 676;
    static constexpr float quarter_turn = 1.5705f;

    Overworld();
    ~Overworld();
    Overworld(const Overworld&) = delete;
    Overworld& operator=(const Overworld&) = delete;

    void process(float dt) override;
    // Draws the hub once it was stepped: the ship, the nine copies of the
    // wrapping world around it, then the sky.
    void draw() override;
    void handle_input_direction(Direction d) override;
    bool handle_input_control(Control::Enum control) override;
    void debug_key(int key) override;
    void enter() override;
    void level_ended(const LevelResult& result) override;
    EntranceInfo* get_entrance_info() override { return &entrance; }

    // Puts the ship on the marker of built-in level L. A number without a
    // marker is logged and changes nothing; returns whether the ship moved.
    bool teleport(int level);
    void start_transition(const Transition& t);
    // Tells the user interface to start the current marker's level.
    void enter_level();
    // Starts the current object's transition in direction d when the rules
    // allow it; returns whether one started.
    bool walk(Direction d);
    // The use control: enters the marker's level or takes off from a dock.
    void use_feature();
    // The object's "O_" progress key (memory only until the next save).
    void set(const Object& object, int value);
    int get(const Object& object) const;
    void do_cli(const std::string& text);
    void draw_player(HubCanvas& canvas);
    void draw_world(HubCanvas& canvas, int dx, int dy);
    // Reads the scene from the entry once; a corrupt entry is logged and
    // leaves the hub empty.
    void load_scene(int entry);

    // Whether the ship is following a transition.
    bool travelling() const { return transition != nullptr; }
    // The built-in level's won bit in the quest.
    bool level_won(int level) const;

    // --- drawing resources, made by the drawing on its first frame ---
    MeshMat* ship_mat = nullptr;
    MeshMat* shadow_mat = nullptr;
    MeshMat* marker_mat = nullptr;
    MeshMat* overlay_mat = nullptr;
    MeshMat* pad_mat = nullptr;

    CameraRig camera;
    bool cam_rotated = false;
    Scene scene_data;
    Scene* scene = &scene_data;
    float clock = 0;
    int transition_from = 0;
    const Transition* transition = nullptr;
    float transition_time = 0;
    float transition_duration = 0;
    Direction held = Direction::nowhere;
    int current = -1;
    int last = -1;
    int level = 0;
    int dock_candidate = -1;
    bool dock_armed = false;
    Point thrust;
    Point velocity;
    bool flying = false;
    float heading = 0;
    float position[3] = {-1.5f, 0, 0};
    int dock_mesh = -1;
    bool docks_opened = false;
    EntranceInfo entrance;
    // The renderer's headlight position, (x, y, z + 1) of the ship.
    float light[3] = {0, 0, 0};

    // Whether the first step ran (the scene was read, or found corrupt).
    bool started = false;

    // The quest whose flags the hub reads and writes; null: the running
    // game's quest.
    Quest* quest = nullptr;
    // The running built-in level's number (0 when none); empty: the running
    // game's.
    std::function<int()> game_level;
    // The entry's bytes by pack entry number; empty: the asset pack.
    std::function<std::string(int entry)> read_entry;
    // User-interface events ("approaching-level", "level-selected") with the
    // level number as decimal text; raised before g_hub_gui_event gets them.
    Signal<const char*, const char*> ui_event;
    // Where draw() draws; null: g_hub_canvas.
    HubCanvas* canvas = nullptr;

private:
    Quest* the_quest() const;
    void save_quest() const;
    void arrive();
    void follow_transition(float dt);
    void fly(float dt);
    void open_docks();
    void first_step();
    void send(const char* event, int level);
};

// The user interface's event entry (name, data); null until the program
// binds it.
extern void (*g_hub_gui_event)(const std::string& name, const char* data);

}  // namespace overworld

// The one program-wide hub module.
extern overworld::Overworld g_static_overworld;

}  // namespace qar
