// Computer players: research choice, the home planet, designs and production in a running
// game, and the saved state.
#include "empire/mi.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/selection.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "base/vocab.h"
#include "test_support.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the computer players' planning functions on a small seeded game and checks the global
// tables they leave behind. The fixture starts that game for each test and empties it afterwards.
// A test usually forces the tables into a known state, calls one planner such as
// plan_ai_production or the daily run_ai_players, and reads the result. Planners feed each other
// through these globals: the home planet and the designs must exist before the production plan can
// queue anything. Globals outside the game, such as the string table and the panel flags, are put
// back by the tests that change them.
class ComputerPlayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ot2test::write_new_game_texts(dir_.path());
        // Seed 5, four empires and 60 planets. The tests treat empires 2 to 4 as the computer's.
        start_simulation({5, 4, 60});
    }
    void TearDown() override { leave_empty_game(); }
    ot2test::TempDir dir_;
};

} // namespace

TEST_F(ComputerPlayers, ResearchTakesTheLowestPriorityWhoseLaboratoriesAreMet)
{
    const int e = 2;
    ResearchAktFejlesztett[e] = 0;
    PlayerFaj[e] = 3;
    // The order of the two checks matters: a running project first becomes available and then, by
    // the second check, unavailable. Afterwards only what offer() adds can be chosen.
    for (int i = 1; i <= INVENTIONS; ++i) {
        InventionRecord& r = Talalmanyok[i];
        if (r.rProjectAllapot[e] == STATE_IN_PROGRESS) r.rProjectAllapot[e] = STATE_AVAILABLE;
        if (r.rProjectAllapot[e] == STATE_AVAILABLE) r.rProjectAllapot[e] = STATE_UNAVAILABLE;
    }
    // The priority goes into preference[3] because the empire was given race 3 above. Clearing all
    // laboratory levels first leaves laboratory 1 as the only requirement.
    auto offer = [e](int i, int priority, int lab) {
        InventionRecord& r = Talalmanyok[i];
        r.rProjectAllapot[e] = STATE_AVAILABLE;
        r.preference[3] = static_cast<uint8_t>(priority);
        std::memset(r.lab_levels, 0, sizeof r.lab_levels);
        r.lab_levels[1] = static_cast<uint8_t>(lab);
    };
    for (int k = 1; k <= 3; ++k) LaborSzint[e][k] = 1;
    // Priority 0 means not wanted, so 20 is passed over although its number is the lowest. 40
    // needs level 9 where the empire has 1, and 30 loses with 5 against 2. 50 and 60 tie at 2, and
    // the lower invention number wins.
    offer(20, 0, 0);
    offer(30, 5, 0);
    offer(40, 2, 9); // beyond the laboratories
    offer(50, 2, 1);
    offer(60, 2, 0);
    choose_ai_research(e);
    EXPECT_EQ(ResearchAktFejlesztett[e], 50);
    EXPECT_EQ(Talalmanyok[50].rProjectAllapot[e], STATE_IN_PROGRESS);
    choose_ai_research(e);
    EXPECT_EQ(ResearchAktFejlesztett[e], 50) << "nothing new while one runs";

    // 30 and 60 are still on offer and the current project is cleared, so only the switch to a
    // human player can explain that nothing is chosen.
    PlayerKi[e] = 1;
    ResearchAktFejlesztett[e] = 0;
    choose_ai_research(e);
    EXPECT_EQ(ResearchAktFejlesztett[e], 0) << "a human chooses for itself";
}

TEST_F(ComputerPlayers, TheHomePlanetIsKeptWithinTwoHundredAndFifty)
{
    const int e = 2;
    BirodalomEl[e] = 1;
    PlayerKi[e] = 2;
    int a = 0, b = 0;
    // With every other planet ownerless, a and b are the only possible homes.
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pTulaj = 0;
    a = 1, b = 2;
    Bolygok[a].pTulaj = Bolygok[b].pTulaj = e;
    // Equal capacities leave the population as the only difference between the two planets.
    Bolygok[a].pTermelesKapacitas0 = 100;
    Bolygok[b].pTermelesKapacitas0 = 100;
    // The candidate is the first planet with a ship capacity: a; the home is b.
    Bolygok[b].pLakossag = 0;
    Bolygok[a].pLakossag = 20 * 240; // within 250 of the home's measure
    mFoBolygo[e] = b;
    run_ai_players();
    EXPECT_EQ(mFoBolygo[e], b);
    // 5200 inhabitants count as 260, which is 10 past the margin of 250 over the empty home, so
    // the home moves to a. The 4800 before counted as 240 and left it at b.
    Bolygok[a].pLakossag = 20 * 260;
    run_ai_players();
    EXPECT_EQ(mFoBolygo[e], a);
}

