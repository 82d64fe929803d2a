// The money slider command handler is not built yet: its commands are taken and dropped
// with a log line, so that no machine acts on them.
#include "gamestate/lockstep.h"
#include "info/info.h"
#include "shell/routines.h"

void receive_money_slider_command() { discard_commands(91, 99, "receive_money_slider_command"); }

#include "info/tutorial.h"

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
void load_message_animation_index() {}
void animate_help_screen() {}
void update_message_screen() {}
void animate_info_scene() {}
void update_info_per_tick() {}
void update_messages_per_tick() {}
bool message_screen_may_leave() { return true; }
void save_mouse_recording() {}
// No in-game message is ever queued yet, so none is unread.
bool has_unread_message() { return false; }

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

// The help and message screens are not built, so nothing sets where they go back to.
int help_return_screen = 0;
int message_return_screen = 0;

// No message queue yet: a story's message is only logged, and nothing is queued to take back.
void post_message(int id, int days) { story_log("Message posted: %d (%d days), no message queue yet", id, days); }
void set_message_type(int type) { story_log("Message type: %d", type); }
void set_message_alias_text(int alias, const char* text) { story_log("Message alias %d: %s", alias, text ? text : ""); }
void set_message_alias_number(int alias, int number) { story_log("Message alias %d: %d", alias, number); }
void push_message_parameter(int value) { story_log("Message parameter: %d", value); }
bool take_message_with_id(int id, int)
{
    story_log("Message taken back: %d, no message queue yet", id);
    return false;
}
int remove_messages_with_id(int id)
{
    story_log("Messages removed: %d, no message queue yet", id);
    return 0;
}
