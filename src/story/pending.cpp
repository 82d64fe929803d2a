// Story engine services that are not built yet. Story commands are taken and dropped with a
// log line, so that no machine acts on them.
#include "gamestate/lockstep.h"
#include "story/story.h"

void handle_story_net_messages() { discard_commands(101, 109, "handle_story_net_messages"); }

int32_t Nehezseg = 2;

void tick_story_counters() {}

#include "story/st_services.h"

// No story runs yet: no flag is set and no value is stored.
uint8_t opening_story_flag = 0;
uint8_t story_radar_flag = 0;
int32_t finale_flag = 0;
int32_t finale_enemy = 0;
int32_t story_research_bonus = 0;

int32_t get_story_design_color(int32_t) { return 0; }
int32_t st_vGet(int32_t) { return 0; }
void raise_story_special_event(int, int, int) {}
void start_story(int, int) {}

// No story runs yet: no outbreak is under way until the game state says so.
StoryAdatRecord StoryAdat = {};
