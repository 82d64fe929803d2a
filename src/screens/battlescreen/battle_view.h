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

struct BattleScreenState {
    BattleCamera cameras[BATTLE_SLOTS];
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
