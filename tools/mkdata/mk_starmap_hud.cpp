// The star map HUD's pictures: the icon sheet "STAR_PL.BMP" (the bottom-bar and radial menu
// order icons, the wormhole and meteor badges of the selection box) and the mouse mask map
// "STAR_M.RAW" whose keys make the camera buttons and the minimap clickable; and the HUD's
// texts (captions, production line labels, transfer list words).
#include "mkdata.h"

#include "archives.h"

#include "display/bmp.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

uint32_t rgb(double r, double g, double b)
{
    auto c = [](double v) { return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// Distance from point (px, py) to the segment (ax, ay)-(bx, by).
double segment_distance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Coverage of a stroke of half width w at distance d (anti-aliased edge).
double stroke(double d, double w) { return d < w ? 1 : (d < w + 1 ? w + 1 - d : 0); }

// The glyph of one order icon in unit coordinates (-1..1): how much of the pixel it covers.
// Frames: 1 satellite, 2 spy satellite, 3 split, 4 join, 5 units, 6 terraform, 7 colonise,
// 8 surface, 9 production, 10 redirect, 11 alert, 12 wormhole, 13 transfer, 14 nova bomb.
double glyph(int frame, double x, double y)
{
    const double r = std::sqrt(x * x + y * y), w = 0.07;
    auto seg = [&](double ax, double ay, double bx, double by) {
        return stroke(segment_distance(x, y, ax, ay, bx, by) * 24, w * 24);
    };
    auto ring = [&](double cx, double cy, double radius) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return stroke(std::fabs(d - radius) * 24, w * 24);
    };
    auto disc = [&](double cx, double cy, double radius) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return stroke(d * 24, radius * 24);
    };
    auto any = [](std::initializer_list<double> v) {
        double m = 0;
        for (double a : v) m = a > m ? a : m;
        return m;
    };
    switch (frame) {
    case 1: return any({disc(0, 0, 0.18), ring(0, 0, 0.5)});
    case 2: return any({disc(0, 0, 0.18), ring(0, 0, 0.5), seg(-0.5, -0.5, 0.5, 0.5)});
    case 3: return any({seg(0, 0.5, 0, 0), seg(0, 0, -0.4, -0.5), seg(0, 0, 0.4, -0.5)});
    case 4: return any({seg(0, -0.5, 0, 0), seg(0, 0, -0.4, 0.5), seg(0, 0, 0.4, 0.5)});
    case 5:
        return any({seg(-0.5, 0.2, 0.5, 0.2), seg(-0.5, 0.2, -0.4, -0.1), seg(0.5, 0.2, 0.4, -0.1),
                    seg(-0.4, -0.1, 0.4, -0.1), seg(0, -0.1, 0.5, -0.35)});
    case 6:
        return any(
            {seg(-0.5, 0.3, -0.2, 0), seg(-0.2, 0, 0.1, 0.3), seg(0.1, 0.3, 0.4, 0), seg(-0.5, -0.2, 0.5, -0.2)});
    case 7: return any({seg(-0.3, 0.6, -0.3, -0.6), seg(-0.3, -0.6, 0.4, -0.35), seg(0.4, -0.35, -0.3, -0.1)});
    case 8: return any({ring(0, 0, 0.5), seg(-0.5, 0.1, 0.5, 0.1)});
    case 9:
        return any({ring(0, 0, 0.3), seg(-0.55, 0, -0.3, 0), seg(0.3, 0, 0.55, 0), seg(0, -0.55, 0, -0.3),
                    seg(0, 0.3, 0, 0.55)});
    case 10: return any({seg(-0.5, 0, 0.5, 0), seg(0.5, 0, 0.2, -0.3), seg(0.5, 0, 0.2, 0.3)});
    case 11: return any({seg(0, -0.55, 0, 0.15), disc(0, 0.45, 0.1)});
    case 12: {
        const double a = std::atan2(y, x), target = std::fmod(a + PI + r * 9, 2 * PI);
        return r < 0.6 && r > 0.08 ? stroke(std::fabs(target - PI) * 6, 0.9) : 0;
    }
    case 13:
        return any({seg(-0.5, -0.2, 0.5, -0.2), seg(0.5, -0.2, 0.25, -0.45), seg(-0.5, 0.2, 0.5, 0.2),
                    seg(-0.5, 0.2, -0.25, 0.45)});
    case 14: {
        const double a = std::atan2(y, x), spike = 0.25 + 0.35 * std::pow(std::fabs(std::cos(a * 4)), 6);
        return r < spike ? 1 : 0;
    }
    default: return 0;
    }
}

