// Needs, morale, unrest and revolt, population and taxes of the periodic colony step.
#include "colony_fixture.h"

#include "gamestate/infos.h"

#include <iterator>

using namespace colony_test;

namespace {

// Compares need_level with worked values: no load gives 0, a power need without capacity gives its
// highest level, 40, and halving the capacity under the same load raises health from 14 to 32.
TEST(ColonyNeeds, SaturatingNeedLevels)
{
    struct Case {
        int need;
        double load, capacity;
        int level;
        // clang-format off
    } cases[] = {
        {1, 0, 0, 0},       // no power need
        {1, 100, 0, 40},    // need without production: the maximum
        {4, 7500, 7500, 14}, // health without hospitals
        {4, 7500, 3750, 32}, // a virus halves the capacity
        {3, 6000, 5000, 46}, // housing a little beyond its capacity
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(need_level(c.load, c.capacity, NeedGroups[c.need]), c.level) << c.need << " " << c.load;
}

// Morale is 980 for a sum of 0 and falls as the sum grows, down to a floor of 10: sums of 10
// million and 2 billion give the same.
TEST(ColonyNeeds, MoraleOfANeedSum)
{
    struct Case {
        double sum;
        int morale;
    } cases[] = {{0, 980}, {100000, 760}, {1000000, 110}, {10000000, 10}, {2e9, 10}};
    for (const Case& c : cases) EXPECT_EQ(morale_of_sum(c.sum), c.morale) << c.sum;
}

TEST_F(ColonyTest, StoredLevelsFollowTheirTargetsBySteps)
{
    colony(1, OWNER, 10000);
    // Stored levels are kept at 10000 times the target's scale, so a target of 10 means 100000.
    // From 95000 the step is 50 x 10 = 500, from 60000 it is 250 x 10 = 2500, and from 99900 a
    // step of 500 would overshoot and is cut at 100000.
    struct Case {
        int32_t stored, target, after;
        // clang-format off
    } cases[] = {
        {1000000, 0, 1000000 - 12500},  // far above: 1250 x G4 (10)
        {95000, 10, 95500},             // near: 50 x G4
        {60000, 10, 62500},             // ratio below 0.66: 250 x G4
        {99900, 10, 100000},            // never past the target
    };
    // clang-format on
    for (const Case& c : cases) {
        Bolygok[1].pProblemak[2] = c.stored;
        int32_t targets[20] = {};
        targets[2] = c.target;
        colony_morale_step(1, targets);
        EXPECT_EQ(Bolygok[1].pProblemak[2], c.after) << c.stored;
    }
}

TEST_F(ColonyTest, MoraleGoesDownWithUnmetNeedsAndThePenalties)
{
    colony(1, OWNER, 10000);
    // With no unmet needs a single call brings morale straight to its value, which is why the
    // checks below can follow one call each.
    int32_t calm[20] = {};
    colony_morale_step(1, calm);
    EXPECT_EQ(Bolygok[1].pHangulat, 980);
    EXPECT_EQ(PlanetTargetMoral[1], 980);
    MoralPenalty = 100;
    colony_morale_step(1, calm);
    EXPECT_EQ(Bolygok[1].pHangulat, 880);
    // This info costs 690 on top of the penalty of 100: 980 - 100 - 690 = 190.
    Bolygok[1].pSpecials[1] = -8060;
    colony_morale_step(1, calm);
    EXPECT_EQ(Bolygok[1].pHangulat, 190);
    MoralPenalty = 0;
    Bolygok[1].pSpecials[1] = 0;
    int32_t unhappy[20] = {};
    unhappy[19] = 40;
    // Needs are stored step by step towards their targets, so the unmet need builds up over
    // repeated calls.
    for (int i = 0; i < 30; ++i) colony_morale_step(1, unhappy);
    EXPECT_LT(Bolygok[1].pHangulat, 500);
    EXPECT_LT(PlanetTargetMoral[1], 500);
}

TEST_F(ColonyTest, UnrestCountsWithMoraleAndEndsInRevolt)
{
    colony(1, OWNER, 10000);
    put(1, 1);
    // As morale rises from 50 by hundreds, unrest gains 2, gains 1, stays, loses 1 (also below 0),
    // and at 450 drops from 20 straight to 0. In the last case 30 is reached and the planet still
    // holds; one more, 31, brings the revolt tested below.
    struct Case {
        int morale, before, after;
    } cases[] = {{50, 0, 2}, {150, 0, 1}, {250, 7, 7}, {350, -3, -4}, {450, 20, 0}, {150, 29, 30}};
    for (const Case& c : cases) {
        Bolygok[1].pHangulat = c.morale;
        PlanetUnrest[1] = c.before;
        colony_unrest_step(1);
        EXPECT_EQ(PlanetUnrest[1], c.after) << c.morale << " " << c.before;
        EXPECT_EQ(Bolygok[1].pTulaj, OWNER);
    }
    colony(2, 12, 10000); // not a player empire: no unrest
    Bolygok[2].pHangulat = 50;
    colony_unrest_step(2);
    EXPECT_EQ(PlanetUnrest[2], 0);
    Bolygok[1].pHangulat = 150;
    PlanetUnrest[1] = 30;
    colony_unrest_step(1);
    EXPECT_NE(Bolygok[1].pTulaj, OWNER) << "past 30 the planet revolts";
}

TEST_F(ColonyTest, PopulationChangesMonthlyWithinItsLimits)
{
    // 500 people at morale 0 still end between 1100 and 1200, so the step lifts a tiny colony to a
    // lower bound.
    colony(1, OWNER, 500);
    Bolygok[1].pHangulat = 0;
    ColonyCapacities c{};
    c.cap[1] = 1;
    colony_population_step(1, c);
    EXPECT_GE(Bolygok[1].pLakossag, 1100);
    EXPECT_LE(Bolygok[1].pLakossag, 1200);

    colony(2, OWNER, 20000);
    Bolygok[2].pHangulat = 999;
    colony_population_step(2, c);
    EXPECT_GT(Bolygok[2].pLakossag, 20000) << "a happy colony with a hub grows";
    EXPECT_EQ(Bolygok[2].pLakossagUtolsoValtozas, Bolygok[2].pLakossag - 20000);

    ColonyCapacities no_hub{};
    for (int i = 0; i < 5; ++i) {
        // Read anew in each round, so the limit of 10 holds for a single step and not for the five
        // together.
        int before = Bolygok[2].pLakossag;
        colony_population_step(2, no_hub);
        EXPECT_LE(Bolygok[2].pLakossag, before + 10) << "without a hub no growth beyond the noise";
    }
}

TEST_F(ColonyTest, TaxesAccrueAndArePaidMonthly)
{
    colony(1, OWNER, 50000);
    colony(2, OWNER, 50000);
    Bolygok[2].pAdo = 0;
    PlayerKi[OWNER] = 1; // computer empires get a difficulty bonus on income
    empire_money[OWNER].money_balance = 1000;
    reset_money_shares(true, OWNER);
    // With false a step only adds to the running tax; with true it adds once more and then pays
    // out. Here 3 x 100 x 5 = 1500 is added twice, so 3000 is paid and the balance goes from 1000
    // to 4000.
    colony_tax_step(1, false);
    colony_tax_step(2, false);
    EXPECT_EQ(Bolygok[1].pAktGDP, 100);
    EXPECT_EQ(Bolygok[1].pAktTax, 3 * 100 * 5);
    EXPECT_EQ(Bolygok[2].pAktGDP, 100);
    EXPECT_EQ(Bolygok[2].pAktTax, 0) << "tax level 0 yields no tax";
    colony_tax_step(1, true);
    EXPECT_EQ(Bolygok[1].pOldTax, 3000);
    EXPECT_EQ(Bolygok[1].pAktTax, 0);
    EXPECT_EQ(EmpireMonthTax[OWNER], 3000);
    EXPECT_DOUBLE_EQ(empire_money[OWNER].money_balance, 4000);
    Bolygok[1].pSpecials[1] = -3140;
    colony_tax_step(1, false);
    EXPECT_EQ(Bolygok[1].pAktGDP, 0);
}

TEST_F(ColonyTest, VirusRunsDownFasterWithHospitalsAndOnEmptyPlanets)
{
    colony(1, OWNER, 0);
    StoryAdat.VanVirus = 1;
    BolygoInfoAdd(1, VIRUS_INFO, false);
    Bolygok[1].pVirusIdo = 100;
    ColonyCapacities c{};
    int32_t targets[20] = {};
    colony_needs_step(1, c, targets); // no people: counted as one, no fault
    EXPECT_EQ(Bolygok[1].pVirusIdo, 0) << "3750 per person wipes it out";
    EXPECT_FALSE(planet_has_info(1, VIRUS_INFO));

    colony(2, OWNER, 100000);
    Bolygok[2].pVirusIdo = 100;
    colony_needs_step(2, c, targets);
    int without = 100 - Bolygok[2].pVirusIdo;
    // Put back to 100 so that both falls start from the same level and differ only by the
    // hospitals.
    Bolygok[2].pVirusIdo = 100;
    c.cap[6] = 100;
    colony_needs_step(2, c, targets);
    EXPECT_GT(100 - Bolygok[2].pVirusIdo, without);
}

TEST_F(ColonyTest, FoodExportFeedsTheAidTally)
{
    colony(1, OWNER, 10000);
    Bolygok[1].pSpecials[1] = 204; // keeps half
    ColonyCapacities c{};
    int32_t targets[20] = {};
    colony_needs_step(1, c, targets);
    EXPECT_EQ(StoryAdat.FoodExportTally, 2500);
    // Kept aside because the next call writes targets again.
    int exporting = targets[2];
    Bolygok[1].pSpecials[1] = 0;
    colony_needs_step(1, c, targets);
    EXPECT_GT(exporting, targets[2]) << "less food kept: hungrier";
}

// The story's hungry planet keeps and gives half, as one with info 1491 does.
TEST_F(ColonyTest, TheStorysHungryPlanetKeepsAndGivesHalf)
{
    colony(1, OWNER, 10000);
    ColonyCapacities c{};
    int32_t targets[20] = {};
    struct Case {
        const char* what;
        int16_t info;
        int halved_planet;
        int tally;
    } cases[] = {
        {"plain", 0, 0, 0},
        {"info 1491", 1491, 0, 0},
        {"the story's planet", 0, 1, 0},
        {"another planet is the story's", 0, 2, 0},
        {"exporting", 204, 0, 2500},
        {"exporting, the story's planet", 204, 1, 1250},
    };
    int32_t food[std::size(cases)] = {};
    // The order of the cases matters: the checks after the loop compare food by index, 0 to 3. The
    // tally is cleared in each round so that its figure comes from one step.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        Bolygok[1].pSpecials[1] = k.info;
        StoryAdat.FoodHalvedPlanet = k.halved_planet;
        StoryAdat.FoodExportTally = 0;
        colony_needs_step(1, c, targets);
        food[i] = targets[2];
        EXPECT_EQ(StoryAdat.FoodExportTally, k.tally) << k.what;
    }
    EXPECT_EQ(food[2], food[1]) << "the story's planet is fed as one with info 1491";
    EXPECT_EQ(food[3], food[0]);
    EXPECT_GT(food[2], food[0]) << "half the food kept: hungrier";
    Bolygok[1].pSpecials[1] = 0;
    StoryAdat.FoodHalvedPlanet = 0;
}

} // namespace

#include "../gamestate/lockstep_fixture.h"

namespace {

TEST_F(ColonyTest, TheMonthsTaxIsLoggedAsOneMoneyLinePerPlanet)
{
    lstest::LogToTempDir log;
    PlayerKi[OWNER] = 1;
    int32_t sum = 0;
    for (int p = 1; p <= 3; ++p) {
        colony(p, OWNER, 20000 * p);
        colony_tax_step(p, false);
        // The paying call adds the same tax once more before it pays, so each planet pays twice
        // what it has accrued here.
        sum += Bolygok[p].pAktTax * 2;
    }
    for (int p = 1; p <= 3; ++p) colony_tax_step(p, true);
    std::string text = log.file("prglog.!");
    int32_t logged = 0;
    // The marker is six characters long, so the amount starts at at + 6; stod stops at the first
    // character that isn't part of a number.
    for (size_t at = text.find("M 2,0,"); at != std::string::npos; at = text.find("M 2,0,", at + 1))
        logged += static_cast<int32_t>(std::stod(text.substr(at + 6)));
    EXPECT_EQ(logged, sum);
    EXPECT_EQ(EmpireMonthTax[OWNER], sum);
}

} // namespace
