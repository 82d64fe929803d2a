// Textures of the engine's own effects and device probes, in "textures/spacewar/": the two
// beam ribbons and the flare, and the three probe pictures whose contents the probes'
// thresholds assume.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "mkdata.h"

namespace {

uint32_t rgb(double r, double g, double b)
{
    auto c = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

template <class Pixel>
void write_picture(const mkdata::Output& out, const std::string& name, int w, int h, Pixel pixel)
{
    mkdata::write_generated_bmp(out, "textures/spacewar/" + name, w, h, pixel);
}

// A ribbon across u (64 texels) and along v (256): a jagged bright core with a soft glow,
// repeating along v so the scrolling texture has no seam.
void write_ribbon(const mkdata::Output& out, const std::string& name, double r, double g, double b)
{
    write_picture(out, name, 64, 256, [&](int x, int y) {
        const double t = double(y) / 256 * 2 * 3.14159265358979;
        const double centre = 32 + 7 * std::sin(3 * t) + 4 * std::sin(7 * t + 1) + 2 * std::sin(17 * t + 2);
        const double d = std::fabs(double(x) + 0.5 - centre);
        const double core = std::exp(-d * d / 6), glow = std::exp(-d * d / 120) * 0.55;
        const double edge = std::min({double(x), 63.0 - double(x), 8.0}) / 8; // dark at the sides
        const double v = (core + glow) * edge;
        return rgb(255 * std::min(1.0, v * r + core * 0.6), 255 * std::min(1.0, v * g + core * 0.6),
                   255 * std::min(1.0, v * b + core * 0.6));
    });
}

} // namespace

MKDATA_WRITER("engine effect textures", 20)
{
    write_ribbon(out, "villam.bmp", 0.55, 0.7, 1.0);
    write_ribbon(out, "villam2.bmp", 1.0, 0.55, 0.2);
    // A round glow with four soft spikes, black at the border (drawn additively).
    write_picture(out, "flare.bmp", 64, 64, [](int x, int y) {
        const double dx = (x + 0.5 - 32) / 32, dy = (y + 0.5 - 32) / 32, d = std::sqrt(dx * dx + dy * dy);
        const double spikes = std::exp(-std::fabs(dx) * 24) + std::exp(-std::fabs(dy) * 24);
        const double v = std::max(0.0, 1 - d) * (std::exp(-d * d * 10) + 0.5 * spikes);
        return rgb(255 * v, 255 * v, 240 * v);
    });
    // Probe pictures. "test2.bmp": white in the top-left quarter, black (the key colour)
    // elsewhere. "testpic.bmp": one-texel columns, white and black by turns. "pixel.bmp": white.
    write_picture(out, "test2.bmp", 64, 64, [](int x, int y) { return x < 32 && y < 32 ? 0xFFFFFFu : 0u; });
    write_picture(out, "testpic.bmp", 16, 16, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; });
    write_picture(out, "pixel.bmp", 8, 8, [](int, int) { return 0xFFFFFFu; });
}
