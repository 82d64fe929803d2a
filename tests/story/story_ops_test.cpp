// The searches, picks, fleet flags, planet furnishing and set-ups the story scripts are
// written against, each on the small galaxy of the story-world fixture.
#include "story_world_fixture.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "story/story_world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

using storytest::StoryWorld;

namespace {

// Every test below runs in this fixture: the base class supplies the galaxy, SetUp levels the
// state the searches read, and the helpers hand out designs and count what a call left behind. A
// test that needs an owner, a relation or a radar range sets just that one, so an expected value
// can be worked out from the test body and the base galaxy alone.
class StoryOps : public StoryWorld {
protected:
    // The base set-up runs first because the loops below walk and overwrite the galaxy it made.
    // Afterwards empires 1 to 18 live, no empire knows another, and each pair among 1 to 8 stands
    // at state 3, which the searches treat as not hostile; the tests write 1 where they want a
    // war.
    void SetUp() override
    {
        StoryWorld::SetUp();
        reset_unit_tables();
        reset_design_tables();
        reset_building_tables();
        // Cleared so that the searches that prefer a known empire start with none to prefer; a
        // test then marks the exact ones it wants known.
        std::memset(BirodalomIsmeri, 0, sizeof BirodalomIsmeri);
        std::memset(Viszony, 0, sizeof Viszony);
        for (int e = 1; e <= 18; ++e) BirodalomEl[e] = 1;
        for (int a = 1; a <= 8; ++a)
            for (int b = 1; b <= 8; ++b) Viszony[a][b].vSzovetsegiAllapot = 3;
        // With no reach on any planet, a radar result can come only from the range a test gives
        // itself.
        for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pRadarRange = 0;
        Nehezseg = 2;
        // Meeting an empire announces it.
        ot2test::write_file("text/uzenet.txt", "    2Research complete: %1\r\n   26%1 met\r\n");
    }
    // Mirrors SetUp: the unit, design and building tables are emptied while the world of the base
    // class still stands, and the base class goes last.
    void TearDown() override
    {
        reset_unit_tables();
        reset_design_tables();
        reset_building_tables();
        StoryWorld::TearDown();
    }
    // Ship designs for the owner up to slot `last` (attack 10 × slot).
    static void give_designs(int owner, int last = 4)
    {
        // The loop counts on new_design raising DesignCount for the owner, otherwise it would not
        // end. A second call with a higher last adds only the slots still lacking; after
        // give_designs(10, 41), slot 41 has attack 410.
        while (DesignCount[owner] < last) {
            int d = new_design(owner, 0);
            // Type 1 makes each design a ship. Tests that need ground troops change single slots
            // to type 2 afterwards.
            Tervek[owner][d].tTipus = 1;
            Tervek[owner][d].tEro = 10 * d;
        }
    }
    // Scans the whole ship list and passes over free entries, so what a freed entry still holds in
    // its fleet field does not count.
    static int ships_of(int fleet)
    {
        int n = 0;
        for (int i = 1; i <= ShipCount; ++i) n += ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == fleet;
        return n;
    }
    ot2test::TempDir folder;
    // A planet without a building array gives an empty map, and slots of kind 0 are left out.
    // Kinds that do not occur have no key, so comparing with a literal map also proves that
    // nothing else was built.
    static std::map<int, int> buildings_by_kind(int planet)
    {
        std::map<int, int> n;
        for (int b = 1; b <= BuildingCount[planet] && Buildings[planet]; ++b)
            if (Buildings[planet][b].eTipus) ++n[Buildings[planet][b].eTipus];
        return n;
    }
};

} // namespace

// The reference planet is drawn at random, so the layout must give one answer for both. Along x,
// empires 6, 4 and 2 lie 20, 80 and 160 from x 40, and 18, 78 and 158 from x 42: the order is the
// same either way.
TEST_F(StoryOps, TheNearestEmpireSearchesPreferKnownAndPeacefulEmpires)
{
    // From planet 1 (x 40): planet 3 (x 120) of empire 4, planet 4 moved to x 60 of empire 6,
    // planet 5 (x 200) of empire 2; planet 6 is the player's own.
    Bolygok[3].pTulaj = 4;
    Bolygok[4].pTulaj = 6;
    Bolygok[4].px = 60;
    Bolygok[5].pTulaj = 2;
    Bolygok[2].pTulaj = 0;
    Bolygok[6].pTulaj = 1;
    Bolygok[6].px = 42; // a second own planet: the reference is drawn from both
    struct Case {
        const char* what;
        bool four_known;
        int four_state, six_state;
        bool peaceful;
        int empire;
    } cases[] = {
        {"nearest of all", false, 3, 3, false, 6},
        {"a known empire taken first keeps out a nearer unknown one", true, 3, 3, false, 4},
        {"at war with 6: the next", false, 3, 1, true, 4},
        {"at war with both: the far one", false, 1, 1, true, 2},
    };
    for (const Case& c : cases) {
        // Each case writes all three inputs afresh, so no row depends on the one before it.
        // Empires 6 and 2 stay unknown throughout.
        BirodalomIsmeri[1][4] = c.four_known;
        Viszony[1][4].vSzovetsegiAllapot = static_cast<uint8_t>(c.four_state);
        Viszony[1][6].vSzovetsegiAllapot = static_cast<uint8_t>(c.six_state);
        int e = c.peaceful ? get_nearest_nonhostile_empire() : st_GetNearestBirDorrimund();
        EXPECT_EQ(e, c.empire) << c.what;
        // The searches have a second result: LastNearestPlanet keeps the planet through which the
        // empire was found, and callers read it right after the call.
        EXPECT_EQ(Bolygok[LastNearestPlanet].pTulaj, c.empire) << c.what;
    }
    EXPECT_EQ(st_GetNearestBir(199, 10), 2);
    EXPECT_EQ(LastNearestPlanet, 5);
    // From x 43 the player's planets at 42 and 40 are just 1 and 3 away, yet the answer is empire
    // 6 at x 60, 17 away.
    EXPECT_EQ(st_GetNearestBir(43, 10), 6) << "the player's own planets are no candidates";

    // No other empire anywhere: the peaceful search gives 0, the other ends its story.
    for (int p = 2; p <= HanyBolygo; ++p) Bolygok[p].pTulaj = 0;
    EXPECT_EQ(get_nearest_nonhostile_empire(), 0);
    // run_as_story gives false when the call ended the story it ran in. That is how these tests
    // observe a search that has no usable result to return, and each use takes a story number of
    // its own.
    EXPECT_FALSE(run_as_story(4702, [] { st_GetNearestBirDorrimund(); }));
}

