// New-game set-up of every game type: what each empire may research from the first day, the
// inventions taken out of the game, and the campaign's master story waiting for the first
// dispatch.
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "story/story.h"

#include "galaxy_cleanup.h"
#include "sample_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class NewGameSteps : public ::testing::Test {
protected:
    void TearDown() override
    {
        init_story = 0;
        leave_empty_game();
    }
    ot2test::NewGameTexts texts_;

    // The empires of a game of the type as its start leaves them: a network game's two humans
    // and computer players as the lobby set them, else one human among computer players.
    static void empires_for(int type)
    {
        multiplayer_game = type == GAME_MULTIPLAYER;
        ProgramPlayers = ProgramPlayers2 = MAX_PLAYER_EMPIRES;
        for (int e = 1; e <= MAX_EMPIRES; ++e) {
            PlayerKi[e] = type == GAME_MULTIPLAYER && e <= 2 ? 1 : 2;
            PlayerFaj[e] = static_cast<uint8_t>((e - 1) % MAX_PLAYER_EMPIRES + 1);
            BirodalomEl[e] = e <= MAX_PLAYER_EMPIRES;
        }
        EN = 1;
        PlayerKi[1] = 1;
        HanyBolygo = HanyBolygo2 = 40;
        HanyGepiJatekos = 7;
        StartTechLevel = 0;
        PlanetCountSetting = 40;
    }
    // An invention whose prerequisites are all developed (and that is in the game) must be
    // available: the research screen offers it and the research command starts it.
    static std::vector<std::string> unoffered(int empire)
    {
        std::vector<std::string> out;
        for (int n = 1; n <= INVENTIONS; ++n) {
            const InventionRecord& r = Talalmanyok[n];
            int state = r.rProjectAllapot[empire];
            if (state == 0 || state >= STATE_AVAILABLE) continue;
            bool met = true;
            for (int k = 1; k <= 3; ++k)
                met = met && (r.prerequisites[k] == 0 ||
                              Talalmanyok[r.prerequisites[k]].rProjectAllapot[empire] == STATE_DEVELOPED);
            if (met) out.push_back(std::to_string(n) + " in state " + std::to_string(state));
        }
        return out;
    }
};

const struct {
    const char* why;
    int type;
} GAME_TYPES[] = {
    {"a network game", GAME_MULTIPLAYER},
    {"a custom game", GAME_CUSTOM},
    {"a demonstration", GAME_DEMO},
    {"a scenario before its file", GAME_SCENARIO},
};

TEST_F(NewGameSteps, EveryEmpireCanResearchWhatItsStartingInventionsLeadToFromTheFirstDay)
{
    for (const auto& c : GAME_TYPES) {
        SCOPED_TRACE(c.why);
        empires_for(c.type);
        prepare_new_game(31, c.type, 0, 2);
        for (int e = 1; e <= ProgramPlayers2; ++e) {
            EXPECT_EQ(unoffered(e), std::vector<std::string>{}) << "empire " << e;
            EXPECT_EQ(Talalmanyok[83].rProjectAllapot[e], STATE_AVAILABLE) << "empire " << e << ": 83 follows 82";
        }
        leave_empty_game();
    }
}

TEST_F(NewGameSteps, TheWithheldInventionsLeaveEveryGameAndInvention147sSlotZeroHoldsSeven)
{
    for (const auto& c : GAME_TYPES) {
        SCOPED_TRACE(c.why);
        empires_for(c.type);
        prepare_new_game(31, c.type, 0, 2);
        for (int out : {89, 124, 159}) {
            for (int e = 1; e <= ProgramPlayers2; ++e)
                EXPECT_EQ(Talalmanyok[out].rProjectAllapot[e], 0) << out << " " << e;
            for (int k = 1; k <= MAX_PLAYER_EMPIRES; ++k)
                for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
                    EXPECT_EQ(Talalmanyok[out].rKemkedeshezIsmeri[k * 9 + e], 0) << out << " " << k << " " << e;
        }
        EXPECT_EQ(Talalmanyok[147].rProjectAllapot[0], 7);
        leave_empty_game();
    }
}

// What the game before leaves on this machine does not reach the new one: a pause (pause, Esc,
// Exit, then a new game), the main loop's counters, and each planet's surface camera, which a
// new game points at the start view (the construction values' angles are the saved default of
// a planet never set up).
TEST_F(NewGameSteps, ANewGameStartsUnpausedWithItsCountersAtZeroAndEverySurfaceAtTheStartView)
{
    const float start[5] = {-517.5549f, 499.8431f, -1100.0f, -0.785375f, 0.0f};
    for (const auto& c : GAME_TYPES) {
        SCOPED_TRACE(c.why);
        empires_for(c.type);
        game_paused = 1;
        transition_tick_counter = 4711;
        input_step_counter = 815;
        for (GrWar& w : ground_wars) std::fill(std::begin(w.camera), std::end(w.camera), 12.0f);
        prepare_new_game(31, c.type, 0, 2);
        EXPECT_EQ(game_paused, 0);
        EXPECT_EQ(transition_tick_counter, 0);
        EXPECT_EQ(input_step_counter, 0);
        for (int p : {1, 40, GROUND_WARS})
            EXPECT_TRUE(std::equal(std::begin(start), std::end(start), ground_war(p)->camera)) << "planet " << p;
        leave_empty_game();
    }
}

// The campaign's story waits in the queue of stories to start: set-up queues it after the
// computer players are made and before the closing steps, none of which starts or reads a
// story, so the first dispatch of the game starts it.
TEST_F(NewGameSteps, ACampaignQueuesItsMasterStoryOrTheDevelopersStory)
{
    InSampleFolder folder;
    struct Case {
        const char* why;
        int developer_story;
        int32_t queued;
    } cases[] = {
        {"the master story", 0, 400},
        {"the developer's story in its place", 902, 902},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        empires_for(GAME_CAMPAIGN);
        init_story = c.developer_story;
        prepare_new_game(31, GAME_CAMPAIGN, 1, 2);
        ASSERT_EQ(story_data_error, "");
        std::vector<int32_t> pending(PendingStoryStartList.keys.begin(),
                                     PendingStoryStartList.keys.begin() + PendingStoryStartList.count());
        EXPECT_EQ(pending, std::vector<int32_t>{c.queued});
        leave_empty_game();
    }
    // No other game queues it.
    init_story = 0;
    empires_for(GAME_CUSTOM);
    prepare_new_game(31, GAME_CUSTOM, 0, 2);
    EXPECT_EQ(PendingStoryStartList.count(), 0);
}

} // namespace
