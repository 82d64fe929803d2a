// Sound engine operations whose engine is not built yet.
#include "audio/soundenginemain.h"

// No engine, no streams: there is nothing to service.
void poll_sound(int flag) {}
