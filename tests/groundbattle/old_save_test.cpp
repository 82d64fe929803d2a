// Games saved in the forms of older versions: their planets' garrisons and defensive buildings
// stand on the ground again when the game is loaded.
#include "../gamestate/galaxy_cleanup.h"
#include "gamestate/buildings.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int GROUND_DESIGN = 41; // the starting ground unit design
constexpr int GUN_KIND = 28;      // a defensive building with one turret

// Turrets are kept apart from units and groups, so a turret's own member never enters the unit
// count.
struct Ground {
    int units = 0, groups = 0, turrets = 0, active_turrets = 0;
};

// Walks the slots below hanytank(), passing over empty ones, and reports any group whose owner is
// not the one given.
Ground ground_of(int planet, int owner)
{
    Ground g;
    const GrWar& w = *ground_war(planet);
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* t = w.group(s);
        if (!t) continue;
        EXPECT_EQ(t->owner, owner);
        if (t->flags & TG_TURRET) {
            ++g.turrets;
            g.active_turrets += !(t->flags2 & TG2_INACTIVE);
        } else {
            ++g.groups;
            g.units += t->mennyi;
        }
    }
    return g;
}

// There is no SetUp here: the test starts its own game, and TearDown leaves it.
class OldSave : public ::testing::Test {
protected:
    ot2test::NewGameTexts texts_;
    void TearDown() override
    {
        // Also covers a save that fails its ASSERT while an older version is still set.
        save_write_version = SAVE_VERSION;
        reset_ground_wars();
        leave_empty_game();
    }
};

} // namespace

TEST_F(OldSave, GarrisonsAndTurretsStandAgainAfterTheLoad)
{
    start_simulation({5, 3, 30});
    int home = 0, other = 0;
    // Stops once two owned planets are found, in order of their numbers: the first is home, the
    // second other.
    for (int p = 1; p <= HanyBolygo && !other; ++p)
        if (Bolygok[p].pTulaj != 0) (home ? other : home) = p;
    ASSERT_GT(home, 0);
    ASSERT_GT(other, 0);
    const int owner = Bolygok[home].pTulaj;
    TankNew(-home, GROUND_DESIGN, 30);
    TankNew(-other, GROUND_DESIGN, 1);
    int gun = build_on_planet_checked(home, GUN_KIND, true, 0, -1, -1);
    // The finished and the unfinished gun give two turrets, of which one is active.
    int unfinished = build_on_planet_checked(home, GUN_KIND, false, 0, -1, -1);
    ASSERT_GT(gun, 0);
    ASSERT_GT(unfinished, 0);
    const Ground before = ground_of(home, owner);
    ASSERT_EQ(before.units, 30);
    ASSERT_EQ(before.turrets, 2);
    ASSERT_EQ(before.active_turrets, 1);
    ASSERT_GT(before.groups, 1) << "thirty units stand in several groups";

    // Each pass starts from the game the last one loaded, so a loss in form 82 would also show in
    // the pass for 103.
    for (int version : {82, 103}) {
        SCOPED_TRACE(version);
        // Only the save uses the older version; it is put back before the load.
        save_write_version = version;
        std::vector<uint8_t> saved;
        ASSERT_TRUE(save_game_to_bytes("old", saved)) << save_error_text;
        save_write_version = SAVE_VERSION;
        // Without this, groups still in memory could be counted as loaded ones.
        reset_ground_wars();
        ASSERT_TRUE(load_game_from_bytes(saved.data(), saved.size())) << save_error_text;
        const Ground after = ground_of(home, owner);
        EXPECT_EQ(after.units, before.units);
        EXPECT_EQ(after.groups, before.groups);
        EXPECT_EQ(after.turrets, before.turrets);
        EXPECT_EQ(after.active_turrets, before.active_turrets);
        EXPECT_EQ(ground_of(other, Bolygok[other].pTulaj).units, 1);
        // A planet with neither units nor buildings has an empty ground.
        for (int p = 1; p <= HanyBolygo; ++p) {
            // Owned planets and those with buildings are left out, since either may rightly have
            // groups.
            if (Bolygok[p].pTulaj == 0 && (!Buildings[p] || BuildingUsed[p] == 0)) {
                EXPECT_EQ(ground_war(p)->hanytank(), 0) << p;
            }
        }
    }
}
