// The event entry points: what they record, when they dispatch, and the lists they keep.
#include "gamestate/buildings.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "spacebattle/spacewar.h"
#include "story_fixture.h"

#include <vector>

using namespace storytest;

namespace {

std::vector<int32_t> arrivals;

class StoryEvents : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        arrivals.clear();
        story_scripts[SCRIPT_OPENING] = {{1, [](bool) {
                                              if (StoryEventFlags.flags[EV_FLEET_ARRIVED])
                                                  arrivals.push_back(StoryEventFlags.ArrivedTarget);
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
    on_fleet_arrived(0, TARGET_PLANET, 9);
    on_fleet_arrived(0, 7, 11); // no target kind of ours: not recorded
    EXPECT_TRUE(arrivals.empty()) << "an arrival waits for the end of the step";
    dispatch_fleet_arrival();
    dispatch_fleet_arrival();
    EXPECT_EQ(arrivals, std::vector<int32_t>{9});
}

TEST_F(StoryEvents, ABattleWhoseColonyIsGoneCountsAsWon)
{
    HanyBolygo = 10;
    Bolygok[6].pTulaj = 3;
    StoryAdat.GroundBattleHold = 0;
    on_ground_battle_started(0, 6);
    Bolygok[6].pTulaj = 0;
    SurfaceBuilding* kept = Buildings[6];
    Buildings[6] = nullptr;
    on_ground_battle_finished(0, 6, false);
    dispatch_ground_battle_result();
    Buildings[6] = kept;
    Bolygok[6].pTulaj = 0;
    EXPECT_EQ(arrivals, std::vector<int32_t>{1003}) << "won, with the owner from before the battle";
}

TEST_F(StoryEvents, AMessageIsViewedOncePerGameAndAgainInTheNextGame)
{
    on_message_viewed(1011);
    on_message_viewed(1011);
    EXPECT_EQ(arrivals, std::vector<int32_t>{1011});
    start_campaign(0);
    start_story(1, true);
    on_message_viewed(1011);
    EXPECT_EQ(arrivals, (std::vector<int32_t>{1011, 1011})) << "the list is emptied at every new game";
}

TEST_F(StoryEvents, SpyQuestionsOutsideTheStoryMissionsAreAnsweredZero)
{
    story_scripts[SCRIPT_OPENING] = {{1, [](bool) {
                                          if (StoryEventFlags.flags[EV_SPY]) StoryEventFlags.SpyAnswer = 1;
                                      }}};
    EXPECT_EQ(ask_story_spy_caught(1, 1, 14, 2, 0, 0), 1);
    EXPECT_EQ(ask_story_spy_success(1, 1, 26, 2, 0, 0), 0);
    EXPECT_EQ(ask_story_spy_caught(1, 1, 13, 2, 0, 0), 0);
    story_scripts[SCRIPT_OPENING].clear();
    EXPECT_EQ(ask_story_spy_caught(1, 1, 25, 2, 0, 0), 0) << "no story answers";
}

TEST_F(StoryEvents, AParticipantOfNoEmpireIsSkipped)
{
    BattleFleetEntry fleets[2] = {};
    fleets[0].birodalom = 19;
    fleets[0].fleet = 4;
    fleets[1].birodalom = 2;
    fleets[1].fleet = 5;
    on_space_war_ended(fleets, 2, 0);
    ASSERT_EQ(SpaceWarParticipantCount, 1);
    EXPECT_EQ(SpaceWarParticipants[0].fleet, 5);
}

TEST_F(StoryEvents, MessagePlanetsOfAGonePlanetAreEmpty)
{
    HanyBolygo = 10;
    st_bAddNewAzonosito(3, 8600);
    st_bAddNewAzonosito(4, 8602);
    int planets[5], values[5];
    story_message_planet(8601, planets, values);
    EXPECT_EQ(planets[0], 3);
    EXPECT_EQ(planets[1], 0) << "8601 has no planet";
    EXPECT_EQ(planets[2], 4);
}

} // namespace
