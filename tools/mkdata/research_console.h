// Where the research console's parts stand: the console is placed absolutely, in the view's
// own space (the eye at the origin, the projection centre at the virtual point (320, 250)),
// so each push button is put where the screen shows it at its virtual point, and the mask's
// keys are laid at the same points.
#pragma once
#include <array>
#include <cmath>
#include <string>

namespace research_console {

// World units per stored unit of a console child: the console is added at size 0.95.
constexpr float CONSOLE_UNIT = 0.95f * 1024;
constexpr float CONSOLE_Y = 3, CONSOLE_Z = -650, EYE_Z = 0;
// The button groups (children 10, 12, 13 and 15) shrink their children's positions, so the
// stored depths the screen's press animation writes (about -3000 to -6000) lie near the panel.
constexpr float GROUP_SCALE = 0.01f;
constexpr float GROUP_UNIT = CONSOLE_UNIT * GROUP_SCALE;
constexpr int MASK_RADIUS = 16;
// Half the size of a round button, in world units.
constexpr float BUTTON_WORLD_RADIUS = 16;

struct Point {
    float x, y, z;
};

struct Button {
    int x = 0, y = 0;  // virtual screen point of its centre
    float z = 0;       // stored depth of the button in its group (engine units)
    int w = 0, h = 0;  // faces: virtual size
    std::string texture;
};

// The world point (relative to the console) that shows at virtual (vx, vy) at depth dz.
inline Point world_offset(float vx, float vy, float dz)
{
    const float d = EYE_Z - (CONSOLE_Z + dz);
    return {(vx - 320) * d / 600, (vy - 250) * d / 600 - CONSOLE_Y, dz};
}

// A virtual length at depth dz in stored console units.
inline float world_span(float v, float dz) { return v * (EYE_Z - (CONSOLE_Z + dz)) / 600 / CONSOLE_UNIT; }

inline Point console_point(float vx, float vy, float dz)
{
    const Point w = world_offset(vx, vy, dz);
    return {w.x / CONSOLE_UNIT, w.y / CONSOLE_UNIT, w.z / CONSOLE_UNIT};
}

// A child of a group at the console's origin; z is the stored depth in engine units.
inline Point group_point(float vx, float vy, float z)
{
    const float stored = z / 1024;
    const Point w = world_offset(vx, vy, GROUP_UNIT * stored);
    return {w.x / GROUP_UNIT, w.y / GROUP_UNIT, stored};
}

// The button panel (child 15) rests where the opening slide leaves it.
constexpr std::array<float, 3> PANEL_POSITION = {0.0362f / 1024, -233.77f / 1024, -8.66f / 1024};
inline Point panel_point(float vx, float vy, float z)
{
    const float stored = z / 1024;
    const Point base{PANEL_POSITION[0] * CONSOLE_UNIT, PANEL_POSITION[1] * CONSOLE_UNIT, PANEL_POSITION[2] * CONSOLE_UNIT};
    const Point w = world_offset(vx, vy, base.z + GROUP_UNIT * stored);
    return {(w.x - base.x) / GROUP_UNIT, (w.y - base.y) / GROUP_UNIT, stored};
}

inline const Button CATEGORY_BUTTONS[13] = {
    {},
    {},
    {},
    {},
    {},
    {},
    {492, 370, -3250, 0, 0, "btn_cat6.bmp"},
    {493, 456, -2950, 0, 0, "btn_cat7.bmp"},
    {536, 414, -3060, 0, 0, "btn_cat8.bmp"},
    {448, 409, -3260, 0, 0, "btn_cat9.bmp"},
    {150, 370, -6000, 0, 0, "btn_cat10.bmp"},
    {150, 458, -5300, 0, 0, "btn_cat11.bmp"},
    {320, 411, -3000, 0, 0, "btn_cat12.bmp"},
};
// Zone (and mask key) of categories 6 to 12.
constexpr int CATEGORY_ZONES[13] = {0, 0, 0, 0, 0, 0, 6, 10, 8, 7, 14, 15, 13};

// The wheel turns about the button of category 12; position 0 at the top, and a turn by one
// position brings position 4's button to position 0.
constexpr float WHEEL_X = 321, WHEEL_Y = 411, WHEEL_RADIUS = 58;
constexpr int WHEEL_POSITION_KEYS[5] = {9, 16, 11, 5, 12};
constexpr int WHEEL_START_CHILD[5] = {0, 2, 3, 4, 5};
constexpr int WHEEL_START_CATEGORY[5] = {3, 2, 4, 5, 1};
// The angle of wheel position p about the hub (screen y down).
inline float wheel_angle(int p) { return float((-90.0 - 72.0 * (5 - p)) * 3.14159265358979 / 180); }
inline Button wheel_button(int p)
{
    const double a = (-90.0 - 72.0 * (5 - p)) * 3.14159265358979 / 180;
    Button b;
    b.x = int(std::lround(WHEEL_X + WHEEL_RADIUS * std::cos(a)));
    b.y = int(std::lround(WHEEL_Y + WHEEL_RADIUS * std::sin(a)));
    b.z = -3000;
    b.texture = "btn_cat" + std::to_string(WHEEL_START_CATEGORY[p]) + ".bmp";
    return b;
}

inline const Button START_STOP{50, 286, -3000, 80, 21, "fejl_emp.bmp"};
inline const Button DOUBLE_SWITCH{46, 361, -3000, 73, 24, "fejl_double.bmp"};
inline const Button PULSE_LAMP{49, 326, -3000, 30, 16, "pulse.bmp"};

constexpr float INDICATOR_LEFT_X = 37, INDICATOR_RIGHT_X = 602;
constexpr float INDICATOR_Y[4] = {0, 214, 270, 322};

} // namespace research_console
