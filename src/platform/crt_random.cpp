/*
 * Steps one shared 32-bit state; from the initial 1 the first draw is 41.
 */
#include "platform/crt_random.h"

namespace platform {
namespace {
uint32_t crt_state = 1;
}

void crt_srand(uint32_t seed) { crt_state = seed; }

int crt_rand()
{
    crt_state = crt_state * 214013u + 2531011u;
    return static_cast<int>((crt_state >> 16) & 0x7fff);
}

} // namespace platform