// A round badge with a glyph: dark blue face, light rim, the glyph in `ink`. Black outside
// (the colour key).
void draw_badge(std::vector<uint32_t>& px, int x0, int y0, int size,
                const std::function<double(double, double)>& ink_of, uint32_t ink)
{
    const double half = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5 - half) / (half - 1), v = (y + 0.5 - half) / (half - 1);
            const double r = std::sqrt(u * u + v * v);
            if (r > 1) continue;
            const double rim = r > 0.88 ? 1 : 0;
            double red = 10 + 60 * rim, green = 30 + 120 * rim, blue = 60 + 140 * rim;
            const double g = ink_of(u, v);
            red += g * (((ink >> 16) & 255) - red);
            green += g * (((ink >> 8) & 255) - green);
            blue += g * ((ink & 255) - blue);
            // Never pure black inside the badge: that is the colour key.
            px[size_t(y0 + y) * 640 + size_t(x0 + x)] = rgb(red, green, blue) | 0x010101u;
        }
}

} // namespace

MKDATA_WRITER("star map HUD pictures", 181)
{
    std::vector<uint32_t> px(640 * 480, 0);
    // Order icons: 48x48 frames, ten a row.
    for (int frame = 1; frame <= 14; ++frame) {
        const uint32_t ink = frame == 11 || frame == 14 ? rgb(255, 120, 60) : rgb(230, 240, 255);
        draw_badge(
            px, ((frame - 1) % 10) * 48, ((frame - 1) / 10) * 48, 48,
            [frame](double u, double v) { return glyph(frame, u, v); }, ink);
    }
    // The selection box's badges: a wormhole and a meteor, 40x40.
    draw_badge(
        px, 0, 100, 40, [](double u, double v) { return glyph(12, u, v); }, rgb(170, 110, 255));
    draw_badge(
        px, 48, 100, 40,
        [](double u, double v) {
            const double d = std::sqrt((u + 0.1) * (u + 0.1) + (v + 0.1) * (v + 0.1));
            const double tail = std::fabs(u - v) < 0.12 && u > 0 ? 1 : 0;
            return d < 0.3 ? 1 : tail;
        },
        rgb(255, 190, 90));
    const std::vector<uint8_t> bmp = bmp_encode_rgb24(640, 480, px.data(), 640);
    out.write_file("screen/STAR_PL.BMP", bmp.data(), bmp.size());

    // The mask map: an unread 800-byte header, then a byte per pixel, each a zone's key.
    std::vector<uint8_t> raw(800 + 640 * 480, 0);
    auto fill = [&](int x0, int y0, int w, int h, uint8_t key) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) raw[800 + size_t(y) * 640 + size_t(x)] = key;
    };
    // The control panel's buttons: zoom, turn -, tilt left of the minimap; fit to the known
    // planets, turn +, reset view right of it.
    fill(243, 387, 14, 14, 11);
    fill(243, 413, 14, 14, 17);
    fill(243, 439, 14, 14, 12);
    fill(383, 387, 14, 14, 15);
    fill(383, 413, 14, 14, 16);
    fill(383, 439, 14, 14, 18);
    fill(271, 385, 98, 71, 13); // the minimap
    out.write_file("screen/STAR_M.RAW", raw.data(), raw.size());
}

MKDATA_WRITER("star map HUD texts", 102)
{
    mkdata::add_game_text(2, 4, 1, "upgrade");
    mkdata::add_game_text(2, 4, 2, "idle");
    mkdata::add_game_text(2, 4, 3, "Capacity");
    mkdata::add_game_text(2, 4, 4, "Back");
    mkdata::add_game_text(2, 5, 4, "Ground units:");
}
