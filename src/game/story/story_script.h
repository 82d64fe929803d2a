// Words shared by the storyline and element story files: the event tests, messages, counters
// and the player the stories are about (the same empire on every machine).
#pragma once
#include "story/story.h"
#include "story/story_world.h"

#include "audio/mpeg.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "info/messages.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"

// The block tables of the storyline and element files, in their fixed order.
const StoryBlock* storyline_story_blocks(int* count);
const StoryBlock* element_story_blocks(int* count);

namespace storyscript {

inline int player() { return story_empire(); }

inline bool counter_stopped(int32_t id)
{
    return StoryEventFlags.flags[EV_COUNTER_STOPPED] && StoryEventFlags.StoppedCounter == id;
}
inline bool new_day() { return StoryEventFlags.flags[EV_NEW_DAY] != 0; }
inline bool answered(int id, int answer)
{
    return StoryEventFlags.flags[EV_MESSAGE_SELECTED] && StoryEventFlags.MessageId == id &&
           StoryEventFlags.MessageAnswer == answer;
}
inline bool expired(int id) { return StoryEventFlags.flags[EV_MESSAGE_EXPIRED] && StoryEventFlags.MessageId == id; }
inline bool message_event(int id) { return StoryEventFlags.flags[EV_MESSAGE_EVENT] && StoryEventFlags.MessageId == id; }
// Story s sent signal n; an end sends signal 1.
inline bool signalled(int32_t s, int n)
{
    return StoryEventFlags.flags[EV_SIGNAL] && StoryEventFlags.SignalStory == s && StoryEventFlags.SignalType == n;
}
inline bool ended(int32_t s) { return signalled(s, 1); }

inline void start(int32_t s) { start_story(s, false); }
inline void counter_scaled(int32_t k) { start_story_counter(k, get_story_value_scaled(k)); }
inline void end() { end_story(current_story_number, true); }

// post_message does nothing in this edition: the story log shows what was posted.
inline void post(int id, int limit = 0)
{
    post_message(id, limit);
    story_log("Post message %d", id);
}
inline const char* planet_name(int p) { return p >= 1 && p <= HanyBolygo ? Bolygok[p].pNev : ""; }
inline const char* empire_name(int e) { return e >= 0 && e <= 18 ? empire_names[e].c_str() : ""; }
inline void alias_planet(int n, int p) { set_message_alias_text(n, planet_name(p)); }
inline void alias_empire(int n, int e) { set_message_alias_text(n, empire_name(e)); }
inline void video(int id) { play_story_video(get_string_by_id(6, id).c_str()); }
inline int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(5, lo, hi); }

} // namespace storyscript
