/*
 * Checks how ship and ground unit designs get their price, building time, strength and fitted
 * parts, and how an empire's race, inventions and planets change such figures. Each test fills a
 * few invention records, marks the developed ones for an empire, builds a design on a hull and
 * then reads the figures worked out for it. The records, designs and empires are global tables,
 * which the fixture clears or resets, so a part that a test does not describe costs nothing and is
 * not developed.
 */
#include "tables_fixture.h"

#include "empire/diplomac.h"
#include "gamestate/design_stats.h"
#include "gamestate/lockstep.h"
#include "gamestate/research.h"
#include "story/story.h"

#include <cstring>

using namespace tables_test;

namespace {

class DesignStatsTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        // A new game earlier in the process names the slot kinds from its text table.
        reset_slot_kind_table();
        std::memset(Talalmanyok, 0, sizeof Talalmanyok);
        std::memset(Viszony, 0, sizeof Viszony);
        multiplayer_game = 0;
        alltankinv = 0;
    }
    // Fills the fields of one invention record that the design figures are made from. The last
    // three are stored in a byte, so values above 255 would wrap.
    static void part(int n, int cost, int time, int hp = 0, int most = 1, int carried = 0)
    {
        InventionRecord& r = Talalmanyok[n];
        r.unit_cost = cost;
        r.unit_build_time = time;
        r.hit_points = static_cast<uint8_t>(hp);
        r.most_per_slot = static_cast<uint8_t>(most);
        r.ground_units_carried = static_cast<uint8_t>(carried);
    }
    // Developed is a state per empire: the same part stays closed to the others.
    static void develop(int owner, std::initializer_list<int> parts)
    {
        for (int p : parts) Talalmanyok[p].rProjectAllapot[owner] = STATE_DEVELOPED;
    }
    // Makes a design on the given hull and fills its slots in the order of the list, from slot 1
    // on. A pair {0, 0} leaves a slot empty to reach a later one. The result is the index into
    // Tervek[owner]; the figures are not worked out here.
    static int hull_design(int owner, int hull, std::initializer_list<std::pair<int, int>> slots)
    {
        int d = new_design(owner, 0);
        TervTipus& t = Tervek[owner][d];
        t.tAlap = hull;
        int i = 1;
        for (auto [p, c] : slots) {
            t.tPodTalalmany[i] = static_cast<uint8_t>(p);
            t.tPodDarab[i] = static_cast<uint8_t>(c);
            ++i;
        }
        return d;
    }
};

TEST_F(DesignStatsTest, RacePriceRules)
{
    // Race 5 pays 70 percent, but the full price for types 13, 14 and 100. Races 4 and 7 pay 75
    // percent for type 13, and race 4 also builds it in half the time: 11 / 2 is cut to 5. Type 60
    // shows that race 4's gain does not reach all types.
    struct Case {
        int race, type, cost, expected_cost, time, expected_time;
        // clang-format off
    } cases[] = {
        {5, 60, 100, 70, 10, 10},    {5, 13, 100, 100, 10, 10},   {5, 14, 100, 100, 10, 10},
        {5, 100, 100, 100, 10, 10},  {5, 145, 100, 70, 10, 10},   {5, 80, 100, 70, 10, 10},
        {4, 13, 100, 75, 11, 5},     {7, 13, 100, 75, 11, 11},    {1, 13, 100, 100, 11, 11},
        {4, 60, 100, 100, 11, 11},
    };
    // clang-format on
    for (const auto& c : cases) {
        PlayerFaj[3] = static_cast<uint8_t>(c.race);
        part(c.type, c.cost, c.time);
        EXPECT_EQ(unit_type_cost(3, c.type), c.expected_cost) << "race " << c.race << " type " << c.type;
        EXPECT_EQ(unit_type_build_time(3, c.type), c.expected_time) << "race " << c.race << " type " << c.type;
    }
}

