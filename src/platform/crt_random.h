// The game's C library random generator (x = x * 214013 + 2531011, result bits 16 to 30),
// one sequence on every machine. Cosmetic effects and the lobby's seed expansion depend on
// it, so the host's rand() is never used.
#pragma once
#include <cstdint>

namespace platform {

constexpr int CRT_RAND_MAX = 0x7fff;

void crt_srand(uint32_t seed);
int crt_rand(); // 0 .. CRT_RAND_MAX

// The same sequence with a state of its own: a machine-local choice that the screens' cosmetic
// draws on the shared one must not move.
struct CrtSequence {
    uint32_t state = 1;
    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

} // namespace platform
