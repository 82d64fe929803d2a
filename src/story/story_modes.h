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
// Reveals the planet to everyone, lets the players know it and shows its info string
// (-id) on it; registers its undo for the story (-1: id / 10).
void add_planet_info_string(int32_t planet_id, int story);
// The mean position of the empire's planets known to the story empire; (0, 0) when none.
void get_empire_planet_centroid(float& x, float& y, int empire);
// A game info whose definition's text is filled with names and words (add_story_game_info
// fills numbers only).
void add_story_game_info_text(int32_t id, const std::vector<TextArg>& args, int value, int story);

// ---- story_modes.cpp / story_scen.cpp / story_begin.cpp -------------------------------------

// The real block tables, run after any a test installs in story_scripts.
extern const StoryBlockTable opening_blocks;
extern const StoryBlockTable game_mode_blocks;
extern const StoryBlockTable scenario_goal_blocks;
