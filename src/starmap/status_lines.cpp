// The star map's eight scrolling status lines, which chat, game events and commands push.
#include "starmap/starmap.h"

#include "display/grafika.h"
#include "gamestate/save.h"
#include "shell/main.h"
#include "starmap/screen.h"

#include <cstdio>
#include <cstring>
#include <vector>

char StatusLines[8][128] = {};
int StatusLineColours[8] = {};
int status_line_scroll = 0;
int status_line_step_time = 0;

namespace {

void shift_lines()
{
    std::memmove(StatusLines[0], StatusLines[1], sizeof StatusLines[0] * 7);
    std::memmove(StatusLineColours, StatusLineColours + 1, sizeof StatusLineColours[0] * 7);
    status_line_scroll = 0;
}

} // namespace

void push_status_line(const char* text, int colour)
{
    if (!text) text = "";
    if (!text[0] || StatusLines[7][0]) shift_lines();
    std::snprintf(StatusLines[7], sizeof StatusLines[7], "%s", text);
    StatusLineColours[7] = colour;
    status_line_step_time = clock_now;
}

// Timed on the program clock in milliseconds, whatever the rate of frames or input steps.
void scroll_status_lines(int now_ms)
{
    if (now_ms < status_line_step_time) {
        status_line_step_time = now_ms;
        return;
    }
    if (now_ms - status_line_step_time <= 100) return;
    status_line_step_time = now_ms;
    if (++status_line_scroll >= 10) {
        push_status_line("", 3);
        status_line_step_time = now_ms;
    }
}

// The lines below the first row only: the clip cuts the top line as it scrolls away.
void draw_status_lines(int first_row)
{
    const ClipRect whole = clip_rect;
    clip_rect.top = virtual_to_pixel_y(10 * first_row);
    for (int i = 0; i < 8; ++i) {
        if (!StatusLines[i][0]) continue;
        const int y = (first_row + i) * 10 - status_line_scroll;
        if (i == 0) intensity_percent = (9 - status_line_scroll) * 10;
        KiirStr(StatusLines[i], 20, y, 100, 2, 12, StatusLineColours[i]);
        intensity_percent = 100;
    }
    clip_rect = whole;
}

// Files before the set-up version hold eight empty lines: read past, the running lines stay.
bool serialise_status_lines(int mode, int version)
{
    char lines[8][128] = {};
    int32_t colours[8] = {};
    int32_t scroll = status_line_scroll, time = status_line_step_time;
    if (mode != LOAD_MODE) {
        std::memcpy(lines, StatusLines, sizeof lines);
        for (int i = 0; i < 8; ++i) colours[i] = StatusLineColours[i];
    }
    for (int i = 0; i < 8; ++i) {
        int32_t length = static_cast<int32_t>(strnlen(lines[i], sizeof lines[i] - 1));
        if (!serialise_block(&length, 4, mode)) return false;
        // A line longer than the record holds is cut; its bytes are still read past.
        if (mode == LOAD_MODE && (length < 0 || static_cast<size_t>(length) > stream_bytes_left())) {
            fail_stream("status line of %d bytes", length);
            return false;
        }
        std::vector<char> bytes(static_cast<size_t>(length));
        if (mode != LOAD_MODE && !bytes.empty()) std::memcpy(bytes.data(), lines[i], bytes.size());
        if (length > 0 && !serialise_block(bytes.data(), length, mode)) return false;
        if (mode == LOAD_MODE) {
            size_t kept = bytes.size() < sizeof lines[i] - 1 ? bytes.size() : sizeof lines[i] - 1;
            if (kept > 0) std::memcpy(lines[i], bytes.data(), kept);
            lines[i][kept] = 0;
        }
        if (!serialise_block(&colours[i], 4, mode)) return false;
    }
    if (!serialise_block(&scroll, 4, mode) || !serialise_block(&time, 4, mode)) return false;
    if (mode != LOAD_MODE || version < SAVE_VERSION_SET_UP) return true;
    std::memcpy(StatusLines, lines, sizeof lines);
    for (int i = 0; i < 8; ++i) StatusLineColours[i] = colours[i];
    status_line_scroll = scroll >= 0 && scroll <= 9 ? scroll : 0;
    status_line_step_time = time;
    return true;
}
