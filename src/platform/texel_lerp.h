// Mixing two ARGB texels by a weight f of 0..256: each channel (a * (256 - f) + b * f) >> 8.
// `lerp_argb` works on the packed word, two channels a multiply; the spread form gives every
// channel a 16-bit lane of a 64-bit word, so one multiply mixes all four and a bilinear fetch
// stays spread until its last mix. A channel's sum is at most 255 * 256, so it never carries
// into the next lane: both give the same value of every channel.
#pragma once
#include <cstdint>

namespace platform {

inline uint32_t lerp_argb(uint32_t a, uint32_t b, uint32_t f) // f 0..256
{
    uint32_t rb = (((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f)) & 0xFF00FF00u;
    return rb | ag;
}

// Blue, red, green, alpha in lanes 0 to 3.
inline uint64_t spread_argb(uint32_t c) { return uint64_t(c & 0x00FF00FFu) | (uint64_t(c & 0xFF00FF00u) << 24); }

inline uint32_t pack_spread(uint64_t s) { return uint32_t(s & 0x00FF00FFu) | (uint32_t(s >> 24) & 0xFF00FF00u); }

inline uint64_t lerp_spread(uint64_t a, uint64_t b, uint32_t f) // f 0..256
{
    return ((a * (256 - f) + b * f) >> 8) & 0x00FF00FF00FF00FFull;
}

// Rows r0 and r1 each mixed between columns u0 and u1 by wu, then the rows by wv.
inline uint32_t bilinear_argb(const uint32_t* r0, const uint32_t* r1, int u0, int u1, uint32_t wu, uint32_t wv)
{
    const uint64_t top = lerp_spread(spread_argb(r0[u0]), spread_argb(r0[u1]), wu);
    const uint64_t bottom = lerp_spread(spread_argb(r1[u0]), spread_argb(r1[u1]), wu);
    return pack_spread(lerp_spread(top, bottom, wv));
}

} // namespace platform
