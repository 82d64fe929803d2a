// Audio and video before the sound system is built: silent, and no video ever plays.
#include "audio/sound.h"
#include "audio/soundenginemain.h"

// No engine, no streams: there is nothing to service.
void poll_sound(int flag) {}
void play_cue(int) {}
void init_sound() {}
void update_music() {}
void update_frame_sound_handles() {}
bool video_playing() { return false; }
void close_video() {}
bool video_wants_key_ring_cleared() { return false; }
void request_video_stop() {}
