// The spy service and the daily spy step: chances, recruitment, reports, training,
// counter intelligence, captures and every mission's outcome.
#include "spy_fixture.h"
#include "info/tutorial.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// Tests the rules of the spy service below the command layer, calling the chance, recruitment,
// fate and save functions directly or running whole days through process_spies. Agents are placed
// and sent by the fixture's helpers, and the outcome is read from the agent's record, from the
// target's tables and from the numbered reports. The developer setting dkem replaces rolls with a
// forced result where a test needs a certain outcome; elsewhere the tests check bounds. Tests that
// loop over cases call SetUp again or clear the agents, so that one case cannot colour the next.
TEST_F(SpyWorld, SuccessChanceStaysWithinItsCaps)
{
    struct Case {
        const char* why;
        int mission, ops, race, expected;
    };
    // Race 3 has the double factor and race 1 the plain one. Mission 5 shows the second cap: with
    // a base of 50 the doubled chance stops at 50 + 10 = 60, well short of the general limit of
    // 90.
    const Case cases[] = {
        {"training reaches 100", 1, 1, 1, 100},
        {"a full chance of 100 stops at 90", 2, 5, 1, 90},
        {"the double factor stops at 90", 4, 10, 3, 90},
        {"and never above base + 10", 5, 10, 3, 60},
        {"half way up the ramp", 4, 5, 1, 40},
        {"below the minimum skill: 0", 8, 4, 3, 0},
        {"open-ended: 0", 13, 5, 1, 0},
    };
    for (const Case& c : cases) {
        PlayerFaj[1] = static_cast<uint8_t>(c.race);
        // Table and count are cleared together, so each case's agent takes slot 1 again.
        std::memset(spy_table, 0, sizeof spy_table);
        spy_slot_count[1] = 0;
        int s = agent(1, c.ops);
        EXPECT_EQ(spy_mission_success_chance(1, s, c.mission, 2), c.expected) << c.why;
    }
}

// The value is the chance of slipping through, so 100 means that the agent cannot be noticed and a
// lower number means more danger.
TEST_F(SpyWorld, DetectionChanceNeedsDefendersAndFavoursUnknownAgents)
{
    int s = agent(1, 3);
    EXPECT_EQ(spy_detection_chance(1, s, 2, 2, 50, SPY_STREAM), 100) << "nobody guards";
    int guard = agent(2, 1, 30);
    // An agent guards only while on the counter-intelligence mission; merely having the skill of
    // 30 would leave the chance at 100.
    send(2, guard, SPY_MISSION_COUNTER, 0, 0, 20);
    int unknown = spy_detection_chance(1, s, 2, 2, 400, SPY_STREAM);
    // Marks the agent as known to empire 2. Nothing else changes between the two calls, so the
    // drop comes from this flag.
    spy_table[1][s].sIsmerik[2] = 1;
    int known = spy_detection_chance(1, s, 2, 2, 400, SPY_STREAM);
    EXPECT_LT(unknown, 100);
    EXPECT_LT(known, unknown) << "a known agent rolls a third";
    EXPECT_EQ(spy_detection_chance(1, s, SPY_MISSION_COUNTER, 2, 10, SPY_STREAM), 100) << "not detectable";
}

// The spy screen's estimate runs on its own generator: no game stream moves, so a machine that
// looks at the screen stays in step with one that does not.
TEST_F(SpyWorld, TheScreensEscapeEstimateLeavesTheGameStreamsAlone)
{
    int s = agent(1, 3);
    int guard = agent(2, 1, 30);
    send(2, guard, SPY_MISSION_COUNTER, 0, 0, 20);
    int32_t streams[RANDOM_STREAM_COUNT];
    // Besides the streams, the running total of the weighted pick is global too, and an estimate
    // that disturbed it would also leave a trace.
    std::memcpy(streams, RandomStreams, sizeof streams);
    int32_t pick_total = weighted_pick_total;
    // Two generators with the same start: one shows that the state moves on, the other that the
    // result can be repeated.
    uint32_t generator = 1234, again = 1234;
    int estimate = spy_escape_estimate(1, s, 2, 2, 1000, generator);
    EXPECT_EQ(std::memcmp(streams, RandomStreams, sizeof streams), 0);
    EXPECT_EQ(weighted_pick_total, pick_total);
    EXPECT_NE(generator, 1234u) << "its own state moved on";
    EXPECT_EQ(spy_escape_estimate(1, s, 2, 2, 1000, again), estimate) << "repeatable from the same state";
    EXPECT_GT(estimate, 0);
    EXPECT_LT(estimate, 100);
    // It estimates what the game's own roll does.
    int on_stream = spy_detection_chance(1, s, 2, 2, 1000, SPY_STREAM);
    // Both figures come from random samples on different generators, so they may differ by a few
    // points; 8 is the tolerance.
    EXPECT_NEAR(estimate, on_stream, 8);
    uint32_t g = 5;
    EXPECT_EQ(spy_escape_estimate(1, s, SPY_MISSION_COUNTER, 2, 10, g), 100) << "not detectable";
}

