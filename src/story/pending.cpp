// Operations of the story world (story designs, spy missions, planet marks), not built yet.
// Each logs what a story asked for and changes nothing.
#include "shell/routines.h"
#include "story/story.h"

// No story gives designs yet: the market makes no story offer and gives no discount.
int give_story_design(int empire, int id, int)
{
    story_log("give_story_design(%d, %d): no story designs yet", empire, id);
    return 0;
}
void apply_story_design_discount(int) {}
void disable_story_spy_mission(int32_t mission) { story_log("Story spy mission %d: none enabled yet", mission); }
void hide_empire_design(int empire, int design) { story_log("Story design %d of empire %d: none given yet", design, empire); }
void set_planet_story_mark(int planet, int value) { story_log("Story mark of planet %d: %d, no marks yet", planet, value); }
