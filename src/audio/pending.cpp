// The video player before it is built: no video ever plays.
#include "audio/mpeg.h"

bool video_playing() { return false; }
void close_video() {}
bool video_wants_key_ring_cleared() { return false; }
void request_video_stop() {}
