// Screen 11, the space battle: entering and leaving, the battle's 3D scene, the camera
// flights, the draw step with its overlays, the view mouse and the panels.
#pragma once
#include "audio/sound.h"
#include "battlescreen/battle_orders_send.h"
#include "spacebattle/spacewar.h"

#include <string>
#include <vector>

struct BoxHandle;
struct BoxType;

// ---- battle_screen.cpp ----------------------------------------------------------------------

void register_battle_screen();
void enter_space_battle();
void define_battle_menu();
void run_space_battle_screen();
void leave_space_battle();
void battle_keyboard(int code, int character, bool down);
// Plays one of the screen's 42 cues at the volume (percent; -1 keeps the cue's own); nothing
// before they are loaded.
void play_battle_cue(int cue, int volume);
// The screen's cue records while they are loaded, else null.
SoundCue* battle_cue_table();
// The ten button zones' hover texts: the formations while they are offered, else the weapon groups.
void label_battle_menu_buttons(const SpaceBattle& battle);
// The tutorial's screen locks while a battle is shown. Entering saves them (not again while
// the battle stays open) and locks every screen and the game speed; the camera flights lock
// them too; a flight's end frees the speed and gives the options screen its own lock back;
// the battle's end gives back all of them.
void lock_screens_for_battle();
void lock_all_screens();
void unlock_options_after_flight();
void restore_screen_locks();

// ---- battle_draw.cpp ------------------------------------------------------------------------

// A timed flight of the battle camera (fly-in, overviews, fly-out).
struct BattleFlight {
    // overview_pending: the battle is attached and no frame of it drawn yet.
    uint8_t flying = 0, arriving = 0, leaving = 0, overview_pending = 0;
    // The flight goes back to where the ship view began; a flight has ended since the last
    // began (the ship view toggles only then); the flight frames the tracked ships and keeps
    // circling them until it is toggled off or none of them is left alive and selected.
    uint8_t returning = 0, may_toggle = 0, ship_view = 0;
    std::vector<int> tracked;
    float from_yaw = 0, from_pitch = 0, from_distance = 0, from_centre_x = 320;
    float to_yaw = 0, to_pitch = 0, to_distance = 0, to_centre_x = 320;
    Vec3 from_target, to_target;
    int from_time = 0;
    int duration = 40;      // in 50-ms units
    float speed = 1.0f;     // 5 to and from the options screen
    float ease = 0;         // the last step's eased share
    // The ship-info panel: how far it was slid in when last drawn (0 hidden .. 1 shown), and
    // the slide that carries it out during the fly-out (-1 idle), counted down by the input step.
    float panel_slide = 0, panel_slide_override = -1;
};

struct BattleViewMouse {
    bool left_down = false, right_down = false;
    // Both buttons were held: the camera turns with the mouse until both are up, and neither
    // release picks or orders (a box or a height drag that was going on is dropped).
    bool rotating = false;
    // A right drag up or down began choosing the move's height: it goes on until the release.
    bool height_drag = false;
    // A left drag draws the selection box; the picks from before it, which Shift keeps and a
    // right press brings back.
    bool boxing = false;
    std::vector<uint8_t> box_saved_entities, box_saved_guns;
    int left_x = 0, left_y = 0, right_x = 0, right_y = 0;
    int last_x = 0, last_y = 0;
    int cursor = CURSOR_NONE;
    int fire_group = -1;
    bool retreat_menu_open = false;
    int hover_index = -1, hover_kind = 0;
};

// The craft-follow camera (key C): the eye rides with the first live craft group and looks
// along its flight; back on the orbit camera when no group is left or a flight starts.
struct CraftFollow {
    bool on = false;
    int group = -1;
    bool arrived = false; // the view's eye has reached the group and rides it
    // The group the camera rides (not drawn: the view is inside it), else -1.
    int ready() const { return on && arrived ? group : -1; }
};
// The followed group's eye and look points this frame; false when no craft group is alive.
bool craft_follow_goal(const SpaceBattle& battle, int& group, Vec3& eye, Vec3& look);

struct BattleSceneState {
    bool attached = false;
    int slot = -1;
    BattleFlight flight;
    BattleViewMouse mouse;
    int radar_opening = 0;
    uint8_t ship_view = 0;
    int now_ms = 0, last_ms = 0, frame_ms = 0;
    int formation_button = -1; // the formation picked last (highlighted)
    float footprint[4][2] = {}; // the camera's footprint on the radar, last drawn
    CraftFollow follow;
};
extern BattleSceneState battle_scene;

// Builds the battle's 3D scene (once) and starts the fly-in; takes it down again.
void load_space_battle_assets(SpaceBattle& battle, int slot);
void detach_battle_scene(SpaceBattle& battle);
// The box that holds the attached battle's scene (empty while none is attached).
BoxHandle battle_root_box();
// The fly-out to the screen that was asked for (0: the star map).
void begin_leave_flight(SpaceBattle& battle, int next_screen);
// The overview presets of the control panel: straight down or angled.
void begin_overview_flight(SpaceBattle& battle, float pitch);
// Zone 66: a flight to frame the selected ships with the ship panel shown, which then keeps
// following and circling them; or the flight back to where it began.
void toggle_ship_view(SpaceBattle& battle);
// The flight back to the camera state the last flight started from.
void begin_camera_return(SpaceBattle& battle);
void step_camera_flight(SpaceBattle& battle);
// A shown battle that brought too few ships for the formations still waits paused for the
// player: the last button then only offers "Start battle".
bool battle_waits_for_start(const SpaceBattle& battle);
// The render step of screen 11.
void draw_space_battles();
// Puts the entity's model (of its current row) into the shown battle's scene, in place of the
// one its table slot showed; nothing for a battle that is not shown.
void load_entity_model(const SpaceBattle& battle, int index);
// The entity's box in the shown battle's scene; null when it has none.
const BoxType* battle_entity_box(int index);
// The 640x480 screen point of a battle point, false when it lies behind the camera.
bool battle_point_on_screen(const Vec3& p, float& x, float& y);
// The entity or gun under the virtual point (x, y): kind 1 entity, 2 gun, 0 none.
int pick_battle_object(const SpaceBattle& battle, int x, int y, int& index);
// The battle-plane point under the virtual point: on the grid, one view unit down the height axis.
Vec3 battle_plane_point(int x, int y);
// A right drag up or down: the move destination under the mouse on the guide line over the
// pressed point (foot, on the battle plane), snapped to its cell; false while no height drag runs.
bool height_drag_target(const SpaceBattle& battle, Vec3& target, Vec3& foot);
// The mouse in the 3D view: selection by click and box, orders by the right button.
void handle_battle_view_mouse(SpaceBattle& battle, int slot);
