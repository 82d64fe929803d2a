// The opening stories: what each asks of the player and what it gives.
#include "story_galaxy_fixture.h"

#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "story/story_world.h"

#include <cstring>

namespace {

class Openings : public storytest::SmallGalaxy {
protected:
    void SetUp() override
    {
        SmallGalaxy::SetUp();
        for (int p = 0; p <= HanyBolygo; ++p)
            for (int e = 1; e <= 18; ++e) Bolygok[p].pFelderites[e] = 1;
    }
};

} // namespace

TEST_F(Openings, TheNearestSeenCandidateIsTheGoalAndReachingItPays)
{
    // Candidates 500..503 on planets 2..5: 2 is explored, 3 and 5 seen but not explored.
    set_story_value(500, 4);
    for (int c = 0; c < 4; ++c) st_bAddNewAzonosito(2 + c, 500 + c);
    Bolygok[3].pFelderites[1] = Bolygok[5].pFelderites[1] = 0;
    int fleet = create_fleet("Scout", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
    start(22);
    ASSERT_TRUE(is_story_active(22, false));
    EXPECT_EQ(st_bSearch(221, 1), 3) << "the nearest planet seen but not explored";
    double before = available_money(1, 0);
    arrive(fleet, 4);
    EXPECT_TRUE(is_story_active(22, false)) << "another planet is no goal";
    arrive(fleet, 3);
    EXPECT_TRUE(finished(22));
    EXPECT_EQ(available_money(1, 0) - before, 20000);
}

TEST_F(Openings, TheCandidateColonisedByAnotherEmpireEndsTheStoryUnpaid)
{
    set_story_value(500, 1);
    st_bAddNewAzonosito(4, 500);
    Bolygok[4].pFelderites[1] = 0;
    create_fleet("Scout", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
    start(22);
    double before = available_money(1, 0);
    Bolygok[4].pTulaj = 3;
    raise_story_special_event(10, 3, 4);
    EXPECT_TRUE(finished(22));
    EXPECT_EQ(available_money(1, 0), before);
}

TEST_F(Openings, WithoutAFleetOrCandidatesTheStoryEndsAtOnce)
{
    set_story_value(500, 1);
    st_bAddNewAzonosito(4, 500);
    Bolygok[4].pFelderites[1] = 0;
    start(22);
    EXPECT_TRUE(finished(22)) << "no fleet of the player";
    create_fleet("Scout", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
    Bolygok[4].pFelderites[1] = 2;
    start(22);
    EXPECT_TRUE(finished(22)) << "no candidate seen and unexplored";
    EXPECT_EQ(st_bSearch(221, 1), 0);
}
