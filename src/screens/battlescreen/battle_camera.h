// The arithmetic of the battle screen's camera and view controls: edge scrolling, zoom and
// tilt limits, camera flights between two distances, the fly-in and ship-view framing.
#pragma once
#include "spacebattle/spacewar.h"

#include <vector>

// ---- battle_camera.cpp ----------------------------------------------------------------------

constexpr float PITCH_DOWN = -1.56075f; // straight down
constexpr float PITCH_FLAT = -0.2f;     // the flattest view the controls allow
constexpr float ZOOM_NEAREST = 5.0f;
constexpr float ZOOM_FARTHEST = 400.0f;
// No flight is ever planned nearer than this: the flight interpolates the logarithm.
constexpr float FLIGHT_NEAREST = 5.0f;

float clamp_pitch(float pitch);
// One input step of the zoom keys or button: speed +1 nears, -1 goes away.
float zoom_step(float distance, float zoom_speed);

// Edge scrolling: the target velocity for the mouse at (x, y), virtual pixels, and the
// smoothed velocity that follows it by 5 per input step.
struct EdgeScroll {
    int vx = 0, vy = 0;
};
void battle_edge_scroll_target(int x, int y, bool button_held, int& tx, int& ty);
void step_edge_scroll(EdgeScroll& scroll, int x, int y, bool button_held);

// Flights: the eased share e of a flight at a (0..1 and beyond), the shorter way between two
// yaws, and the distance at e on the geometric path between two distances.
float flight_ease(float a);
void shorter_yaw(float& from_yaw, float& to_yaw);
// Distances are held to `nearest` (5 battle units, at galaxy scale their share).
float flight_distance(float from, float to, float e, float nearest = FLIGHT_NEAREST);

// The fly-in's radius: 2.5 times the farthest alive ship that does not retreat from the
// centre; 200 when there is none or it sits at the centre.
float fly_in_radius(const SpaceBattle& battle);
// The ship view's centre and distance for the tracked entities; true when none of them is
// alive and selected any more.
bool compute_tracked_view(const SpaceBattle& battle, const std::vector<int>& tracked, Vec3& centre, float& distance);

// Cosmetic effects of an entered battle draw from the C library generator, seeded from the
// program clock (the virtual one in tests, so a run repeats itself).
void seed_battle_effects_generator();
