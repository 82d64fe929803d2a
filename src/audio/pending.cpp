// The story's video call is not built on the video player yet: the request is logged so
// that the caller's ending stays visible.
#include "audio/mpeg.h"
#include "shell/routines.h"

void play_story_video(const char* name) { game_log("Video requested: %s", name); }

// Every video set counts as available in this build; tests replace the answer to see that
// callers ask and obey it.
bool (*video_availability_override)(int set) = nullptr;
bool video_is_available(int set) { return video_availability_override ? video_availability_override(set) : true; }
