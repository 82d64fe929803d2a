// The shown battle's view: its camera, the screen's per-input-step handler and edge
// scrolling. One battle is shown at a time; each slot keeps its own camera.
#pragma once
#include "battlescreen/battle_camera.h"
#include "battlescreen/battle_controls.h"
#include "spacebattle/spacewar.h"

// ---- battle_view.cpp ------------------------------------------------------------------------

struct BattleCamera {
    Vec3 target, pan_goal;
    float yaw = 0, pitch = -0.8f, distance = 200;
    float yaw_snap = 0; // the fly-in's yaw in quarter turns: the radar's north
    float centre_x = 320; // the view's horizontal centre: 160 in the ship view, beside its panel
    float scale = 0.0004f; // galaxy scale until the fly-in ends, then 1
    float yaw_speed = 0, pitch_speed = 0, zoom_speed = 0;
    uint8_t flying = 0;
};

// The view the shown battle is drawn from (one battle is shown at a time), in the engine's
// battle units, which a rescale of the scene leaves alone: the eye and its look-at point glide
// after their goals, so that the keys, the zoom, the pan and the follow mode ease in.
struct BattleView {
    Vec3 view_eye, view_look; // drawn
    Vec3 goal_eye, goal_look; // where they head
    uint8_t camera_snap = 0;  // the next update puts the view on its goals at once
};
constexpr float VIEW_APPROACH = 0.85f; // share of the way still left after each update

struct BattleScreenState {
    BattleCamera cameras[BATTLE_SLOTS];
    BattleView view;
    EdgeScroll scroll;
    int battle_input_steps = 0;
    int menu_blink_counter = 0;
    int speech_cooldown_steps = 0;
    int panel_countdown = 0;
    int fighter_aggression_setting = 50;
    FighterAggressionSender aggression;
    CameraButtonLight camera_buttons;
    // The tutorial's screen locks as they stood when the battle was entered: every screen is
    // locked while the battle is shown, and these come back when it ends.
    uint8_t saved_screen_locks[20] = {};
};
extern BattleScreenState battle_screen;

constexpr float BATTLE_VIEW_UNIT = 18.0f;

// Slides the current battle's camera target across the screen; always true.
bool pan_battle_camera(float a, float b);
// Every 10-ms input step for the shown battle.
void battle_input_step(SpaceBattle& battle, int slot);

// The orbit camera's eye in battle units: `distance` out from the target along the third
// column of the turn (pitch, -yaw, quarter roll).
Vec3 orbit_eye(const BattleCamera& camera);
// The view after one update towards its goals: at once after a snap (which it clears), once
// the followed craft is reached, and during a flight; else by VIEW_APPROACH. `arrived` is the
// follow mode's: it is set once the eye comes within 1 of a followed craft.
void approach_battle_view(BattleView& view, bool flying, bool following, bool& arrived);
// The camera update of every input step (and of the first frame of a shown battle): the
// engine's camera globals, the goals from the orbit camera or the followed craft, the view.
void update_battle_frame(SpaceBattle& battle, int slot);