TEST_F(StoryOps, RandomEmpirePicksSkipTheExcludedTheDeadAndTheUnknown)
{
    // Of empires 1 to 8 only 1, 3, 6 and 7 live. Those above 8 are still alive from SetUp, so the
    // expected sets also show that they are not drawn.
    for (int e = 1; e <= 8; ++e) BirodalomEl[e] = e == 1 || e == 3 || e == 6 || e == 7;
    BirodalomIsmeri[1][6] = 1;
    Viszony[1][7].vSzovetsegiAllapot = 1;
    std::set<int> living, other, hostile;
    // The picks are random, so the sets collect 40 draws. With two equally likely candidates, the
    // chance that one never turns up is 2 in 2 to the 40th, far too small to make the test waver.
    for (int i = 0; i < 40; ++i) {
        living.insert(pick_random_other_living_empire(3, 0, 0));
        other.insert(pick_random_other_empire(0, 0, 0));
        hostile.insert(pick_random_hostile_empire(0));
    }
    EXPECT_EQ(living, (std::set<int>{6, 7})) << "not the player, not 3, not the dead";
    EXPECT_EQ(other, std::set<int>{6}) << "a known empire while there is one";
    EXPECT_EQ(hostile, std::set<int>{7});
    std::set<int> unknown;
    // Excluding 6, the only known empire, forces the fallback to the unknown living ones.
    for (int i = 0; i < 40; ++i) unknown.insert(pick_random_other_empire(6, 0, 0));
    EXPECT_EQ(unknown, (std::set<int>{3, 7})) << "none known: any living one";
    // This pick answers 0 when its only candidate is excluded, unlike the two below, which end the
    // story. Callers of the hostile pick must therefore test for 0.
    EXPECT_EQ(pick_random_hostile_empire(7), 0);
    EXPECT_EQ(pick_random_peaceful_empire(3, 7), 6);
    EXPECT_FALSE(run_as_story(4703, [] { pick_random_other_living_empire(3, 6, 7); })) << "none left";
    EXPECT_FALSE(run_as_story(4704, [] { pick_random_known_other_empire(6, 0, 0); })) << "none known";
}

TEST_F(StoryOps, PlanetPicksByDistanceAndUnknownStoryPlanets)
{
    // Planets 3-6 are unowned at 80..200 from the player's planet 1.
    struct Case {
        // With maxdist 0 the checks expect a pick more than mindist away and less than twice that:
        // 50 gives 51 to 99, 100 gives 101 to 199. Planet 2 has an owner and is no candidate,
        // which is why the band 10 to 50 is empty and the pick falls on planet 3 at 80.
        int mindist, maxdist;
        int lo, hi;                                                      // the distance the pick must have
    } cases[] = {{50, 0, 51, 99}, {100, 0, 101, 199}, {10, 50, 80, 80}}; // none in the band: the nearest beyond it
    for (const Case& c : cases)
        for (int i = 0; i < 10; ++i) {
            int p = pick_planet_between_distances(c.mindist, c.maxdist);
            int d = distance_to_empire_planets(p, 1);
            EXPECT_GE(d, c.lo) << c.mindist;
            EXPECT_LE(d, c.hi) << c.mindist;
        }
    // An empty band is still answered, as the third case shows; this one is refused for its width
    // of 20.
    EXPECT_FALSE(run_as_story(4705, [] { pick_planet_between_distances(100, 120); })) << "band too narrow";

    // The nearest unknown story planet to the player's planets is revealed to all.
    st_bAddNewAzonosito(5, 11001);
    st_bAddNewAzonosito(3, 11002);
    st_bAddNewAzonosito(4, 11003);
    // Planets 3 and 5 are hidden from all 18 empires while planet 4 stays known, so the search has
    // to pass over 4 on its way from 3 to 5.
    for (int p : {3, 5})
        for (int e = 1; e <= 18; ++e) Bolygok[p].pFelderites[e] = -1;
    EXPECT_EQ(find_nearest_unknown_story_planet(), 3) << "planet 4 is known already";
    for (int e = 1; e <= 18; ++e) EXPECT_GE(Bolygok[3].pFelderites[e], 0);
    // The order of these calls matters. The search before revealed planet 3 to everybody, which
    // leaves 5 as the nearest unknown one; once this call has revealed that too, the next finds
    // nothing and ends its story.
    EXPECT_EQ(st_GetUnknownPlanet(), 5);
    EXPECT_FALSE(run_as_story(4706, [] { find_nearest_unknown_story_planet(); })) << "all known";

    // Free planets near the player, weighted by nearness: only unexplored ones (knowledge 0).
    for (int p = 2; p <= HanyBolygo; ++p) Bolygok[p].pFelderites[1] = 1;
    // Knowledge has steps: below 0 the planet is unknown, 0 means seen but unexplored, 1 explored.
    // With the others at 1, planet 4 is the sole candidate and the weighted draw has a certain
    // result.
    Bolygok[4].pFelderites[1] = 0;
    EXPECT_EQ(pick_free_planet_near_own(), 4);
    Bolygok[4].pFelderites[1] = 1;
    EXPECT_FALSE(run_as_story(4707, [] { pick_free_planet_near_own(); }));
}

// The stories measure by the truncated coordinate differences; a fleet's distance to an
// empire's planets truncates each coordinate first. Each case tells the two apart.
TEST_F(StoryOps, DistancesTruncateTheDifferencesExceptAFleetsDistanceToPlanets)
{
    Bolygok[1].px = 0.5f;
    Bolygok[3].px = 3.4f;
    // Nobody reads the number of fleet b, but it has to exist: it is the rival that would win the
    // first case if coordinates were truncated before subtracting.
    int a = create_fleet("a", 1, 0, 0.5f, 0, 0), b = create_fleet("b", 1, 0, 1.7f, 0, 0);
    int c = create_fleet("c", 1, 0, 3.4f, 10, 0);
    struct Case {
        const char* what;
        int got, expected;
    } cases[] = {
        // Differences -0.5 and 0.7 both give 0: the first fleet stays (coordinates: 1 and 0).
        {"nearest fleet to (1, 0)", st_fGetNearest(1, 0, 1), a},
        // 3.4 - 0.5 gives 2 (coordinates: 3 - 0 = 3).
        {"planet 3 to empire 1's planets", distance_to_empire_planets(3, 1), 2},
        {"fleet c to empire 1's planets", fleet_distance_to_empire_planets(c, 1), 3},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, k.expected) << k.what;
    (void)b;
}

// The player's radar reach follows research made since the last galaxy step.
TEST_F(StoryOps, TheRadarTestTakesTheRadarLevelResearchedSinceTheLastStep)
{
    // This works on the live invention record, which SetUp above does not reset, hence the state
    // kept here and put back at the end.
    InventionRecord& radar = Talalmanyok[33];
    const uint8_t kept = radar.rProjectAllapot[1];
    radar.rProjectAllapot[1] = STATE_DEVELOPED; // radar level 1: reach 30
    Bolygok[1].pRadarRange = 1;
    // A stale factor of 0 is what makes the test meaningful: a radar check that trusted it would
    // find no reach, while one that looks at the invention state finds 30.
    EmpireTechFactors[1].f[1] = 0; // as the last galaxy step left it, before the research
    EXPECT_TRUE(is_point_in_own_radar_range(40, 30, 1)) << "20 from planet 1";
    EXPECT_FALSE(is_point_in_own_radar_range(40, 50, 1)) << "40 from planet 1";
    // The state goes back first and the factors are recomputed from it afterwards; the other way
    // round they would still hold radar level 1.
    radar.rProjectAllapot[1] = kept;
    update_empire_tech_factors();
}

