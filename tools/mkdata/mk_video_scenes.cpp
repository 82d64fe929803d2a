// The pictures of the sample's videos, painted frame by frame: a star field, a world lit from the
// upper left, and words in the game's 5x7 letters. The opening names the game, the defeat shows
// the home world burning out under "GAME OVER", the victory a golden world under "VICTORY"; the
// story's events show a world and their names, the message screen its speakers.
#include "mkdata.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 15;
constexpr double PI = 3.14159265358979;

// A picture of w x h; `rows` is its rows per unit of height on the screen (0.5 for a video whose
// rows the player doubles): the painters take places and sizes in screen units.
struct Frame {
    int w, h;
    double rows = 1;
    std::vector<uint32_t> px = std::vector<uint32_t>(size_t(w) * size_t(h), 0);
    void blend(int x, int y, double r, double g, double b, double a)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        uint32_t& p = px[size_t(y) * size_t(w) + size_t(x)];
        const double k = std::min(a, 1.0);
        const double pr = p >> 16 & 255, pg = p >> 8 & 255, pb = p & 255;
        p = mkdata::rgb(pr + (r - pr) * k, pg + (g - pg) * k, pb + (b - pb) * k);
    }
};

// Stars at fixed places; each twinkles with its own phase.
void stars(Frame& f, int frame)
{
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffff; };
    const int count = f.w * f.h / 480;
    for (int i = 0; i < count; ++i) {
        const int x = int(next() % uint32_t(f.w)), y = int(next() % uint32_t(f.h));
        const double base = 60 + next() % 140, phase = (next() % 628) / 100.0;
        const double v = base * (0.75 + 0.25 * std::sin(frame * 0.4 + phase));
        f.blend(x, y, v, v, v * 1.1, 1);
    }
}

// A world of radius r at (cx, cy): its colour at a point of the lit sphere comes from `surface`
// (longitude, latitude, light), given as 0xRRGGBB.
template <class Surface>
void world(Frame& f, double cx, double cy, double r, Surface surface)
{
    for (int y = int((cy - r) * f.rows) - 1; y <= int((cy + r) * f.rows) + 1; ++y)
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
            const double dx = (x + 0.5 - cx) / r, dy = ((y + 0.5) / f.rows - cy) / r, d2 = dx * dx + dy * dy;
            if (d2 > 1) continue;
            const double dz = std::sqrt(1 - d2);
            const double light = std::max(0.08, -0.55 * dx - 0.45 * dy + 0.7 * dz);
            const uint32_t c = surface(std::atan2(dx, dz), std::asin(std::clamp(dy, -1.0, 1.0)), light);
            const double edge = std::min(1.0, (1 - std::sqrt(d2)) * r); // soft rim
            f.blend(x, y, c >> 16 & 255, c >> 8 & 255, c & 255, edge);
        }
}

// A glow around a world: light added beyond its rim, fading over `width` pixels.
void halo(Frame& f, double cx, double cy, double r, double width, double cr, double cg, double cb, double strength)
{
    for (int y = int((cy - r - width) * f.rows); y <= int((cy + r + width) * f.rows); ++y)
        for (int x = int(cx - r - width); x <= int(cx + r + width); ++x) {
            const double d = std::hypot(x + 0.5 - cx, (y + 0.5) / f.rows - cy) - r;
            if (d < 0 || d > width) continue;
            f.blend(x, y, cr, cg, cb, strength * (1 - d / width) * (1 - d / width));
        }
}

// Words in the game's 5x7 letters, each dot `scale` pixels, centred across the frame.
void words(Frame& f, const std::string& text, int y, int scale, double r, double g, double b, double a)
{
    const int advance = 6 * scale, left = (f.w - int(text.size()) * advance + scale) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t rows[7];
        if (!mkdata::glyph_rows(uint8_t(text[i]), rows)) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (!(rows[row] & (0x10 >> col))) continue;
                const int top = int((y + row * scale) * f.rows), bottom = int((y + (row + 1) * scale) * f.rows);
                for (int j = top; j < bottom; ++j)
                    for (int k = 0; k < scale; ++k) f.blend(left + int(i) * advance + col * scale + k, j, r, g, b, a);
            }
    }
}

double ramp(double t, double from, double to) { return std::clamp((t - from) / (to - from), 0.0, 1.0); }