TEST_F(ComputerPlayers, DesignsAreMadeAndThePlanQueuesThemAtHome)
{
    // The computer empires start with designs for their developed hulls.
    int with_designs = 0;
    for (int e = 2; e <= 4; ++e)
        for (int j = 1; j <= 24; ++j) with_designs += mTerv1[e][j] > 0;
    EXPECT_GT(with_designs, 0);
    int e = 0;
    for (int k = 2; k <= 4 && !e; ++k)
        if (BirodalomEl[k]) e = k;
    ASSERT_NE(e, 0);
    // The daily run settles mFoBolygo, so it has to come before the home is read.
    run_ai_players();
    int home = mFoBolygo[e];
    ASSERT_GE(home, 1);
    EXPECT_EQ(Bolygok[home].pTulaj, e);
    // An empty ship line with capacity gets the plan's design, its build time with it.
    BolygoGyartasTipus& g = Bolygok[home].gyartas;
    // Whatever stands in the line after this was put there by the plan.
    std::memset(g.terv, 0, sizeof g.terv);
    Bolygok[home].pTermelesKapacitas0 = 1000;
    mKolonizal[e] = 0; // the day's colonisation planner wanted a colony ship first
    plan_ai_production(e);
    int d = g.terv[0][0];
    ASSERT_GT(d, 0);
    EXPECT_EQ(g.ido[0], Tervek[e][d].tGyartasIdo);
    // The queued design has to come from the plan's own rows; which of the three entries supplies
    // it depends on the state of the game.
    EXPECT_EQ(mGyartas[e][8].gTerv1 == d || mGyartas[e][10].gTerv1 == d || mGyartas[e][10].gTerv2 == d, true);
    // A wanted colony ship replaces the warships at home.
    mKolonizal[e] = 1;
    maintain_ai_designs(e, 1);
    std::memset(g.terv, 0, sizeof g.terv);
    plan_ai_production(e);
    // The colony ship is checked only if the empire has a design in entry 13. It must then stand
    // alone in the line, with nothing queued behind it.
    if (mTerv1[e][13] > 0) {
        EXPECT_EQ(g.terv[0][0], mTerv1[e][13]);
        EXPECT_EQ(g.terv[0][1], 0);
    }
}

// A design the computer makes takes the default name of its maker, hull and variant from the
// string tables; a network game names it after the hull's unit type.
TEST_F(ComputerPlayers, NewDesignsTakeTheirDefaultNameAndANetworkGameTheUnitTypes)
{
    const int e = 2;
    BirodalomEl[e] = 1;
    PlayerKi[e] = 2;
    mTervIdo[e] = 0;
    maintain_ai_designs(e, 1);
    int hull = 0;
    for (int j = 5; j <= 11 && !hull; ++j)
        if (mTerv1[e][j] > 0) hull = j;
    ASSERT_NE(hull, 0) << "a warship hull with a design";
    InventionRecord& type = Talalmanyok[HullClass[hull].unit_type];
    const uint8_t saved_flag = type.design_flag;
    type.design_flag = 0; // a plain hull: it takes a second variant
    const std::string type_name = type.name;
    const StrTabEntry saved0 = StrTab[0], saved1 = StrTab[1];
    const int saved_count = StrTabMut;
    // The key is 59 * 65536 + e * 1000 + hull * 10, plus 1 for the second variant. For e = 2 and
    // hull 5 that gives 3868674 and 3868675.
    StrTab[0] = {59 * 65536 + e * 1000 + hull * 10, "Tessan Lancer"};
    StrTab[1] = {59 * 65536 + e * 1000 + hull * 10 + 1, "Tessan Warden of the Far Rim"};
    StrTabMut = 2;
    struct Case {
        const char* why;
        uint8_t network;
        std::string first, second;
    };
    // The first name has 13 characters and fits. The second is cut after 21, which leaves the
    // space behind "the" at its end, so the expected text has it too.
    const Case cases[] = {
        {"single player: the maker's names, cut to 21", 0, "Tessan Lancer", "Tessan Warden of the "},
        {"network game: the unit type's name, one variant", 1, type_name, ""},
    };
    for (const Case& c : cases) {
        multiplayer_game = c.network;
        // With both entries cleared, each case has to make its designs again instead of keeping
        // those of the case before.
        mTerv1[e][hull] = mTerv2[e][hull] = 0;
        DesignCount[e] = 40; // nothing to take over: new designs
        maintain_ai_designs(e, 1);
        ASSERT_GT(mTerv1[e][hull], 0) << c.why;
        EXPECT_EQ(std::string(Tervek[e][mTerv1[e][hull]].tNev), c.first) << c.why;
        const int second = mTerv2[e][hull];
        // Entry 0 stands for no second variant, so it is compared as an empty name and not looked
        // up in Tervek.
        EXPECT_EQ(second > 0 ? std::string(Tervek[e][second].tNev) : std::string(), c.second) << c.why;
    }
    multiplayer_game = 0;
    type.design_flag = saved_flag;
    StrTab[0] = saved0, StrTab[1] = saved1;
    StrTabMut = saved_count;
}

