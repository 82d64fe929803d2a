// The event entry points: what they record, when they dispatch, and the lists they keep.
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "spacebattle/spacewar.h"
#include "story/story_world.h"
#include "story_fixture.h"

#include <vector>

using namespace storytest;

namespace {

// Shared by both fixtures below and filled from several events: arrival targets, coded ground
// battle results and message numbers. Each SetUp empties it, as it outlives a test.
std::vector<int32_t> arrivals;

class StoryEvents : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        arrivals.clear();
        // Story 1's block acts as a probe that copies the event data while the dispatch is
        // running. An entry therefore proves that a pass took place and shows what it carried.
        story_scripts[SCRIPT_OPENING] = {{1, [](bool) {
                                              if (StoryEventFlags.flags[EV_FLEET_ARRIVED])
                                                  arrivals.push_back(StoryEventFlags.ArrivedTarget);
                                              // Packs two results into one number: a battle won
                                              // against owner 3 gives 1000 * 1 + 3 = 1003, a lost
                                              // one would give 3.
                                              if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED])
                                                  arrivals.push_back(1000 * StoryEventFlags.GroundWin +
                                                                     StoryEventFlags.GroundPlanetOwner);
                                              if (StoryEventFlags.flags[EV_MESSAGE_VIEWED])
                                                  arrivals.push_back(StoryEventFlags.MessageId);
                                          }}};
        start_story(1, true);
    }
};

TEST_F(StoryEvents, TwoArrivalsInOneStepGiveOneDispatchWithTheLaterData)
{
    on_fleet_arrived(0, TARGET_PLANET, 4);
    // Recording overwrites: planet 9 replaces planet 4, and there is still only one arrival
    // waiting.
    on_fleet_arrived(0, TARGET_PLANET, 9);
    on_fleet_arrived(0, 7, 11); // no target kind of ours: not recorded
    EXPECT_TRUE(arrivals.empty()) << "an arrival waits for the end of the step";
    dispatch_fleet_arrival();
    // The first dispatch used up the recorded arrival, so this one has nothing to deliver and the
    // list keeps its single entry.
    dispatch_fleet_arrival();
    EXPECT_EQ(arrivals, std::vector<int32_t>{9});
}

TEST_F(StoryEvents, ABattleWhoseColonyIsGoneCountsAsWon)
{
    HanyBolygo = 10;
    Bolygok[6].pTulaj = 3;
    StoryAdat.GroundBattleHold = 0;
    // The owner, 3, has to be remembered here, because it is set to 0 before the battle is
    // reported as finished.
    on_ground_battle_started(0, 6);
    Bolygok[6].pTulaj = 0;
    // The building table is global, so the pointer is kept and put back. Otherwise later tests
    // would find planet 6 without its buildings.
    SurfaceBuilding* kept = Buildings[6];
    Buildings[6] = nullptr;
    // The battle is reported as not won. The missing buildings of planet 6 turn that into a win.
    on_ground_battle_finished(0, 6, false);
    dispatch_ground_battle_result();
    Buildings[6] = kept;
    Bolygok[6].pTulaj = 0;
    EXPECT_EQ(arrivals, std::vector<int32_t>{1003}) << "won, with the owner from before the battle";
}

TEST_F(StoryEvents, AMessageIsViewedOncePerGameAndAgainInTheNextGame)
{
    // Unlike an arrival, a viewed message is dispatched within the call itself, so no separate
    // dispatch is needed. The second call finds the number in the list of viewed messages and does
    // nothing.
    on_message_viewed(1011);
    on_message_viewed(1011);
    EXPECT_EQ(arrivals, std::vector<int32_t>{1011});
    start_campaign(0);
    // A new game drops the active stories, so the probe has to be started again or the next
    // message would go unrecorded.
    start_story(1, true);
    on_message_viewed(1011);
    EXPECT_EQ(arrivals, (std::vector<int32_t>{1011, 1011})) << "the list is emptied at every new game";
}

TEST_F(StoryEvents, SpyQuestionsOutsideTheStoryMissionsAreAnsweredZero)
{
    story_scripts[SCRIPT_OPENING] = {{1, [](bool) {
                                          if (StoryEventFlags.flags[EV_SPY]) StoryEventFlags.SpyAnswer = 1;
                                      }}};
    // The third argument is the mission. Mission 14 reaches the block and returns its 1, while 26
    // and 13 give 0 although the same block would have answered them too.
    EXPECT_EQ(ask_story_spy_caught(1, 1, 14, 2, 0, 0), 1);
    EXPECT_EQ(ask_story_spy_success(1, 1, 26, 2, 0, 0), 0);
    EXPECT_EQ(ask_story_spy_caught(1, 1, 13, 2, 0, 0), 0);
    // Story 1 stays active but has no block now, so nobody writes an answer. The 0 that follows
    // also shows that the earlier 1 is not carried over.
    story_scripts[SCRIPT_OPENING].clear();
    EXPECT_EQ(ask_story_spy_caught(1, 1, 25, 2, 0, 0), 0) << "no story answers";
}