TEST_F(SpyWorld, RecruitsNeverForbiddenRacesAndFillsGapsFirst)
{
    std::set<int> races;
    for (int i = 0; i < 300; ++i) {
        int s = recruit_spy(3);
        // The slot is used as an index right below, so a refusal has to end the test here.
        ASSERT_GE(s, 1);
        races.insert(spy_table[3][s].sFaj);
        EXPECT_GE(spy_table[3][s].sRang, 1);
        EXPECT_LE(spy_table[3][s].sRang, 20);
        // Freed in each round, so 300 recruits pass through one slot and the count stays at 1.
        spy_table[3][s].sStatusz = SPY_FREE;
    }
    for (int r : {5, 9, 10, 11, 12}) EXPECT_EQ(races.count(r), 0u) << "race " << r;
    EXPECT_EQ(spy_slot_count[3], 1) << "a freed slot is taken again";
    // Starts empire 4 from nothing. Slots must then be handed out in order from 1 until the
    // service is full.
    std::memset(spy_table[4], 0, sizeof spy_table[4]);
    for (int i = 1; i <= SPY_SLOTS; ++i) EXPECT_EQ(recruit_spy(4), i);
    KemTipus before[SPY_SLOTS + 1];
    // Copies the whole row, slot 0 included, to show that a refused recruit changes no one.
    std::memcpy(before, spy_table[4], sizeof before);
    EXPECT_EQ(recruit_spy(4), -1) << "a full service";
    EXPECT_EQ(std::memcmp(before, spy_table[4], sizeof before), 0);
    // One gap in a full service: the recruit has to take slot 5 rather than be refused.
    spy_table[4][5].sStatusz = SPY_FREE;
    EXPECT_EQ(recruit_spy(4), 5);
}

TEST_F(SpyWorld, TheFiftyFirstReportDropsTheOldest)
{
    // The list holds 50. Report 51 pushes out the first and moves the rest down, so index 0 shows
    // agent 2 and index 49 agent 51.
    for (int i = 1; i <= 51; ++i) add_spy_report(12, i, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(KemHanyBeszolas, 50);
    EXPECT_EQ(spy_reports[0].Kem, 2);
    EXPECT_EQ(spy_reports[49].Kem, 51);
    EXPECT_EQ(last_spy_event.Kem, 51);
}

TEST_F(SpyWorld, NewGameGivesOneAgentToEveryEmpireButRaceFive)
{
    PlayerFaj[3] = 5;
    // Switched on beforehand, so that the check below proves that starting a game switches story
    // missions off.
    spy_missions[17].mEnabled = 1;
    set_up_spies_for_new_game();
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        EXPECT_EQ(spy_slot_count[e], e == 3 ? 0 : 1) << e;
        EXPECT_EQ(hired_spy_count[e], e == 3 ? 0 : 1) << e;
    }
    for (int m = FIRST_STORY_SPY_MISSION; m <= SPY_MISSIONS; ++m) EXPECT_EQ(spy_missions[m].mEnabled, 0) << m;
    EXPECT_EQ(spy_missions[2].mEnabled, 1);
}

TEST_F(SpyWorld, TrainingEndsWithItsLevelsExperienceAndAReport)
{
    int s = agent(1, 1, 1, 1, 2);
    // The fifth argument is the training level, 3, and the length is two days, so the agent must
    // still be away after the first.
    send(1, s, SPY_MISSION_TRAINING, 0, 3, 2);
    days(1);
    EXPECT_EQ(spy_table[1][s].sStatusz, SPY_ON_MISSION) << "one day left";
    // Taken after the first day, so the difference covers only the day on which the training ends.
    int xp = spy_table[1][s].sXP;
    days(1);
    const KemTipus& k = spy_table[1][s];
    EXPECT_EQ(k.sStatusz, SPY_READY);
    EXPECT_EQ(k.sKuldetes, 0);
    // The gain is rolled between half and all of the experience of level 3.
    EXPECT_GE(k.sXP - xp, spy_training_xp[3] / 2);
    EXPECT_LE(k.sXP - xp, spy_training_xp[3]);
    const KemBeszolasTipus* r = last_report(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->MitSzolBe, 4);
    EXPECT_EQ(r->Sikeres, 1);
    // The experience lifts the level on the next day.
    days(1);
    EXPECT_GT(spy_table[1][s].sRang, 2);
    EXPECT_GT(spy_table[1][s].sSzetoszthato, 0);
}

