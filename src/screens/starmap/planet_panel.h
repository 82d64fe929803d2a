// What the star map and the colony screen say about the current planet: its four worst colony
// problems, ranked once per frame and read by both panels.
#pragma once

constexpr int RANKED_PROBLEMS = 4;
// Entry 0 is always 0; entries 1 to ranked_problem_count hold problem numbers 1 to 19, the
// largest value first.
extern int ranked_problems[RANKED_PROBLEMS + 1];
extern int ranked_problem_count;

// Ranks the problems of AktPlanet: those of 100000 or more (every one in cheat mode), ties
// keeping the lower number first.
void rank_planet_problems();

#include <string>
#include <vector>

// One text of a panel, as KiirStr takes it.
struct PanelText {
    int x, y, length, size, flags, colour;
    std::string text;
};
// The texts of one panel and the intensity percent they are drawn at; no texts when the panel
// is not shown.
struct PanelTexts {
    int intensity = 100;
    std::vector<PanelText> texts;
};

// A line that cycles through entries as the game ticks pass: the planet it belongs to, the
// tick at which the current entry began and the entry shown. Another planet restarts it.
struct InfoRotation {
    int planet = 0;
    int start_tick = 0;
    int current = 0;
};
constexpr int INFO_ROTATION_TICKS = 30;
// The close-up panel's special-info slot (1 to 5) and the selection box's problem index
// (0 morale, 1 to ranked_problem_count the ranked problems).
extern InfoRotation special_info_rotation;
extern InfoRotation problem_rotation;

// What the close-up information panel of AktPlanet at (x, y) draws this frame.
PanelTexts planet_info_panel_texts(int x, int y);
// What the selection box at (x, y) draws for the selected planet or fleet; f is added to the
// text flags and moves the lines below the first one pixel down.
PanelTexts selection_info_texts(int x, int y, int f);
void draw_planet_info_panel(int x, int y);
void draw_selection_info_texts(int x, int y, int f);