TEST_F(DesignStatsTest, SlotCountsByRaceGroup)
{
    // The same hull has different slots by race: hull 11 has 9 for races 1 and 12, 10 for race 8
    // and 11 for races 3 and 5. Hulls without slots give 0.
    struct Case {
        int race, hull, slots;
    } cases[] = {{1, 5, 4},  {3, 5, 3}, {1, 11, 9},  {3, 11, 11}, {5, 11, 11}, {12, 11, 9},
                 {1, 12, 0}, {1, 4, 0}, {8, 11, 10}, {2, 17, 3},  {1, 24, 0}};
    for (const auto& c : cases) EXPECT_EQ(count_hull_slots(c.race, c.hull), c.slots) << c.race << "/" << c.hull;
    EXPECT_EQ(hull_slot_max_count(4, 11, 3), 18);
    TervTipus t{};
    t.tAlap = 7;
    t.tEredetiTulaj = 1;
    EXPECT_STREQ(design_slot_kind(t, 6), "-ombined pod ");
    EXPECT_STREQ(design_slot_kind(t, 1), "-yperdrive   ");
    // A slot past the hull's last gives an empty text, not a null pointer, which STREQ would tell
    // apart.
    EXPECT_STREQ(design_slot_kind(t, 7), "");
}

TEST_F(DesignStatsTest, SlotAcceptsDevelopedPartsOfItsKind)
{
    develop(2, {57, 61, 33});
    Talalmanyok[58].rProjectAllapot[2] = STATE_AVAILABLE;
    // The first three arguments are hull, part and slot; the fourth is the state the part must
    // have reached for the empire in the fifth. Part 58 is merely available, so it passes with 3
    // and fails with 5.
    EXPECT_TRUE(slot_allows_equipment(5, 57, 1, 5, 2, 1));
    EXPECT_FALSE(slot_allows_equipment(5, 58, 1, 5, 2, 1)) << "not developed";
    EXPECT_TRUE(slot_allows_equipment(5, 58, 1, 3, 2, 1));
    EXPECT_FALSE(slot_allows_equipment(5, 61, 1, 5, 2, 1)) << "hull 5 slot 1 takes drives 57..59";
    EXPECT_TRUE(slot_allows_equipment(9, 61, 1, 5, 2, 1));
    EXPECT_FALSE(slot_allows_equipment(5, 57, 2, 5, 2, 1)) << "radar slot";
    EXPECT_FALSE(slot_allows_equipment(5, 57, 9, 5, 2, 1)) << "no such slot";
    EXPECT_FALSE(slot_allows_equipment(19, 162, 1, 5, 2, 1));
    alltankinv = 1;
    // Part 162 has not been developed by empire 2; alltankinv alone lets it in.
    EXPECT_TRUE(slot_allows_equipment(19, 162, 1, 5, 2, 1));
}

TEST_F(DesignStatsTest, StatisticsFromHullAndParts)
{
    PlayerFaj[3] = 1;
    part(9, 1000, 500, 40, 1, 2); // hull 9 unit type
    part(17, 10, 5, 1, 6);        // laser
    part(50, 20, 4, 0, 6);        // shield
    part(58, 30, 3);
    part(57, 30, 3);
    part(34, 5, 1);
    part(30, 5, 1, 0, 1, 3); // cargo
    // Drives sit in slots 1 and 4 and shields in slots 5 and 7, to show how repeated kinds of part
    // are treated. Seven slots are filled, yet tHanyPod is 8, so it is not the number of filled
    // slots.
    int d = hull_design(3, 9, {{58, 1}, {34, 1}, {17, 4}, {57, 1}, {50, 6}, {30, 1}, {50, 1}});
    update_design_stats(3, d, false, true);
    const TervTipus& t = Tervek[3][d];
    EXPECT_EQ(t.tTipus, 1);
    EXPECT_EQ(t.tAlapTalalmany, 9);
    EXPECT_EQ(t.tHanyPod, 8);
    // Price and time take each part as often as its slot holds it: four lasers cost 4 * 10 = 40
    // and six shields 6 * 20 = 120.
    EXPECT_EQ(t.tAr, 1000 + 30 + 5 + 40 + 30 + 120 + 5 + 20);
    EXPECT_EQ(t.tGyartasIdo, 500 + 3 + 1 + 20 + 3 + 24 + 1 + 4);
    EXPECT_EQ(t.tEro, 40);
    // base 40 + lasers 4; two shield slots of part 50 add 0.3 x 44 = 13 each, whatever their counts
    EXPECT_EQ(t.tHP, 44 + 13 + 13);
    // The hull carries 2 ground units and the cargo part 3 more.
    EXPECT_EQ(t.tMaxTank, 5);
    EXPECT_FLOAT_EQ(t.tSebesseg, 0.08f) << "the last drive slot wins";
    EXPECT_EQ(t.tRadar, 2);
    TervTipus& m = Tervek[3][d];
    m.tAr = 500;
    m.tHanyPod = 0;
    std::memset(m.tPodTalalmany, 0, sizeof m.tPodTalalmany);
    m.tPodTalalmany[1] = 17;
    m.tPodDarab[1] = 12; // 120
    // With false at the end the price set by hand is the base: 500 + 12 * 10 = 620. Reading the
    // hull's record again would have given 1120.
    update_design_stats(3, d, false, false);
    EXPECT_EQ(m.tAr, 620);
}

