// A gun turret's building finished by the colony step: its turret comes into the battle.
#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "planet_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

// Finds the turret group by its flag and building index, sees that it is inactive while eEpIdo is
// not yet zero, then runs simulate_colony and looks at the same group again.
TEST(FinishedBuilding, ItsTurretComesIntoTheBattleWhenTheColonyStepFinishesIt)
{
    ot2test::set_up_ten_planets();
    reset_ground_wars();
    Bolygok[1].pTulaj = 2;
    Bolygok[1].pLakossag = 100000;
    build_on_planet(1, 1, true, 40, 40, 0);
    const int gun = build_on_planet(1, 28, false, 80, 80, 0);
    ASSERT_GT(gun, 0);
    GrWar* w = ground_war(1);
    ASSERT_TRUE(w);
    // Stays -1 when no group matches, so the ASSERT_GE below stops the test before the index is
    // used.
    int turret = -1;
    for (int s = 0; s < w->hanytank(); ++s)
        if (const TankGroup* g = w->group(s); g && (g->flags & TG_TURRET) && g->building == gun) turret = s;
    ASSERT_GE(turret, 0);
    EXPECT_FALSE(is_group_active(*w, turret)) << "a turret waits for its building";
    Buildings[1][gun].eEpIdo = 100;
    // Set beforehand, so that the 0 expected after the step can only come from the step itself.
    w->decided = 1;
    simulate_colony(1, 1);
    ASSERT_EQ(Buildings[1][gun].eEpIdo, 0);
    EXPECT_TRUE(is_group_active(*w, turret));
    EXPECT_EQ(w->decided, 0) << "the battle is open again";
    reset_ground_wars();
    reset_building_tables();
    std::memset(Bolygok, 0, sizeof Bolygok);
}
