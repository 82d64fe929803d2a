// Tutorial: the script language, its driver and locks, the events it waits for, the text
// window, the mouse recordings and the demonstration's guide.
#pragma once
#include "info/info.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "base/switches.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- tutorial.cpp: state ----------------------------------------------------------------------

// The script executes (running) or is suspended until the awaited event (waiting); at most one
// of the two is 1.
extern uint8_t tutorial_script_running;
extern uint8_t tutorial_guided_running;
// A tutorial is being played (a demonstration is not).
inline bool tutorial_running() { return (tutorial_script_running || tutorial_guided_running) && !demo_mode; }

// The awaited `TutorialEvent` (1 to 43), 0 none.
extern int tutorial_waited_event;
// Set by the star map's transfer view while the tutorial waits for a fleet split; the closing
// transfer view then tells the tutorial that the split happened.
extern uint8_t tutorial_split_flag;

// The script's single-byte locks, 1 = locked; all clear outside a tutorial.
struct TutorialLocks {
    uint8_t holds_star_map;          // "DISABLE STARMAP": the star map's zones, buttons and keys
    uint8_t colony_screen;           // "DISABLE COLONY": the colony screen's keys, zones and buttons
    uint8_t exit_button;             // "DISABLE EXITGOMB"
    uint8_t demolition;              // "DISABLE ROMBOLAS"
    uint8_t blocks_split;            // "DISABLE SPLITFLEET"
    uint8_t blocks_production_panel; // "DISABLE PRODUCTION"
    uint8_t ship_sale;               // "DISABLE HAJOELADAS" and every start
    uint8_t new_spies;               // "DISABLE NEW SPIES"
    uint8_t overrun;                 // "DISABLE OVERRUN": the battle settings are saved
};
extern TutorialLocks tutorial_locks;
// Screens locked by the tutorial, the space battle and the main loop, per ScreenId (1 = locked).
extern uint8_t screen_disabled[20];
constexpr int TUTORIAL_BUILDING_KINDS = 60;
extern uint8_t building_disabled[TUTORIAL_BUILDING_KINDS];
// A building kind the tutorial's script has locked; no kind is locked outside a tutorial.
inline bool tutorial_building_disabled(int kind)
{
    return kind >= 0 && kind < TUTORIAL_BUILDING_KINDS && building_disabled[kind] != 0;
}
// Only this spy mission is offered; -1 all.
extern int only_spy_mission;

constexpr int TUTORIAL_ROWS = 8;
constexpr int TUTORIAL_COLUMNS = 40;
constexpr int TUTORIAL_QUEUE_SIZE = 3000;
constexpr int TUTORIAL_NAME_SIZE = 100;
constexpr int TUTORIAL_HISTORY = 5;
constexpr int TUTORIAL_HISTORY_SIZE = 50;

struct TutorialCell {
    uint8_t ch;
    uint8_t attribute; // colour, + 64 when it pulses
};

struct TutorialState {
    std::vector<char> script; // the text and 100 zero bytes
    int script_length = 0;
    int position = 0;
    std::string script_name; // as given to start_tutorial, followed by "/"
    int part = 0;
    int snapshot_explored = 0, snapshot_owned = 0, snapshot_units = 0;
    int event_timer = 0;
    int counter_base = 0;
    int counter_target = 0;
    uint8_t wait_mouse = 0, wait_transition = 0, wait_screen = 0, wait_text = 0, wait_battle = 0;
    int awaited_screen = 0;
    uint8_t voice_busy = 0;
    uint8_t restart = 0;
    char main_planet[TUTORIAL_NAME_SIZE] = {};
    char history[TUTORIAL_HISTORY][TUTORIAL_HISTORY_SIZE] = {};
    uint8_t debug_overlay = 0;
    int wave_length = 0;
    int saved_battle[4] = {};
    // The text window.
    TutorialCell grid[TUTORIAL_ROWS][TUTORIAL_COLUMNS] = {};
    int cursor = 0;
    char queue[TUTORIAL_QUEUE_SIZE] = {};
    int queue_length = 0;
    int colour = 1;
    uint8_t pulse = 0;
    float speed = 15, accumulator = 0, threshold = 100;
    float x = 398, y = 220;
    int target_x = 398, target_y = 220;
    float step_x = 0, step_y = 0;
    int glide_counter = 0;
    uint8_t visible = 1, hidden = 0;
    int pulse_level = 30;
    uint8_t pulse_rising = 1;
    // The demonstration's guide picture ("TEXTURE").
    char guide_picture[TUTORIAL_NAME_SIZE] = {};
};
extern TutorialState tutorial;

// The tutorial counter: 50 ms ticks since the start.
int tutorial_counter();