// Seas and land of a home world, turned by `turn`.
bool land(double lon, double lat, double turn)
{
    return std::sin(3 * (lon + turn)) + std::sin(5 * lat + 1.3 * (lon + turn)) + 0.6 * std::sin(9 * lon + 2) > 0.5;
}

// `count` frames of w x h over the star field, each finished by paint(frame, n, t) with t from 0
// to 1; `rows` as in Frame.
template <class Paint>
mkdata::VideoFrames scene(int count, int w, int h, Paint paint, double rows = 1)
{
    mkdata::VideoFrames v{w, h, RATE, {}};
    for (int n = 0; n < count; ++n) {
        Frame f{w, h, rows};
        stars(f, n);
        paint(f, n, double(n) / (count - 1));
        v.frames.push_back(std::move(f.px));
    }
    return v;
}

// The story's full-width pictures: rows doubled on the screen, so half the rows they fill.
template <class Paint>
mkdata::VideoFrames story_scene(int count, Paint paint)
{
    return scene(count, mkdata::FULL_WIDTH_VIDEO_WIDTH, mkdata::STORY_VIDEO_HEIGHT, paint, 0.5);
}

double channel(uint32_t c, int shift) { return c >> shift & 255; }

mkdata::VideoFrames opening()
{
    return scene(30, mkdata::FULL_WIDTH_VIDEO_WIDTH, mkdata::OPENING_VIDEO_HEIGHT, [](Frame& f, int n, double t) {
        world(f, 480, 310, 110, [n](double lon, double lat, double light) {
            const bool l = land(lon, lat, n * 0.01);
            return mkdata::rgb((l ? 60 : 20) * light, (l ? 120 : 60) * light, (l ? 60 : 160) * light);
        });
        halo(f, 480, 310, 110, 18, 90, 160, 255, 0.5);
        const double a = ramp(t, 0, 0.4);
        words(f, "ORVANDEL", 70, 8, 200, 230, 255, a);
        words(f, "TESSARYNE 2", 150, 6, 120, 190, 255, a);
        words(f, "sample data", 410, 2, 150, 150, 170, ramp(t, 0.3, 0.7));
    });
}

// Three seconds: fires spread over the home world's seas and lands and die down to embers, its
// blue halo turns red, and "GAME OVER" comes up under it.
mkdata::VideoFrames defeat()
{
    return story_scene(45, [](Frame& f, int n, double t) {
        const double burn = ramp(t, 0.05, 0.7), embers = 1 - 0.6 * ramp(t, 0.7, 1);
        world(f, 320, 180, 124, [n, burn, embers](double lon, double lat, double light) {
            const bool l = land(lon, lat, n * 0.01);
            // Fires: spots that grow with the burn.
            const double fire = std::sin(7 * lon + 3) * std::sin(6 * lat + 1) + std::sin(11 * lon - 5 * lat);
            if (fire > 1.6 - 2.4 * burn) {
                const double flicker = (0.8 + 0.2 * std::sin(n * 1.7 + lon * 13)) * embers;
                return mkdata::rgb(255 * flicker, 120 * flicker, 20);
            }
            double r = (l ? 60 : 20), g = (l ? 120 : 60), b = (l ? 60 : 160);
            const double ash = 0.8 * burn;
            r = r + (70 - r) * ash, g = g + (30 - g) * ash, b = b + (25 - b) * ash;
            return mkdata::rgb(r * light, g * light, b * light);
        });
        halo(f, 320, 180, 124, 28, 90 + 165 * burn, 160 - 120 * burn, 255 - 225 * burn, 0.5);
        words(f, "GAME OVER", 350, 8, 230, 40, 30, ramp(t, 0.45, 0.8));
    });
}

// Two seconds: a golden world turning in a gold halo, "VICTORY" over it.
mkdata::VideoFrames victory()
{
    return story_scene(30, [](Frame& f, int n, double t) {
        world(f, 320, 180, 120, [n](double lon, double lat, double light) {
            const bool l = land(lon, lat, n * 0.02);
            return mkdata::rgb((l ? 230 : 120) * light, (l ? 190 : 110) * light, (l ? 80 : 170) * light);
        });
        halo(f, 320, 180, 120, 24 + 12 * std::sin(t * PI), 255, 210, 90, 0.6);
        words(f, "VICTORY", 350, 8, 255, 215, 90, ramp(t, 0.1, 0.5));
    });
}

