// The battle screen's two information panels as the star map draws them (`show_battle_ship_info`
// and `show_battle_ship_status`, spacewar.h): their figures and texts, then the drawing.
#pragma once
#include "spacebattle/spacewar.h"
#include "starmap/planet_panel.h"

#include <string>
#include <vector>

// ---- battle_panels.cpp ----------------------------------------------------------------------

// The selection's sums over its alive ships and live guns, and the strengths of the local side
// (column 0), its enemies (1) and the others (2).
struct BattlePanelStats {
    int sel_count = 0;
    int sel_shield_damage = 0, sel_shield_capacity = 0;
    int sel_hull_damage = 0, sel_hull_max = 0;
    int sel_value = 0;
    int sel_experience = -1; // -1 when no ship was counted
    int units[3] = {}, values[3] = {}, craft[3] = {};
};
BattlePanelStats battle_panel_stats(const SpaceBattle& battle);

// The rank of experience per counted object: "-" when negative, else one of the five ranks.
std::string battle_rank_text(int experience, int count);

// The summary panel at (x, y): its texts, and the slider or the health bar drawn with them.
struct BattleSummaryPanel {
    PanelTexts texts;
    bool slider = false;
    int aggression = 0;
    bool health_bar = false;
    int bar_value = 0, bar_max = 0, bar_x = 0, bar_y = 0;
};
BattleSummaryPanel battle_summary_panel(const SpaceBattle& battle, int x, int y, int colour_base);

// The ship view panel's texts with the panel slid in by `slide` (0 hidden .. 1 shown).
PanelTexts ship_view_panel(const SpaceBattle& battle, int x_offset, int y, float slide);
// How far the ship view panel is slid in; false while it is not shown. Remembers the slide.
bool ship_view_panel_slide(float& slide);
// The fly-out begins: the panel slides out from where it stands (unless it already does).
void slide_ship_view_panel_out();
// The panel slides out on its own: the ship view cannot be toggled meanwhile.
bool ship_view_panel_sliding_out();
// One input step of that slide: 0.02 further out, down to hidden.
void step_ship_view_panel_slide();

// The ship view panel's frame, sliding in from the right edge with the panel.
void draw_ship_view_frame();

// A frame of 5 pixels' height at alpha and inside it a bar of value out of maximum, green,
// yellow or red by its share.
void draw_health_bar(int value, int maximum, int x, int y, int width, int alpha);

// Test hook: when set, every text the two panels draw is appended here.
extern std::vector<PanelText>* battle_panel_text_log;