// The chance a story gives an agent on its mission is that agent's: both questions name the
// asked agent to the chance formulas, whoever was asked about before.
TEST_F(StoryEvents, ASpyQuestionsChanceIsTheAskedAgents)
{
    story_scripts[SCRIPT_OPENING] = {{1, [](bool) {
                                          if (StoryEventFlags.flags[EV_SPY])
                                              StoryEventFlags.SpyAnswer = compute_story_spy_chance(2, 50, 0, 100, false);
                                      }}};
    // The two agents differ in owner, slot and skill. Reading the wrong entry would give a wrong
    // number: 8 * 100 * 50 / 50 / 10 is 80 for the first agent and 20 for the second.
    struct Agent {
        int owner, slot, skill;
    } agents[] = {{2, 3, 8}, {4, 1, 2}};
    for (const Agent& a : agents) {
        spy_table[a.owner][a.slot] = KemTipus{};
        spy_table[a.owner][a.slot].sTudas[1] = static_cast<uint8_t>(a.skill);
    }
    // Cleared so that the first question has to name its agent itself. For the second agent the
    // values left from the first do the same service: a stale lookup would give 80 where 20 is
    // due.
    StorySpyEmpire = StorySpyIndex = 0;
    for (const Agent& a : agents) {
        // Mission 19, the story mission 8611; skill points x 100 x 50 / 50 / 10.
        EXPECT_EQ(int{ask_story_spy_caught(a.owner, a.slot, 19, 3, 0, 0)}, 10 * a.skill) << a.owner;
        EXPECT_EQ(int{ask_story_spy_success(a.owner, a.slot, 19, 3, 0, 0)}, 10 * a.skill) << a.owner;
    }
    // The story reset does not touch the spy table, so the entries are cleared here for the tests
    // that follow.
    for (const Agent& a : agents) spy_table[a.owner][a.slot] = KemTipus{};
}

TEST_F(StoryEvents, AParticipantOfNoEmpireIsSkipped)
{
    BattleFleetEntry fleets[2] = {};
    fleets[0].birodalom = 19;
    fleets[0].fleet = 4;
    fleets[1].birodalom = 2;
    fleets[1].fleet = 5;
    // Empire 19 lies outside the range and its entry is dropped. The list closes up, so fleet 5
    // from the second entry lands in slot 0.
    on_space_war_ended(fleets, 2, 0);
    ASSERT_EQ(SpaceWarParticipantCount, 1);
    EXPECT_EQ(SpaceWarParticipants[0].fleet, 5);
}

TEST_F(StoryEvents, MessagePlanetsOfAGonePlanetAreEmpty)
{
    HanyBolygo = 10;
    st_bAddNewAzonosito(3, 8600);
    st_bAddNewAzonosito(4, 8602);
    // Left without values on purpose or not, these arrays get their contents from the call, so the
    // 0 for the missing planet is written by it. In the entries checked, planets[k] belongs to id
    // 8600 + k.
    int planets[5], values[5];
    story_message_planet(8601, planets, values);
    EXPECT_EQ(planets[0], 3);
    EXPECT_EQ(planets[1], 0) << "8601 has no planet";
    EXPECT_EQ(planets[2], 4);
}

} // namespace

namespace {

int space_war_starts = 0;

// Story 108's two fleets (trader 1081 of empire 9, pirates 1082 of empire 10) and a fleet of
// the player; every space-war-starting dispatch is counted.
class StorySpaceWarStart : public StoryTest {
protected:
    // Positions in the fleet table as create_fleet returns them, not the story ids 1081 and 1082.
    int player = 0, trader = 0, pirates = 0;
    void SetUp() override
    {
        StoryTest::SetUp();
        // The base class does not reset the fleet tables, so this is done both before and after
        // each test.
        reset_fleet_tables();
        // Has to come before the fleets are created, since EN is the owner given to the player's
        // fleet.
        EN = 1;
        space_war_starts = 0;
        arrivals.clear();
        player = create_fleet("Player", EN, 0, 10, 10, 1);
        trader = create_fleet("Trader", 9, 1081, 20, 20, 1);
        pirates = create_fleet("Pirates", 10, 1082, 30, 30, 1);
        // The order takes its target as a float, so the trader's table position is converted. The
        // trader must exist by now.
        order_fleet_move(pirates, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(trader), 0);
        order_fleet_move(trader, MOVE_GO, TARGET_POINT, 50, 50);
        story_scripts[SCRIPT_OPENING] = {{1, [](bool) {
                                              if (StoryEventFlags.flags[EV_SPACE_WAR_STARTING]) ++space_war_starts;
                                              if (fleet_arrived_at_fleet_matches(1082, 1081))
                                                  arrivals.push_back(StoryEventFlags.ArrivedTarget);
                                          }}};
        start_story(1, true);
    }
    void TearDown() override
    {
        reset_fleet_tables();
        NextBattleParticipantCount = 0;
        StoryTest::TearDown();
    }
    // Builds the list of participants as it stands when a battle is about to start, one fleet on
    // each side, and then reports the start. Resetting the count first lets one test call it
    // repeatedly. The order of the arguments matters: who comes first decides which special case
    // applies.
    void battle(int a, int b)
    {
        NextBattleParticipantCount = 0;
        NextBattleParticipants[NextBattleParticipantCount++] = {static_cast<int16_t>(a), 1, {}};
        NextBattleParticipants[NextBattleParticipantCount++] = {static_cast<int16_t>(b), 2, {}};
        on_space_war_starting(a, b);
    }
};

} // namespace

