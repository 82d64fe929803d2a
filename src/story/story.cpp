#include "story/story.h"

int32_t current_story_number = 0;
