// The second random set's special-ship missions: the strike ship that halves an enemy's
// planets (230, with its clean-up 2301), the planet destroyer (231) and the wormhole deployer (239).
#include "story_galaxy_fixture.h"

#include "empire/diplomac.h"
#include "gamestate/designs.h"
#include "gamestate/units.h"
#include "story/story_world.h"

#include <cmath>
#include <cstring>

namespace {

// Empire 2 with planet 3 is the one possible enemy target here, so the tests can name the target a
// story picks. The planet holds 1000 people, a round number for the halving.
class ShipMissions : public storytest::SmallGalaxy {
protected:
    void SetUp() override
    {
        SmallGalaxy::SetUp();
        reset_design_tables();
        reset_unit_tables();
        BirodalomEl[3] = 0; // empire 2 is the only other one
        Bolygok[3].pTulaj = 2;
        Bolygok[3].pLakossag = 1000;
        // The player's standard designs fill the first slots, as in a game.
        while (DesignCount[1] < 39) design_record(1, new_design(1, 1))->tTipus = 1;
        WormholeCount = 0;
        std::memset(BirodalomIsmeri, 0, sizeof BirodalomIsmeri);
    }
    void TearDown() override
    {
        reset_unit_tables();
        reset_design_tables();
        WormholeCount = 0;
        SmallGalaxy::TearDown();
    }
    static int ship_at(float x, int design)
    {
        int f = create_fleet("Strike", 1, 0, x, 10, 1);
        // The first call after SetUp fills ShipList[1], the next ShipList[2]; the tests rely on
        // this order when they look at a ship's design.
        add_ship_entry(f, design);
        return f;
    }
};

} // namespace

TEST_F(ShipMissions, TheStrikeShipHitsOnlyOnItsWayToAHealthyPlanetOfTheTarget)
{
    start(230);
    ASSERT_EQ(st_vGet(2302), 2);
    on_message_selected(2300, 2);
    // The number 2301 is used in two separate spaces: the story value 2301 holds the slot of
    // design A, while the design with story code 2301 is design B, which a ship becomes after its
    // strike.
    const int a = st_vGet(2301), b = find_story_design(1, 2301);
    ASSERT_GE(a, 40);
    ASSERT_GT(b, 0);
    EXPECT_EQ(story_counter_days_left(2302), 1080);
    const int still = ship_at(110, a);
    // Arrived and halted: the planet is still its target, it no longer moves.
    Flottak[still].fCelTipus = TARGET_PLANET;
    Flottak[still].fCelX = 3;
    Flottak[still].fMozgasTipus = 0;
    counter_stops(2300);
    EXPECT_EQ(Bolygok[3].pLakossag, 1000) << "standing still near the planet";
    // A true move order now, so the virus is the one thing left that keeps the planet from being
    // hit.
    order_fleet_move(still, MOVE_GO, TARGET_PLANET, 3, 0);
    Bolygok[3].pVirusIdo = 5;
    counter_stops(2300);
    EXPECT_EQ(Bolygok[3].pLakossag, 1000) << "a planet with the virus";
    Bolygok[3].pVirusIdo = 0;
    // Both ships now meet the conditions, yet the people go from 1000 to 500 and not to 250.
    const int second = ship_at(115, a);
    order_fleet_move(second, MOVE_GO, TARGET_PLANET, 3, 0);
    counter_stops(2300);
    EXPECT_EQ(Bolygok[3].pLakossag, 500) << "one ship strikes per check";
    EXPECT_EQ(ShipList[1].design, b) << "the striking ship is spent";
    EXPECT_EQ(ShipList[2].design, a);
    EXPECT_EQ(story_counter_days_left(2300), 3);
    // Value 2309 counts the strikes; setting it to 2 makes the next one the third without another
    // full round.
    set_story_value(2309, 2);
    counter_stops(2300);
    EXPECT_EQ(story_counter_days_left(2302), 1) << "the third strike shortens the mission";
    EXPECT_EQ(st_vGet(2309), 3);
    counter_stops(2302);
    EXPECT_TRUE(finished(230));
    EXPECT_EQ(find_story_design(1, 2300), 0) << "design A deleted";
    EXPECT_TRUE(is_story_active(2301, false));
    // Design B outlives the mission while ships still use it, which is why story 2301 follows; its
    // counter 23011 deletes the design once both ships are gone.
    remove_fleet_units(still);
    remove_fleet_units(second);
    counter_stops(23011);
    EXPECT_EQ(find_story_design(1, 2301), 0) << "no ship of design B left";
    EXPECT_TRUE(finished(2301));

    clear_story_lists();
    start(230);
    on_message_selected(2300, 3);
    EXPECT_TRUE(finished(230));
    EXPECT_EQ(find_story_design(1, 2300), 0) << "refused: no design";
    EXPECT_FALSE(is_story_active(2301, true));
}

