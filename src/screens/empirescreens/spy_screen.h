// Screen 7, the spy screen: the ring of the local empire's agents, the mission panel and the
// reports with their answers. What changes the game leaves as spy commands 71 to 76.
#pragma once
#include "engine3d/scene.h"

struct TextureSet;

#include <cstdint>
#include <string>
#include <vector>

struct KemBeszolasTipus;
struct SoundCue;

enum SpyZone {
    SPY_ZONE_DISMISS = 3,
    SPY_ZONE_RECALL = 4,
    SPY_ZONE_SEND = 14,
    SPY_ZONE_CLEAR = 15,
    SPY_ZONE_MISSIONS = 16,
    SPY_ZONE_EMPIRES = 17,
    SPY_ZONE_TARGET1 = 18,
    SPY_ZONE_TARGET2 = 19,
    SPY_ZONE_FATE1 = 20, // to 23
    SPY_ZONE_CLOSE = 24,
    SPY_ZONE_POINT1 = 25, // to 28
    SPY_ZONE_HIRE = 30,   // 30 hire, 31 reject, 32 later
    SPY_ZONE_REPEAT = 33,
    SPY_ZONE_SKILL1 = 34, // to 37, tooltips only
    SPY_ZONE_COUNT = 37
};

enum SpyList { SPY_LIST_NONE, SPY_LIST_MISSIONS, SPY_LIST_EMPIRES, SPY_LIST_TARGET1, SPY_LIST_TARGET2, SPY_LIST_DISMISS };

// One row of a pop-up list: its text, the value it chooses, and whether it may be chosen.
struct SpyListRow {
    std::string text;
    int value = 0;
    bool allowed = true;
    int colour = 0; // 0: by the hover and `allowed`
};

struct SpyScreenState {
    int slot = 1, remembered_slot = 1;
    bool mission_mode = true;
    int mission = 0, target_empire = -1, target1 = -1, target2 = -1;
    int days = 0, cost = 0, success = 0, escape = 0;
    bool recompute = false;
    SpyList open_list = SPY_LIST_NONE;
    std::vector<SpyListRow> rows;
    int list_x = 0, list_y = 0, list_columns = 1, list_width = 136, list_hover = -1;
    int report = 0; // 0 none, else the kind of the report shown (a fate's result code after it)
    bool mission_pending = false;
    float slide = 0, fade = 0;
    bool opening = false, closing = false, open = false, animate = false;
    float ring_angle = 0, ring_speed = 0;
    float mission_frame = 0;
    int head_slot = -1; // the agent whose head animation is open
    uint32_t estimate_generator = 12345;
    BoxHandle boxes[3], ring_box, squares[12];
    // The scene: backdrop and the two panel frames; each square's face (box 0) and status (box 1).
    BoxHandle backdrop, left_frame, right_frame, faces[12], statuses[12];
    TextureSet* face_pictures[16] = {};
    TextureSet* status_pictures[3] = {}; // ready, wounded, missing
    TextureSet* mission_pictures[32] = {};
    LightHandle light;
};
extern SpyScreenState spy_screen;

void register_spy_screen();

// ---- spy_screen.cpp ----

// The names of the training levels 1..5 and the labels of the target kinds 1..5, as the list
// and the panel show them; entering the screen takes them from the text table.
extern std::string spy_training_level_names[6];
extern std::string spy_target_labels[6];
void load_spy_list_names();
// The screen's cues: opening, closing, another agent selected.
extern SoundCue spy_screen_cues[3];
void load_spy_screen_cues();

// The missions the selected agent may take (enabled, level within the agent's), in table order.
std::vector<SpyListRow> spy_mission_rows(int slot);
// The result lines of a finished mission's report (kinds 1 and 7), values filled in: what the
// agent found or did, or why nothing came of it (999 no valid target, 998 the hunted escaped).
std::vector<std::string> spy_report_result_lines(const KemBeszolasTipus& r);
// The head animation (in "anim/fejek/") of an agent of `race`; the empty head outside races 1 to 14.
const char* spy_head_file(int race);
// Living empires 1..8 met by the local empire; race 5 cannot be chosen.
std::vector<SpyListRow> spy_empire_rows();
// Targets of the kind (Part of the mission table) held against `target_empire`; a catch-all
// row first for planets, buildings, ships and inventions.
std::vector<SpyListRow> spy_target_rows(int kind, int target_empire);
bool spy_hire_possible(int slot);
// Whether the shown finished-mission report may be repeated.
bool spy_repeat_possible();
// The oldest report pops up (its agent selected), when there is one.
void pop_next_spy_report();
// The same while no mission is chosen, no report is up and no list is open.
void pop_report_when_idle();
// Removes the oldest report; the next one pops up, or the remembered agent comes back.
void close_spy_report();
// Sends the fate d 1..4 of the report's captured agent.
void send_spy_fate(int decision);
// The result of the local fate decision (installed as the game state's hook).
void spy_fate_decided(int result_code);
void recompute_spy_mission();
void keep_spy_slot_occupied();
void update_spy_screen_buttons();
void run_spy_screen();
void animate_spy_screen();
void handle_spy_screen_key(int code, int character, bool down);

// ---- spy_screen_draw.cpp ----
// The selected agent's head plays on the panel; when another agent is selected its cue sounds
// and its head is opened (the empty head without an agent).
void follow_spy_agent_head();
// The title of a report of kind 1 or 7: what became of the agent, or how its mission ended.
std::string spy_report_title(const KemBeszolasTipus& r, int kind);
// The title and lines of a report of a kind from 2 to 19 other than 7, values filled in.
std::vector<std::string> spy_report_kind_lines(const KemBeszolasTipus& r, int kind);
void load_spy_scene();
void release_spy_scene();
void refresh_spy_screen();
// The ring's agents: the occupied slots of the local empire in slot order, the first twelve.
int spy_ring_slots(int (&slots)[12]);
// The angle of the slot's square on the ring (0 in front), or false when it has none.
bool spy_ring_angle(int slot, float& angle);
// The ring's turning speed toward the selected agent: |x - 320| / 320 x 0.1 until its square
// stands within 4 units of the middle, 0 then (x the square's screen position).
float spy_ring_speed_to_front(float angle);
// Where the ring puts a square at `angle` in the scene.
void spy_ring_position(float angle, float& x, float& y, float& z);
