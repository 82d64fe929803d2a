// Every race can research its way to every building kind, with laboratories it can build.
#include "colony/colony.h"
#include "gamestate/invention_table.h"
#include "gamestate/research.h"

#include <gtest/gtest.h>

namespace {

bool taken_out(int n) { return n == 89 || n == 124 || n == 159; }
constexpr int MOST_CENTRES_FOR_A_BUILDING = 6;

TEST(ResearchWalk, EveryRaceReachesEveryBuildingKindAndItsLaboratories)
{
    for (int race = 1; race <= 9; ++race) {
        bool reached[INVENTIONS + 1] = {};
        for (int n = 1; n <= INVENTIONS; ++n)
            reached[n] = TemplateInventions[n].rProjectAllapot[race] == STATE_DEVELOPED;
        for (int k = 1; k <= 3; ++k)
            EXPECT_TRUE(reached[BuildingType[13 + k].bTypeRow]) << "race " << race << ": research centre " << k;
        // Research steps until nothing new opens: an invention needs its prerequisites and,
        // for every laboratory kind it asks for, that kind's research centre.
        for (bool more = true; more;) {
            more = false;
            for (int n = 1; n <= INVENTIONS; ++n) {
                const InventionRecord& inv = TemplateInventions[n];
                if (reached[n] || taken_out(n) || inv.rProjectAllapot[race] == 0) continue;
                bool open = true;
                for (int k = 1; k <= 3; ++k) {
                    int p = inv.prerequisites[k];
                    if (p && !reached[p]) open = false;
                    if (inv.lab_levels[k] && !reached[BuildingType[13 + k].bTypeRow]) open = false;
                }
                if (open) reached[n] = more = true;
            }
        }
        for (int kind = 1; kind <= BUILDING_KINDS; ++kind) {
            int row = BuildingType[kind].bTypeRow;
            if (!is_real_building_kind(kind) || taken_out(row)) continue;
            EXPECT_TRUE(reached[row]) << "race " << race << " never builds kind " << kind;
            EXPECT_LE(TemplateInventions[row].lab_levels[3], MOST_CENTRES_FOR_A_BUILDING) << "kind " << kind;
            EXPECT_EQ(TemplateInventions[row].lab_levels[1] + TemplateInventions[row].lab_levels[2], 0) << kind;
        }
    }
}

} // namespace