// What the tutorial asks of the input layer and the star map, installed at start-up; an empty
// hook does nothing.
struct TutorialHooks {
    int (*tick_counter)() = nullptr;                 // the main loop's 50 ms tick counter
    void (*clear_input)() = nullptr;                 // key queue, SHIFT, mouse buttons and latches
    void (*reset_interfaces)() = nullptr;            // star map interface and surface input state
    void (*center_view)(float x, float y) = nullptr; // the star map view on a map position
    void (*select_made)() = nullptr;                 // the star map's selection-made mark
    void (*clear_colony_prompt)() = nullptr;         // the colony screen's prompt flags
    void (*research_double_button)() = nullptr;      // the research screen's double-button toggle
    void (*restart_clocks)() = nullptr;              // both game clocks and the first-tick mark
    void (*return_to_tutorial_ring)() = nullptr;     // the main menu opens on its tutorial ring next
};
extern TutorialHooks tutorial_hooks;

// Starts a tutorial script ("main", "demo") at a part; an active one ends first.
void start_tutorial(const char* name, int part);
void start_tutorial_script(const char* name, int part);
// The same over a script's text (what start_tutorial does once the file is read).
void start_tutorial_from_text(const char* name, int part, std::string_view text);
void end_tutorial(int restore);
void step_tutorial();
void signal_tutorial_event(int event);
void poll_tutorial_waits();
int count_fleet_units();
void toggle_tutorial_debug_overlay();
// Toggles the text window ("T").
void toggle_tutorial_text_window();
// A script or data error: ends the tutorial with restore, shows the text with the script and
// offset, and asks for the main menu. The program goes on.
void tutorial_error(const char* text);

// ---- tutorial_script.cpp: the language ------------------------------------------------------

// parse_nth_number and is_tutorial_number_char: shell/routines.h (the set-up file reads them too).
// Reads and runs the next command at or after the position; returns how far the position moves.
// A script error ends the tutorial and returns the rest of the text.
int execute_tutorial_command(int position);
// The id of an event name (any case), 0 for none.
int tutorial_event_id(const char* name);
// Starts the wait for an event ("WAITFOREVENT").
void start_tutorial_event_wait(int id);

// ---- tutorial.cpp: the text window ------------------------------------------------------------

// Appends CR, CR and the text to the queue; false (logged) when it does not fit.
bool queue_tutorial_text(const char* text, int length);
void type_tutorial_character();
void clear_tutorial_text_grid();

// ---- tutorial_recording.cpp: mouse recordings and scenarios -----------------------------------

// One 10 ms input step of a recording.
struct TutorialMouseEvent {
    int32_t cursor_x;
    int32_t cursor_y;
    uint8_t any_down;
    uint8_t left_down;
    uint8_t right_down;
    uint8_t modifiers; // 1 Alt, 2 Shift, 4 Ctrl
    uint8_t key_kinds[4];
    int32_t key_codes[4]; // 0 = free
    uint8_t has_keys;
};
constexpr int INPUT_RECORDING_CAPACITY = 50000;

extern uint8_t mouse_recording_active;
extern uint8_t mouse_playback_active; // the tutorial runs: playback drives the mouse
extern TutorialMouseEvent* input_recording;
extern int input_recording_length; // entries of a loaded recording
extern int recording_index;        // the current entry; -1 none
extern int recording_last_step;
// Sound of the next recording (console "mp2"), "" none.
extern std::string recording_sound_name;

// Parses a recording file; false with the reason when its count does not fit its size or the
// 50,000 entries.
bool parse_mouse_recording(const uint8_t* data, size_t size, std::vector<TutorialMouseEvent>& out, std::string& error);
// The file bytes of entries 0 to count - 1.
std::vector<uint8_t> mouse_recording_bytes(const TutorialMouseEvent* entries, int count);
// Loads "tutorial/<script>/<name>" for playback; false after a tutorial error.
bool load_mouse_recording(const char* name);
// A data file read whole without a fatal error; false when it is missing.
bool read_tutorial_file(const char* path, std::vector<uint8_t>& out);
void start_mouse_recording(const char* name);
void save_mouse_recording();
void free_mouse_recording();
// Loads "tutorial/scn/tutorial<part>.scn"; false after a tutorial error.
bool load_tutorial_scenario(int part);
// The tutorial's voice: measured, played at its own volume; `sound_volume` stays.
void play_tutorial_sound(const char* path);

// ---- the guide and the windows of other screens ---------------------------------------------

// The demonstration's guide object: 1 opening, 2 closing, 3 finished; the opening frame (0 to
// 20) and the closing remainder (38 to 0).
extern int tutorial_guide_mode;
extern float tutorial_guide_opening, tutorial_guide_closing;
void show_tutorial_guide();
void animate_help_screen();
void update_message_screen();
void animate_info_scene();
// The message screen may be left (no message video, close flag set).
bool message_screen_may_leave();
// The tutorial's target text: the main planet name that event 28 refers to ("" for none).
const char* tutorial_target_text();
// The panel behind the tutorial's text window, drawn by the status line.
void draw_tutorial_text_frame();
// The characters, cursor, debug lines and recording marker, at the end of the 3D render.
void draw_tutorial_text();
