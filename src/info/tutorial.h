// Tutorial driver and state.
#pragma once
#include "info/info.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "shell/switches.h"

#include <cstdint>

// The tutorial's running flags: its script runs, or the guided tutorial waits.
extern uint8_t tutorial_script_running;
extern uint8_t tutorial_guided_running;
// A tutorial is being played (a demonstration is not).
inline bool tutorial_running() { return (tutorial_script_running || tutorial_guided_running) && !demo_mode; }

extern int tutorial_waited_event;
// Set by the star map's transfer view while the tutorial waits for a fleet split; the closing
// transfer view then tells the tutorial that the split happened.
extern uint8_t tutorial_split_flag;

// What the tutorial holds the player to on the star map while its steps run; all clear
// outside a tutorial.
struct TutorialLocks {
    bool colony_screen;           // the colony screen stays closed
    bool holds_star_map;          // only the camera zones answer
    bool blocks_split;            // no fleet splits
    bool blocks_production_panel; // the production panel does not open
    bool blocks_panel_close;      // nor close
    bool blocks_design_actions;   // the designs view's action rows do nothing
    bool forbids_planet_settings; // tax, economy and priority stay as they are
};
extern TutorialLocks tutorial_locks;

void end_tutorial(int flag);
// Starts a tutorial script ("main", "demo") at a part.
void start_tutorial_script(const char* name, int part);
// Loads the scenario of tutorial part 1 to 5 ("tutorial/scn/tutorial%d.scn").
void load_tutorial_scenario(int part);
// The demonstration's guide object: 1 opening, 2 closing, 3 finished.
extern int tutorial_guide_mode;
void show_tutorial_guide();
void step_tutorial();
void signal_tutorial_event(int event);
void toggle_tutorial_debug_overlay();
void animate_help_screen();
void update_message_screen();
void animate_info_scene();
// The message screen may be left (no message video, close flag set).
bool message_screen_may_leave();
// The tutorial's recordings.
void save_mouse_recording();
// The tutorial's target text: the planet name its awaited event 28 refers to ("" for none).
const char* tutorial_target_text();
// The panel behind the tutorial's text window (quad layer 3), drawn by the status line.
void draw_tutorial_text_frame();
