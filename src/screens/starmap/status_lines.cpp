// The star map's eight scrolling status lines: their scrolling and drawing (the lines and
// their push are game state's, gamestate/notices.cpp).
#include "starmap/starmap.h"

#include "display/grafika.h"
#include "shell/main.h"
#include "starmap/screen.h"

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