TEST_F(DesignStatsTest, RaceTwoShipsAreFasterAndGroundUnitsUseTheirTable)
{
    PlayerFaj[2] = 2;
    int ship = hull_design(2, 5, {});
    int tank = hull_design(2, 21, {});
    update_design_stats(2, ship, false, true);
    update_design_stats(2, tank, false, true);
    // The design has no drive in any slot, so this speed does not come from a fitted part.
    EXPECT_FLOAT_EQ(Tervek[2][ship].tSebesseg, 0.08f);
    EXPECT_EQ(Tervek[2][tank].tTipus, 2);
    EXPECT_FLOAT_EQ(Tervek[2][tank].tSebesseg, 0.06f);
    EXPECT_EQ(Tervek[2][tank].tAlapTalalmany, 147);
}

TEST_F(DesignStatsTest, ArmourAndBoosterAddShareOfTheBaseOncePerSlot)
{
    part(6, 0, 0, 100);
    part(37, 0, 0, 0, 3);
    part(17, 0, 0, 0, 5);
    // The two empty pairs leave slots 1 and 2 free, so the laser sits in slot 3 and two of part 37
    // in slot 4.
    int d = hull_design(1, 6, {{0, 0}, {0, 0}, {17, 1}, {37, 2}});
    update_design_stats(1, d, false, true);
    // One laser gives 10, and a quarter of that is 2.5, cut to 2. The slot's count of two does not
    // double it.
    EXPECT_EQ(Tervek[1][d].tEro, 10 + 2) << "a quarter of the attack, truncated";
    EXPECT_EQ(Tervek[1][d].tHP, 100);
}

TEST_F(DesignStatsTest, AutomaticFitPicksBestDevelopedPart)
{
    PlayerFaj[2] = 1;
    develop(2, {57, 58, 59, 33, 17, 18, 65, 26, 27});
    // The parts allow nine to a slot, so the smaller counts found below come from the hull's
    // slots.
    for (int p : {57, 58, 59, 33, 17, 18, 65, 26, 27}) part(p, 1, 1, 0, 9);
    // The preference is looked up by race and not by empire: empire 2 plays race 1 here.
    Talalmanyok[57].preference[1] = 5;
    Talalmanyok[58].preference[1] = 5; // equal: the higher number wins
    Talalmanyok[59].preference[1] = 1;
    Talalmanyok[17].preference[1] = 3;
    Talalmanyok[18].preference[1] = 2;
    int d = hull_design(2, 5, {});
    check_design_parts(2, d, false);
    const TervTipus& t = Tervek[2][d];
    // Parts 57 and 58 tie at 5 and the higher number is taken; 59 is higher still but has a
    // preference of just 1.
    EXPECT_EQ(t.tPodTalalmany[1], 58);
    EXPECT_EQ(t.tPodDarab[1], 1) << "the slot holds one";
    EXPECT_EQ(t.tPodTalalmany[2], 33);
    EXPECT_EQ(t.tPodTalalmany[3], 17);
    EXPECT_EQ(t.tPodDarab[3], 3);
    // Rocket part 65 is developed, so the empty slot is owed to the rule for race 1 and not to a
    // missing invention.
    EXPECT_EQ(t.tPodTalalmany[4], 0) << "race 1 is denied rockets without the variant";
    int g = hull_design(2, 7, {});
    check_design_parts(2, g, false);
    EXPECT_NE(Tervek[2][g].tPodTalalmany[5], 26) << "no heavy guns without the variant";
    EXPECT_NE(Tervek[2][g].tPodTalalmany[5], 27);
}

