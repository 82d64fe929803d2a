// The lightning's tracers: short flickering line pieces between a firing group and its target.
// They are this machine's picture only (the C library's random numbers, never saved or sent).
#include "groundbattle/grwar.h"

#include "engine3d/rotate.h"
#include "platform/crt_random.h"

#include <cmath>

using platform::crt_rand;

std::vector<LineEffect*> line_effects;

namespace {

constexpr int TRACER_KIND = 2;

} // namespace

void add_tracer_line(const float start[3], const float end[3], int delay)
{
    float mid[3], u[3];
    float len2 = 0;
    for (int i = 0; i < 3; ++i) {
        mid[i] = (start[i] + end[i]) / 2;
        len2 += (end[i] - mid[i]) * (end[i] - mid[i]);
    }
    const float len = std::sqrt(len2);
    // Two equal points give no direction to draw a piece along.
    if (!(len > 0) || !std::isfinite(len)) return;
    for (int i = 0; i < 3; ++i) u[i] = (mid[i] - start[i]) / len;
    const int a = crt_rand() % 100;
    const int b = crt_rand() % 100;
    auto* e = new LineEffect;
    for (int i = 0; i < 3; ++i) {
        e->position[i] = mid[i] - u[i] * (len * static_cast<float>(a) / 100);
        e->vector[i] = mid[i] + u[i] * (len * static_cast<float>(b) / 100);
    }
    e->colour[0] = 250, e->colour[1] = 150, e->colour[2] = 50;
    e->age = delay;
    e->kind = TRACER_KIND;
    e->delay = delay;
    for (LineEffect*& slot : line_effects)
        if (!slot) {
            slot = e;
            return;
        }
    line_effects.push_back(e);
}

void age_line_effects()
{
    for (LineEffect*& e : line_effects)
        if (e && --e->delay < 0) {
            delete e;
            e = nullptr;
        }
}

void clear_line_effects()
{
    for (LineEffect* e : line_effects) delete e;
    line_effects.clear();
}

void draw_line_effects()
{
    for (const LineEffect* e : line_effects) {
        if (!e || e->delay != 0) continue;
        const float* p = e->position;
        const float* v = e->vector;
        // Bright white at the start, fading to a transparent dark orange at the end.
        const ColoredPoint v0{p[0], p[1], p[2], 0xFFFFFFFFu};
        const ColoredPoint v1{p[0] + (v[0] - p[0]) / 3, p[1] + (v[1] - p[1]) / 3, p[2] + (v[2] - p[2]) / 3, 0x96FA641Eu};
        const ColoredPoint v2{v[0], v[1], v[2], 0x0096320Au};
        draw_line_3d_gradient(v0, v1);
        draw_line_3d_gradient(v1, v2);
    }
}
