// The spread texel mix against the packed one: the same value for every channel, weight and
// position of the channel in the word.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/texel_lerp.h"

using namespace platform;

namespace {

// Every pair of channel values with every weight, each pair in all four channel places
// (the other channels hold other pairs, so a carry between lanes would show).
TEST(TexelLerp, SpreadMixEqualsPackedMixForEveryChannelValueAndWeight)
{
    int mismatches = 0;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b) {
            const uint32_t x = a << 24 | b << 16 | (255 - a) << 8 | (a ^ b);
            const uint32_t y = b << 24 | a << 16 | (255 - b) << 8 | (255 - (a ^ b));
            const uint64_t sx = spread_argb(x), sy = spread_argb(y);
            for (uint32_t f = 0; f <= 256; ++f)
                if (pack_spread(lerp_spread(sx, sy, f)) != lerp_argb(x, y, f) && ++mismatches < 5)
                    ADD_FAILURE() << std::hex << x << " " << y << " weight " << std::dec << f;
        }
    EXPECT_EQ(mismatches, 0);
}

// Mixed texels stay in range, so the bilinear fetch (three mixes, spread throughout) gives the
// packed mixes' value; checked on many texel quads and weights, the extremes included.
TEST(TexelLerp, BilinearFetchEqualsThreePackedMixes)
{
    uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    const uint32_t corners[] = {0x00000000u, 0xFFFFFFFFu, 0xFF00FF00u, 0x00FF00FFu};
    int mismatches = 0;
    for (int i = 0; i < 2000000; ++i) {
        uint32_t t[4];
        for (uint32_t& v : t) v = i < 1024 ? corners[next() % 4] : next();
        const uint32_t wu = i % 3 == 0 ? (next() % 2) * 256 : next() % 257, wv = next() % 257;
        const uint32_t row0[2] = {t[0], t[1]}, row1[2] = {t[2], t[3]};
        const uint32_t expected = lerp_argb(lerp_argb(t[0], t[1], wu), lerp_argb(t[2], t[3], wu), wv);
        if (bilinear_argb(row0, row1, 0, 1, wu, wv) != expected && ++mismatches < 5)
            ADD_FAILURE() << std::hex << t[0] << " " << t[1] << " " << t[2] << " " << t[3] << std::dec << " " << wu
                          << " " << wv;
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