// The star map's production panel shows the head item of each line of the planet in view: a
// line the computer fills there asks for its model again, any other planet's does not.
TEST_F(ComputerPlayers, FillingTheShownPlanetsLineRefreshesTheStarMapsModel)
{
    int e = 0;
    for (int k = 2; k <= 8 && !e; ++k)
        if (BirodalomEl[k] && PlayerKi[k] != 1 && ai_planet_count(k) > 0) e = k;
    ASSERT_NE(e, 0) << "a computer empire with planets";
    run_ai_players();
    const int home = mFoBolygo[e];
    ASSERT_GE(home, 1);
    int other = 0;
    // A planet of another owner, or of none: empire e's plan has no line to fill there.
    for (int p = 1; p <= HanyBolygo && !other; ++p)
        if (p != home && Bolygok[p].pTulaj != e) other = p;
    ASSERT_NE(other, 0);
    struct Case {
        const char* why;
        int shown;
        uint8_t panel;
        bool refreshed;
    };
    // The refresh needs both conditions, the filled planet in view and the panel open; the last
    // two cases each take one away.
    const Case cases[] = {
        {"the planet in view", home, 1, true},
        {"another planet in view", other, 1, false},
        {"the panel closed", home, 0, false},
    };
    for (const Case& c : cases) {
        BolygoGyartasTipus& g = Bolygok[home].gyartas;
        // Both lines are emptied for each case, since a line still full from the previous case
        // would not be filled again and would ask for no refresh.
        std::memset(g.terv, 0, sizeof g.terv);
        Bolygok[home].pTermelesKapacitas0 = 1000;
        Bolygok[home].pTermelesKapacitas1 = 1000;
        Bolygok[home].pTankCount = 0;
        mKolonizal[e] = 0;
        current_planet = c.shown;
        production_panel_open = c.panel;
        line_model_load_0 = line_model_load_1 = 0;
        // Progress starts at a half so that a reset to zero can be seen.
        line_progress_0 = line_progress_1 = 0.5f;
        plan_ai_production(e);
        ASSERT_GT(g.terv[0][0], 0) << c.why;
        EXPECT_EQ(line_model_load_0 != 0, c.refreshed) << c.why << ": ships";
        // The plan may leave the ground line empty, and then there is no refresh to expect.
        if (g.terv[1][0] > 0) {
            EXPECT_EQ(line_model_load_1 != 0, c.refreshed) << c.why << ": ground units";
        }
        if (c.refreshed) {
            EXPECT_EQ(line_progress_0, 0.0f) << c.why;
        }
    }
    production_panel_open = 0;
    line_model_load_0 = line_model_load_1 = 0;
}