TEST_F(StoryOps, BuildingSearchesPreferPowerPlantsAndIntactBuildings)
{
    Bolygok[3].pTulaj = 1;
    // Planet 1 gets two ordinary buildings, planet 3 two power plants of kinds 52 and 53. With the
    // second plant damaged, exactly one plant and three buildings are intact.
    ASSERT_GT(build_on_planet(1, 2, true, 50, 50, 0), 0);
    ASSERT_GT(build_on_planet(1, 6, true, 80, 50, 0), 0);
    ASSERT_GT(build_on_planet(3, 52, true, 50, 50, 0), 0);
    ASSERT_GT(build_on_planet(3, 53, true, 80, 50, 0), 0);
    Buildings[3][2].eDamage = 500;
    int planet = 0, slot = 0;
    for (int i = 0; i < 20; ++i) {
        // The last argument chooses the mode: 1 prefers power plants, 0 takes any building. The
        // planet comes back as the return value, and the planet and slot are also written through
        // the pointers.
        EXPECT_EQ(search_empire_building(1, &planet, &slot, 1), 3);
        EXPECT_EQ(slot, 1) << "the damaged plant is passed";
    }
    std::set<int> kinds;
    // Forty draws for three candidates: if they are equally likely, one stays undrawn less than
    // once in a million runs.
    for (int i = 0; i < 40; ++i) {
        search_empire_building(1, &planet, &slot, 0);
        kinds.insert(Buildings[planet][slot].eTipus);
    }
    EXPECT_EQ(kinds, (std::set<int>{2, 6, 52})) << "every intact building, never the damaged one";
    // Without planet 3 the empire has no plant at all, so the preference gives way to its first
    // building instead of failing. Only an empire with no building, such as 4 below, gets 0.
    Bolygok[3].pTulaj = 0;
    EXPECT_EQ(search_empire_building(1, &planet, &slot, 1), 1) << "no power plant: the first building";
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(search_empire_building(4, &planet, &slot, 0), 0);

    // By object type (the type row of the kind) and by kind on one planet.
    for (int i = 0; i < 10; ++i) {
        // Kind 2 stands on planet 1 as well, so getting kind 6 every time shows that the type row
        // does the filtering.
        EXPECT_EQ(pick_random_building_of_type(1, 0, BuildingType[6].bTypeRow, &planet, &slot), 1);
        EXPECT_EQ(Buildings[1][slot].eTipus, 6);
        // This pick asks neither for an owner nor for an intact building: planet 3 belongs to
        // nobody by now and its kind 53 carries damage 500, yet slot 2 is returned.
        EXPECT_EQ(pick_random_building_on_planet(3, 53), 2);
    }
    EXPECT_EQ(pick_random_building_on_planet(1, 53), 0);
}

TEST_F(StoryOps, FleetFlagsTakeTheLowestBitAndMissingFleetsSetTheErrorFlag)
{
    int f = create_fleet("A", 1, 501, Bolygok[1].px, Bolygok[1].py, 1);
    // The three setters share one contract, so each row names the setter, the flag byte as a
    // pointer to member and the bit it must change.
    struct Case {
        void (*set)(int32_t, int);
        uint8_t FleetRecord::*byte;
        uint8_t bit;
    } cases[] = {
        {set_fleet_blinking, &FleetRecord::special_flags, fVillogas},
        {set_fleet_report_on_discovery, &FleetRecord::special_flags, fKellSzolniFelfedezeskor},
        {set_fleet_friendly, &FleetRecord::display_flags, fBarat},
    };
    for (const Case& c : cases) {
        // A positive number is a story id and a negative one a fleet number, so 501 and -f name
        // the same fleet. The value 3 is binary 11 and sets the bit; 2 is binary 10, its lowest
        // bit is 0, and it clears the bit.
        c.set(501, 3);
        EXPECT_TRUE(Flottak[f].*c.byte & c.bit);
        c.set(-f, 2);
        EXPECT_FALSE(Flottak[f].*c.byte & c.bit) << "only the lowest bit counts";
        EXPECT_EQ(StoryErrorFlag, 0);
        // The failing call leaves the error flag at 1. The next row expects 0 after its valid
        // calls, which proves that a successful call resets the flag and that it describes only
        // the latest one.
        c.set(999, 1);
        EXPECT_EQ(StoryErrorFlag, 1);
    }
    EXPECT_FALSE(is_fleet_idle(0)) << "0 names no fleet here";
    EXPECT_EQ(StoryErrorFlag, 1);
    EXPECT_TRUE(is_fleet_idle(501));
    // Zero means something else to this function than to is_fleet_idle above: it is accepted and
    // lands on fleet A, the only fleet there is.
    set_fleet_always_visible(0);
    EXPECT_TRUE(Flottak[f].display_flags & fMindigLathato) << "0: a fleet of the player";
    clear_fleet_always_visible(-f);
    EXPECT_FALSE(Flottak[f].display_flags & fMindigLathato);
    // Returns the fleet number, which callers need because the story id stops finding the fleet
    // after this call.
    EXPECT_EQ(clear_fleet_story_id(501), f);
    EXPECT_EQ(Flottak[f].fAzonosito, 0);

    EXPECT_EQ(next_empire9_story_fleet_id(), 10101);
    create_fleet("T", 9, 10105, 0, 0, 1);
    create_fleet("T", 9, 11000, 0, 0, 1);
    create_fleet("T", 8, 10200, 0, 0, 1);
    // One more than the highest id of empire 9 within the range: 10105 gives 10106. The id 11000
    // lies above the range, and 10200 belongs to empire 8, so neither counts.
    EXPECT_EQ(next_empire9_story_fleet_id(), 10106);
}

TEST_F(StoryOps, AWanderingFleetHeadsAwayFromThePlayerAndKeepsItsTarget)
{
    // The player's planets lie around x 40..240: a fleet east of them goes east.
    for (int i = 0; i < 10; ++i) {
        // The target is drawn at random on the border of a square reaching from -300 to 300, so
        // ten fresh fleets are tried. Each is removed at the end of its round.
        int f = create_fleet("W", 10, 0, 500, 10, 1);
        ASSERT_TRUE(set_fleet_wandering(-f));
        EXPECT_TRUE(Flottak[f].flags & fEltunes);
        float x = Flottak[f].fCelX, y = Flottak[f].fCelY;
        EXPECT_TRUE(x == 300 || (y == 300 || y == -300)) << x << "," << y;
        EXPECT_GE(x, 0) << "east of the player's planets";
        EXPECT_LE(std::abs(x), 300);
        EXPECT_LE(std::abs(y), 300);
        // A mark no draw could produce: if the second call chose a target again, 12345 would be
        // overwritten.
        Flottak[f].fCelX = 12345;
        ASSERT_TRUE(set_fleet_wandering(-f));
        EXPECT_EQ(Flottak[f].fCelX, 12345) << "on its way: no new target";
        remove_fleet_units(f);
    }
    EXPECT_FALSE(set_fleet_wandering(4242));
    EXPECT_EQ(StoryErrorFlag, 1);
}

