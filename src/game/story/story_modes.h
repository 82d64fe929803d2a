// The game-mode stories (1001 to 1006), the scenario goal stories (360 to 375) and the world
// operations they need beyond story_world.h.
#pragma once
#include "story/story.h"

#include <cstdint>
#include <string>
#include <vector>

struct TextArg;

// ---- story_world_modes.cpp -----------------------------------------------------------------

// The story empire loses the game.
void story_game_over();
// A game info whose definition's text is filled with names and words (add_story_game_info
// fills numbers only).
void add_story_game_info_text(int32_t id, const std::vector<TextArg>& args, int value, int story);

// ---- story_modes.cpp / story_scen.cpp / story_begin.cpp -------------------------------------

// Whether the player of `empire` is shown the game info `azon`: the radar's warnings of story
// 1003 are shown to the radar's buyer that owns the planet, every other info to everyone.
bool story_game_info_shown_to(int32_t azon, int empire);

// The real block tables, run after any a test installs in story_scripts.
extern const StoryBlockTable opening_blocks;
extern const StoryBlockTable game_mode_blocks;
extern const StoryBlockTable scenario_goal_blocks;
extern const StoryBlockTable second_random_blocks;
