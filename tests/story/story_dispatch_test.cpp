// The order of a dispatch pass, with block tables of the test's own: queued starts, the
// set-up pass, the end with its undo and its signal, failed checks, technologies, and what a
// network game runs.
#include "gamestate/planets.h"
#include "story_fixture.h"

#include <string>
#include <vector>

using namespace storytest;

namespace {

// What the blocks saw, one line a visit.
std::vector<std::string> seen;
// Looks through the whole flag array, so a pass counts as having no event only when not one flag
// is raised.
bool event_flag_set()
{
    for (uint8_t f : StoryEventFlags.flags)
        if (f) return true;
    return false;
}
void note(const std::string& s) { seen.push_back(s); }

// The recorded lines live at file level and outlast a test, so they are emptied after the base
// class has reset the story state.
class StoryDispatch : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        seen.clear();
    }
};

TEST_F(StoryDispatch, AQueuedStartIsActiveAtTheDrainAndSetsUpInAPassWithoutEvent)
{
    story_scripts[SCRIPT_OPENING] = {
        {1, [](bool first) {
             // The event test keeps the queueing to the new day's pass. Block 1 runs again in the
             // set-up pass, where the flag is down, and there it must not queue story 2 a second
             // time.
             if (StoryEventFlags.flags[EV_NEW_DAY]) start_story(2, false);
             note("1 " + std::to_string(first));
         }},
        {2, [](bool first) { note(std::string("2 first=") + (first ? "1" : "0") + " event=" + (event_flag_set() ? "1" : "0")); }},
    };
    start_story(1, true);
    StoryEventFlags.flags[EV_NEW_DAY] = 1;
    run_story_dispatcher(true);
    // Story 1 was started directly, so it sees its own first visit in the new day's pass ("1 1").
    // The drain then makes story 2 active and a second pass follows: block 1 comes back with first
    // = 0, and block 2 has its first visit with no flag raised.
    const std::vector<std::string> expected = {"1 1", "1 0", "2 first=1 event=0"};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(story_just_started(2) == false) << "its start flag is cleared after its pass";
    EXPECT_TRUE(is_story_active(2, false));
}

TEST_F(StoryDispatch, EndPlaysBackTheUndoRecordsAndLowersTheCount)
{
    HanyBolygo = 10;
    start_story(7, true);
    StoryAdat.EmpireStoryCount[2] = 2;
    StoryAdat.RadarFleet = 44;
    StoryAdat.LabPartnerEmpire = 3;
    add_ozonviz(4, 31, 8); // another story's record stays
    add_ozonviz(13, 3, 7);
    add_ozonviz(14, 0, 7);
    add_ozonviz(15, 0, 7);
    // The data word packs two numbers, 2 in the upper half and 8571 in the lower, together 139643.
    // Ending story 7 takes one from EmpireStoryCount[2], so 2 becomes 1.
    add_ozonviz(3, 2 * 65536 + 8571, 7);
    EXPECT_EQ(OzonvizCount, 5);
    end_story(7, true);
    EXPECT_EQ(StoryAdat.EmpireStoryCount[2], 1);
    EXPECT_EQ(StoryAdat.RadarFleet, 0);
    EXPECT_EQ(StoryAdat.LabPartnerEmpire, 0);
    EXPECT_EQ(OzonvizCount, 1) << "the count falls to just above the highest slot in use";
    EXPECT_EQ(Ozonviz[0].story, 8);
    EXPECT_TRUE(story_list_contains(FinishedStoryList, 7));
    // A freed slot in the middle is reused by the next add.
    add_ozonviz(4, 1, 9);
    add_ozonviz(4, 2, 9);
    // Emptied by hand, the entry leaves a hole at slot 1 between the records in slots 0 and 2. The
    // next add has to find that hole instead of appending behind slot 2.
    Ozonviz[1] = {};
    add_ozonviz(4, 3, 9);
    EXPECT_EQ(Ozonviz[1].data, 3);
}

