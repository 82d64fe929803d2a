#include "info/tutorial.h"
#include "shell/routines.h"

// No messages yet: the loop's hooks have nothing to do.
void update_message_screen() {}
void animate_info_scene() {}
bool message_screen_may_leave() { return true; }

#include "info/info.h"

// Without a guide model there is nothing to animate: a closing guide is done at once.
void show_tutorial_guide()
{
    if (tutorial_guide_mode == 2) tutorial_guide_mode = 3;
}

// The message screen is not built, so nothing sets where it goes back to.
int message_return_screen = 0;
