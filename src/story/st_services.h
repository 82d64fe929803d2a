// Story engine and story script services used by the game-state routines.
#pragma once
#include <cstdint>

extern uint8_t opening_story_flag;   // the opening story runs (cheap hull-5 designs)
extern uint8_t story_radar_flag;     // the story grants the local player one radar level
extern int32_t finale_flag;          // story 405: while not 0 the finale test is skipped
extern int32_t finale_enemy;         // story 405: the empire the finale is about
extern int32_t story_research_bonus; // percent added to the local player's research rate

int32_t get_story_design_color(int32_t story_id);
int32_t st_vGet(int32_t key);
void start_story(int story, int arg);