// A day's step raises an agent through every level its experience reaches (up to 20), with
// three points to spend and a report for each.
TEST_F(SpyWorld, ExperienceRaisesEveryLevelReachedInOneDay)
{
    struct Case {
        const char* why;
        int level, xp, rank;
    } cases[] = {
        {"one short of level 3", 2, 1999, 2},
        {"level 3 reached", 2, 2000, 3},
        {"past levels 3 and 4 at once", 2, 3600, 4},
        {"no level above 20", 19, 200000, 20},
    };
    for (const Case& c : cases) {
        // A fresh world per case also empties the report list, which is counted further down.
        SetUp();
        int s = agent(1, 1, 1, 1, c.level);
        spy_table[1][s].sXP = c.xp;
        const int points = spy_table[1][s].sSzetoszthato;
        days(1);
        // With 3600 experience a level 2 agent reaches level 4: two levels, so 6 points and two
        // reports. At 1999 it gains nothing, being one short.
        const int gained = c.rank - c.level;
        EXPECT_EQ(spy_table[1][s].sRang, c.rank) << c.why;
        EXPECT_EQ(spy_table[1][s].sSzetoszthato, points + 3 * gained) << c.why;
        int reports = 0;
        for (int i = 0; i < KemHanyBeszolas; ++i) reports += spy_reports[i].MiTortent == 12;
        EXPECT_EQ(reports, gained) << c.why;
        TearDown();
    }
    // The loop ends with a TearDown, and the framework will call one more, so a world is set up
    // for it.
    SetUp();
}

TEST_F(SpyWorld, CounterIntelligenceNeverEndsByItself)
{
    int s = agent(2, 1, 10);
    send(2, s, SPY_MISSION_COUNTER, 0, 0, 20);
    // Five times the length of the mission. The remaining time must not even have started to run
    // down.
    days(100);
    EXPECT_EQ(spy_table[2][s].sStatusz, SPY_ON_MISSION);
    EXPECT_EQ(spy_table[2][s].sIdoHatra, 20 * SPY_TIME_PER_DAY);
    EXPECT_EQ(spy_mission_success_chance(2, s, SPY_MISSION_COUNTER, 0), 0);
}

