// Video playback.
#pragma once

// Whether a video plays (the window procedure's Escape and close handling).
bool video_playing();
// Stops a playing video and releases it.
void close_video();
// Escape during a video: whether the key ring is to be emptied (the flag is cleared).
bool video_wants_key_ring_cleared();
// Escape during a video: the video stops after the current frame.
void request_video_stop();