TEST_F(StoryOps, CoLocatedStoryFleetsMergeAndDesignShipsChangeHands)
{
    // Ordinary designs end at slot 40, so 41 slots are needed to show that a search for 41 is read
    // as a story code and not as a slot.
    give_designs(10, 41);
    give_designs(1);
    // Fleet b lies one unit off in x and y and has no story id, yet it counts as being at the same
    // place and takes over id 77. The two fleets on the next line each break one condition: one is
    // moving, the other is 200 away.
    int a = create_fleet("A", 10, 77, 100, 100, 1), b = create_fleet("B", 10, 0, 101, 101, 1);
    int moving = create_fleet("C", 10, 77, 100, 100, 1), far = create_fleet("D", 10, 77, 300, 300, 1);
    Flottak[moving].fMozgasTipus = MOVE_GO;
    add_ship_entry(a, 3);
    merge_colocated_story_fleets(77);
    EXPECT_FALSE(fleet_in_use(a)) << "merged into the later fleet";
    EXPECT_EQ(Flottak[b].fAzonosito, 77);
    EXPECT_EQ(ships_of(b), 1);
    EXPECT_TRUE(fleet_in_use(moving) && fleet_in_use(far));

    // Ships of story designs 2431.. (group 243) go to empire 1 in one new fleet.
    Tervek[10][40].tStoryId = 2431;
    Tervek[10][41].tStoryId = 501;
    add_ship_entry(b, 40);
    add_ship_entry(far, 40);
    add_ship_entry(far, 41);
    EXPECT_EQ(find_fleet_with_design(10, 2431), b);
    EXPECT_EQ(find_fleet_with_design(10, 41), 0) << "above 40 a story code: none is 41";
    EXPECT_EQ(find_fleet_with_design(10, 4), 0);
    add_ship_entry(moving, 4);
    EXPECT_EQ(find_fleet_with_design(10, 4), moving);
    EXPECT_EQ(find_fleet_with_design(1, 4), 0);
    // The design also exists as five carried units, which the takeover must move along with the
    // ships. It touches three fleets: one ship each from b and far, the five units from moving.
    TankNew(moving, 40, 5);
    int target = take_over_design_units(243, 1);
    ASSERT_GT(target, 0);
    EXPECT_EQ(Flottak[target].fTulaj, 1);
    EXPECT_EQ(ships_of(target), 2);
    // What remains in b is the slot 3 ship that came over from fleet a in the merge; in far it is
    // the ship of slot 41.
    EXPECT_EQ(ships_of(b), 1) << "only the design's ships";
    EXPECT_EQ(ships_of(far), 1) << "the design of another group stays";
    EXPECT_EQ(units_at_place(moving, 40), 0);
    EXPECT_EQ(units_at_place(target, 3), 5);
    EXPECT_EQ(TakeOverSourceFleet, far);
    EXPECT_EQ(take_over_design_units(243, 1), 0) << "nothing left to move";
    EXPECT_EQ(take_over_design_units(0, 1), 0) << "ordinary designs belong to no group";
    // Story design 2431 is not in the story data: empire 1 got ships of slot 3 (attack 30).
    EXPECT_EQ(total_own_ship_attack(), 60);
}

TEST_F(StoryOps, ColoniesGetBuildingsByPopulationAndEnoughPower)
{
    Bolygok[3].pTulaj = 1;
    Bolygok[3].pLakossag = 2000;
    build_colony_by_population(3);
    EXPECT_TRUE(buildings_by_kind(3).empty()) << "2000 people need nothing";
    Bolygok[3].pLakossag = 21000;
    build_colony_by_population(3);
    // The whole map is compared, so a change to the amount of any kind, or a kind too many, fails
    // here.
    EXPECT_EQ(buildings_by_kind(3), (std::map<int, int>{{2, 3}, {4, 2}, {6, 2}, {7, 2}, {8, 1}, {10, 5}}));

    // Their power use is covered by fusion plants, the only plant without an invention.
    balance_story_planet_buildings(3);
    // The test computes the power balance itself: kinds from 52 on are plants and yield 100 times
    // bOutput, the rest consume bEnergy. A surplus smaller than one fusion plant's yield means
    // that with one plant less the power would fall short.
    int balance = 0;
    for (auto [kind, n] : buildings_by_kind(3))
        balance += n * (kind >= 52 ? 100 * BuildingType[kind].bOutput : -BuildingType[kind].bEnergy);
    EXPECT_GE(balance, 0);
    EXPECT_LT(balance, 100 * BuildingType[52].bOutput) << "no plant more than needed";
    EXPECT_GT(buildings_by_kind(3)[52], 0);
    auto before = buildings_by_kind(3);
    balance_story_planet_buildings(3);
    EXPECT_EQ(buildings_by_kind(3), before) << "enough power: nothing added";

    // A transformed planet keeps its buildings, their damage and its colony hub's place.
    ASSERT_GT(build_on_planet(3, 1, true, 100, 100, 0), 0);
    // A recognisable damage value marks one building. It is looked up afterwards by damage and
    // kind over all slots, so the check does not depend on the slot it ends up in.
    Buildings[3][2].eDamage = 777;
    const int kind2 = Buildings[3][2].eTipus;
    const int hub = BuildingCount[3];
    before = buildings_by_kind(3);
    transform_story_planet(3);
    EXPECT_EQ(Bolygok[3].pMap, 63);
    EXPECT_EQ(buildings_by_kind(3), before);
    int damaged = 0;
    for (int b = 1; b <= BuildingCount[3]; ++b)
        damaged += Buildings[3][b].eDamage == 777 && Buildings[3][b].eTipus == kind2;
    EXPECT_EQ(damaged, 1);
    EXPECT_EQ(Buildings[3][hub].eTipus, 1);
    EXPECT_EQ(Buildings[3][hub].x, 100);
}

