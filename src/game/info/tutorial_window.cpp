// Drawing of the tutorial's text window, its debug lines and the recording marker.
#include "display/grafika.h"
#include "info/tutorial.h"
#include "base/screen_state.h"

#include <algorithm>

namespace {

// True while either kind of tutorial runs, scripted or guided. The frame, the text and the debug
// lines all depend on it.
bool tutorial_active() { return tutorial_script_running || tutorial_guided_running; }

int cell_width() { return font_sizes[2].advance; }
int cell_height() { return font_sizes[2].height; }

} // namespace

// Draws the box behind the text under the same conditions as the text itself, so one does not
// appear without the other. The box starts 5 pixels left of and above the text origin.
void draw_tutorial_text_frame()
{
    if (current_screen == SCREEN_OPTIONS || tutorial.hidden || !tutorial.visible || !tutorial_active()) return;
    const int x = int(tutorial.x) - 5;
    const int y = int(tutorial.y) - 5;
    int width = TUTORIAL_COLUMNS * cell_width() + 10;
    // Keeps the right edge at 639 or less: with x at 300 the width is cut to 339.
    width = std::min(width, 639 - x);
    const int height = TUTORIAL_ROWS * cell_height() + 34;
    draw_panel_box(float(x), float(y), float(width), float(height), 0, 54, 90, 30, 0, 90, 130, 0, 0, 0, 0, 0, 0);
}

void draw_tutorial_text()
{
    if (current_screen == SCREEN_OPTIONS) return;
    const bool active = tutorial_active();
    if (active && !tutorial.hidden && tutorial.visible) {
        const int w = cell_width(), h = cell_height();
        for (int row = 0; row < TUTORIAL_ROWS; ++row)
            for (int col = 0; col < TUTORIAL_COLUMNS; ++col) {
                const TutorialCell& c = tutorial.grid[row][col];
                if (c.ch == ' ') continue;
                const char text[2] = {char(c.ch), 0};
                const int x = int(tutorial.x + float(col * w));
                const int y = int(tutorial.y + float(row * (h + 3)));
                // An attribute of 64 or more marks a pulsing cell: 70 is drawn with 6 at the
                // current pulse level. The intensity is global, so it must return to 100 before
                // anything else is drawn.
                if (c.attribute >= 64) {
                    intensity_percent = tutorial.pulse_level;
                    KiirStr(text, x, y, 1, 2, 4, c.attribute - 64);
                    intensity_percent = 100;
                } else {
                    KiirStr(text, x, y, 1, 2, 4, c.attribute);
                }
            }
        // The cursor is tested before it is used as an index, since column 0 has no cell before
        // it.
        const bool typing = tutorial.queue_length != 0 && tutorial.cursor > 0 &&
                            tutorial.grid[TUTORIAL_ROWS - 1][tutorial.cursor - 1].ch != ' ';
        // The caret is steady while the last typed cell is not blank, blinks once the queue is
        // empty, and is left out in guided mode.
        if (!tutorial_guided_running && (typing || (tutorial.queue_length == 0 && blink_300)))
            fill_rect_wrapper(int(tutorial.x + float(tutorial.cursor * w)),
                              int(tutorial.y + float((TUTORIAL_ROWS - 1) * (h + 3))), w, h, 8, 0);
    }
    // The debug lines ignore the hidden and visible flags; they need only a running tutorial.
    if (active && tutorial.debug_overlay) {
        KiirStr("Tutorial Counter:", 280, 4, 18, 3, 4, 2);
        draw_number(tutorial_counter(), 420, 4, 10, 3, 4, 34);
        KiirStr("Latest commands: ", 280, 22, 17, 3, 0, 2);
        for (int k = 0; k < TUTORIAL_HISTORY; ++k) KiirStr(tutorial.history[k], 420, 22 + 18 * k, 40, 2, 4, 34);
    } else if (mouse_recording_active) {
        // Reached without a running tutorial too, but not together with the debug lines, which use
        // the same place on the screen.
        KiirStr("Tutorial Counter:", 280, 4, 18, 3, 4, 2);
        draw_number(tutorial_counter(), 420, 4, 10, 3, 4, 34);
        if (blink_300) KiirStr("RECORDING", 280, 22, 9, 3, 0, 6);
    }
}
