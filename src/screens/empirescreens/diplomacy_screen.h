// Screen 6, the diplomacy screen: up to six negotiators, the selected one's head in the tube, and
// the cascading lists from which the local player composes, sends, withdraws and answers
// messages. Only commands 62, 63 and 64 leave it; everything else here is this machine's view.
#pragma once
#include "empirescreens/diplomacy_send.h"
#include "empirescreens/diplomacy_texts.h"
#include "display/panels.h"
#include "engine3d/scene.h"

#include <string>

constexpr int DIPLOMACY_SLOTS = 6;
constexpr int DIPLOMACY_ROWS = 10;

struct TextureSet;

// One negotiator around the console: the turning ball and the race picture in front of it.
struct NegotiatorSlot {
    BoxHandle ball, square, picture;
    LightHandle head_light, relation_light[2], glow_light[2];
    bool head_light_on = false, relation_light_on[2] = {}, glow_on[2] = {};
    float ball_transparency = 0;
};

// The objects of the 3D scene, kept while the screen is shown.
struct DiplomacyScene {
    BoxHandle console, frame, door, leaves[10], tube, tube_rings[2], circle, circle_face;
    LightHandle point_light, directional_light, sweep_a, sweep_b, circle_light;
    TextureSet* race_pictures[16] = {};
    NegotiatorSlot slots[6];
};

struct DiplomacyScreenState {
    bool play_opening = false, screen_opened = false, screen_closing = false;
    int open_category = -1, category_menu = -1, chosen_submenu = -1, give_submenu = -1;
    int exchange_step = 0;
    bool message_composed = false, exchange_composed = false, menus_reset = false, input_handled = false;
    int answer_menu = 42;
    int message_tone = 0;
    int offer_amount = 0;
    int row_fade[DIPLOMACY_ROWS] = {};
    // What the composition chose: the items of both halves, taken when each half was released on.
    DiplomacyChoice choice;
    // Scene values.
    float door = 80, tube_phase = 30, tube_flip = 0, light_angle = 0;
    int tube_turn = 0;
    float head_transparency = 0, selected_fade = 0, message_fade = 0, text_fade = 0;
    float height_offset = 0, wobble = 0;
    PanelSet panels;
    DiplomacyScene scene;
    bool opening_started = false;
    std::string head_path;
    // Text panels and whether they belong on screen this frame.
    DiplomacyTextPanel composed, incoming, reply;
    bool show_composed = false, show_incoming = false, show_reply = false;
    bool message_panel_wanted = false, text_panel_wanted = false;
    int panel_lines = 0;
    // The text files held while the screen is shown: composing, received, replies.
    std::string files[3];
    BoxHandle boxes[3];
};
extern DiplomacyScreenState diplomacy_screen;

void register_diplomacy_screen();

// The input pass: reads the latched mouse once per frame, composes, sends and answers.
void diplomacy_screen_input();
// The panel routine: developer lines, the text panels, head clicks, relation lights, the
// information panel.
void diplomacy_screen_update();
// The screen's part of entering without the scene: texts kept, lists built, state reset.
void reset_diplomacy_screen_for_visit(bool play_opening);
// The first contact whose empire lives becomes the selection (the tube sequence restarts).
void select_first_living_contact();
// Makes contact `slot` the selection, as a click on its head does.
void select_diplomacy_contact(int slot);
// The head hit test of slot 0..5: a press within 40 units of its picture; a dead empire's
// head takes no click.
bool diplomacy_head_clicked(int slot);
// The head animation of an empire's race (race 1's outside 1..8).
std::string diplomacy_head_file(int empire);

// ---- diplomacy_scene.cpp: the negotiators, the head, the panels ----

void load_diplomacy_scene();
void release_diplomacy_scene();
// The render step: the panel routine, the scene's frame, the lists' texts.
void refresh_diplomacy_screen();
// Moves and draws the scene for one frame and renders it.
void draw_diplomacy_screen();
// Moves the head light to slot k's ball (none for -1) and names its race's head animation.
void light_negotiator(int slot);
// Whether slot k's ball carries the head light.
bool diplomacy_head_lit(int slot);
// The glow step: the selected square breathes, the others turn blue while their panel jitters.
void light_negotiator_slots();
// The closing's start: the eight door parts shown, the tube hidden, the door unturned.
void close_diplomacy_door();
