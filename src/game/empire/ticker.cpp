// The exchange ticker: queued line numbers that the trade screen scrolls along its bottom edge.
#include "empire/trade.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "base/file.h"
#include "base/routines.h"

#include <cstdio>
#include <cstring>

// Keeps a queue of line numbers and moves its head across a 640-unit wide strip. push_ticker_line
// appends, advance_ticker moves the scroll position, and draw_ticker paints the head; both of the
// latter drop the head once it has left on the left side. The queue is counted from 1, so queue[1]
// is the line on show.
TickerQueue ticker = {};

void push_ticker_line(int line, int times)
{
    for (int i = 0; i < times; ++i) {
        // Entries start at 1, so the last usable index is TICKER_QUEUE_SIZE - 1.
        if (ticker.count >= TICKER_QUEUE_SIZE - 1) {
            game_log("Tozsde Queue is full! (Max 100)   %d", 0);
            return;
        }
        ticker.queue[++ticker.count] = line;
    }
}

void reset_ticker()
{
    ticker.count = 0;
    ticker.scroll = 0.0f;
    std::snprintf(ticker.lines[0], sizeof ticker.lines[0], "%s", get_text(8, 4, 1).c_str());
}

void advance_ticker(float step, float line_width)
{
    if (ticker.count == 0) return;
    if (ticker.scroll > line_width + 640.0f) {
        ticker.scroll = 0.0f;
        for (int i = 1; i < ticker.count; ++i) ticker.queue[i] = ticker.queue[i + 1];
        ticker.count -= 1;
        return;
    }
    ticker.scroll += step;
}

void draw_ticker(float slide_in, int font_size)
{
    const ClipRect saved = clip_rect;
    clip_rect.left = (display_width - 1) * 35 / 639;
    clip_rect.right = (display_width - 1) * 600 / 639;
    clip_rect.top = 0;
    clip_rect.bottom = display_height - 1;
    const int size = font_size >= 1 && font_size <= 4 ? font_size : 2;
    if (ticker.count > 0) {
        const auto width_of = [size](int line) {
            return line == 0 ? static_cast<float>(std::strlen(ticker.lines[0]) * font_sizes[size].advance) : 0.0f;
        };
        // The line starts at x = 640 and has fully left once the scroll passes its width plus 640.
        // Removing it may empty the queue, hence the second count test below.
        if (ticker.scroll > width_of(ticker.queue[1]) + 640) {
            ticker.scroll = 0;
            for (int i = 1; i < ticker.count; ++i) ticker.queue[i] = ticker.queue[i + 1];
            --ticker.count;
        }
    }
    if (ticker.count > 0) {
        const int line = ticker.queue[1];
        const float width = line == 0 ? static_cast<float>(std::strlen(ticker.lines[0]) * font_sizes[size].advance) : 0;
        const float b = 50 + slide_in;
        float bright = b;
        if (ticker.scroll < 200) bright = ticker.scroll / 200 * b;
        // Fades out over the last 200 units: at width + 540 the brightness is 100 / 200, half of
        // b.
        if (ticker.scroll > width + 440) bright = (640 + width - ticker.scroll) / 200 * b;
        float x = 640 - ticker.scroll;
        // At slide_in 25 the text sits 350 units further left; from 50 on it is in place.
        if (slide_in < 50) x -= 700 - slide_in / 50 * 700;
        intensity_percent = static_cast<int>(bright < 0 ? 0 : bright);
        // Only line 0 has a text; other numbers scroll by as blank lines.
        if (line == 0) KiirStr(ticker.lines[0], static_cast<int>(x), 460, 0, size, 12, 34);
    }
    clip_rect = saved;
    intensity_percent = 100;
}
