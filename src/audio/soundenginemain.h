// Sound engine: integer sound handles, whole-file sounds, duplicates and streams.
#pragma once

// Services the engine once: playing streams refill, finished ones are released. Long loads
// call it (flag 1) so that music keeps playing; the frame passes 0.
void poll_sound(int flag);