TEST_F(StoryOps, StoryPlanetsGetInfosBuildingsGarrisonsAndProduction)
{
    give_designs(3);
    Tervek[3][4].tTipus = 2; // a ground unit for the garrison
    Bolygok[2].pFelderites[1] = -1;
    st_bAddNewAzonosito(2, 8093);
    // One call does several things: it adds the text, makes the planet known to the player,
    // introduces the owner and stores an undo entry. The entry carries story 809, since 8093
    // divided by 10 is 809.
    add_planet_info_string(8093, -1);
    EXPECT_EQ(StoryErrorFlag, 0);
    EXPECT_EQ(Bolygok[2].pFelderites[1], 1) << "now known to the player";
    EXPECT_TRUE(BirodalomIsmeri[1][3]) << "and its owner met";
    EXPECT_EQ(Ozonviz[OzonvizCount - 1].story, 809) << "undo for the story of id / 10";
    int undo = OzonvizCount;
    // A negative number addresses the planet directly, here planet 2, so no id is needed.
    add_planet_info_string(-2, 0);
    EXPECT_EQ(OzonvizCount, undo) << "story 0: no undo";
    add_planet_info_string(4711, 0);
    EXPECT_EQ(StoryErrorFlag, 1);

    // Buildings and population from the story data, a garrison from the templates.
    StoryBuildingData[0] = {0, 8093, 6, 20};
    StoryBuildingData[1] = {560, 8093, 7, 0}; // only while 560 runs
    // Just the rows below this count are in use, so it has to match the rows filled by hand. The
    // same goes for the fleet templates further down.
    StoryBuildingDataMut = 2;
    place_story_buildings(8093);
    EXPECT_EQ(buildings_by_kind(2), (std::map<int, int>{{6, 1}}));
    // The population is random: 3000 plus the workers of the building placed, give or take a
    // spread from -200 to 1300.
    EXPECT_GE(Bolygok[2].pLakossag, 3000 + BuildingType[6].bWorkers - 200);
    EXPECT_LE(Bolygok[2].pLakossag, 3000 + BuildingType[6].bWorkers + 1300);
    // The minus before 8093 makes the row a garrison of that planet instead of a fleet, and -4
    // names the owner's design slot 4.
    StoryFlottaData[0] = {0, -8093, -4, {}};
    // Every cell spells out its own position: 10 times the difficulty plus the column index
    // counted from 0. The 31 expected below thus reads as difficulty 3, second column.
    for (int d = 0; d < 4; ++d)
        for (int l = 0; l < 9; ++l) StoryFlottaData[0].db[d][l] = static_cast<int16_t>(10 * (d + 1) + l);
    StoryFlottaDataMut = 1;
    Nehezseg = 3;
    place_story_units(8093);
    EXPECT_EQ(units_at_place(-2, 4), 31) << "difficulty 3, always the level-2 column";

    set_aggressive_production(8093);
    const BolygoGyartasTipus& g = Bolygok[2].gyartas;
    EXPECT_EQ(g.terv[0][0], 2);
    EXPECT_GE(g.mennyiseg[0][0], 2);
    EXPECT_LE(g.mennyiseg[0][0], 6);
    EXPECT_EQ(g.terv[0][2], 3);
    EXPECT_FALSE(story_planet_not_producing(8093));
    EXPECT_FALSE(run_as_story(4708, [] { set_aggressive_production(-99); })) << "no planet: the story ends";

    // Moved next to the player's territory: outside its radar and 20 from every planet.
    ASSERT_TRUE(place_planet_near_own_territory(5, 0));
    for (int p = 1; p <= HanyBolygo; ++p)
        if (p != 5) {
            float dx = Bolygok[p].px - Bolygok[5].px, dy = Bolygok[p].py - Bolygok[5].py;
            // A distance of 20 squares to 400; the limit of 399 leaves room for rounding in the
            // float coordinates.
            EXPECT_GE(dx * dx + dy * dy, 399.0f) << p;
        }
}

TEST_F(StoryOps, SetUpsGiveTheirPlanetsAndBestOfListsFillFromTheEnd)
{
    // The triangle: three unowned planets near each other; ids that exist are only revealed.
    set_up_triangle_planets();
    // Collecting the planets in a set proves them distinct, since a planet given two of the ids
    // would shrink it below three.
    std::set<int> triangle = {st_bSearch(8391, 1), st_bSearch(8392, 1), st_bSearch(8393, 1)};
    EXPECT_EQ(triangle.size(), 3u);
    for (int p : triangle) EXPECT_TRUE(p >= 3 && p <= 6) << p;
    // Prepares the second call: one planet is hidden and 8391 is put on planet 3. A repeated
    // choice could move the ids, whereas the call should do no more than raise the knowledge to 0.
    for (int e = 1; e <= 18; ++e) Bolygok[st_bSearch(8392, 1)].pFelderites[e] = -1;
    st_bAddNewAzonosito(3, 8391);
    set_up_triangle_planets();
    EXPECT_EQ(st_bSearch(8391, 1), 3) << "all three exist: nothing chosen";
    EXPECT_EQ(Bolygok[st_bSearch(8392, 1)].pFelderites[1], 0) << "but shown to all";

    PlayerFaj[10] = 7;
    // The set-up needs ids 8040 to 8042 to exist already; it gives their planets to empire 10 and
    // reveals them. The call for 8160 further down shows what happens without the id: the story
    // ends.
    for (int i = 0; i < 3; ++i) st_bAddNewAzonosito(3 + i, 8040 + i);
    for (int e = 1; e <= 18; ++e) Bolygok[4].pFelderites[e] = -1;
    set_up_story_804_planets();
    for (int p = 3; p <= 5; ++p) {
        EXPECT_EQ(Bolygok[p].pTulaj, 10) << p;
        EXPECT_EQ(Bolygok[p].pFelderites[1], 0) << p;
    }
    EXPECT_FALSE(run_as_story(4709, [] { set_up_story_816_planet(); })) << "no planet 8160";

    // Best of three: planets 1, 3, 6 of the player, production 5, 1, 9.
    Bolygok[3].pTulaj = Bolygok[6].pTulaj = 1;
    // The capacities 4, 0 and 8 stand for productions 5, 1 and 9, as each planet counts 1 more
    // than its capacities.
    Bolygok[1].pTermelesKapacitas0 = 4;
    Bolygok[6].pTermelesKapacitas1 = 8;
    // The stored planet count decides, not the ownership: three planets are the player's already,
    // but with the count at 2 the list is refused.
    BirodalomHanyBolygo[1] = 2;
    EXPECT_EQ(find_top_production_planets(), nullptr) << "fewer than three planets";
    BirodalomHanyBolygo[1] = 3;
    const int* top = find_top_production_planets();
    ASSERT_NE(top, nullptr);
    // The list is not sorted by production. Planets 1, 3 and 6 are met in that order and fill
    // slots 2, 1 and 0, which leaves productions 9, 1 and 5 in the array.
    EXPECT_EQ(top[0], 6);
    EXPECT_EQ(top[1], 3);
    EXPECT_EQ(top[2], 1) << "the first planet went to the last empty slot";
    // A production of 3 beats the 1 of planet 3, so planet 4 replaces it. The result is compared
    // as a set because the slot it takes is of no interest here.
    Bolygok[4].pTulaj = 1;
    Bolygok[4].pTermelesKapacitas0 = 2;
    top = find_top_production_planets();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(std::set<int>(top, top + 3), (std::set<int>{1, 4, 6})) << "the weakest gave way";
    EXPECT_EQ(find_empire5_planets_nearest(), nullptr);
    BirodalomHanyBolygo[1] = 0;

    ASSERT_GT(build_on_planet(3, 2, true, 50, 50, 0), 0);
    ASSERT_GT(build_on_planet(6, 2, true, 50, 50, 0), 0);
    ASSERT_GT(build_on_planet(6, 33, true, 80, 80, 0), 0);
    // Both planets are made explored, so the number of buildings alone decides: two on planet 6
    // against one on planet 3.
    Bolygok[3].pFelderites[1] = Bolygok[6].pFelderites[1] = 1;
    EXPECT_EQ(find_planet_with_most_buildings(0), 6);
}

