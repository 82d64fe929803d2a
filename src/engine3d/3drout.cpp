#include "engine3d/3drout.h"

#include <cstddef>
#include <vector>

void resample_spline_path(const float* p, int n, int count, float* out, int* out_count)
{
    *out_count = 0;
    if (n < 3 || count < 1) return;
    std::vector<float> t(std::size_t(n) * 4, 0.0f);
    for (int i = 1; i <= n - 2; ++i)
        for (int c = 0; c < 3; ++c) t[std::size_t(i) * 4 + c] = (p[(i + 1) * 4 + c] - p[(i - 1) * 4 + c]) / 2;
    for (int c = 0; c < 3; ++c) {
        t[c] = 1.5f * (p[4 + c] - p[c]) - 0.5f * t[4 + c];
        const std::size_t last = std::size_t(n - 1) * 4, before = std::size_t(n - 2) * 4;
        t[last + c] = 1.5f * (p[last + c] - p[before + c]) - 0.5f * t[before + c];
    }
    for (int i = 0; i <= n - 2; ++i)
        for (int k = 0; k < count; ++k) {
            const float s = float(k) / float(count), s2 = s * s, s3 = s2 * s;
            const float h00 = 2 * s3 - 3 * s2 + 1, h01 = 3 * s2 - 2 * s3, h10 = s3 - 2 * s2 + s, h11 = s3 - s2;
            float* o = out + std::size_t(*out_count) * 4;
            for (int c = 0; c < 3; ++c)
                o[c] = h00 * p[i * 4 + c] + h01 * p[(i + 1) * 4 + c] + h10 * t[std::size_t(i) * 4 + c] +
                       h11 * t[std::size_t(i + 1) * 4 + c];
            o[3] = p[i * 4 + 3];
            ++*out_count;
        }
    for (int c = 0; c < 4; ++c) out[std::size_t(*out_count) * 4 + c] = p[(n - 1) * 4 + c];
    ++*out_count;
}