TEST_F(SpyWorld, CaptureTableByShareOfTheFight)
{
    struct Case {
        int p, known_by, expected;
    };
    // The cases sit on the borders. Up to 44 gives 2, from 45 to 51 gives 3 and from 52 gives 4.
    // Being known by 3 or more turns the middle band into 1 but changes nothing at 44 or 100.
    const Case cases[] = {{0, 0, 2}, {44, 5, 2}, {45, 0, 3}, {51, 2, 3}, {48, 3, 1}, {52, 0, 4}, {100, 8, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(spy_capture_outcome(c.p, c.known_by), c.expected) << "p " << c.p << " known by " << c.known_by;
}

TEST_F(SpyWorld, AGuardCatchesAnAgentAndAComputerCaptorDecidesAtOnce)
{
    // The forced capture of the developer setting: the fight's rolls do not matter.
    dkem = 2;
    int guard = agent(2, 1, 20, 20);
    send(2, guard, SPY_MISSION_COUNTER, 0, 0, 20);
    int s = agent(1, 5);
    // The last argument puts the capture check on the first day of a ten-day mission, so one day
    // is enough to be caught.
    send(1, s, 2, 2, 0, 10, true);
    days(1);
    const KemTipus& k = spy_table[1][s];
    EXPECT_NE(k.sStatusz, SPY_MISSING) << "the computer captor decided the same day";
    EXPECT_NE(k.sStatusz, SPY_ON_MISSION);
    EXPECT_EQ(k.sKuldetes, 0);
    EXPECT_EQ(k.sIsmerik[2], 1);
    // Each caught agent adds 2000 to the captor's grievance against the owner, which started at 0.
    EXPECT_EQ(Viszony[2][1].vLebukottKemek, 2000);
    const KemBeszolasTipus* r = last_report(1);
    ASSERT_NE(r, nullptr) << "the local owner hears of it";
    EXPECT_EQ(r->MitSzolBe, 2);
    // The computer's choice is rolled, so any of three reports will do: 15 let go, 17 executed or
    // 18 sent home.
    EXPECT_NE(last_report(15)   ? last_report(15)
              : last_report(17) ? last_report(17)
                                : last_report(18),
              nullptr)
        << "and of the captor's decision";
}

TEST_F(SpyWorld, AHumanCaptorHoldsTheAgentUntilItDecides)
{
    dkem = 2;
    // The local player becomes the captor and the agent's owner a computer, because only then does
    // the report that asks for a decision reach this screen.
    EN = 2;
    PlayerKi[2] = 1;
    PlayerKi[1] = 2;
    int guard = agent(2, 1, 20, 20);
    send(2, guard, SPY_MISSION_COUNTER, 0, 0, 20);
    int s = agent(1, 5);
    send(1, s, 2, 2, 0, 10, true);
    // Far longer than the ten-day mission: neither the countdown nor the daily step may free a
    // held agent.
    days(30);
    EXPECT_EQ(spy_table[1][s].sStatusz, SPY_MISSING);
    const KemBeszolasTipus* r = last_report(3);
    ASSERT_NE(r, nullptr) << "the captor's player is asked";
    // The report names the owner and the slot, the two numbers that decide_spy_fate needs to find
    // the agent again.
    EXPECT_EQ(r->CelBirodalom, 1);
    EXPECT_EQ(r->Cel, s);
    decide_spy_fate(2, 1, 1, s);
    EXPECT_EQ(spy_table[1][s].sStatusz, SPY_READY);
}

TEST_F(SpyWorld, ARelationMeasureSaturates)
{
    dkem = 2;
    // 32000 + 2000 = 34000 does not fit into 16 bits. Without the limit at 32767 the sum would
    // wrap to a negative number and read as goodwill.
    Viszony[2][1].vLebukottKemek = 32000;
    int guard = agent(2, 1, 20, 20);
    send(2, guard, SPY_MISSION_COUNTER, 0, 0, 20);
    int s = agent(1, 5);
    send(1, s, 2, 2, 0, 10, true);
    days(1);
    EXPECT_EQ(Viszony[2][1].vLebukottKemek, INT16_MAX);
}

TEST_F(SpyWorld, ADoubleAgentSentAgainstItsMasterComesHome)
{
    int guard = agent(1, 1, 20, 20);
    send(1, guard, SPY_MISSION_COUNTER, 0, 0, 20);
    int s = agent(2, 50);
    // The agent belongs to empire 2 but works for empire 1, the very empire it is sent against.
    spy_table[2][s].sKinekKettosKem = 1;
    send(2, s, 2, 1, 0, 10, true);
    days(1);
    const KemTipus& k = spy_table[2][s];
    // Home after one day of ten: meeting its master ends the mission instead of leading to a
    // capture.
    EXPECT_EQ(k.sStatusz, SPY_READY);
    EXPECT_EQ(k.sKuldetes, 0);
    EXPECT_EQ(Viszony[1][2].vLebukottKemek, 0) << "no relation change";
    const KemBeszolasTipus* r = last_report(7);
    ASSERT_NE(r, nullptr) << "its master, the local player, hears of it";
    EXPECT_EQ(r->MitSzolBe, 4);
}

// Every fate a captor can decide for a caught agent of empire 1 (the local player, who hears of
// each): 1 let go, 2 taken into the captor's service, 3 sent home as the captor's double agent,
// 4 and 6 executed, 5 sent home. Only a player empire (1 to 8) can run an agent: a trader that
// takes one in executes it, and one that turns it leaves it nobody's double agent.
TEST_F(SpyWorld, EveryFateOfACaughtAgent)
{
    // The first number above the player empires; it can hold an agent but has no service to put
    // one in.
    constexpr int TRADER = 9;
    struct Case {
        const char* why;
        int captor, decision, master_before;
        int status, master, report;
        bool changes_service;
    } cases[] = {
        {"let go", 3, 1, 0, SPY_READY, 0, 15, false},
        {"into the captor's service", 3, 2, 0, SPY_FREE, 0, 16, true},
        {"a trader cannot take it: executed", TRADER, 2, 0, SPY_FREE, 0, 17, false},
        {"turned: it works for its captor", 3, 3, 0, SPY_READY, 3, 18, false},
        {"turned again: the new captor is its master", 4, 3, 3, SPY_READY, 4, 18, false},
        {"turned by a trader: nobody's double agent", TRADER, 3, 0, SPY_READY, 0, 18, false},
        {"executed", 3, 4, 0, SPY_FREE, 0, 17, false},
        {"sent home", 3, 5, 0, SPY_READY, 0, 18, false},
        {"sent home keeps an earlier master", 3, 5, 4, SPY_READY, 4, 18, false},
        {"executed, the other way", 3, 6, 0, SPY_FREE, 0, 17, false},
    };
    for (const Case& c : cases) {
        SetUp();
        const int s = agent(1, 5);
        // The capture is written by hand, and the captor is passed to decide_spy_fate as an
        // argument.
        spy_table[1][s].sStatusz = SPY_MISSING;
        spy_table[1][s].sKinekKettosKem = static_cast<uint8_t>(c.master_before);
        decide_spy_fate(c.captor, c.decision, 1, s);
        EXPECT_EQ(spy_table[1][s].sStatusz, c.status) << c.why;
        EXPECT_EQ(int(spy_table[1][s].sKinekKettosKem), c.master) << c.why;
        // Only player empires have a spy table: a trader's service never changes.
        const int captor_slots = c.captor <= MAX_PLAYER_EMPIRES ? spy_slot_count[c.captor] : 0;
        EXPECT_EQ(captor_slots, c.changes_service ? 1 : 0) << c.why;
        const KemBeszolasTipus* r = last_report(c.report);
        ASSERT_NE(r, nullptr) << c.why;
        EXPECT_EQ(r->Kem, s) << c.why;
        EXPECT_EQ(r->CelBirodalom, c.captor) << c.why;
        EXPECT_EQ(KemHanyBeszolas, 1) << c.why << ": one report";
    }
}

TEST_F(SpyWorld, TurningAnAgentIntoAFullServiceExecutesIt)
{
    // Fills every slot of empire 3, leaving no place for the agent it wants to take over.
    for (int i = 0; i < SPY_SLOTS; ++i) agent(3, 1);
    int s = agent(1, 1);
    spy_table[1][s].sStatusz = SPY_MISSING;
    decide_spy_fate(3, 2, 1, s);
    // The old slot is freed whether the agent dies or changes sides. Only the captor's count and
    // report 17 tell the two apart.
    EXPECT_EQ(spy_table[1][s].sStatusz, SPY_FREE);
    EXPECT_EQ(spy_slot_count[3], SPY_SLOTS);
    ASSERT_NE(last_report(17), nullptr);
    // With room the agent changes sides.
    int t = agent(1, 1);
    spy_table[1][t].sStatusz = SPY_MISSING;
    decide_spy_fate(4, 2, 1, t);
    EXPECT_EQ(spy_table[1][t].sStatusz, SPY_FREE);
    EXPECT_EQ(spy_slot_count[4], 1);
    EXPECT_EQ(spy_table[4][1].sStatusz, SPY_READY);
}

// Each mission, forced to succeed by the developer setting, has its effect.
TEST_F(SpyWorld, EachMissionHasItsEffect)
{
    struct Case {
        const char* why;
        int mission, target, cel;
        std::function<void()> prepare;
        std::function<void(const KemBeszolasTipus&)> check;
    };
    // Gives empire 2 three finished inventions: the number that empire info has to report, and
    // something for the invention missions to find.
    auto developed_by_2 = [] {
        for (int i : {6, 18, 30}) Talalmanyok[i].rProjectAllapot[2] = STATE_DEVELOPED;
    };
    std::vector<Case> cases = {
        {"empire info counts", 2, 2, 0, developed_by_2,
         [](const KemBeszolasTipus& r) {
             EXPECT_EQ(r.BeszolasParam1, 3);
             EXPECT_EQ(r.BeszolasParam2, 6000);
             EXPECT_EQ(r.BeszolasParam4, 3);
         }},
        {"planet info", 3, 2, 0, [] {},
         [](const KemBeszolasTipus& r) {
             ASSERT_GE(r.BeszolasParam1, 1);
             EXPECT_EQ(Bolygok[r.BeszolasParam1].pFelderites[1], 1);
         }},
        {"invention info", 4, 2, 0, developed_by_2,
         [](const KemBeszolasTipus& r) {
             ASSERT_GE(r.BeszolasParam1, 1);
             // One flat array of nine entries per spying empire: spy 1 on target 2 is entry 1 * 9
             // + 2 = 11.
             EXPECT_EQ(Talalmanyok[r.BeszolasParam1].rKemkedeshezIsmeri[1 * 9 + 2], 1);
         }},
        {"credits from a computer: at least 2000", 5, 2, 0, [] { give_money(2, 0); },
         [](const KemBeszolasTipus& r) {
             EXPECT_EQ(r.Sikeres, 1);
             // The target has no money at all, so this amount cannot come out of its balance; a
             // computer always yields at least 2000.
             EXPECT_GE(r.BeszolasParam1, 2000);
             EXPECT_GE(empire_money[1].money_balance, 100000 + 2000);
         }},
        {"credits from a human below 100 fail", 5, 2, 0,
         [] {
             // Made human, the target loses that minimum, and 99 is one credit too few for a
             // theft.
             PlayerKi[2] = 1;
             give_money(2, 99);
         },
         [](const KemBeszolasTipus& r) {
             EXPECT_EQ(r.Sikeres, 0);
             EXPECT_EQ(empire_money[2].money_balance, 99);
         }},
        {"credits from negative money fail", 5, 2, 0, [] { give_money(2, -5000); },
         [](const KemBeszolasTipus& r) {
             // Empire 2 is still a computer here: debt rules out the theft even where an empty
             // treasury does not.
             EXPECT_EQ(r.Sikeres, 0);
             EXPECT_EQ(empire_money[1].money_balance, 100000);
         }},
        {"building sabotage", 6, 2, 0, [] { build_on_planet(2, 3, true, 5, 5, 0); },
         [](const KemBeszolasTipus& r) {
             EXPECT_EQ(r.BeszolasParam1, 2);
             EXPECT_EQ(count_planet_objects(2, 3, false), 0);
         }},
        {"building sabotage with nothing to hit", 6, 2, 0, [] {},
         [](const KemBeszolasTipus& r) {
             EXPECT_EQ(r.Sikeres, 0);
             // 999 in this parameter marks a mission that found nothing to act on; the hunt below
             // uses the same number.
             EXPECT_EQ(r.BeszolasParam5, 999);
         }},
        {"ship sabotage", 7, 2, 0,
         [] {
             int d = new_design(2, 2);
             Tervek[2][d].tAlapTalalmany = 7;
             add_ship_entry(create_fleet("F", 2, 0, 0, 0, 0), d);
         },
         [](const KemBeszolasTipus& r) {
             EXPECT_EQ(r.BeszolasParam2, 7);
             EXPECT_EQ(ShipList[r.BeszolasParam1].design, ENTRY_FREE);
         }},
        {"invention theft", 8, 2, 0, developed_by_2,
         [](const KemBeszolasTipus& r) {
             ASSERT_GE(r.Cel, 1);
             EXPECT_EQ(Talalmanyok[r.Cel].rProjectAllapot[1], STATE_DEVELOPED);
         }},
        {"revolt", 9, 2, 3, [] {},
         [](const KemBeszolasTipus& r) {
             EXPECT_EQ(r.BeszolasParam1, 3);
             EXPECT_GE(r.BeszolasParam2, 1);
             EXPECT_LE(r.BeszolasParam2, 4);
         }},
        {"hunt with no agent to hunt", 10, 2, 0, [] {},
         [](const KemBeszolasTipus& r) { EXPECT_EQ(r.BeszolasParam5, 999); }},
        {"kidnap", 11, 3, 0, [] {},
         [](const KemBeszolasTipus& r) {
             // Mission 11 cannot be ordered by a command, but an agent already on it still gets
             // its result.
             EXPECT_EQ(CsaladtagElrabolvaKiAltal[3], 1);
             EXPECT_EQ(CsaladtagElrabolvaKi[3], r.BeszolasParam1);
         }},
        {"a gone target: 997", 2, 4, 0, [] { BirodalomEl[4] = 0; },
         [](const KemBeszolasTipus& r) {
             EXPECT_EQ(r.Sikeres, 0);
             EXPECT_EQ(r.BeszolasParam5, 997);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        // SetUp clears this setting, so it has to follow it in every round.
        dkem = 1;
        c.prepare();
        int s = agent(1, 30, 1, 30);
        send(1, s, c.mission, c.target, c.cel, 1);
        days(1);
        EXPECT_EQ(spy_table[1][s].sStatusz, SPY_READY);
        const KemBeszolasTipus* r = last_report(1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Kuldetes, c.mission);
        c.check(*r);
    }
}

// Cheat mode makes the local player's own missions succeed, whatever their chance, in a
// single-player game only: a computer's agents and a network game's are left to their rolls.
TEST_F(SpyWorld, CheatModeMakesOnlyTheLocalPlayersMissionsSucceed)
{
    struct Case {
        const char* why;
        uint8_t cheat, network;
        int empire;
        bool succeeds;
    } cases[] = {
        {"no cheat mode: a mission without a chance fails", 0, 0, 1, false},
        {"cheat mode: the player's mission succeeds", 1, 0, 1, true},
        {"cheat mode leaves a computer's agents to their rolls", 1, 0, 3, false},
        {"no cheat mode in a network game", 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SetUp();
        cheat_mode = c.cheat;
        multiplayer_game = c.network;
        // Raised above the agent's 30, which makes the chance 0, so any success must come from the
        // cheat. The next SetUp restores the table.
        spy_missions[5].mMinSkill = 50; // beyond the agent's skill: no chance at all
        int s = agent(c.empire, 30, 1, 30);
        ASSERT_EQ(spy_mission_success_chance(c.empire, s, 5, 2), 0) << c.why;
        send(c.empire, s, 5, 2, 0, 1); // credits from empire 2, a computer
        const double before = empire_money[c.empire].money_balance;
        days(1);
        EXPECT_EQ(spy_table[c.empire][s].sStatusz, SPY_READY) << c.why;
        // A gain of 1000 or more stands for success, and comparing it with the expected truth also
        // catches a success that should not happen.
        EXPECT_EQ(empire_money[c.empire].money_balance >= before + 1000, c.succeeds) << c.why;
        // Reports go to the local player only, so empire 3 is judged by its money alone.
        if (c.empire == EN) {
            const KemBeszolasTipus* r = last_report(1);
            ASSERT_NE(r, nullptr) << c.why;
            EXPECT_EQ(r->Sikeres, c.succeeds ? 1 : 0) << c.why;
        }
        // TearDown does not reset cheat_mode, so it would leak into later tests.
        cheat_mode = 0;
        multiplayer_game = 0;
    }
}

TEST_F(SpyWorld, AHunterKillsAnAgentOrItEscapes)
{
    dkem = 1;
    int victim = agent(2, 1, 1, 1);
    int s = agent(1, 30, 1, 255);
    send(1, s, 10, 2, 0, 1);
    days(1);
    const KemBeszolasTipus* r = last_report(1);
    ASSERT_NE(r, nullptr);
    // The developer setting gets the hunter through, but the fight itself is still rolled, so both
    // endings are valid. An escape is marked by 998.
    if (r->Sikeres) {
        EXPECT_EQ(spy_table[2][victim].sStatusz, SPY_FREE);
        EXPECT_EQ(r->BeszolasParam1, 10);
    } else {
        EXPECT_EQ(r->BeszolasParam5, 998);
        EXPECT_NE(spy_table[2][victim].sStatusz, SPY_FREE);
    }
}

TEST_F(SpyWorld, MissionElevenIsSwitchedOffEveryDay)
{
    spy_missions[11].mEnabled = 1;
    days(1);
    EXPECT_EQ(spy_missions[11].mEnabled, 0);
}

TEST_F(SpyWorld, ApplicantsArriveForHumansAndAreHiredAtOnceByComputers)
{
    dkem = 3;
    int human_applicants = 0, computer_agents = 0;
    for (int d = 0; d < 40; ++d) {
        days(1);
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
            for (int s = 1; s <= spy_slot_count[e]; ++s) {
                const KemTipus& k = spy_table[e][s];
                if (k.sStatusz == SPY_FREE) continue;
                // Applicants are counted for the human only; a computer answers on the same day,
                // so its agents must never still carry the flag.
                if (e == 1)
                    human_applicants += k.sUjonnanJelentkezett != 0;
                else
                    EXPECT_EQ(k.sUjonnanJelentkezett, 0);
                // The same agent is counted again on each day it stays, so only a total above zero
                // means anything.
                computer_agents += e != 1;
            }
        // The human answers no at once, so that another may come.
        for (int s = 1; s <= spy_slot_count[1]; ++s) spy_table[1][s].sStatusz = SPY_FREE;
    }
    EXPECT_GT(human_applicants, 0);
    EXPECT_GT(computer_agents, 0);
    EXPECT_NE(last_report(2), nullptr);
}

// The tutorial's "DISABLE NEW SPIES": no empire gets an applicant or a new agent while it holds.
TEST_F(SpyWorld, TheTutorialsNewSpiesLockHoldsEveryApplicantBack)
{
    dkem = 3;
    auto agents = [] {
        int n = 0;
        // Starts at slot 0 so that an agent put in reserve would be noticed as well.
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
            for (int s = 0; s <= spy_slot_count[e]; ++s) n += spy_table[e][s].sStatusz != SPY_FREE;
        return n;
    };
    const int before = agents();
    tutorial_locks.new_spies = 1;
    days(40);
    // The lock is global, so it is lifted before the checks and before the second half.
    tutorial_locks.new_spies = 0;
    EXPECT_EQ(agents(), before);
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
        for (int s = 1; s <= spy_slot_count[e]; ++s) EXPECT_EQ(spy_table[e][s].sUjonnanJelentkezett, 0) << e << " " << s;
    // The same forty days without the lock: this shows that the first half could have brought
    // agents and was not quiet by chance.
    days(40);
    EXPECT_GT(agents(), before) << "without the lock they come";
}

#include "gamestate/save.h"

namespace {
std::vector<uint8_t> saved_stream()
{
    begin_stream_save(true);
    // A plain expectation, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(LoadSaveVariables(SAVE_MODE));
    std::vector<uint8_t> s = stream_saved_bytes();
    end_stream();
    return s;
}
bool load_stream(const std::vector<uint8_t>& s)
{
    begin_stream_load(s.data(), s.size(), true);
    bool ok = LoadSaveVariables(LOAD_MODE);
    // The stream is closed after a refusal too, so that another load can follow; the result is
    // kept until then.
    end_stream();
    return ok;
}
} // namespace

TEST_F(SpyWorld, TheServiceSurvivesASaveAndKidnappingStaysOff)
{
    int s = agent(3, 7, 2, 4, 5);
    send(3, s, 6, 2, 1, 40);
    add_spy_report(2, s, 0, 0, 0, 0, 3, 0, 0);
    CsaladtagElrabolvaKi[4] = 2;
    CsaladtagElrabolvaKiAltal[4] = 3;
    spy_missions[11].mEnabled = 1;
    std::vector<uint8_t> stream = saved_stream();
    EXPECT_EQ(spy_missions[11].mEnabled, 0) << "off after a save";
    KemTipus kept = spy_table[3][s];
    // Everything saved is wiped from memory first, so a later match can only come from the stream.
    std::memset(spy_table, 0, sizeof spy_table);
    std::memset(spy_slot_count, 0, sizeof spy_slot_count);
    KemHanyBeszolas = 0;
    CsaladtagElrabolvaKi[4] = CsaladtagElrabolvaKiAltal[4] = 0;
    // Switched on again, because the save had just turned it off and the load has to do so by
    // itself.
    spy_missions[11].mEnabled = 1;
    ASSERT_TRUE(load_stream(stream));
    EXPECT_EQ(spy_slot_count[3], 1);
    EXPECT_EQ(std::memcmp(&spy_table[3][s], &kept, sizeof kept), 0);
    EXPECT_EQ(KemHanyBeszolas, 1);
    EXPECT_EQ(CsaladtagElrabolvaKi[4], 2);
    EXPECT_EQ(CsaladtagElrabolvaKiAltal[4], 3);
    EXPECT_EQ(spy_missions[11].mEnabled, 0) << "off after a load";
    EXPECT_EQ(spy_missions[6].mDays, 100);
}

TEST_F(SpyWorld, ASavedServiceWithImpossibleNumbersIsRefused)
{
    int s = agent(3, 7);
    std::vector<uint8_t> good = saved_stream();
    // The agent's target empire lies far outside the tables the step indexes.
    spy_table[3][s].sCelFaj = 200;
    // On a mission with a valid number, so the target is the value that makes this record
    // impossible.
    spy_table[3][s].sStatusz = SPY_ON_MISSION;
    spy_table[3][s].sKuldetes = 2;
    std::vector<uint8_t> bad = saved_stream();
    // Equal length means that the two streams differ in values only, so the refusal cannot come
    // from a size check.
    ASSERT_EQ(good.size(), bad.size());
    // Emptied so that a 200 found afterwards would prove that the refused load had written into
    // the table.
    spy_table[3][s] = KemTipus{};
    EXPECT_FALSE(load_stream(bad));
    EXPECT_EQ(spy_table[3][s].sCelFaj, 0) << "nothing committed";
    // A refusal must not spoil what follows: the sound stream still loads.
    EXPECT_TRUE(load_stream(good));
}
