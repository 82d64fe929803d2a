#include "info/tutorial.h"
#include "shell/routines.h"
#include "info/info.h"

// Without a guide model there is nothing to animate: a closing guide is done at once.
void show_tutorial_guide()
{
    if (tutorial_guide_mode == 2) tutorial_guide_mode = 3;
}