// Every other living empire with a known planet gets a fleet there of the colonization design
// its computer player keeps, or of design slot 4 when it keeps none.
TEST_F(StoryOps, OtherEmpiresGetFleetsOfTheColonizationDesignTheirComputerPlayerKeeps)
{
    Bolygok[4].pTulaj = 4;
    Bolygok[5].pTulaj = 5;
    BirodalomEl[5] = 0;
    // Six designs each, so that both slot 6, the one kept, and slot 4, the fallback, exist. The
    // dead empire gets them too and so cannot be passed over for want of a design.
    for (int e : {3, 4, 5}) give_designs(e, 6);
    mTerv1[3][13] = 6;
    mTerv1[4][13] = 0;
    give_story_fleets_to_other_empires(2);
    struct Case {
        int empire, planet, design, ships;
    } cases[] = {{3, 2, 6, 2}, {4, 4, 4, 2}, {5, 5, 0, 0}}; // empire 5 is dead
    for (const Case& c : cases) {
        int fleet = 0;
        // The loop keeps the last fleet in use that belongs to the empire; zero after it means the
        // empire got none.
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == c.empire) fleet = f;
        if (c.ships == 0) {
            EXPECT_EQ(fleet, 0) << c.empire;
            continue;
        }
        ASSERT_NE(fleet, 0) << c.empire;
        EXPECT_EQ(Flottak[fleet].fX, Bolygok[c.planet].px) << c.empire;
        EXPECT_EQ(ships_of(fleet), c.ships) << c.empire;
        for (int i = 1; i <= ShipCount; ++i) {
            if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == fleet) {
                EXPECT_EQ(ShipList[i].design, c.design) << c.empire;
            }
        }
    }
    // SetUp above does not clear this table, so the kept design is taken out by hand.
    mTerv1[3][13] = 0;
}

// A destroyed planet belongs to nobody and is known to nobody; when it was the one selected on
// the star map, the star map selects another.
TEST_F(StoryOps, ADestroyedPlanetIsHiddenAndTheSelectionMovesOffIt)
{
    // Static because the hook's lambda captures nothing and can reach the list only this way. It
    // is emptied before use, since a static outlives a repeated run of the test.
    static std::vector<int> moved;
    moved.clear();
    star_map_hooks.move_selection_off_planet = [](int planet) { moved.push_back(planet); };
    Bolygok[4].pTulaj = 3;
    AktPlanet = 4;
    // Planet 2 goes first while 4 is selected. If the hook ran for each destroyed planet, the list
    // would read 2, 4.
    destroy_planet(2);
    destroy_planet(4);
    star_map_hooks.move_selection_off_planet = nullptr;
    AktPlanet = 0;
    EXPECT_EQ(moved, std::vector<int>{4}) << "only the selected planet moves the selection";
    for (int p : {2, 4}) {
        EXPECT_EQ(Bolygok[p].pTulaj, 0) << p;
        for (int e = 1; e <= 18; ++e) EXPECT_LT(Bolygok[p].pFelderites[e], 0) << p;
    }
}

// Master story 403 names a new guard from a data text: its placeholders are filled by the
// game's own formatter, one without a value stays as written.
TEST_F(StoryOps, ANewPlanetGuardIsNamedFromTheDataTextWhateverItHolds)
{
    // The four names are identical, so whichever one the story draws, the finished guard name is
    // the same. The first line is the pattern: one placeholder that gets a value, one that does
    // not, and an escaped percent sign.
    ot2test::write_file("text/s_story.txt", "4030 %s of %d%%\r\n4031 North\r\n4032 North\r\n4033 North\r\n"
                                            "4034 North\r\n");
    load_string_table(5, "s_story.txt", 1);
    Bolygok[4].pTulaj = 10;
    st_bAddNewAzonosito(4, 4031);
    start_story(403, true);
    // The event is written by hand instead of letting a counter run down: the dispatcher sees
    // counter 4039 as stopped and goes on to the step that creates the guard.
    StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
    StoryEventFlags.StoppedCounter = 4039;
    run_story_dispatcher(true);
    // The guard may carry any id from 4030 to 4033, so it is searched for by range.
    int guard = 0;
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fAzonosito >= 4030 && Flottak[f].fAzonosito <= 4033) guard = f;
    ASSERT_NE(guard, 0);
    // The name fills the first placeholder, the number without a value stays as it is, and the
    // doubled percent sign shrinks to one.
    EXPECT_STREQ(Flottak[guard].fNev, "North of %d%");
    EXPECT_EQ(Flottak[guard].fX, Bolygok[4].px);
    end_story(403, false);
    clear_string_table();
}

// The upgrade trader of master story 404 goes through the ships of the fleet it reached in
// list order: a cheaper successor is an upgrade too and adds to the money left.
TEST_F(StoryOps, TheUpgradeTraderUpgradesInListOrderWhileTheMoneyLasts)
{
    give_designs(1, 4);
    // Slot 1 turns into slot 2 for 99 instead of 100 and gives back 1; slot 3 turns into slot 4
    // for 150 instead of 100 and costs 50. A successor of 0 means there is no upgrade.
    const struct {
        int slot, cost, successor;
    } designs[] = {{1, 100, 2}, {2, 99, 0}, {3, 100, 4}, {4, 150, 0}};
    for (const auto& d : designs) Tervek[1][d.slot].tAr = d.cost, Tervek[1][d.slot].tUpgradeMire = d.successor;
    const int player = create_fleet("mine", 1, 0, 300, 10, 0);
    for (int design : {1, 3, 3}) add_ship_entry(player, design);
    // The clock is set before the story starts because the trader's money grows from that moment
    // on.
    GameTime = 1000;
    start_story(404, true);
    run_story_dispatcher(true);
    const int trader = st_fSearch(4041, 1);
    ASSERT_NE(trader, 0);
    GameTime = 1100; // two days: 80 to spend
    // The arrival takes two steps: the first call reports it, the second lets the stories react.
    // Without the second no ship would change.
    on_fleet_arrived(trader, TARGET_FLEET, player);
    dispatch_fleet_arrival();
    std::vector<int> now;
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == player) now.push_back(ShipList[i].design);
    // 80 + 1 for the cheaper successor, 50 for the first upgrade to 4; 31 is too little for the second.
    EXPECT_EQ(now, (std::vector<int>{2, 4, 3}));
    // The 31 left over is less than the 40 of one day, so no day is credited and the value stays
    // at the current day, 22.
    EXPECT_EQ(st_vGet(4041), 22) << "the day less what is left, in days of 40";
    GameTime = 0;
    end_story(404, false);
}

