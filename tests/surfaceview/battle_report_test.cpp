// The ground battle statistics report: its tallies and lines from a planet's statistics.
#include "colony/colony.h"
#include "gamestate/designs.h"
#include "groundbattle/grwar.h"
#include "surfaceview/battle_report.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BattleReport, NamesTheDesignsOfItsTableOnceEachAndMinesAsMines)
{
    reset_design_tables();
    const int d = new_design(3, 3);
    std::strcpy(design_record(3, d)->tNev, "Hammer");
    const int d5 = new_design(5, 5);
    std::strcpy(design_record(5, d5)->tNev, "Anvil");
    const std::vector<GroundBattleStat> stats = {
        {0, 3, d, 4},       // design of empire 3, four times
        {0, 5, d5, 1},      // another owner's design
        {0, 5, 0, 2},       // mines
        {0, 3, 9999, 7},    // a design outside the table: counted, not named
        {1, 2, -1, 2},      // buildings of kind 1
        {0, 40, d, 3},      // an owner outside the empires: neither counted nor named
    };
    const BattleReport r = make_battle_report(stats);
    EXPECT_EQ(r.buildings, 2);
    EXPECT_EQ(r.lost[3], 11);
    EXPECT_EQ(r.lost[5], 3);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.most, 11);
    std::vector<std::string> unit_lines;
    bool units = false;
    for (const BattleReportLine& l : r.lines) {
        if (l.text == "  Units destroyed (Detailed):") units = true;
        else if (units && !l.text.empty()) unit_lines.push_back(l.text + "|" + std::to_string(l.colour));
    }
    const std::vector<std::string> want = {
        "Hammer                    4|18",
        "Anvil                     1|20",
        "Mine                      2|20",
    };
    EXPECT_EQ(unit_lines, want);
    EXPECT_EQ(r.lines[0].text, "  Buildings destroyed: 2");
    reset_design_tables();
}

} // namespace
