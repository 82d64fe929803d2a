// Story engine.
#pragma once
#include <cstddef>
#include <cstdint>

// Number of the story whose block is running (prefix of the story log lines); 0 when none.
extern int32_t current_story_number;

// Lockstep handler of the story commands 101 to 109; eighth in the order.
void handle_story_net_messages();

extern int32_t Nehezseg; // difficulty 1..4, used by the stories and the computer players

// Per game tick: the story counters.
void tick_story_counters();

// The 296-byte story state record: switches that stories set and other subsystems read.
struct StoryAdatRecord {
    int32_t words_00[12];
    int32_t VanVirus; // 0x30: a virus outbreak is under way
    int32_t words_34[61];
};
static_assert(sizeof(StoryAdatRecord) == 296);
static_assert(offsetof(StoryAdatRecord, VanVirus) == 0x30);
extern StoryAdatRecord StoryAdat;
