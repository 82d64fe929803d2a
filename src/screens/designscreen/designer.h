// The designer screen (screen 5): the local empire's designs, a private copy being edited in
// the scratch design, the 3D workshop with the hull preview and its slot markers, and the
// design commands 51 and 52 it sends. Nothing here is saved or reaches the game state but
// through those commands.
#pragma once
#include <cstdint>
#include <string>

#include "engine3d/scene.h"

struct TervTipus;

// ---- designer_screen.cpp: state, handlers, run step and keys --------------------------------

enum DesignerMode : int { DESIGNER_BROWSING = 0, DESIGNER_NEW = 1, DESIGNER_COPY = 2, DESIGNER_MODIFY = 3 };

constexpr int DESIGNER_ZONES = 86;
constexpr int DESIGNER_LIST_ROWS = 15;
constexpr int DESIGNER_NAME_OWNER = 51; // the text entry's owner id for the name field

struct DesignerState {
    int Mode = DESIGNER_BROWSING;
    uint8_t PartsEditable = 0;
    int SelectedSlot = 0;
    uint8_t SlotMenuOpen = 0;
    uint8_t HullListOpen = 0, DeleteQuestionOpen = 0, ModifyQuestionOpen = 0;
    int HoverChoice = -1;
    int PopupX = 0, PopupY = 0, PopupChars = 0;
    int ListScroll = 0;
    int RepeatPlus = 0, RepeatMinus = 0, RowRepeatMinus = 0, RowRepeatPlus = 0;
    int PressedButton = 0;
    uint8_t ButtonPressed = 0;
    uint8_t ScreenReady = 0;
    uint8_t Leaving = 0;
    // Set on an animated entry and by the leave step: the opening value moves.
    uint8_t animating = 0;
    int reveal[DESIGNER_LIST_ROWS] = {};
    // The design shown by the preview last frame, to see a change of selection.
    int shown_design = -1;
    // The mouse release on which a held question or list acts, seen by the run step.
    uint8_t empty_mark = 0; // the ring list's "empty" row was under the cursor
};
extern DesignerState designer;

struct SoundCue;
// The sell and modify questions' texts (group 17, section 3, entries 28 and 32 to 34).
std::string question_text(int entry);
// The screen's four cues: opening, hull in, list click, closing.
SoundCue* designer_cues();
void register_designer_screen();
void enter_designer_screen();
void define_designer_hot_zones();
void update_designer_zones();
void run_designer_screen();
void leave_designer();
void designer_key_input(int code, int character, bool down);
void designer_preview_step();
bool designer_escape();
bool designer_editor_key(int code);
// Editing, or a question open: the design commands leave the list alone.
bool designer_busy();
void finish_design_name_entry();
void select_first_design();
void draw_designer_screen();

// ---- designer_rules.cpp: the screen's rules as plain functions ------------------------------

// The name of a new design built on `base`: the stem with the next free number, or the base.
void unique_design_name(int empire, const char* base, char* out);
// The modify proposal: a trailing "v<N>" (N 1 to 9 digits, not 0, the v not first) becomes
// "v<N+1>" when that still fits a design name; otherwise the name stays.
void next_version_name(const char* name, char* out);
// The largest count of a slot: the slot's maximum and the fitted part's limit, whichever is less.
int slot_largest_count(const TervTipus& design, int slot);
// One pass of a held count button (pass 1 is the press): true when the count changes now.
bool count_repeat_fires(int pass);
// Zones 1 to 10 enabled (index 1 to 10) for the current mode, list and selection.
void designer_button_states(bool editing, bool out[11]);
// Whether the selected design may be copied, modified or sold here.
bool selected_design_changeable();
// The list scroll that the scroll bar gives at cursor y.
int list_scroll_at(int cursor_y, int count);
// The scroll bar's thumb height while drawn (0: no bar).
int list_thumb_height(int count);
// ListScroll moved so that ListPos is visible.
int scroll_following(int pos, int scroll);
// The hull classes the local empire may start a design on, in class order.
int listed_hulls(int out[25]);
// The part choices of a slot of the scratch design (0 first: the empty choice).
int slot_part_choices(int slot, int out[194]);
// The refund the sell question offers and the price the modify question asks.
int64_t designer_sell_refund();
int64_t designer_modify_price();
// The design the screen shows: the scratch design while editing, else the selected one
// (nullptr when none).
const TervTipus* shown_design_record();
// The hull class of a design when it has one (1 to 24), else 0 (logged once per design).
int design_hull_row(const TervTipus* d);
// Fits a part with its largest count, or empties the slot (part 0); slots 1 to the hull's
// slot count only.
void fit_part(int slot, int part);
// One count step of a slot (+1 or -1) within 0 and the largest count.
void step_slot_count(int slot, int delta);

// ---- designer_scene.cpp: the 3D workshop and the hull preview ------------------------------

constexpr int RING_MAX = 40;
struct RingEntry {
    int invention = 0;
    ModelNode* model = nullptr;
    BoxHandle box;
    uint8_t shown = 0;
};

struct DesignerPreview {
    int HullRow = -1, WantedRow = -1;
    float Fly = 0;
    int FlyDir = 0;
    float Recede = 0;
    int RecedeDir = 0;
    float Opening = 0;
    float Spin[2] = {0, 0};
    uint8_t Dragging = 0;
    int last_x = 0, last_y = 0;
    float T = 0;
    float loop = 0; // the open workshop's loop frames
    uint8_t first_frame_done = 0;
    uint8_t hull_arrived = 0;
    float kept_euler[3] = {0, 0, 0}; // the hull's turn, kept over a help, messages or options visit
    uint8_t keep_rotation = 0;
    float RingTimer = 0;
    uint8_t ring_timer_running = 0;
    int HoverCandidate = -1;
    float Flight = 0;
    RingEntry ring[RING_MAX];
    int ring_count = 0;
    int button_offset = 0, button_dir = 0, button_box = -1;
    // The six buttons' frames as loaded: the cached model keeps what the screen wrote.
    int32_t button_frames[6] = {-1, -1, -1, -1, -1, -1};
    BoxHandle screen_box, hull_box, callbacks[2];
    LightHandle lights[4];
    LightHandle marker_lights[13];
    int MarkerLight = 10000;
};
extern DesignerPreview designer_preview;

void load_designer_scene();
void load_designer_hull_model(int row);
void update_designer_preview();
void load_design_part_models();
// The ring's candidates for these inventions, in order (at most RING_MAX), hidden until shown.
void load_part_ring(const int* inventions, int count);
void release_designer_scene();
// The hull model's file name and preview size for a design of the row (EN's scaling included).
bool designer_hull_model(int row, int race, char* name, int size, float& scale);
// The nearest marker under the cursor (slot number), 0 none; the ring's pick as well.
int pick_slot_marker(int x, int y);
// Ring step 6: a mouse release while the ring is out.
void release_on_ring();

// ---- designer_draw.cpp: the 2D layer -------------------------------------------------------

void draw_designer_parts_panel(int);
void draw_designer_cost_panel(int);
void draw_designer_panels();
void reset_designer_panels();

