#include "info/tutorial.h"
#include "shell/routines.h"

// No tutorial runs in this build.
uint8_t tutorial_script_running = 0;
uint8_t tutorial_guided_running = 0;

// No tutorial, messages or help yet: the loop's hooks have nothing to do.
int tutorial_waited_event = 0;
uint8_t tutorial_split_flag = 0;
TutorialLocks tutorial_locks{};

void end_tutorial(int) {}
// No tutorial scripts or scenarios exist yet: the tutorial part is a bare game.
void start_tutorial_script(const char* name, int part)
{
    sys_log("Tutorial script %s part %d: none in this build", name, part);
}
void load_tutorial_scenario(int part) { sys_log("Tutorial scenario %d: none in this build", part); }
void step_tutorial() {}
void signal_tutorial_event(int) {}
void toggle_tutorial_debug_overlay() {}
void animate_help_screen() {}
void save_mouse_recording() {}

// No tutorial text window is ever shown: no target, no panel.
const char* tutorial_target_text() { return ""; }
void draw_tutorial_text_frame() {}

#include "info/info.h"

// Without a guide model there is nothing to animate: a closing guide is done at once.
int tutorial_guide_mode = 0;
void show_tutorial_guide()
{
    if (tutorial_guide_mode == 2) tutorial_guide_mode = 3;
}

// The help screen is not built, so nothing sets where it goes back to.
int help_return_screen = 0;
