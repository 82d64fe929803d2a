// The animation player on a 16-bit display (pixels through the channel layout).
#include "anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_anim_player(data, size, 16); }
