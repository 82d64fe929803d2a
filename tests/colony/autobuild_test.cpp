// The computer auto-build: list files, each planet's proposal and the placement per empire.
#include "colony_fixture.h"

#include <string>

using namespace colony_test;

namespace {

// Lines without a leading colon are skipped, names are matched with their case, and unknown names
// are dropped. In the second case GUN, :gun and :NOPE all vanish and only the trade port, 16,
// stays. In the first case :END closes the list, so the bank behind it is not read.
TEST(AutoBuildLists, ReadingAListFile)
{
    std::string sixty = ":x\r\n:5\r\n:7\r\n";
    for (int i = 0; i < 60; ++i) sixty += ":BANK\r\n";
    struct Case {
        std::string text;
        bool ok;
        int threshold, score;
        std::vector<int> entries;
        // clang-format off
    } cases[] = {
        {":Name\r\n:8\r\n:40\r\n:POWER_PLANTS\r\n:GUN\r\n:END\r\n:BANK\r\n", true, 8, 40, {1, 9}},
        {"notes\n:Name\n:8\n:40\nGUN\n:gun\n:NOPE\n:TRADE_PORT", true, 8, 40, {16}},
        {":Name\r\n:POWER_PLANTS\r\n:GUN\r\n", false, 0, 0, {}},    // no numbers in the header
        {":Name\r\n:0\r\n:40\r\n:GUN\r\n", false, 0, 0, {}},         // a threshold that divides by 0
        {":Name\r\n:-3\r\n:40\r\n:GUN\r\n", false, 0, 0, {}},
        {":Name\r\n:8\r\n", false, 0, 0, {}},                        // the header ends the file
        {"", false, 0, 0, {}},
        {sixty, true, 5, 7, std::vector<int>(50, 15)},              // 50 entries at most
    };
    // clang-format on
    for (const Case& c : cases) {
        AutoBuildList list;
        // A value no case expects. A refused file must leave 0 here, not what the list held
        // before.
        list.NeedThreshold = 99;
        EXPECT_EQ(parse_autobuild_list(c.text.data(), c.text.size(), list), c.ok) << c.text;
        EXPECT_EQ(list.NeedThreshold, c.threshold) << c.text;
        EXPECT_EQ(list.ListScore, c.score) << c.text;
        std::vector<int> entries;
        // Entries count from 1 and a 0 ends them. The bound is for a list filled to its last
        // place, which may have no 0 to stop at.
        for (int k = 1; k <= AUTOBUILD_ENTRIES && list.Entries[k]; ++k) entries.push_back(list.Entries[k]);
        EXPECT_EQ(entries, c.entries) << c.text;
    }
}

// Every test starts with list 1 asking for one gun, category 9. Tests with several cases call
// SetUp again in their loop, because a proposal left by one case would otherwise compete with the
// next.
class AutoBuild : public ColonyTest {
protected:
    void SetUp() override
    {
        ColonyTest::SetUp();
        set_list({9});
        compute_type_row_strengths();
    }
    // The whole list is replaced, so a shorter one leaves no entries of a longer one behind it.
    // The scores expected below rest on the default threshold and score.
    static void set_list(std::initializer_list<int> entries, int threshold = 8, int score = 40)
    {
        AutoBuildList& l = AutoBuildLists[1];
        l = AutoBuildList{};
        l.NeedThreshold = threshold;
        l.ListScore = score;
        int k = 0;
        for (int e : entries) l.Entries[++k] = e;
    }
    // A working colony with power to spare, following list 1.
    static void base(int planet, int priority = 2)
    {
        colony(planet, OWNER, 100000);
        Bolygok[planet].pAutoBuild = 1;
        Bolygok[planet].pPrioritas = static_cast<uint8_t>(priority);
        // Hub and fusion plant make 600 power each, 1200 together; the shortage test uses up
        // exactly that.
        put(planet, 1);
        put(planet, 52);
    }
    // Evaluates first, since the proposal works from the planet's fresh capacities and power. What
    // comes back is the empire's one standing proposal, which this does not clear: it can belong
    // to a planet asked about earlier.
    static AutoBuildProposal propose(int planet)
    {
        ColonyCapacities c = evaluate(planet);
        int32_t targets[20] = {};
        autobuild_proposal(planet, c, targets);
        return AutoBuildProposals[OWNER];
    }
    static void money(double amount)
    {
        // A fresh record also drops any reservation of an earlier placement. The shares are reset
        // last, when the new balance is in.
        empire_money[OWNER] = EmpireMoney{};
        empire_money[OWNER].money_balance = amount;
        reset_money_shares(true, OWNER);
    }
};

TEST_F(AutoBuild, TheListWalkStopsAtTheFirstWantedDevelopedCategory)
{
    // Two entries for power plants come before the gun, so the gun is reached only if the walk
    // passes both.
    set_list({1, 1, 9});
    base(1);
    develop(OWNER, 28);
    EXPECT_EQ(propose(1).score, 0) << "power plants wanted: a need-driven category, no need";
    Talalmanyok[BuildingType[52].bTypeRow].rProjectAllapot[OWNER] = STATE_AVAILABLE;
    AutoBuildProposal a = propose(1);
    EXPECT_EQ(a.type, 28) << "without a developed power plant the walk goes on to the gun";
    EXPECT_EQ(a.planet, 1);
    // 1,600,000 at priority 2. A power shortage at the same priority scores 40,000,000, 25 times
    // as much.
    EXPECT_EQ(a.score, 40LL * 40 * 1000);
}

TEST_F(AutoBuild, SpyCentresStopAtTwelve)
{
    struct Case {
        int centres;
        bool proposes;
    } cases[] = {{11, true}, {12, false}, {13, false}};
    for (const Case& c : cases) {
        // Without the restart the proposal made at 11 centres would still stand at 12 and pass for
        // a new one.
        SetUp();
        set_list({13});
        develop(OWNER, 26);
        base(1);
        // The limit reads this count and not the buildings: no spy centre stands on the planet in
        // any case.
        PreviousSpyCentres[OWNER] = c.centres;
        EXPECT_EQ(propose(1).type == 26, c.proposes) << c.centres << " centres";
    }
}

TEST_F(AutoBuild, PowerShortageProposesAPlantByPriority)
{
    struct Case {
        int priority;
        int64_t score;
    } cases[] = {{1, 30000000}, {2, 40000000}, {3, 50000000}};
    for (const Case& c : cases) {
        SetUp();
        base(1, c.priority);
        // Demand that only equals production already counts as a shortage; nothing has to stop
        // first. The scores rise by 10 million per priority step.
        for (int i = 0; i < 4; ++i) put(1, 19); // 1200 power wanted, 1200 made
        AutoBuildProposal a = propose(1);
        EXPECT_EQ(a.type, 52) << c.priority;
        EXPECT_EQ(a.score, c.score) << c.priority;
    }
    SetUp();
    base(1);
    for (int i = 0; i < 4; ++i) put(1, 19);
    Talalmanyok[BuildingType[52].bTypeRow].rProjectAllapot[OWNER] = STATE_AVAILABLE;
    EXPECT_EQ(propose(1).score, 0) << "no power plant developed";
}

TEST_F(AutoBuild, ConstructionsAndIdleEntriesHoldTheProposal)
{
    develop(OWNER, 28);
    base(1);
    EXPECT_EQ(propose(1).type, 28);
    // Cleared by hand, or the gun proposed a moment ago would still be returned.
    AutoBuildProposals[OWNER] = {};
    unfinished(1, 2);
    EXPECT_EQ(propose(1).score, 0) << "an unfinished building of types 1 to 51";
    SetUp();
    develop(OWNER, 28);
    base(1);
    int gun = put(1, 28);
    Buildings[1][gun].flags |= 0x20; // switched off by a human owner stays off on his planets
    // The planet changes hands before the evaluation, because on a computer planet the evaluation
    // would switch the gun on again. Inventions are kept per empire, so the new owner needs the
    // gun developed too.
    Bolygok[1].pTulaj = 1;
    develop(1, 28);
    // With two guns listed and one standing, the second entry would ask for another; only the idle
    // gun holds it back.
    set_list({9, 9});
    // The propose helper reads the computer empire's slot, but this result goes to empire 1.
    ColonyCapacities c = evaluate(1);
    int32_t targets[20] = {};
    autobuild_proposal(1, c, targets);
    EXPECT_EQ(AutoBuildProposals[1].score, 0) << "an idle gun: no second one";
}

TEST_F(AutoBuild, APlanetWithoutAHubAsksForOneAboveAllElse)
{
    develop(OWNER, 28);
    base(1);
    // Puts planet 1's gun proposal in the slot first, so the hub has something to outbid, and does
    // so with the lower priority 1.
    propose(1);
    colony(2, OWNER, 10000);
    Bolygok[2].pAutoBuild = 1;
    Bolygok[2].pPrioritas = 1;
    put(2, 52);
    AutoBuildProposal a = propose(2);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.planet, 2);
    EXPECT_EQ(a.score, 2000000000);
    colony(3, OWNER, 10000);
    Bolygok[3].pAutoBuild = 1;
    Bolygok[3].pPrioritas = 2;
    unfinished(3, 1);
    // The answer is planet 2's earlier proposal, still standing in the slot.
    EXPECT_EQ(propose(3).planet, 2) << "a hub under construction asks for nothing";
}

