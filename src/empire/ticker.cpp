// The exchange ticker: queued line numbers that the trade screen scrolls along its bottom edge.
#include "empire/trade.h"

#include "shell/file.h"
#include "shell/routines.h"

#include <cstdio>

TickerQueue ticker = {};

void push_ticker_line(int line, int times)
{
    for (int i = 0; i < times; ++i) {
        // The queue is 1-based: count is raised before the store, so the highest index written is
        // TICKER_QUEUE_SIZE - 1.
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
    // Once the line has scrolled its own width plus 640, its entry is dropped: with count 3,
    // entries 2 and 3 move to 1 and 2.
    if (ticker.scroll > line_width + 640.0f) {
        ticker.scroll = 0.0f;
        for (int i = 1; i < ticker.count; ++i) ticker.queue[i] = ticker.queue[i + 1];
        ticker.count -= 1;
        return;
    }
    ticker.scroll += step;
}
