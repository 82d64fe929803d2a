// The game-mode stories on one machine: who holds the planet and for how long, who wins and
// what each machine's player reads, and the capture-the-flag scores.
#include "story_galaxy_fixture.h"

#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/units.h"
#include "base/vocab.h"
#include "story/story_modes.h"
#include "story/story_world.h"

#include <cstring>
#include <string>

namespace {

class GameModes : public storytest::SmallGalaxy {
protected:
    void SetUp() override
    {
        SmallGalaxy::SetUp();
        HanyBolygo = 4;
        Bolygok[4].pTulaj = 2;
        empire_names[1] = "Tessaryne";
        empire_names[2] = "Vandel";
        reset_unit_tables();
        std::memset(StatusLines, 0, sizeof StatusLines);
        define_infos({10011, 10012, 10013, 10021, 10022, 10023});
        define_infos({10051}, "%s");
    }
    void TearDown() override
    {
        reset_unit_tables();
        SmallGalaxy::TearDown();
    }
    static void colonised(int planet, int empire)
    {
        Bolygok[planet].pTulaj = static_cast<uint8_t>(empire);
        raise_story_special_event(10, empire, planet);
    }
    static std::string newest_status() { return StatusLines[7]; }
};

} // namespace

TEST_F(GameModes, TheHolderOfThePlanetWinsAfterItsDaysAndEachMachineReadsItsOwnLine)
{
    for (int local : {1, 2}) {
        SetUp();
        EN = local;
        set_story_value(10010, 3);
        start(1001);
        int planet = st_bSearch(10011, 1);
        ASSERT_GT(planet, 0);
        ASSERT_EQ(Bolygok[planet].pTulaj, 0) << "an unowned planet is the one to hold";
        colonised(planet, 1);
        EXPECT_EQ(st_vGet(10011), 1);
        // Out of a network game the story empire is the local one: "yours" on machine 1 only.
        const int shown = local == 1 ? 10012 : 10013;
        EXPECT_EQ(info(shown), "3");
        counter_stops(10011);
        counter_stops(10011);
        EXPECT_EQ(info(shown), "1");
        EXPECT_TRUE(is_story_active(1001, false));
        counter_stops(10011);
        EXPECT_FALSE(is_story_active(1001, false));
        EXPECT_EQ(newest_status(), local == 1 ? "AMAZING! YOU ARE THE WINNER!" : "Tessaryne is the winner!");
        TearDown();
    }
}

TEST_F(GameModes, APlanetChangingHandsRestartsTheFullCount)
{
    set_story_value(10010, 5);
    st_bAddNewAzonosito(2, 10011);
    start(1001);
    colonised(2, 1);
    counter_stops(10011);
    EXPECT_EQ(st_vGet(10012), 4);
    colonised(2, 2);
    EXPECT_EQ(info(10013), "5") << "another empire holds it, with its full count";
    EXPECT_EQ(info(10012), "-");
    colonised(2, 1);
    EXPECT_EQ(info(10012), "5");
    EXPECT_EQ(info(10013), "-");
}

TEST_F(GameModes, TheLongestHolderKeepsItsDaysAcrossALoss)
{
    st_bAddNewAzonosito(2, 10021);
    start(1002);
    EXPECT_EQ(st_vGet(10042), 600);
    colonised(2, 1);
    for (int day = 0; day < 300; ++day) counter_stops(10021);
    EXPECT_EQ(st_vGet(10042), 300);
    colonised(2, 2);
    counter_stops(10021);
    EXPECT_EQ(st_vGet(10043), 599) << "only the holder's days run";
    colonised(2, 1);
    EXPECT_EQ(st_vGet(10042), 300) << "taken back: the count goes on from where it was";
    EXPECT_EQ(info(10022), "300");
    counter_stops(10021);
    EXPECT_EQ(st_vGet(10042), 299);
}

TEST_F(GameModes, EachTouchdownOfTheFlagScoresMoreThanTheLast)
{
    reset_design_tables();
    int d1 = new_design(1, 1), d2 = new_design(2, 2);
    ASSERT_GT(d1, 0);
    ASSERT_GT(d2, 0);
    design_record(1, d1)->tTipus = 1;
    design_record(2, d2)->tTipus = 1;
    set_story_value(10051, d1);
    set_story_value(10052, d2);
    st_bAddNewAzonosito(2, 10051);
    st_bAddNewAzonosito(3, 10052);
    start(1005);
    int runner = create_fleet("Runner", 1, 0, Bolygok[2].px, Bolygok[2].py, 1);
    int raider = create_fleet("Raider", 2, 0, Bolygok[3].px, Bolygok[3].py, 1);
    auto carriers = [d1](int fleet) {
        int n = 0;
        for (int i = 1; i <= ShipCount; ++i) n += ShipList[i].fleet == fleet && ShipList[i].design == d1;
        return n;
    };
    const int expected[] = {250, 550, 900};
    for (int score : expected) {
        arrive(runner, 3);
        EXPECT_EQ(st_vGet(10053), 1) << "empire 1 took empire 2's flag";
        EXPECT_EQ(carriers(runner), 1) << "the flag travels on a carrier ship";
        arrive(runner, 2);
        EXPECT_EQ(st_vGet(10055), score);
        EXPECT_EQ(st_vGet(10053), 0);
        EXPECT_EQ(carriers(runner), 0);
    }
    arrive(raider, 2);
    EXPECT_EQ(st_vGet(10054), 1) << "empire 2 took empire 1's flag";
    arrive(raider, 2);
    EXPECT_EQ(st_vGet(10054), 1) << "already carrying: nothing more to take";
    arrive(runner, 3);
    arrive(runner, 2);
    EXPECT_EQ(st_vGet(10055), 900) << "no touchdown while one's own flag is away";
    EXPECT_EQ(st_vGet(10053), 1);
    EXPECT_EQ(st_vGet(10057), 3);
}