TEST_F(StorySpaceWarStart, ThePiratesMeetingTheTraderIsAnArrivalWhileTheChaseLasts)
{
    start_story(108, true);
    // This flag marks the chase. A meeting becomes an arrival only with story 108 active, the flag
    // set, the pirates first and the trader second.
    set_story_flag(1081);
    // A value other than 0, so that the clearing at the start of the battle can be seen.
    StoryAdat.BattleHitBonus = 5;
    battle(pirates, trader);
    EXPECT_EQ(SpaceWarTurnedArrival, 1);
    EXPECT_EQ(space_war_starts, 0) << "no battle event";
    EXPECT_EQ(StoryAdat.BattleHitBonus, 0) << "the per-battle words are cleared first";
    EXPECT_EQ(Flottak[pirates].fMozgasTipus, MOVE_STAND);
    EXPECT_EQ(Flottak[trader].fMozgasTipus, MOVE_STAND);
    EXPECT_EQ(StoryEventFlags.ArrivedFleet, pirates);
    EXPECT_TRUE(arrivals.empty()) << "the arrival waits for the end of the step";
    dispatch_fleet_arrival();
    EXPECT_EQ(arrivals, std::vector<int32_t>{trader});
    EXPECT_EQ(NextBattleParticipantCount, 2) << "nobody joins";
}

TEST_F(StorySpaceWarStart, AfterTheChaseTheTraderJoinsThePlayersBattleWithThePirates)
{
    // Flag 1081 is left unset, which means that the chase is over. That is what lets the trader
    // join when the player, named first, meets the pirates.
    start_story(108, true);
    StoryErrorFlag = 0;
    battle(player, pirates);
    EXPECT_EQ(StoryErrorFlag, 0) << "a flag never set is no error here";
    EXPECT_EQ(SpaceWarTurnedArrival, 0);
    EXPECT_EQ(space_war_starts, 0);
    // Stops the test here if nobody joined, because the next lines read the third entry.
    ASSERT_EQ(NextBattleParticipantCount, 3);
    EXPECT_EQ(NextBattleParticipants[2].fleet, trader);
    EXPECT_EQ(NextBattleParticipants[2].side, 1) << "on the player's side";
    EXPECT_EQ(story_battle_truce_empire, EN) << "the player and the trader's empire do not fight";
    EXPECT_EQ(StoryAdat.EnemyNoRetreat, 1);
    EXPECT_EQ(StoryAdat.PlayerNoRetreat, 1);
    EXPECT_EQ(current_story_number, 108);
}

TEST_F(StorySpaceWarStart, OtherBattlesRaiseTheEvent)
{
    struct Case {
        const char* what;
        bool story108, chase;
        int a, b; // 0 player, 1 trader, 2 pirates
    };
    // Each row misses at least one condition of the two special cases, either by state or by the
    // order of the fleets, so an ordinary battle event is due.
    const Case cases[] = {
        {"story 108 not running", false, false, 0, 2},
        {"the chase still on: the player fights alone", true, true, 0, 2},
        {"the pirates first", true, false, 2, 0},
        {"the trader meets the pirates", true, true, 1, 2},
        {"no chase: the pirates meet the trader", true, false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one story state, so each sets or undoes both the story and the flag and
        // does not rely on the row before.
        if (c.story108) start_story(108, true);
        else end_story(108, false);
        if (c.chase) set_story_flag(1081);
        else clear_story_flag(1081);
        // Turns the 0, 1 and 2 of a row into the table positions of the fleets.
        const int fleets[] = {player, trader, pirates};
        space_war_starts = 0;
        // This and the truce empire get values left over from an imagined earlier battle, which
        // the start must clear even when no special case applies.
        StoryAdat.PlayerNoRetreat = 1;
        story_battle_truce_empire = EN;
        battle(fleets[c.a], fleets[c.b]);
        EXPECT_EQ(story_battle_truce_empire, 0) << "cleared at every start";
        EXPECT_EQ(space_war_starts, 1);
        EXPECT_EQ(SpaceWarTurnedArrival, 0);
        EXPECT_EQ(NextBattleParticipantCount, 2);
        EXPECT_EQ(StoryAdat.PlayerNoRetreat, 0);
    }
}

TEST_F(StorySpaceWarStart, ABattleTakesAtMostFourFleetsFromTheStories)
{
    // Story 108 is not running here, so no trader joins by itself and the count starts at 2.
    battle(player, pirates);
    add_fleet_to_space_war(trader);
    add_fleet_to_space_war(trader);
    // The same fleet is accepted twice, which brings the count from 2 to 4. This third call would
    // make it 5 and is ignored.
    add_fleet_to_space_war(trader);
    EXPECT_EQ(NextBattleParticipantCount, 4);
}
