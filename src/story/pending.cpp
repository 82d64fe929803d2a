// The story command handler is not built yet: its commands are taken and dropped with a
// log line, so that no machine acts on them.
#include "gamestate/lockstep.h"
#include "story/story.h"

void handle_story_net_messages() { discard_commands(101, 109, "handle_story_net_messages"); }

int32_t Nehezseg = 2;

void tick_story_counters() {}