TEST_F(ShipMissions, ThePlanetDestroyerTakesItsWholeFleetWithThePlanet)
{
    // BirodalomIsmeri is all zero after SetUp. The story then leaves neither an active nor a
    // finished record, and can start once the two have met.
    start(231);
    EXPECT_FALSE(is_story_active(231, false)) << "an empire the player has not met";
    EXPECT_FALSE(story_list_contains(FinishedStoryList, 231));
    BirodalomIsmeri[1][2] = 1;
    start(231);
    ASSERT_EQ(st_bSearch(2310, 1), 3);
    const int standard = ship_at(200, 3);
    // The target changes hands before any answer, so no destroyer design has been made. The end of
    // the story must not take the unset design number for a real one and scrap the ship of design
    // 3.
    Bolygok[3].pTulaj = 1;
    new_day();
    EXPECT_TRUE(finished(231)) << "the target became the player's";
    EXPECT_EQ(ShipList[1].design, 3);
    EXPECT_TRUE(fleet_in_use(standard)) << "no design of the player's is scrapped for a design never made";

    clear_story_lists();
    Bolygok[3].pTulaj = 2;
    start(231);
    on_message_selected(2310, 3);
    const int d = st_vGet(2310);
    ASSERT_GE(d, 40);
    const int far = ship_at(60, d);
    new_day();
    EXPECT_EQ(Bolygok[3].pTulaj, 2) << "60 away";
    const int near = ship_at(105, d);
    // The standard ship joins to show that everything in the striking fleet is lost, not just the
    // destroyer.
    add_ship_entry(near, 3);
    new_day();
    EXPECT_TRUE(finished(231));
    EXPECT_EQ(Bolygok[3].pTulaj, 0) << "destroyed";
    EXPECT_FALSE(fleet_in_use(near)) << "the whole fleet goes";
    EXPECT_EQ(find_story_design(1, 2310), 0);
    (void)far;
}

TEST_F(ShipMissions, TheWormholeDeployerOpensAVisibleWormhole)
{
    start(239);
    EXPECT_FALSE(is_story_active(239, false)) << "no wormhole known yet";
    const int w = create_wormhole(0, 0, 300, 300);
    Wormholes[w].ends[0].zero = Wormholes[w].ends[1].zero = 1;
    start(239);
    on_message_selected(2390, 2);
    const int deployer = find_fleet_with_design(1, 28);
    ASSERT_GT(deployer, 0);
    EXPECT_EQ(Flottak[deployer].fAzonosito, 0);
    raise_story_special_event(17, deployer, 0);
    ASSERT_EQ(WormholeCount, 2);
    for (const WormholeEnd& end : Wormholes[2].ends) {
        EXPECT_EQ(end.zero, 1);
        EXPECT_TRUE(Flottak[end.fleet].display_flags & fMindigLathato);
    }
    EXPECT_EQ(static_cast<int>(Wormholes[2].ends[0].x), static_cast<int>(Flottak[deployer].fX));
    const float dx = Wormholes[2].ends[1].x - Bolygok[1].px, dy = Wormholes[2].ends[1].y - Bolygok[1].py;
    // 24 with a tolerance of 5 accepts 19 to 29, one unit more on either side than the range of 20
    // to 28.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 24, 5) << "20 to 28 from the player's planet";
    EXPECT_TRUE(finished(239));
}

TEST_F(ShipMissions, AMissionWithoutItsPlanetEndsByItsNamedCheck)
{
    expect_failed_checks({
        {231,
         [] {
             // The empires must have met first: otherwise 231 would end quietly, as in the
             // destroyer test above, and not reach the named check.
             BirodalomIsmeri[1][2] = 1;
             Bolygok[3].pFelderites[1] = -1; // the target empire's planet is unknown to the player
         },
         "231: check failed in file st_brnd at line 810 (b)."},
        {239,
         [] {
             const int w = create_wormhole(0, 0, 300, 300);
             Wormholes[w].ends[0].zero = Wormholes[w].ends[1].zero = 1;
             Bolygok[1].pTulaj = 0; // the player has no planet
         },
         "239: check failed in file st_brnd at line 1314 (b)."},
    });
}