TEST_F(ComputerPlayers, TheStateSurvivesASaveAndImpossibleNumbersAreRefused)
{
    mTerv1[3][5] = 44;
    mTervIdo[3] = 77;
    mKozepX[3] = -120;
    mGyartas[3][2].gKivant = 5;
    mTerkep[3][4][5] = 2;
    begin_stream_save(true);
    ASSERT_TRUE(LoadSaveVariables(SAVE_MODE));
    std::vector<uint8_t> stream = stream_saved_bytes();
    end_stream();
    // The values are wiped so that those found after the load can only come from the stream.
    mTerv1[3][5] = 0;
    mTervIdo[3] = 0;
    mKozepX[3] = 0;
    mGyartas[3][2].gKivant = 0;
    mTerkep[3][4][5] = 0;
    begin_stream_load(stream.data(), stream.size(), true);
    ASSERT_TRUE(LoadSaveVariables(LOAD_MODE));
    end_stream();
    EXPECT_EQ(mTerv1[3][5], 44);
    EXPECT_EQ(mTervIdo[3], 77);
    EXPECT_EQ(mKozepX[3], -120);
    EXPECT_EQ(mGyartas[3][2].gKivant, 5);
    EXPECT_EQ(mTerkep[3][4][5], 2);

    // The game has 60 planets, so 5000 cannot be a home. Saving writes it without complaint; the
    // load is what refuses it.
    mFoBolygo[4] = 5000;
    begin_stream_save(true);
    ASSERT_TRUE(LoadSaveVariables(SAVE_MODE));
    std::vector<uint8_t> bad = stream_saved_bytes();
    end_stream();
    // A valid value differing from the one in the stream shows whether the refused load wrote
    // anything before it failed.
    mFoBolygo[4] = 1;
    begin_stream_load(bad.data(), bad.size(), true);
    EXPECT_FALSE(LoadSaveVariables(LOAD_MODE));
    end_stream();
    EXPECT_EQ(mFoBolygo[4], 1) << "nothing committed";
}

// A computer empire's strongest plain fleet is its main fleet and carries the race's fleet
// name, shown; the fleet it replaces goes back to an unshown name; a human's fleets keep theirs.
TEST_F(ComputerPlayers, TheMainFleetIsNamedAfterTheRaceAndTheFormerOneUnnamed)
{
    const std::string saved_format = named_fleet_format, saved_race = race_names[3];
    named_fleet_format = "%s fleet";
    race_names[3] = "Quarrelsome Zorbian";
    const int e = 2;
    PlayerKi[e] = 2;
    PlayerFaj[e] = 3;
    BirodalomEl[e] = 1;
    // Fleets from the start of the game get no attack strength, so only the ones created below
    // compete.
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == e) Flottak[f].fAttack = 0;
    const int small = create_fleet("Pickets of the outer rim", e, 0, 10, 10, 1);
    const int big = create_fleet("Armada", e, 0, 20, 20, 1);
    const int story = create_fleet("Held", e, 7, 20, 20, 1);
    Flottak[small].fAttack = 100;
    Flottak[big].fAttack = 50;
    Flottak[story].fAttack = 1000; // a story's fleet is never the main fleet
    auto name = [](int f) { return std::string(Flottak[f].fNev); };
    auto shown = [](int f) { return (Flottak[f].display_flags & fNeveLatszik) != 0; };
    update_ai_reference_points();
    // 100 beats 50, and the story fleet's 1000 does not count. The full name "Quarrelsome Zorbian
    // fleet" has 25 characters, so the cut at 20 keeps the space after the race.
    EXPECT_EQ(mFoFlotta[e], small);
    EXPECT_EQ(name(small), "Quarrelsome Zorbian ") << "cut to 20 characters";
    EXPECT_TRUE(shown(small));
    for (size_t i = name(small).size(); i < sizeof Flottak[small].fNev; ++i)
        EXPECT_EQ(Flottak[small].fNev[i], 0) << "nothing of the former name behind the new one";

    // 500 now overtakes 100, so the main fleet changes and the former one must lose its shown
    // name.
    Flottak[big].fAttack = 500;
    update_ai_reference_points();
    EXPECT_EQ(mFoFlotta[e], big);
    EXPECT_EQ(name(big), "Quarrelsome Zorbian ");
    EXPECT_TRUE(shown(big));
    EXPECT_FALSE(shown(small)) << "the former main fleet";
    EXPECT_EQ(name(story), "Held");

    // With 900 against 500 the main fleet changes again, but for a human player neither the new
    // one is renamed nor the old one hidden.
    PlayerKi[e] = 1;
    const int human = create_fleet("Home Guard", e, 0, 30, 30, 1);
    Flottak[human].fAttack = 900;
    update_ai_reference_points();
    EXPECT_EQ(mFoFlotta[e], human) << "a human's main fleet is still found";
    EXPECT_EQ(name(human), "Home Guard");
    EXPECT_TRUE(shown(big)) << "nor are a human's fleets unnamed";
    named_fleet_format = saved_format;
    race_names[3] = saved_race;
}
