// The C library random generator of the original, with its exact sequence. Cosmetic
// effects and the lobby's seed expansion depend on it, so the host's rand() is never used.
#pragma once
#include <cstdint>

namespace platform {

constexpr int CRT_RAND_MAX = 0x7fff;

void crt_srand(uint32_t seed);
int crt_rand(); // 0 .. CRT_RAND_MAX

} // namespace platform