TEST_F(StoryDispatch, AnUnknownUndoTypeOrAGonePlanetIsSkippedAndItsSlotFreed)
{
    HanyBolygo = 10;
    start_story(7, true);
    Ozonviz[0] = {12, 0, 7};
    // The upper half of the data names planet 99, while HanyBolygo allows only 10 planets.
    Ozonviz[1] = {2, 99 * 65536 + 5, 7};
    Ozonviz[2] = {14, 0, 7};
    // The records were written straight into the table and not through add_ozonviz, so the count
    // has to be set to match them.
    OzonvizCount = 3;
    StoryAdat.RadarFleet = 5;
    end_story(7, false);
    EXPECT_EQ(OzonvizCount, 0);
    EXPECT_EQ(StoryAdat.RadarFleet, 0) << "the records after a bad one are still played back";
}

TEST_F(StoryDispatch, TheEndSignalComesNestedAfterEveryBlockSawTheEvent)
{
    story_scripts[SCRIPT_OPENING] = {
        {1, [](bool) {
             if (StoryEventFlags.flags[EV_SPECIAL]) {
                 note("1 special");
                 // Story number 0 stands for the story now running: story 1 is inactive
                 // afterwards, and the signal that follows carries its number.
                 end_story(0, true);
             }
         }},
    };
    story_scripts[SCRIPT_ELEMENT] = {
        {3, [](bool) {
             if (StoryEventFlags.flags[EV_SPECIAL]) note("3 special");
             if (StoryEventFlags.flags[EV_SIGNAL])
                 note("3 signal " + std::to_string(StoryEventFlags.SignalStory) + "/" +
                      std::to_string(StoryEventFlags.SignalType));
         }},
    };
    start_story(1, true);
    start_story(3, true);
    raise_story_special_event(99, 0, 0);
    // The single event leads to two passes. The special event first goes through both blocks,
    // although story 1 ended itself in the middle of that pass, and only then does story 3 get the
    // signal with story 1 and type 1.
    const std::vector<std::string> expected = {"1 special", "3 special", "3 signal 1/1"};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(is_story_active(1, false));
}

TEST_F(StoryDispatch, AFailedCheckEndsOnlyItsStoryAsFinished)
{
    story_scripts[SCRIPT_RANDOM] = {
        {101, [](bool) { story_check_failed("st_rnd", 12, "planet"); }},
        {102, [](bool) { note("102 ran"); }},
    };
    start_story(101, true);
    start_story(102, true);
    run_story_dispatcher(true);
    EXPECT_FALSE(is_story_active(101, false));
    EXPECT_TRUE(is_story_active(102, false));
    EXPECT_TRUE(story_list_contains(FinishedStoryList, 101));
    ASSERT_FALSE(seen.empty());
    // Only the first line is compared, because story 102 stays active and any further pass in the
    // same call would add another.
    EXPECT_EQ(seen.front(), "102 ran");
}

TEST_F(StoryDispatch, TwoSignalsArriveInOrderEachInItsOwnPass)
{
    story_scripts[SCRIPT_OPENING] = {
        {1, [](bool first) {
             // Signals are sent on the first visit only. The block runs again in each signal's
             // pass, and without this test each of those passes would send two more.
             if (first) {
                 SendSingal(1, 5);
                 SendSingal(1, 6);
             }
             if (StoryEventFlags.flags[EV_SIGNAL]) note("signal " + std::to_string(StoryEventFlags.SignalType));
         }},
    };
    start_story(1, true);
    run_story_dispatcher(true);
    const std::vector<std::string> expected = {"signal 5", "signal 6"};
    EXPECT_EQ(seen, expected);
}

TEST_F(StoryDispatch, AGrantedTechnologyArrivesAsSpecialThirteen)
{
    story_scripts[SCRIPT_OPENING] = {
        {1, [](bool) {
             if (special_event_matches(13, 2, 0, 0))
                 note("tech " + std::to_string(StoryEventFlags.SpecialData[2]));
         }},
    };
    start_story(1, true);
    // The queue holds pairs. The 2 is what the block's match asks for, and the 77 comes out again
    // in SpecialData[2].
    story_list_append(GrantedTechnologyQueue, 2, 77);
    run_story_dispatcher(true);
    EXPECT_EQ(seen, std::vector<std::string>{"tech 77"});
    EXPECT_EQ(GrantedTechnologyQueue.count(), 0);
}

