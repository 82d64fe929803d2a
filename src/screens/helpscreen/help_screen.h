// Screen 1, the help browser.
#pragma once
#include "display/panels.h"
#include "engine3d/scene.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HelpScreenState {
    float slide = 0; // 0 to 100
    uint8_t slid_in = 0, closing = 0, opened = 0, animated = 0;
    int chosen_subtopic = -1;
    int scroll_target_line = -1;
    int first_line = 0;
    int more_below = 0;
    float bar_height = 10, bar_position = 0;
    uint8_t dragging = 0;
    float highlight = 0;
    BoxHandle layer_boxes[3];
    PanelSet panels;
    int spark_clock = 0;
};
extern HelpScreenState help_screen;

void register_help_screen();

// Pictures of page lines scrolled above `first_line` whose lower part still reaches into the
// page (a picture's height by its name): where each is drawn, its top above the page.
struct HelpPicturePlace {
    std::string name;
    int x, y;
    bool operator==(const HelpPicturePlace&) const = default;
};
std::vector<HelpPicturePlace> help_pictures_above(int first_line, const std::function<int(const std::string&)>& height);
