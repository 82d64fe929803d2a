// Video playback: one video at a time, drawn boxed on the back surface while its screen
// runs, or full-width on the primary surface in a waiting loop.
#pragma once
#include <cstdint>

namespace platform {
struct Video;
struct Surface;
} // namespace platform

extern platform::Video* video_handle;
extern uint8_t video_playing_flag; // the state byte: set from a successful open to the end
extern int video_next_frame;
extern uint8_t video_boxed;
extern uint8_t video_option_b;
extern uint8_t video_direct_copy;
extern int video_x, video_y;
extern int video_screen_height;
extern int video_display_width, video_display_height, video_display_bpp;
extern int video_copy_flags;
extern platform::Surface* video_surface; // off-screen surface of the video's size, or nullptr

bool start_video(const char* name, int mode, int x, int y, bool option_a, bool option_b);
void play_video(bool pump, bool keep_open, bool hold_last);
void close_video();

// Whether a video plays (the window procedure's Escape and close handling).
bool video_playing();
// Whether the videos of a set (2 to 4) can be played; a campaign load asks first.
bool video_is_available(int set);
// Tests: when set, answers video_is_available instead.
extern bool (*video_availability_override)(int set);
// Escape during a video: whether the key ring is to be emptied (the flag is cleared).
bool video_wants_key_ring_cleared();
// Escape during a video: the video stops after the current frame.
void request_video_stop();

// Tests: close any video and read the set-up file's direct-copy flag again at the next start.
void reset_video_for_tests();

// Plays a video and returns when it has ended; a missing file is logged and told through
// video_missing_notice (the star map's status line, installed by the game state).
void play_story_video(const char* name);
extern void (*video_missing_notice)(const char* name);
