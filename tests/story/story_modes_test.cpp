// The game-mode stories on one machine: who holds the planet and for how long, who wins and
// what each machine's player reads, and the capture-the-flag scores.
#include "story_galaxy_fixture.h"

#include "gamestate/commands.h"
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
#include "spacebattle/spacewar.h"

#include "../starmap/sent_commands.h"

#include <cstring>
#include <string>
#include <vector>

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

TEST_F(GameModes, TheFlagsTakerAndTheEmpireWhoseBaseItIsEachReadTheirLine)
{
    // The bases belong to nobody: the lines name the empire whose base it is.
    struct Case {
        int local;
        const char* line;
    } cases[] = {
        {1, "You have the flag of Vandel!"},
        {2, "Tessaryne has your flag!"},
        {3, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        reset_design_tables();
        int d1 = new_design(1, 1), d2 = new_design(2, 2);
        set_story_value(10051, d1);
        set_story_value(10052, d2);
        st_bAddNewAzonosito(2, 10051);
        st_bAddNewAzonosito(3, 10052);
        EN = c.local;
        start(1005);
        ASSERT_EQ(Bolygok[3].pTulaj, 0);
        std::memset(StatusLines, 0, sizeof StatusLines);
        int runner = create_fleet("Runner", 1, 0, Bolygok[2].px, Bolygok[2].py, 1);
        arrive(runner, 3);
        EXPECT_EQ(st_vGet(10053), 1);
        EXPECT_EQ(newest_status(), c.line) << "machine of empire " << c.local;
        TearDown();
    }
}

TEST_F(GameModes, ABattleOfTheFlagEmpiresAddsEachSidesValueToItsScore)
{
    reset_design_tables();
    st_bAddNewAzonosito(2, 10051);
    st_bAddNewAzonosito(3, 10052);
    set_story_value(10051, 0);
    start(1005);
    struct Battle {
        std::vector<int> empires; // the participants' empires in roster order
        int32_t side1, side2;     // what the at-once resolution left for sides 1 and 2
        int gain1, gain2;         // scores of empires 1 and 2 grow by
    } battles[] = {
        {{1, 2}, 120, 40, 120, 40},
        {{2, 1}, 70, 15, 15, 70},
        {{1, 5}, 30, 90, 30, 0},
        {{5, 2}, 10, 60, 0, 60},
        {{5, 6, 1}, 10, 20, 0, 0}, // third in the roster: on neither side
        {{5, 6}, 10, 20, 0, 0},    // not a battle of the flag empires
        {{1, 2, 2}, 5, 8, 5, 8},
    };
    for (const Battle& b : battles) {
        std::vector<BattleFleetEntry> roster;
        for (int e : b.empires) {
            BattleFleetEntry entry{};
            entry.birodalom = e;
            entry.status = 3;
            roster.push_back(entry);
        }
        AutoBattleSideValue[0] = b.side1;
        AutoBattleSideValue[1] = b.side2;
        const int before1 = st_vGet(10055), before2 = st_vGet(10056);
        on_space_war_ended(roster.data(), static_cast<int>(roster.size()), 1);
        EXPECT_EQ(st_vGet(10055) - before1, b.gain1) << b.empires.size() << " " << b.side1;
        EXPECT_EQ(st_vGet(10056) - before2, b.gain2) << b.empires.size() << " " << b.side1;
    }
    EXPECT_EQ(info(10051), "Tessaryne:  170/0     Vandel:  178/0  ") << "the score line shows the battle points";
}

TEST_F(GameModes, TheRadarOfferComesBackFiftyDaysAfterLaterAndAHundredAfterExpiry)
{
    HanyBolygo = 6;
    start(1003);
    ASSERT_GT(st_bSearch(10031, 1), 0);
    EXPECT_EQ(story_counter_days_left(10034), 50);
    counter_stops(10034);
    EXPECT_FALSE(is_story_counter_running(10034)) << "the offer waits for its answer";
    struct Case {
        int answer; // 0: the offer expired
        int32_t sent;
        int days;
    } cases[] = {{4, 10034, 50}, {0, 10036, 100}, {3, 0, 0}};
    game_running = 1; // commands are queued only in a running game
    for (const Case& c : cases) {
        starmap_test::clear_sent();
        stop_story_counter(10034);
        if (c.answer)
            on_message_selected(9031, c.answer);
        else
            on_message_expired(9031);
        std::vector<starmap_test::Sent> sent = starmap_test::sent_commands();
        if (!c.sent) {
            EXPECT_TRUE(sent.empty()) << c.answer;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.answer;
        EXPECT_EQ(sent[0].type, CMD_STORY_SPECIAL);
        ASSERT_EQ(sent[0].fields.size(), 1u);
        EXPECT_EQ(sent[0].fields[0], c.sent);
        EXPECT_FALSE(is_story_counter_running(10034)) << "each machine restarts it when the command arrives";
        raise_story_special_event(15, sent[0].empire, sent[0].fields[0]);
        EXPECT_EQ(story_counter_days_left(10034), c.days) << c.answer;
    }
    game_running = 0;
    starmap_test::clear_sent();
}

// The radar of story 1003, as every machine runs it: each day it marks for each buyer the other
// players' fleets within 80 of a story planet the buyer owns, and names the nearest of them in
// the planet's warning. Only the buyer sees either; the fleets' own flags stay as other code
// set them.
TEST_F(GameModes, TheRadarShowsEachBuyerAloneTheFleetsNearItsPlanets)
{
    HanyBolygo = 6; // planets at x = 40 p, y = 10
    empire_names[3] = "Sarp";
    Bolygok[2].pTulaj = 2;
    Bolygok[5].pTulaj = 3;
    st_bAddNewAzonosito(2, 10031);
    st_bAddNewAzonosito(5, 10032);
    st_bAddNewAzonosito(6, 10033);
    define_infos({10031});
    define_infos({10032, 10033, 10034}, "%s %s");
    const int near_2 = create_fleet("a", 3, 0, 80, 50, 0);    // 40 from planet 2: red
    const int beyond = create_fleet("b", 1, 0, 80, 110, 0);   // 100 from it
    const int own = create_fleet("c", 2, 0, 80, 20, 0);       // the buyer's own
    const int trader = create_fleet("d", 9, 0, 80, 20, 0);    // no player's
    const int near_5 = create_fleet("e", 1, 0, 200, 80, 0);   // 70 from planet 5: yellow
    const int flagged = create_fleet("f", 1, 0, 900, 900, 0); // always visible by a story's order
    Flottak[flagged].display_flags |= fMindigLathato;
    start(1003);
    ASSERT_EQ(st_bSearch(10031, 1), 2) << "the story keeps the planets it finds";
    auto seen = [](int fleet) {
        std::string who;
        for (int e = 1; e <= 8; ++e)
            if (radar_shows_fleet_to(Flottak[fleet], e)) who += std::to_string(e);
        return who;
    };
    auto shown_to = [](int32_t id) {
        std::string who;
        for (int e = 1; e <= 8; ++e)
            if (story_game_info_shown_to(id, e)) who += std::to_string(e);
        return who;
    };
    empire_money[2] = {};
    empire_money[2].money_shares[1] = 1;
    const double money = empire_money[2].money_balance;
    raise_story_special_event(15, 2, 10031);
    EXPECT_EQ(empire_money[2].money_balance, money - 20000);
    counter_stops(10033);
    EXPECT_EQ(seen(near_2), "2");
    for (int f : {beyond, own, trader, near_5, flagged}) EXPECT_EQ(seen(f), "") << f;
    EXPECT_EQ(info(10032), "Sarp RED");
    EXPECT_EQ(shown_to(10032), "2");
    EXPECT_EQ(info(10033), "-") << "planet 5's owner bought no radar";
    EXPECT_EQ(shown_to(10031), "12345678") << "the mode's own line is everyone's";
    for (int f = 1; f <= FleetCount; ++f)
        EXPECT_EQ(Flottak[f].display_flags & fMindigLathato, f == flagged ? fMindigLathato : 0) << f;

    // A second buyer: its radar runs in the same daily pass, the first one's goes on.
    const int64_t errors = story_error_count;
    raise_story_special_event(15, 3, 10031);
    EXPECT_EQ(story_error_count, errors) << "the daily counter runs already";
    Flottak[near_2].fX = 500; // gone from planet 2
    counter_stops(10033);
    EXPECT_EQ(seen(near_2), "");
    EXPECT_EQ(seen(near_5), "3");
    EXPECT_EQ(seen(beyond), "") << "100 from planet 2";
    EXPECT_EQ(info(10032), "Tessaryne GREEN");
    EXPECT_EQ(info(10033), "Tessaryne YELLOW");
    EXPECT_EQ(shown_to(10032), "2");
    EXPECT_EQ(shown_to(10033), "3");
    EXPECT_EQ(Flottak[flagged].display_flags & fMindigLathato, fMindigLathato);

    // A planet lost to an empire that bought no radar: its warning goes, and no one sees it.
    Bolygok[2].pTulaj = 1;
    EXPECT_EQ(shown_to(10032), "");
    counter_stops(10033);
    EXPECT_EQ(info(10032), "-");
    EXPECT_EQ(seen(near_5), "3");
}

// Every one of the eight player empires can buy the radar and sees what it marks, empire 8
// too; a mark for one buyer shows the fleet to no other empire.
TEST_F(GameModes, TheRadarMarksItsFleetsForEachOfTheEightPlayerEmpires)
{
    for (int buyer = 1; buyer <= 8; ++buyer) {
        SCOPED_TRACE("buyer " + std::to_string(buyer));
        SetUp();
        HanyBolygo = 6;
        Bolygok[2].pTulaj = static_cast<uint8_t>(buyer);
        st_bAddNewAzonosito(2, 10031);
        st_bAddNewAzonosito(5, 10032);
        st_bAddNewAzonosito(6, 10033);
        define_infos({10031});
        define_infos({10032, 10033, 10034}, "%s %s");
        const int intruder = buyer == 1 ? 2 : 1;
        const int near = create_fleet("near", intruder, 0, 80, 50, 0); // 40 from planet 2
        start(1003);
        raise_story_special_event(15, buyer, 10031);
        counter_stops(10033);
        std::string seen;
        for (int e = 1; e <= 8; ++e)
            if (radar_shows_fleet_to(Flottak[near], e)) seen += std::to_string(e);
        EXPECT_EQ(seen, std::to_string(buyer));
        // The next day, gone from the planet: the mark goes.
        Flottak[near].fX = 500;
        counter_stops(10033);
        for (int e = 1; e <= 8; ++e) EXPECT_FALSE(radar_shows_fleet_to(Flottak[near], e)) << e;
        TearDown();
    }
}

TEST_F(GameModes, TheModesWithoutAVictoryRuleStayActiveAndOnlyTheUnknownOneComplains)
{
    struct Case {
        int32_t story;
        int errors_per_pass;
    } cases[] = {{1004, 1}, {1006, 0}};
    for (const Case& c : cases) {
        start(c.story);
        const int64_t before = story_error_count;
        new_day();
        counter_stops(10011);
        colonised(2, 1);
        EXPECT_EQ(story_error_count - before, 3 * c.errors_per_pass) << c.story;
        EXPECT_TRUE(is_story_active(c.story, false)) << c.story;
        end_story(c.story, false);
    }
}
