// The battle screen's controls that reach the shared game: the weapon-group bar, the fighter
// aggression slider and the developer keys send lockstep commands; nothing here changes a
// battle directly. The light of the control panel's camera buttons, which only this screen
// sees, is kept here too.
#pragma once
#include "spacebattle/spacewar.h"

#include <string>

// ---- battle_controls.cpp --------------------------------------------------------------------

// Per weapon group over the selected alive ships of the local side: weapons carried, weapons
// switched on, the state the button shows (-1 none carried, 7 all on, 3 some, 6 none) and the
// charge of the group's readiest weapon (0 just fired .. 170 loaded).
struct WeaponGroupStats {
    int total[WEAPON_GROUPS] = {};
    int enabled[WEAPON_GROUPS] = {};
    int state[WEAPON_GROUPS] = {};
    int charge[WEAPON_GROUPS] = {};
};
WeaponGroupStats weapon_group_stats(const SpaceBattle& battle);

// A left click on group button 0..8: command 110 (kind 1) for every selected alive own ship,
// switching the group off when its state is 7, else on. The number of commands sent.
int send_weapon_group_switch(const SpaceBattle& battle, int slot, int group, int state);
// A right click on a ship in weapon-group fire mode: command 110 (kind 2) for every selected
// alive own ship with a loaded weapon of the group that reaches the target. True when one was
// found: the fire mode then ends.
bool send_weapon_group_fire(const SpaceBattle& battle, int slot, int group, int target);

// Backspace (cheat mode only): command 118 for every selected alive entity. The number sent.
int send_destroy_selected(const SpaceBattle& battle, int slot);

// The fighter aggression slider: its value for the mouse x, and command 119 once for every
// value that differs from the one last sent (or, after an attach, from the side's own).
int fighter_aggression_slider_value(int mouse_x);
struct FighterAggressionSender {
    int last_sent = -1;
    void attach(const SpaceBattle& battle);
    bool update(const SpaceBattle& battle, int slot, int setting);
};

// The control panel's camera buttons (the star map's panel, framing the radar): the button
// pressed last (0 zoom, 1 angled overview, 2 turn by zone 72, 3 tilt, 4 overview, 5 turn by
// zone 71) and its light 0..10, shown as the animation frame of that button's box.
struct CameraButtonLight {
    int camera_button = 0;
    float camera_button_light = 0;
    int camera_button_light_mode = 0; // 1 brightening, 2 dimming
    // A camera zone's pass: a press restarts the light from dark; while held it brightens.
    void light(int button, bool pressed);
    // One input step: brighter while a mouse button is held, dimmer after; the button's box in
    // the control panel's model shows the light.
    void step(bool button_held);
};

// The strength figures of the summary panel: the unit for the largest of the values, and one
// value shown with it ("9999", "10K", "999K", "0M").
int strength_unit(int largest);
std::string format_strength(int value, int unit);

// The planet model of a battle: "b%d2.xvb" with the class byte minus one taken modulo 8,
// so that class 0 names "b72.xvb".
std::string battle_planet_model_name(int planet_class);
