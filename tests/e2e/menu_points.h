// Where the main menu's ring items stand, for event scripts that click them.
#pragma once

#include "display/ddutil.h"
#include "menu/menu_scene.h"

#include <string>

// The menu's background clock at event time `ms`: it runs 10 a second from 4 at its first frame.
inline float menu_clock(int ms) { return float(ms) / 100 + 4; }

// Where ring item i of n stands, in virtual units, once the ring has settled, at the
// background clock t.
inline std::string item_point(int i, int n, float t, float motion = 1)
{
    display_width = 640, display_height = 480;
    projection_zoom = 1;
    set_menu_view(t);
    float x = 0, y = 0;
    project_to_virtual(ring_item_world_position(i, n, motion, t), x, y);
    return std::to_string(int(x)) + " " + std::to_string(int(y));
}

// Event script lines: a left click at `point` at `ms`, and Shift+F12 (a screenshot) at `ms`.
inline std::string click_at(int ms, const std::string& point)
{
    return std::to_string(ms) + " move " + point + "\n" + std::to_string(ms + 40) + " down left\n" +
           std::to_string(ms + 80) + " up left\n";
}

inline std::string shift_f12(int ms)
{
    return std::to_string(ms) + " keydown Left Shift\n" + std::to_string(ms + 40) + " key F12\n" +
           std::to_string(ms + 80) + " keyup Left Shift\n";
}

// The script holds at `ms` until `file` exists (written by the test once what the next lines
// need has happened); the lines after keep their distance from it.
inline std::string wait_line(int ms, const std::string& file)
{
    return std::to_string(ms) + " wait " + file + "\n";
}