TEST_F(StoryOps, EmpireHelpersCountMeetAndPickTechnologies)
{
    BirodalomEro[3] = 50, BirodalomEro[4] = 80, BirodalomEro[6] = 80;
    // The other empires are set to zero so that the tie at 80 between 4 and 6 is the top whatever
    // the base world holds.
    for (int e : {2, 5, 7, 8}) BirodalomEro[e] = 0;
    EXPECT_EQ(strongest_other_empire(0, 0), 4) << "a tie keeps the lower number";
    EXPECT_EQ(strongest_known_other_empire(0, 0), 0);
    FelfedezBirodalom(6);
    FelfedezBirodalom(3);
    EXPECT_TRUE(BirodalomIsmeri[1][6]);
    // The argument names the empire to leave out. With 3 and 6 met, 0 leaves out neither and 80
    // wins; leaving out 6 brings up 3 with 50, and the unmet 4 does not count despite its 80.
    EXPECT_EQ(strongest_known_empire_except_leader(0), 6);
    EXPECT_EQ(strongest_known_empire_except_leader(6), 3);

    for (int e = 1; e <= 8; ++e) Viszony[e][1].vStoryViszony = 0;
    add_relation_of_all_empires(2);
    // Story relations are kept in hundredths, so adding 2 shows as 200. Empire 5 is skipped.
    for (int e = 2; e <= 8; ++e) EXPECT_EQ(Viszony[e][1].vStoryViszony, e == 5 ? 0 : 200) << e;
    set_pair_state_4(3, 4);
    // The pair is given as (3, 4) and read back as [4][3], so the state has to be written in both
    // directions.
    EXPECT_EQ(Viszony[4][3].vSzovetsegiAllapot, 4);
    EXPECT_FALSE(relation_below_three(3, 4));

    // The array counts from 0, so empire 3 is found at index 2.
    const int32_t before = StoryAdat.EmpireStoryCount[2];
    EXPECT_TRUE(run_as_story(4710, [] { raise_empire_story_count(3, -1); }));
    EXPECT_EQ(StoryAdat.EmpireStoryCount[2], before + 1);
    end_story(4710, true);
    EXPECT_EQ(StoryAdat.EmpireStoryCount[2], before) << "the story's end takes it back";

    // Group 3 is inventions 49-64: the first one open whose prerequisites are developed.
    for (int i = 1; i <= INVENTIONS; ++i) {
        Talalmanyok[i].rProjectAllapot[1] = 5;
        for (int k = 0; k < 4; ++k) Talalmanyok[i].prerequisites[k] = 0;
    }
    Talalmanyok[50].rProjectAllapot[1] = 2;
    Talalmanyok[50].prerequisites[1] = 60;
    Talalmanyok[60].rProjectAllapot[1] = 3;
    Talalmanyok[61].rProjectAllapot[1] = 3;
    EXPECT_EQ(pick_random_technology(-1, 3), 60) << "50 waits for 60";
    EXPECT_EQ(pick_random_available_technology(1), 60);
    Talalmanyok[20].rProjectAllapot[1] = 1;
    std::set<int> any;
    // Invention 61 is open as well but must not turn up: its group is represented by its first
    // open one, 60. Setting 20 to state 1 opens a second group.
    for (int i = 0; i < 30; ++i) any.insert(pick_random_technology(1, 0));
    EXPECT_EQ(any, (std::set<int>{20, 60}));
    StoryKeyList list;
    story_list_append(list, 1, 60);
    story_list_append(list, 2, 7);
    EXPECT_STREQ(format_story_list(list), "(1:60), (2:7)");
}

TEST_F(StoryOps, UtilityStoriesInANetworkGameUseWhatEveryMachineKnows)
{
    give_designs(1);
    give_designs(2);
    PlayerKi[1] = 1;
    PlayerKi[2] = 1;
    int first_player = create_fleet("P1", 1, 0, 40, 10, 1);
    int second_player = create_fleet("P2", 2, 0, 80, 10, 1);
    struct Case {
        // The second row is the telling one: the local player is 2 with a fleet of its own
        // selected, yet the ships must go to the first player's fleet. Otherwise each machine
        // would change a different fleet and the games would drift apart.
        uint8_t network;
        int local, selected, expected;
    } cases[] = {
        {0, 1, first_player, first_player},  // alone: the selected fleet
        {1, 2, second_player, first_player}, // every machine: the first player's first fleet
        {1, 1, first_player, first_player},
    };
    for (const Case& c : cases) {
        multiplayer_game = c.network;
        EN = c.local;
        AktFleet = c.selected;
        // Read anew in every round, since the same fleet has five more ships each time.
        int before = ships_of(c.expected);
        start_story(904, true);
        run_master_stories();
        EXPECT_EQ(ships_of(c.expected), before + 5) << int(c.network) << " " << c.local;
    }

    // The planet of the destruction countdown: the one the novabomb named, not each machine's current planet.
    current_planet = 5;
    start_story(402, true);
    // The first run brings story 402 to the point where it waits for the event, so the event
    // fields are filled only after it.
    run_master_stories();
    StoryEventFlags.flags[EV_SPECIAL] = 1;
    StoryEventFlags.SpecialType = 18;
    StoryEventFlags.SpecialData[1] = 2;
    StoryEventFlags.SpecialData[2] = 0;
    run_master_stories();
    EXPECT_EQ(st_bSearch(4021, 1), 2) << "empire 3's planet named by the event";
    EXPECT_EQ(st_vGet(4021), 1);
    // These are globals shared by all tests, so the event, the network mode, the local player and
    // the selections all go back to neutral.
    StoryEventFlags = {};
    multiplayer_game = 0;
    EN = 1;
    AktFleet = 0;
    current_planet = 0;
    PlayerKi[1] = PlayerKi[2] = 0;
}

TEST_F(StoryOps, AFleetLandingOnTheForbiddenPlanetIsLostAndTheMessageNamesThePlanet)
{
    give_designs(1);
    std::snprintf(Bolygok[4].pNev, sizeof Bolygok[4].pNev, "Vessa");
    st_bAddNewAzonosito(4, 8622);
    // An empty queue makes the next message use record 0, and cleared aliases make sure that a
    // name found there was written by this landing.
    message_count = message_build_index = 0;
    std::memset(message_queue_records[0].aliases, 0, sizeof message_queue_records[0].aliases);
    Tervek[1][4].tTipus = 2; // ground troops
    BolygoInfoAdd(4, -8620, false);
    // The first round checks the loss and the message, the second that the fleet is lost again
    // while the message is not repeated.
    for (int round = 0; round < 2; ++round) {
        int f = create_fleet("Landing", 1, 0, Bolygok[4].px, Bolygok[4].py, 1);
        add_ship_entry(f, 3);
        TankNew(f, 4, 2);
        // The ground unit figure of a fleet is a stored total, so it has to be recounted after
        // loading or the landing would see no troops.
        recount_fleet_totals();
        ASSERT_GT(Flottak[f].fGroundUnits, 0);
        start_ground_invasion(f, 4);
        EXPECT_FALSE(fleet_in_use(f)) << round;
        EXPECT_EQ(ships_of(f), 0) << round;
        EXPECT_EQ(st_vGet(8622), 1);
        EXPECT_STREQ(message_queue_records[0].aliases[1], round == 0 ? "Vessa" : "") << "once a game";
        // Cleared after each round, so that an empty name in the second round means nothing was
        // written, not that the old text was overlooked.
        std::memset(message_queue_records[0].aliases, 0, sizeof message_queue_records[0].aliases);
    }
}

