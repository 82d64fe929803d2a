/*
 * Exercises fleet changes in a started single-player game with the lockstep command buffer in
 * place. Emptying a fleet of the local player queues a command in new_data instead of deleting the
 * fleet at once, and an open transfer panel that shows the fleet suppresses that. The other tests
 * cover story fleets, a flag that follows a ship between fleets, and merging.
 */
#include "lockstep_fixture.h"
#include "tables_fixture.h"

#include <cstring>

using namespace tables_test;

namespace {

class FleetCommandsTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        ProgramPlayers = 2;
        SingleStartGame();
        game_running = 1;
    }
    // Commands still waiting are global and would be counted in the next test's comparison of
    // new_data.
    void TearDown() override
    {
        empty_tick_ring();
        new_data.osszhossz = 0;
        new_data.data.clear();
        game_running = 0;
        lockstep_active = 0;
    }
};

TEST_F(FleetCommandsTest, EmptiedLocalFleetIsDeletedThroughCommand27)
{
    int ship = make_design(1, {.tipus = 1, .hp = 1});
    int f = create_fleet("L", 1, 0, 0, 0, 0);
    add_ship_entry(f, ship);
    // The argument is the ship's place in the ship list, not a fleet or design number.
    remove_ship_entry(1);
    EXPECT_TRUE(fleet_in_use(f)) << "kept until the command's tick";
    int32_t number = f;
    std::vector<uint8_t> want = lstest::encode(27, 1, {lstest::int_field(number)});
    ASSERT_EQ(new_data.osszhossz, static_cast<int>(want.size()));
    EXPECT_EQ(std::memcmp(new_data.data.data(), want.data(), want.size()), 0);
}

TEST_F(FleetCommandsTest, NoCommandWhileTheTransferPanelShowsTheFleet)
{
    int ship = make_design(1, {.tipus = 1, .hp = 1});
    int f = create_fleet("L", 1, 0, 0, 0, 0);
    add_ship_entry(f, ship);
    current_screen = SCREEN_STARMAP;
    star_map_panels.transfer_panel_open = true;
    star_map_panels.transfer_fleets[1] = f;
    remove_ship_entry(1);
    EXPECT_EQ(new_data.osszhossz, 0);
}

TEST_F(FleetCommandsTest, StoryFleetsIgnoreIdleOrdersAndWormholeDeployFollowsDesign28)
{
    int story = create_fleet("S", 2, 44, 0, 0, 0);
    // The identifier 44 makes this a story fleet, which the idle order leaves standing.
    order_fleet_move_if_idle(story, MOVE_GO, TARGET_POINT, 5, 5);
    EXPECT_EQ(Flottak[story].fMozgasTipus, MOVE_STAND);
    int plain = create_fleet("P", 2, 0, 0, 0, 0);
    order_fleet_move_if_idle(plain, MOVE_GO, TARGET_POINT, 5, 5);
    EXPECT_EQ(Flottak[plain].fMozgasTipus, MOVE_GO);
    for (int i = 1; i <= 28; ++i) make_design(2, {.tipus = 1, .hp = 1});
    add_ship_entry(plain, 28);
    EXPECT_TRUE(Flottak[plain].display_flags & fSpecWormholeDeploy);
    add_ship_entry(plain, 3);
    // Entry 1 is the ship of design 28, so the flag goes with it, while the ship of design 3 stays
    // in plain.
    move_ship_entry(1, story);
    EXPECT_FALSE(Flottak[plain].display_flags & fSpecWormholeDeploy);
    EXPECT_TRUE(Flottak[story].display_flags & fSpecWormholeDeploy);
}

TEST_F(FleetCommandsTest, MergeKeepsTheLargerRadarAndMarksTransferPanel)
{
    int a = create_fleet("A", 2, 0, 0, 0, 0);
    int b = create_fleet("B", 2, 0, 0, 0, 0);
    Flottak[a].fRadar = 1.5f;
    Flottak[b].fRadar = 3.0f;
    current_screen = SCREEN_STARMAP;
    star_map_panels.transfer_panel_open = true;
    star_map_panels.transfer_fleets[0] = b;
    star_map_panels.transfer_fleets[1] = a;
    // b is merged into a, so the panel slot that held b must not go on naming a freed fleet.
    merge_fleets(a, b);
    EXPECT_FLOAT_EQ(Flottak[a].fRadar, 3.0f);
    EXPECT_FALSE(star_map_panels.transfer_panel_open);
    EXPECT_EQ(star_map_panels.transfer_fleets[0], a);
}

} // namespace
