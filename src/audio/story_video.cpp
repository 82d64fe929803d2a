// The story's video call, and which video sets this build has.
#include "audio/mpeg.h"
#include "base/routines.h"
#include "base/screen_state.h"

void (*video_missing_notice)(const char* name) = nullptr;

void play_story_video(const char* name)
{
    if (!name || !name[0]) return;
    // The game tick waits while the video plays; the time it took is not run afterwards.
    screen_transition_active = 1;
    game_log("Playing %s", name);
    story_log("Playing %s", name);
    if (start_video(name, 1, 0, 0, false, false)) {
        play_video(true, false, false);
        close_video();
    } else {
        log_print(5, "File not found: %s", name);
        if (video_missing_notice) video_missing_notice(name);
    }
    run_resync_game_clock();
    screen_transition_active = 0;
}

// Every video set counts as available in this build; tests replace the answer to see that
// callers ask and obey it.
bool (*video_availability_override)(int set) = nullptr;
bool video_is_available(int set) { return video_availability_override ? video_availability_override(set) : true; }
