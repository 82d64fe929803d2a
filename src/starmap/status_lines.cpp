// The star map's eight scrolling status lines, which chat, game events and commands push.
#include "starmap/starmap.h"

#include <cstdio>
#include <cstring>

char StatusLines[8][128] = {};
int StatusLineColours[8] = {};

void push_status_line(const char* text, int colour)
{
    if (StatusLines[7][0]) {
        std::memmove(StatusLines[0], StatusLines[1], sizeof StatusLines[0] * 7);
        std::memmove(StatusLineColours, StatusLineColours + 1, sizeof StatusLineColours[0] * 7);
    }
    std::snprintf(StatusLines[7], sizeof StatusLines[7], "%s", text);
    StatusLineColours[7] = colour;
}