// The developer's story 908 puts every empire's default designs back and fits their parts
// again from what the empire has developed.
TEST_F(DesignStatsTest, TheRefitStoryFitsTheDefaultDesignsPartsAgain)
{
    PlayerFaj[2] = 1;
    develop(2, {58, 33});
    for (int p : {58, 33}) part(p, 1, 1, 0, 9);
    Talalmanyok[58].preference[1] = 5;
    while (DesignCount[2] < 3) new_design(2, 0);
    // Spoils the design's hull, so that finding hull 5 afterwards proves the default was put back.
    Tervek[2][3].tAlap = 9;
    start_story(908, true);
    // One pass of the dispatcher must do the whole refit and end the story, as the last check
    // shows.
    run_story_dispatcher(true);
    const TervTipus& t = Tervek[2][3];
    EXPECT_EQ(t.tAlap, 5) << "slot 3 is the standard destroyer again";
    EXPECT_EQ(t.tPodTalalmany[1], 58);
    EXPECT_EQ(t.tPodTalalmany[2], 33);
    EXPECT_FALSE(is_story_active(908, false));
}

TEST_F(DesignStatsTest, ProductionCapacity)
{
    Bolygok[1].pGazdagsag = 100;
    Bolygok[1].pTulaj = 3;
    PlayerFaj[3] = 5;
    // Race 5 gets a quarter more: 100 becomes 125. The first special lifts this to 145; the second
    // then sets 140 in its place instead of adding to it.
    EXPECT_EQ(planet_production_capacity(1), 125);
    Bolygok[1].pSpecials[2] = 3130;
    EXPECT_EQ(planet_production_capacity(1), 145);
    Bolygok[1].pSpecials[3] = 2331;
    EXPECT_EQ(planet_production_capacity(1), 140) << "the later rule overrides";
    multiplayer_game = 1;
    // In a network game the specials, still set, do not count, and the race's quarter alone
    // remains.
    EXPECT_EQ(planet_production_capacity(1), 125);
    multiplayer_game = 0;
    Bolygok[2].pGazdagsag = 75;
    PlayerFaj[EN] = 1;
    EXPECT_EQ(planet_production_capacity(2), 75) << "an unowned planet counts the local race";
}

TEST_F(DesignStatsTest, RadarFigures)
{
    // Empires 3 and 4 get the same setting, so their different radar factors come from the
    // alliance on the next lines.
    PlayerKi[3] = 0;
    PlayerKi[4] = 0;
    Viszony[4][1].vSzovetsegiAllapot = 5;
    develop(1, {33, 34});
    develop(2, {33});
    int level = update_empire_tech_factors();
    EXPECT_EQ(level, 2);
    EXPECT_FLOAT_EQ(EmpireTechFactors[1].f[1], 40);
    // The squares are kept in tables of their own and must match the plain values: 40 * 40 = 1600,
    // and 1.5 * 1.5 = 2.25 below.
    EXPECT_FLOAT_EQ(EmpireTechFactorsSquared[1].f[1], 1600);
    EXPECT_FLOAT_EQ(EmpireTechFactors[2].f[1], 40) << "empire 2 gains a level";
    EXPECT_FLOAT_EQ(EmpireTechFactors[3].f[1], 0);
    EXPECT_FLOAT_EQ(RadarFactor[1], 1.0f);
    EXPECT_FLOAT_EQ(RadarFactor[3], 1.5f);
    EXPECT_FLOAT_EQ(RadarFactorSquared[3], 2.25f);
    EXPECT_FLOAT_EQ(RadarFactor[4], 1.0f) << "allied with a human";
    EXPECT_FLOAT_EQ(EmpireTechFactors[0].f[1], 40);
}

TEST_F(DesignStatsTest, NewHullInventionBringsADefaultDesign)
{
    PlayerFaj[1] = 1;
    std::strcpy(Talalmanyok[6].name, "Corvette");
    part(6, 500, 50, 10);
    develop(1, {57, 17});
    part(57, 5, 5, 0, 1);
    part(17, 7, 7, 1, 9);
    Talalmanyok[17].preference[1] = 1;
    // Part 6 is a hull, so its invention adds a design with the invention's name and fits the
    // developed parts into it.
    unlock_invention_designs(1, 6);
    ASSERT_EQ(DesignCount[1], 1);
    const TervTipus& t = Tervek[1][1];
    EXPECT_STREQ(t.tNev, "Corvette");
    EXPECT_EQ(t.tAlap, 6);
    EXPECT_EQ(t.tPodTalalmany[1], 57);
    EXPECT_EQ(t.tPodTalalmany[3], 17);
    // The laser allows nine, but the slot holds five; the price is therefore 500 + 5 + 5 * 7 =
    // 540.
    EXPECT_EQ(t.tPodDarab[3], 5);
    EXPECT_EQ(t.tAr, 500 + 5 + 35);
    unlock_invention_designs(1, 33);
    EXPECT_EQ(DesignCount[1], 1) << "not a hull";
}

} // namespace