TEST_F(AutoBuild, NothingInTheStartMonthOrWhenSwitchedOff)
{
    develop(OWNER, 28);
    struct Case {
        int year, month, list, priority;
        bool proposes;
    } cases[] = {{2327, 3, 1, 2, false}, {2327, 4, 1, 2, true},  {2328, 3, 1, 2, true},
                 {2328, 5, 0, 2, false}, {2328, 5, 1, 0, false}, {2328, 5, 11, 2, false}};
    for (const Case& c : cases) {
        AutoBuildProposals[OWNER] = {};
        // The base colony is built anew each round; without this its hub and plant would pile up.
        reset_building_tables();
        base(1, c.priority);
        Bolygok[1].pAutoBuild = static_cast<uint8_t>(c.list);
        game_year = c.year;
        game_month = c.month;
        EXPECT_EQ(propose(1).score > 0, c.proposes) << c.year << "/" << c.month << " list " << c.list;
    }
}

TEST_F(AutoBuild, PlacementPaysWhenItCanAndWaitsOtherwise)
{
    develop(OWNER, 28);
    base(1);
    int cost = Talalmanyok[BuildingType[28].bTypeRow].unit_cost;
    ASSERT_GT(cost, 0);
    money(0);
    propose(1);
    autobuild_placement();
    // The planet saves up: the price and 100 more are set aside in share 2.
    EXPECT_DOUBLE_EQ(empire_money[OWNER].money_reserved[2], cost + 100);
    // No gun, finished or not, plus the hub and the plant of the base colony.
    EXPECT_EQ(count_planet_objects(1, 28, false) + BuildingUsed[1], 2) << "nothing built";

    money(1000000);
    double before = available_money(OWNER, 2);
    ASSERT_GE(before, cost);
    propose(1);
    autobuild_placement();
    EXPECT_EQ(BuildingUsed[1], 3);
    // Exactly the price has left the share, and the reservation stays at 0, so the building is not
    // charged twice.
    EXPECT_DOUBLE_EQ(available_money(OWNER, 2), before - cost);
    EXPECT_DOUBLE_EQ(empire_money[OWNER].money_reserved[2], 0);
    EXPECT_EQ(Bolygok[1].pAutoBuildOsszegyultPrioritas, 0);
}

TEST_F(AutoBuild, AFullSurfaceMakesThePlanetWait)
{
    colony(3, OWNER, 100000);
    // 15 by 15 hubs, 12 apart from 16 to 184, leave no place for a gun.
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            build_on_planet(3, 1, true, static_cast<float>(16 + 12 * i), static_cast<float>(16 + 12 * j), 0);
    money(1000000);
    // Written straight into the slot as type, planet and score, so neither a list nor a developed
    // gun is needed.
    AutoBuildProposals[OWNER] = {28, 3, 1000};
    autobuild_placement();
    // The planet's gathered priority falls by the score of the proposal that found no place, from
    // 0 to -1000.
    EXPECT_EQ(Bolygok[3].pAutoBuildOsszegyultPrioritas, -1000);
    EXPECT_EQ(BuildingUsed[3], 225);
}

} // namespace
