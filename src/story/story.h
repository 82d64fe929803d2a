// Story engine.
#pragma once
#include <cstdint>

// Number of the story whose block is running (prefix of the story log lines); 0 when none.
extern int32_t current_story_number;
