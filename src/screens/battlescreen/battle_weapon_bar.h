// The weapon-group bar of the shown battle: ten buttons down the right edge, each an icon with
// a charge dial and a highlight frame placed in the view's own frame, sliding in from the
// camera while their group is at hand and out again when it is not. While the formations are
// offered the icons wear the formation picture. Mouse zones 3..12 follow the buttons.
#pragma once
#include "battlescreen/battle_controls.h"
#include "engine3d/scene.h"
#include "spacebattle/spacewar.h"

// ---- battle_weapon_bar.cpp ------------------------------------------------------------------

constexpr int MENU_BUTTONS = 10;
constexpr int MENU_SLIDE_STEPS = 50;

struct MenuButton {
    BoxHandle icon;      // "ikon<i>.xvb"
    BoxHandle indicator; // "ora.xvb": the charge dial, its frame the group's charge
    BoxHandle highlight; // "no.xvb": the group's state, and the blink of the fire mode
    float x = 0, y = 0, z = 0;
    int slide = 0; // 0 hidden .. 50 fully shown
    int shown = 0;
    LightHandle light;
    // The icon's own material while the formation picture stands in for it, else null.
    XVMStruct* saved_material = nullptr;
    XVMStruct formation_material{};
};

struct WeaponGroupBar {
    MenuButton buttons[MENU_BUTTONS];
    WeaponGroupStats stats; // of the last input step
    bool start_offered = false; // the battle waits for "Start battle" without the formations
};
extern WeaponGroupBar weapon_group_bar;

// At attach: the buttons' boxes and lights in `container` (from the current folders), and the
// formation picture on the icons while the formations are offered.
void load_weapon_group_bar(const SpaceBattle& battle, XVBStruct* container);
// At detach: the icons get their own material back; the boxes go with the container.
void release_weapon_group_bar();
// Every input step of the shown battle after the fly-in: which buttons are wanted, their
// slide, and the end of the formation choice once a button has slid out after "Start battle".
void step_weapon_group_bar(SpaceBattle& battle);
// Every frame before the render: the boxes placed, shown and framed, the zones moved.
void update_weapon_group_bar(const SpaceBattle& battle, float centre_x);