// Two seconds of a story event across the screen: a world in the event's colour turns while
// its name comes up beneath it.
mkdata::VideoFrames story_event(const std::string& caption, uint32_t colour)
{
    const double r = channel(colour, 16), g = channel(colour, 8), b = channel(colour, 0);
    return story_scene(30, [&caption, r, g, b](Frame& f, int n, double t) {
        world(f, 320, 170, 110, [n, r, g, b](double lon, double lat, double light) {
            const double k = land(lon, lat, n * 0.015) ? 1.0 : 0.45;
            return mkdata::rgb(r * k * light, g * k * light, b * k * light);
        });
        halo(f, 320, 170, 110, 16, r, g, b, 0.45);
        words(f, caption, 330, 5, 230, 235, 255, ramp(t, 0.1, 0.5));
    });
}

// One second of a speaker in the message screen's video area: a head and shoulders in the
// speaker's colour, the mouth moving while it talks and still while it waits, its name below.
mkdata::VideoFrames speaker(const std::string& name, uint32_t colour, bool talking)
{
    const int w = mkdata::MESSAGE_VIDEO_WIDTH, h = mkdata::MESSAGE_VIDEO_HEIGHT;
    mkdata::VideoFrames v{w, h, RATE, {}};
    const double r = channel(colour, 16), g = channel(colour, 8), b = channel(colour, 0);
    for (int n = 0; n < 15; ++n) {
        Frame f{w, h};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f.blend(x, y, r * 0.15, g * 0.15, b * 0.2 + y * 0.1, 1);
        const double cx = w / 2.0, head_y = 70, mouth = talking ? 2 + 5 * std::fabs(std::sin(n * 1.3)) : 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - head_y;
                const bool head = dx * dx / (38.0 * 38) + dy * dy / (46.0 * 46) <= 1;
                const bool shoulders = y > 118 && y < 160 && std::fabs(dx) < 40 + (y - 118) * 1.4;
                if (!head && !shoulders) continue;
                const double light = std::clamp(0.55 - dx / 120 - dy / 200, 0.2, 1.0);
                f.blend(x, y, r * light, g * light, b * light, 1);
                const bool eye = std::fabs(std::fabs(dx) - 14) < 4 && std::fabs(dy + 10) < (n == 9 ? 0.5 : 3);
                const bool lips = std::fabs(dx) < 12 && dy > 20 && dy < 20 + mouth;
                if (eye || lips) f.blend(x, y, 20, 15, 20, 1);
            }
        words(f, name, 170, 2, 210, 220, 240, 1);
        v.frames.push_back(std::move(f.px));
    }
    return v;
}

// One second of the message's end: the picture closes to a bright line across the area, which
// fades, in the player's race's colour.
mkdata::VideoFrames closing(uint32_t colour)
{
    const int w = mkdata::MESSAGE_VIDEO_WIDTH, h = mkdata::MESSAGE_VIDEO_HEIGHT;
    mkdata::VideoFrames v{w, h, RATE, {}};
    const double r = channel(colour, 16), g = channel(colour, 8), b = channel(colour, 0);
    for (int n = 0; n < 15; ++n) {
        Frame f{w, h};
        const double t = n / 14.0, open = (1 - ramp(t, 0, 0.5)) * h / 2 + 1, fade = 1 - ramp(t, 0.5, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = std::fabs(y + 0.5 - h / 2.0);
                if (d < open) f.blend(x, y, r, g, b, (0.25 + 0.75 * (1 - d / open)) * fade);
            }
        words(f, "END OF TRANSMISSION", 20, 2, 220, 220, 230, 1 - ramp(t, 0.3, 0.8));
        v.frames.push_back(std::move(f.px));
    }
    return v;
}

} // namespace

mkdata::VideoFrames mkdata::video_scene(VideoScene scene)
{
    switch (scene) {
    case VideoScene::Opening: return opening();
    case VideoScene::Defeat: return defeat();
    case VideoScene::Victory: return victory();
    }
    return opening();
}

mkdata::VideoFrames mkdata::story_video_scene(const std::string& caption, uint32_t colour)
{
    return story_event(caption, colour);
}

mkdata::VideoFrames mkdata::speaker_video_scene(const std::string& name, uint32_t colour, bool talking)
{
    return speaker(name, colour, talking);
}

mkdata::VideoFrames mkdata::closing_video_scene(uint32_t colour) { return closing(colour); }
