// Sound engine front end, music and video.
#pragma once
#include "audio/soundenginemain.h"
#include <cstdint>

void play_cue(int cue);
void init_sound();
void update_music();
// Per frame: the music and voice handles' bookkeeping of the frame drawing.
void update_frame_sound_handles();
// Video: whether one plays; stops and releases it.
bool video_playing();
void close_video();
// Escape during a video: empties the key ring when the video asks for it, then stops it.
bool video_wants_key_ring_cleared();
void request_video_stop();