TEST_F(StoryDispatch, ANetworkGameRunsOnlyTheGameModeAndMasterStories)
{
    const std::pair<StoryScript, int32_t> tables[] = {
        {SCRIPT_OPENING, 1},    {SCRIPT_RANDOM, 101},    {SCRIPT_RANDOM_B, 220},   {SCRIPT_TOLVANE, 301},
        {SCRIPT_SCENARIO, 360}, {SCRIPT_STORYLINE, 501}, {SCRIPT_ELEMENT, 801},    {SCRIPT_GAME_MODE, 1001},
        {SCRIPT_MASTER, 4711}, // not a master story of the dispatcher's own
    };
    for (auto [script, story] : tables) {
        // One block body serves all nine stories, so it tells them apart by current_story_number,
        // which the dispatcher sets to the story whose block it runs.
        story_scripts[script] = {{story, [](bool) { note(std::to_string(current_story_number)); }}};
        start_story(story, true);
    }
    // Switched on after the starts, so all nine stories are active when the pass begins. The seven
    // that do not run are passed over, not ended.
    multiplayer_game = 1;
    run_story_dispatcher(true);
    const std::vector<std::string> expected = {"1001", "4711"};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(is_story_active(1, false)) << "the stories of the seven files stay active";
}

TEST_F(StoryDispatch, TheDrainNeverAddsASecondCopy)
{
    // 13: a story without a block, which nothing ends in the pass.
    start_story(13, false);
    start_story(13, false);
    run_story_dispatcher(true);
    // Both starts were only queued, so a single drain meets the same number twice and must add it
    // once. A second copy would outlive the one end below.
    EXPECT_EQ(ActiveStoryTable[13].count(), 1);
    end_story(13, false);
    EXPECT_FALSE(is_story_active(13, false)) << "one end ends it";
    // Ending story N also removes a pair stored under -N.
    story_list_append(ActiveStoryTable[6], -6, 0);
    end_story(6, false);
    EXPECT_EQ(ActiveStoryTable[6].count(), 0);
}

// A skirmish after a campaign starts with nothing of the campaign left: no story, no switch,
// and no storyline or map for the star map's planet panel to show.
TEST_F(StoryDispatch, ANewGameThatIsNoCampaignForgetsTheCampaignBefore)
{
    // The campaign's leftovers are spread on purpose: an active story, a queued start, a waiting
    // signal, a finished record, a switch and two campaign numbers. Each is kept in a place of its
    // own and has to be emptied separately.
    start_story(400, true);
    start_story(401, false);
    SendSingal(400, 3);
    story_list_append(FinishedStoryList, 118, 50);
    StoryAdat.SpareEmpire5 = 1;
    CampaignStoryLine = 560;
    CampaignScenario = 680;
    ASSERT_TRUE(start_campaign(1));
    EXPECT_FALSE(is_story_active(400, false));
    // Counts are not negative, so a sum of 0 means that all three lists are empty.
    EXPECT_EQ(PendingStoryStartList.count() + StorySignalList.count() + FinishedStoryList.count(), 0);
    EXPECT_EQ(StoryAdat.SpareEmpire5, 0);
    EXPECT_EQ(CampaignStoryLine, 0);
    EXPECT_EQ(CampaignScenario, 0);
}

TEST_F(StoryDispatch, StartingAnActiveStoryOnlyMakesItCurrent)
{
    EXPECT_FALSE(start_story(0, true));
    EXPECT_TRUE(start_story(261, true));
    EXPECT_TRUE(start_story(5, true));
    // The result is false because nothing was started, yet the call has an effect: the current
    // story changes from 5 back to 261.
    EXPECT_FALSE(start_story(261, true));
    EXPECT_EQ(current_story_number, 261);
    // 261 is 256 + 5, so both numbers fall into bucket 5. A count of 2 also shows that the
    // repeated start of 261 added no entry.
    EXPECT_EQ(ActiveStoryTable[5].count(), 2) << "5 and 261 share a bucket";
}

} // namespace
