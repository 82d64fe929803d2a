/*
 * Works out camera and scroll values from plain numbers and from the battle's entity list. The
 * functions keep no state of their own: results go back through return values or reference
 * parameters, and the caller holds the scroll velocity and the camera. Ship positions are only
 * read, and entity indices are checked against both the entity count and the list's size.
 */
#include "battlescreen/battle_camera.h"

#include "platform/clock.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <cmath>

float clamp_pitch(float pitch) { return pitch < PITCH_DOWN ? PITCH_DOWN : (pitch > PITCH_FLAT ? PITCH_FLAT : pitch); }

float zoom_step(float distance, float zoom_speed)
{
    // Each step changes the distance by a 25th, so zooming feels even at any range: 100 becomes 96
    // at speed 1 and 104 at speed -1.
    distance -= distance / 25 * zoom_speed;
    if (distance < ZOOM_NEAREST) distance = ZOOM_NEAREST;
    // The far limit holds only while zooming out. A camera at 500 nears smoothly to 480 instead of
    // jumping to 400.
    if (zoom_speed < 0 && distance > ZOOM_FARTHEST) distance = ZOOM_FARTHEST;
    return distance;
}

void battle_edge_scroll_target(int x, int y, bool held, int& tx, int& ty)
{
    tx = ty = 0;
    if (held) return;
    // On a side edge the last 70 pixels towards a corner add a slant: at y = 35 ty is -15, at y =
    // 70 it is 0.
    if (x <= 0 || x >= 636) {
        if (y <= 70) ty = (30 * y - 2100) / 70;
        if (y >= 410) ty = (30 * y - 12300) / 70;
    }
    if (y <= 0 || y >= 474) {
        if (x <= 70) tx = (30 * x - 2100) / 70;
        if (x >= 570) tx = (30 * x - 17100) / 70;
    }
    if (x <= 0) tx = -30;
    if (x >= 636) tx = 30;
    if (y <= 0) ty = -30;
    if (y >= 474) ty = 30;
    if (tx == 0 && ty == 0) return;
    // Scales the vector to length 30 so that slants are no faster than straight scrolling: (-30,
    // -15) becomes (-26, -13). The return above keeps the length from being 0.
    double l = std::sqrt(double(tx) * tx + double(ty) * ty);
    tx = static_cast<int>(30 * tx / l);
    ty = static_cast<int>(30 * ty / l);
}

void step_edge_scroll(EdgeScroll& s, int x, int y, bool held)
{
    int tx = 0, ty = 0;
    battle_edge_scroll_target(x, y, held, tx, ty);
    // Velocities move in fives and may rest up to 4 off the target: a target of 13 is held at 10,
    // one of -13 at -15. A target of 0 is reached exactly.
    auto follow = [](int& v, int t) {
        if (t >= v + 5)
            v += 5;
        else if (t < v)
            v -= 5;
    };
    follow(s.vx, tx);
    follow(s.vy, ty);
}

float flight_ease(float a)
{
    if (a < 0.5f) return 2 * a * a;
    if (a <= 1) return 1 - 2 * (1 - a) * (1 - a);
    return 1;
}

// The target yaw may come back negative: from 0.2 to 6.0 becomes 0.2 to -0.283, a short turn
// backwards.
void shorter_yaw(float& from, float& to)
{
    while (from < 0) from += 6.283f;
    while (to < 0) to += 6.283f;
    if (to - from < -3.1415f) to += 6.283f;
    if (to - from > 3.1415f) to -= 6.283f;
}

float flight_distance(float from, float to, float e, float nearest)
{
    // A distance of 0 (ships on one point, a zero preset) would make the logarithm infinite.
    if (!(nearest > 0)) nearest = FLIGHT_NEAREST;
    if (!(from >= nearest)) from = nearest;
    if (!(to >= nearest)) to = nearest;
    // Equal shares of e multiply the distance by equal factors: from 400 to 25 the middle, e =
    // 0.5, is 100.
    return from / std::exp(e * std::log(from / to));
}

float fly_in_radius(const SpaceBattle& b)
{
    float farthest = 0;
    int n = std::min(b.entity_count, static_cast<int>(b.entities.size()));
    for (int i = 0; i < n; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!e.active || e.retreating) continue;
        float d = std::sqrt(e.position.x * e.position.x + e.position.y * e.position.y + e.position.z * e.position.z);
        if (d > farthest) farthest = d;
    }
    return farthest > 0 ? 2.5f * farthest : 200.0f;
}

bool compute_tracked_view(const SpaceBattle& b, const std::vector<int>& tracked, Vec3& centre, float& distance)
{
    std::vector<const BattleEntity*> list;
    bool none_left = true;
    for (int i : tracked) {
        if (i < 0 || i >= b.entity_count || i >= static_cast<int>(b.entities.size())) continue;
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        // Dead or deselected ships still count for the framing; only the return value looks at
        // their state.
        list.push_back(&e);
        if (e.active && e.selected) none_left = false;
    }
    centre = {};
    if (list.empty()) {
        distance = 40;
    } else if (list.size() == 1) {
        centre = list[0]->position;
        distance = BattleModels[12 * list[0]->model_group + list[0]->model_row].size * 3072;
    } else {
        for (const BattleEntity* e : list) centre.x += e->position.x, centre.y += e->position.y, centre.z += e->position.z;
        float n = static_cast<float>(list.size());
        centre = {centre.x / n, centre.y / n, centre.z / n};
        float far = 0;
        for (const BattleEntity* e : list) {
            float dx = e->position.x - centre.x, dy = e->position.y - centre.y, dz = e->position.z - centre.z;
            far = std::max(far, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        // Two ships 40 apart are each 20 from the centre, which gives a distance of 50.
        distance = 2.5f * far;
    }
    // Ships stacked on one point, or a model without size, still leave the camera room.
    if (!(distance >= FLIGHT_NEAREST)) distance = FLIGHT_NEAREST;
    return none_left;
}

void seed_battle_effects_generator() { platform::crt_srand(platform::tick_count()); }
