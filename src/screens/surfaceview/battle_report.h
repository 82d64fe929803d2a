// The ground battle statistics report of the colony screen: what a planet's battle cost, per
// empire, per destroyed building kind and per destroyed design, in a list that scrolls.
#pragma once
#include <string>
#include <vector>

struct GroundBattleStat;

struct BattleReportLine {
    std::string text;
    int colour;
};
struct BattleReport {
    int buildings = 0;
    int lost[19] = {}; // units lost by empire 1..18
    int rows = 0, most = 0;
    std::vector<BattleReportLine> lines;
};
// The tallies and the list's lines from the statistics (newest first). A design that is not in
// its owner's table is not named; design 0 (a mine) reads "Mine".
BattleReport make_battle_report(const std::vector<GroundBattleStat>& stats);
// The report's scrolling list as the last frame with losses left it: its text area (top and
// height in virtual units, the lines it shows), the lines it holds and the first one shown, the
// scroll position (0 to 100), the thumb's height and whether the thumb is being dragged.
struct BattleReportList {
    int top = 0, height = 0, visible = 0, lines = 0, first = 0;
    float position = 0, thumb = 0;
    bool dragging = false;
};
const BattleReportList& battle_report_list();
// Draws the report for this frame and lets the player drag its scroll bar.
void show_battle_statistics(const std::vector<GroundBattleStat>& stats);

// The panel of a planet's self-destruct countdown: two titles, the seconds left (countdown / 20)
// and, for the local empire's own planet, the line under the cancel button.
struct BattlePanelText {
    int x, y, length, size, flags, colour;
    std::string text;
    bool operator==(const BattlePanelText&) const = default;
};
std::vector<BattlePanelText> battle_panel_texts(int countdown, int planet);
void draw_battle_panel(int countdown, int planet);