TEST_F(StoryOps, TemplatesFillByDifficultyAndTheStoryPlayersLevelAndCopyStoryDesignsOnce)
{
    give_designs(10, 40); // an empire's table holds its 40 ordinary designs: story copies come after
    StoryDesignData[0] = {10003, "Raider", 1, 10, 5, 1, {0, 2}, {0, 33}};
    StoryDesignDataMut = 1;
    // A negative entry is a slot in the owner's table, so -4 and -2 mean slots 4 and 2. A positive
    // one is a story design that has to be copied into that table first.
    const int32_t designs[3] = {-4, 10003, -2};
    for (int i = 0; i < 3; ++i) {
        StoryFlottaData[i] = {i == 2 ? 560 : 0, 1011, designs[i], {}};
        // As the cells hold 10 times the difficulty plus the column index, difficulty 3 reads 30
        // at level 1 and 32 at level 3.
        for (int d = 0; d < 4; ++d)
            for (int l = 0; l < 9; ++l) StoryFlottaData[i].db[d][l] = static_cast<int16_t>(10 * (d + 1) + l);
    }
    StoryFlottaDataMut = 3; // the third row only while story 560 runs
    Nehezseg = 3;
    PlayerKi[1] = 1;
    struct Case {
        uint8_t network;
        int local, planets_of_1, planets_of_local, expected; // units of each used row
    } cases[] = {
        {0, 1, 4, 4, 32},  // 4 planets: level 3
        {0, 1, 1, 1, 30},  // 1 planet: level 1
        {1, 2, 4, 30, 32}, // a network game: the first player's level on every machine
    };
    for (const Case& c : cases) {
        multiplayer_game = c.network;
        EN = c.local;
        BirodalomHanyBolygo[1] = c.planets_of_1;
        BirodalomHanyBolygo[c.local] = c.planets_of_local;
        const int designs_before = DesignCount[10];
        int f = create_story_fleet("T", 10, 1011, 0, 2, 3);
        int copy = find_story_design(10, 10003);
        ASSERT_GE(copy, 40);
        // The first round may raise the count up to the new copy. In later rounds the copy exists,
        // and the count must not pass its value from before the call.
        EXPECT_LE(DesignCount[10], std::max(designs_before, copy)) << "copied once";
        // Depending on its type, a design is held as carried units or as single ships, so both are
        // added up.
        auto of_design = [&](int design) {
            int n = units_at_place(f, design);
            for (int i = 1; i <= ShipCount; ++i) n += ShipList[i].fleet == f && ShipList[i].design == design;
            return n;
        };
        EXPECT_EQ(of_design(4), c.expected) << int(c.network) << " " << c.planets_of_1;
        EXPECT_EQ(of_design(copy), c.expected);
        EXPECT_EQ(of_design(2), 0) << "story 560 does not run";
        add_units_to_story_fleet(1011, 3, 2);
        EXPECT_EQ(of_design(3), 0) << "just filled from its templates: the script's units are ignored";
        EXPECT_EQ(PendingAutoAddShip, 0) << "the templates' units count as added: no automatic ship";
    }
    multiplayer_game = 0;
    EN = 1;
    PlayerKi[1] = 0;
    BirodalomHanyBolygo[1] = BirodalomHanyBolygo[2] = 0;

    // A technology granted by a story: queued for its special event, its research done at the race's pace.
    PlayerFaj[1] = 1;
    Talalmanyok[20].research_time = 100;
    Talalmanyok[20].rProjectAllapot[1] = 3;
    GrantedTechnologyQueue = {};
    EXPECT_EQ(set_technology_state(20, 5, -1), 1);
    EXPECT_EQ(Talalmanyok[20].rProjectAllapot[1], STATE_DEVELOPED);
    // With a research time of 100 the record shows 70 for race 1, so the time is stored scaled to
    // the race and not as the plain figure.
    EXPECT_EQ(Talalmanyok[20].rKutatasAktIdo[1], 70);
    // The special event comes later, so the grant waits in a queue as a pair: the empire as key,
    // the invention as value.
    ASSERT_EQ(GrantedTechnologyQueue.count(), 1);
    EXPECT_EQ(GrantedTechnologyQueue.keys[0], 1);
    EXPECT_EQ(GrantedTechnologyQueue.values[0], 20);
}

TEST_F(StoryOps, TheSurrenderOfferWithoutAnEmpireToSurrenderToEndsByItsCheck)
{
    // With nobody to surrender to, the story has to end by its own check during the first run and
    // be entered in the finished list.
    StoryAdat.MegadasBirodalom = 0;
    set_story_value(4059, 0);
    start_story(405, true);
    run_master_stories();
    EXPECT_FALSE(is_story_active(405, false));
    EXPECT_TRUE(story_list_contains(FinishedStoryList, 405));
    StoryAdat.MegadasBirodalom = 4;
    // The same story is started again although it is listed as finished; the entry does not keep
    // it from running.
    start_story(405, true);
    run_master_stories();
    EXPECT_TRUE(is_story_active(405, false)) << "with the empire the offer stands";
    end_story(405, true);
    StoryAdat.MegadasBirodalom = 0;
}

// A story hands a planet to an empire, or back to nobody: a captured planet loses its owner, an
// unowned one stays unowned and gets no colony; a colony for an empire comes with its hub.
TEST_F(StoryOps, APlanetPassesToAnEmpireOrBackToNobody)
{
    struct Row {
        const char* why;
        int owner_before, empire, race;
        int owner_after, race_after;
        bool hub;
    };
    PlayerFaj[10] = 7;
    const Row rows[] = {
        {"captured back to nobody", 3, 0, -1, 0, 2, false},
        {"nobody's stays nobody's", 0, 0, -1, 0, 2, false},
        {"captured by empire 10 with its race", 3, 10, -1, 10, 7, false},
        {"settled by empire 10", 0, 10, -1, 10, 7, true},
        {"no empire 19", 3, 19, -1, 3, 2, false},
    };
    for (const Row& r : rows) {
        // Buildings are emptied for each row, so a hub counted below comes from this row's
        // handover.
        reset_building_tables();
        Bolygok[4].pTulaj = static_cast<uint8_t>(r.owner_before);
        Bolygok[4].pFaj = 2;
        // The error count only grows over a run, so the row compares it with its value just before
        // the call. Empire 19 lies past the last empire, 18: owner and race stay as they were and
        // the count rises.
        const int64_t errors = story_error_count;
        // A race of -1 means the new owner's own race, which for empire 10 is the 7 set above.
        // When the planet goes to nobody, the race on it stays 2.
        SetBolygoTulaj(4, r.empire, r.race);
        EXPECT_EQ(Bolygok[4].pTulaj, r.owner_after) << r.why;
        EXPECT_EQ(Bolygok[4].pFaj, r.race_after) << r.why;
        // The hub depends on the previous owner: empire 10 gets one on an unowned planet, but none
        // on a planet taken from empire 3.
        EXPECT_EQ(buildings_by_kind(4)[1], r.hub ? 1 : 0) << r.why;
        EXPECT_EQ(story_error_count > errors, r.empire == 19) << r.why;
    }
}
