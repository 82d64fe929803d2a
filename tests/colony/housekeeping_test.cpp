// Building damage from space battles and the hand-over of a planet after a ground battle.
#include "colony_fixture.h"
#include "gamestate/notices.h"
#include "test_support.h"

#include <string>

using namespace colony_test;

namespace {

TEST_F(ColonyTest, ShotsDamageABuildingUntilItFalls)
{
    colony(1, OWNER, 10000);
    put(1, 1);
    int house = put(1, 2);
    // The cases hit one building in turn, so the damage adds up: 4000, then 4000 + 5999 = 9999,
    // and the last single point makes 10000, where it falls. Its damage still reads 10000 after
    // its kind is cleared to 0.
    struct Case {
        int amount, damage;
        bool stands;
    } cases[] = {{4000, 4000, true}, {5999, 9999, true}, {1, 10000, false}};
    for (const Case& c : cases) {
        damage_building(1, house, c.amount);
        EXPECT_EQ(at(1, house).eDamage, c.damage) << c.amount;
        EXPECT_EQ(at(1, house).eTipus != 0, c.stands) << c.amount;
    }
    int gun = put(1, 28);
    Buildings[1][gun].eDamage = BuildingType[28].bHitPoints;
    damage_building(1, gun, 50);
    EXPECT_EQ(at(1, gun).eDamage, BuildingType[28].bHitPoints) << "at its hit points: no more damage";
    EXPECT_EQ(at(1, gun).eTipus, 28);
    // Slot 99 was never filled and planets count from 1; both calls only have to return without a
    // fault.
    damage_building(1, 99, 50);
    damage_building(0, 1, 50);
}

TEST_F(ColonyTest, HandOverKeepsOrChangesTheOwner)
{
    struct Case {
        int new_owner;
        bool quiet;
        int owner_after, conquered;
    } cases[] = {{-10, false, OWNER, 0}, {3, true, OWNER, 0}, {3, false, 3, 1}};
    for (const Case& c : cases) {
        // The cases share one fixture, so each starts by setting it up again; battles_won is
        // cleared by hand as well.
        SetUp();
        std::fill(std::begin(battles_won), std::end(battles_won), 0);
        colony(1, OWNER, 10000);
        put(1, 1);
        // Set beforehand so the check below shows that the hand-over clears it, also when the
        // owner stays.
        Bolygok[1].pHarcbanAll = 1;
        hand_over_colony(1, c.new_owner, c.quiet);
        EXPECT_EQ(Bolygok[1].pTulaj, c.owner_after) << c.new_owner << " " << c.quiet;
        EXPECT_EQ(EmpirePlanetsConquered[3], c.conquered);
        EXPECT_EQ(battles_won[3], c.conquered) << "a taken planet is a battle won for its new owner";
        EXPECT_EQ(battles_won[OWNER], 0);
        EXPECT_EQ(Bolygok[1].pHarcbanAll, 0);
    }
    SetUp();
    colony(1, OWNER, 10000);
    hand_over_colony(1, 3, false);
    EXPECT_EQ(Bolygok[1].pTulaj, 0) << "no buildings left: nobody's";
}

TEST_F(ColonyTest, ReturningUnitsFindAFleetNearThePlanet)
{
    Bolygok[4].px = 500;
    Bolygok[4].py = 500;
    auto fleet = [](int owner, float x, float y, int room) {
        int f = create_fleet("F", owner, 0, x, y, 0);
        Flottak[f].fGroundCapacity = room;
        return f;
    };
    int origin = fleet(3, 0, 0, 10); // slot 0 stands at the origin: it must not be the reference
    // The fleet at the origin is about 707 away from planet 4, so the answer is 0, no fleet,
    // though it has the right owner and room.
    EXPECT_EQ(fleet_for_returning_units(3, 4), 0);
    // The first three fleets fail in one way each: no room, another owner, or farther off. The
    // last lies about 5.4 from the planet, against 18 for far.
    int full = fleet(3, 500, 500, 0);
    int foreign = fleet(4, 501, 500, 10);
    int far = fleet(3, 515, 510, 10);
    int near = fleet(3, 505, 502, 10);
    EXPECT_EQ(fleet_for_returning_units(3, 4), near);
    (void)origin, (void)full, (void)foreign, (void)far;
}

} // namespace

namespace {

// The local empire hears of a planet it takes, unless it is the one the story takes quietly.
TEST_F(ColonyTest, ACaptureIsAnnouncedUnlessTheStoryKeepsItQuiet)
{
    ot2test::TempDir dir;
    ot2test::write_file("text/uzenet.txt", "   11%1 was lost\r\n   12%1 was taken\r\n");
    // A quiet_planet of 0 names no planet, 2 names another one, and 1 names the planet taken, the
    // one case without a line.
    struct Case {
        int quiet_planet;
        int lines;
    } cases[] = {{0, 1}, {2, 1}, {1, 0}};
    for (const Case& c : cases) {
        SetUp();
        clear_message_line();
        colony(1, 3, 10000);
        put(1, 1);
        StoryAdat.QuietCapturePlanet = c.quiet_planet;
        hand_over_colony(1, EN, false);
        // The capture itself goes through in each case; only the notice may be missing.
        ASSERT_EQ(Bolygok[1].pTulaj, EN);
        EXPECT_EQ(message_log_count, c.lines) << c.quiet_planet;
        if (c.lines) {
            EXPECT_NE(std::string(message_log[1].text).find("was taken"), std::string::npos);
        }
    }
    StoryAdat.QuietCapturePlanet = 0;
    clear_message_line();
}

} // namespace
