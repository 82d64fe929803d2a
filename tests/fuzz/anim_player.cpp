// The animation player on a 32-bit display.
#include "anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_anim_player(data, size, 32); }
