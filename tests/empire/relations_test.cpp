// The relation matrix and the daily standings: strengths, planetless empires, ageing, wars.
#include "empire/diplomac.h"
#include "empire/mi.h"

#include "colony/colony.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/simulation.h"
#include "shell/main.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the pairwise relation records and the empires' daily strength, survival and war state on
// a small hand-made galaxy. SetUp empties planets and fleets, leaves empires 1 to 4 alive and
// reseeds the random streams, so a test sets just the planets, states and contacts it needs. One
// call of update_empire_strengths stands for one day and refreshes strengths, relations and
// countdowns together, so records are written before it and read after. declare_war and
// relation_state work on the same Viszony matrix, where [i][j] and [j][i] are separate records.
// The last test starts a real game instead.
class Relations : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_fleet_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        std::memset(PlanetFortressPower, 0, sizeof PlanetFortressPower);
        HanyBolygo = HanyBolygo2 = 10;
        EN = 1;
        game_running = 0;
        multiplayer_game = 0;
        ProgramPlayers = ProgramPlayers2 = 4;
        for (int e = 0; e <= MAX_EMPIRES; ++e) {
            PlayerKi[e] = e == 1 ? 1 : 2;
            BirodalomEl[e] = e >= 1 && e <= 4;
            // No empire has met another at the start, so a contact found later was set by the test
            // or by the call under test.
            for (int k = 0; k <= MAX_EMPIRES; ++k) BirodalomIsmeri[e][k] = 0;
        }
        reset_relations();
        reset_empire_standings();
        reseed_random_streams(7);
    }
    void TearDown() override { leave_empty_game(); }
    InSampleFolder folder; // an ended empire is announced
    // A planet of the empire whose people alone give it `strength` - 1.
    static void planet(int p, int owner, int strength)
    {
        Bolygok[p].pTulaj = static_cast<uint8_t>(owner);
        // A planet counts 1 by itself plus 1 for every 2000 people: strength 100 needs 99 x 2000 =
        // 198000 people.
        Bolygok[p].pLakossag = (strength - 1) * 2000;
        Bolygok[p].px = static_cast<float>(p * 60);
    }
};

// The relation in [i][j] grows with j's strength on a logarithmic scale that reaches its ends at a
// ratio of 5. For 100 against 200 it is 5000 + 5000 x ln 2 / ln 5 = 7153; a ratio of 25 gives the
// same 10000 as a ratio of 5.
TEST_F(Relations, PowerRelationFollowsTheStrengthRatio)
{
    struct Case {
        int strength_i, strength_j, expected;
    } cases[] = {{100, 100, 5000}, {100, 500, 10000}, {100, 2500, 10000}, {500, 100, 0}, {100, 200, 7153}};
    ProgramPlayers2 = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength_i << " vs " << c.strength_j);
        planet(1, 1, c.strength_i);
        planet(2, 2, c.strength_j);
        update_empire_strengths();
        EXPECT_FLOAT_EQ(BirodalomEro[1], static_cast<float>(c.strength_i));
        EXPECT_EQ(Viszony[1][2].vEroviszony, c.expected);
        // The two directions mirror each other around 5000, so 7153 one way is 2847 the other.
        EXPECT_EQ(Viszony[2][1].vEroviszony, 10000 - c.expected);
    }
}

TEST_F(Relations, PlanetlessEmpiresEndAfterTheirCountdown)
{
    planet(1, 1, 10);
    planet(3, 3, 10);
    planet(4, 4, 10);
    update_empire_strengths();
    // A day with a planet leaves the countdown at its full 100, so the days below are counted from
    // the loss of the planets.
    ASSERT_EQ(BirodalomVisszaSzamlalas[3], 100);
    // Empire 3 keeps a fleet, empire 4 has nothing left.
    int fleet = create_fleet("Last hope", 3, 0, 0.0f, 0.0f, 1.0f);
    // With no planet left, this attack value is all that makes up the fleet strength of 50 checked
    // below.
    Flottak[fleet].fAttack = 50;
    Bolygok[3].pTulaj = 0;
    Bolygok[4].pTulaj = 0;
    for (int day = 1; day <= 4; ++day) update_empire_strengths();
    EXPECT_TRUE(BirodalomEl[4]) << "alive on day 4";
    EXPECT_EQ(empire_war_situation[4], 5);
    update_empire_strengths();
    EXPECT_FALSE(BirodalomEl[4]) << "ended on day 5 without fleets";
    EXPECT_TRUE(BirodalomEl[3]);
    EXPECT_FLOAT_EQ(empire_fleet_strength[3], 50.0f);
    // Five updates have run since the planets went; these 94 bring the count to 99, and the single
    // call after them is the 100th.
    for (int day = 6; day <= 99; ++day) update_empire_strengths();
    EXPECT_TRUE(BirodalomEl[3]) << "alive on day 99";
    update_empire_strengths();
    EXPECT_FALSE(BirodalomEl[3]) << "ended on day 100 with a fleet";
    EXPECT_TRUE(BirodalomEl[1]);
}

// These empires own no planet and no fleet, and 120 days exceed both limits of the test above, 5
// days without a fleet and 100 with one.
TEST_F(Relations, IrregularEmpiresAreNeverEnded)
{
    ProgramPlayers2 = 18;
    for (int e : {9, 10, 18}) BirodalomEl[e] = 1;
    for (int day = 1; day <= 120; ++day) update_empire_strengths();
    EXPECT_TRUE(BirodalomEl[9] && BirodalomEl[10] && BirodalomEl[18]);
}

TEST_F(Relations, StatesBoundTheOverallRelation)
{
    planet(1, 1, 10);
    planet(2, 2, 10);
    planet(3, 3, 10);
    RelationRecord& war = Viszony[1][2];
    war.vSzovetsegiAllapot = STATE_WAR;
    // The inputs pull against the state on purpose: a warring pair gets the best goodwill, trust
    // and story values, the allied pair below the worst, so that only the state's bound can
    // explain 3000 and 7000.
    war.vGoodwill = war.vTrust = war.vStoryViszony = 10000;
    RelationRecord& ally = Viszony[1][3];
    ally.vSzovetsegiAllapot = STATE_ALLIANCE;
    ally.vMegbizhatatlan = ally.vLebukottKemek = 10000;
    ally.vStoryViszony = ally.vGoodwill = 0;
    update_empire_strengths();
    EXPECT_EQ(war.vViszony, 3000);
    EXPECT_EQ(ally.vViszony, 7000);
    EXPECT_EQ(ally.vRegiHaboruk, 5004) << "raised to 5000 by the alliance, then 4 away from it";
    EXPECT_EQ(war.vGoodwill, 9997);
    EXPECT_EQ(war.vTrust, 9999) << "trust only drifts, it is not clamped";
    EXPECT_EQ(empire_war_situation[1], 2);
}

TEST_F(Relations, WarOnAnAllySaturatesThenClampsTheUnreliability)
{
    planet(1, 1, 10);
    planet(2, 2, 10);
    BirodalomIsmeri[2][1] = 1;
    Viszony[1][2].vSzovetsegiAllapot = Viszony[2][1].vSzovetsegiAllapot = STATE_ALLIANCE;
    // Only 2767 below the 16-bit maximum, so the penalty for attacking an ally has to saturate
    // instead of wrapping to a negative value.
    Viszony[2][1].vMegbizhatatlan = 30000;
    Viszony[1][2].vTradeAgreement = Viszony[2][1].vTradeAgreement = 1;
    Viszony[1][3].vTradeAgreement = Viszony[3][1].vTradeAgreement = 1;
    declare_war(1, 2, 0, 0);
    EXPECT_EQ(Viszony[2][1].vMegbizhatatlan, 32767) << "no wrap past 16 bits";
    EXPECT_EQ(Viszony[1][2].vSzovetsegiAllapot, STATE_WAR);
    EXPECT_EQ(Viszony[2][1].vSzovetsegiAllapot, STATE_WAR);
    EXPECT_EQ(Viszony[1][2].vTradeAgreement, 0) << "war ends the trade agreement both ways";
    EXPECT_EQ(Viszony[2][1].vTradeAgreement, 0);
    EXPECT_EQ(Viszony[1][3].vTradeAgreement, 1) << "an agreement with a third empire stays";
    EXPECT_EQ(Viszony[3][1].vTradeAgreement, 1);
    EXPECT_LE(Viszony[2][1].vGoodwill, 2000);
    update_empire_strengths();
    // declare_war may leave the value above the normal range; the next daily update brings it back
    // to 10000.
    EXPECT_EQ(Viszony[2][1].vMegbizhatatlan, 10000);

    // A pair at war, or a trader, is left as it is.
    RelationRecord before = Viszony[2][1];
    // The whole record is compared, so a repeated declaration must not add a second penalty or
    // lower the goodwill again.
    declare_war(1, 2, 1, 0);
    declare_war(1, EMPIRE_TRADERS, 1, 0);
    EXPECT_EQ(std::memcmp(&before, &Viszony[2][1], sizeof before), 0);
    EXPECT_EQ(Viszony[1][EMPIRE_TRADERS].vSzovetsegiAllapot, STATE_PEACE);
    EXPECT_EQ(BirodalomIsmeri[1][EMPIRE_TRADERS], 0);
}

TEST_F(Relations, DeclaredWarPenalisesOnlyTheVictimAndSparesItsPartner)
{
    for (int k = 1; k <= 4; ++k) BirodalomIsmeri[k][1] = 1;
    Viszony[2][3].vSzovetsegiAllapot = Viszony[3][2].vSzovetsegiAllapot = STATE_ALLIANCE;
    Viszony[2][4].vSzovetsegiAllapot = Viszony[4][2].vSzovetsegiAllapot = STATE_FRIENDSHIP;
    // The last argument names the empire to spare. Empire 4 is the victim's friend yet keeps its
    // goodwill of 5000, while the victim's ally, empire 3, drops to 0.
    declare_war(1, 2, 1, 4);
    EXPECT_EQ(Viszony[2][1].vMegbizhatatlan, 3000) << "victim, old state peace";
    EXPECT_EQ(Viszony[3][1].vMegbizhatatlan, 0);
    EXPECT_EQ(Viszony[3][1].vGoodwill, 0) << "the victim's ally";
    EXPECT_EQ(Viszony[4][1].vGoodwill, 5000) << "spared";
    EXPECT_EQ(BirodalomIsmeri[2][1], 1);
}

TEST_F(Relations, RelationStateNeverMovesStreamNine)
{
    Viszony[2][1].vViszony = 1000; // disliked: the refusal draws
    Viszony[2][1].vMegbizhatatlan = 5000;
    Viszony[2][1].vSzovetsegiAllapot = STATE_WAR;
    int32_t before = RandomStreams[9];
    int codes[40];
    // Nothing is reseeded between the 40 calls; equal codes and an unmoved stream 9 together show
    // that asking for a state has no lasting effect on the random sequence.
    for (int& c : codes) c = relation_state(1, 2, 3, 1, 0);
    EXPECT_EQ(RandomStreams[9], before);
    for (int c : codes) EXPECT_EQ(c, codes[0]) << "the same draws every time";
    EXPECT_TRUE(codes[0] == 0 || codes[0] == 4 || codes[0] == 5);

    struct Case {
        int a, b, mode, kind, agreed, state, power, expected;
        // clang-format off
    } cases[] = {
        {1, 2, 2, 0, 0, STATE_ALLIANCE, 5000, 1}, {1, 2, 2, 6, 0, STATE_PEACE, 3000, 0},
        {1, 2, 2, 1, 0, STATE_WAR, 9000, 6},      {1, 2, 2, 1, 0, STATE_PEACE, 5000, 2},
        {1, 2, 2, 2, 0, STATE_ALLIANCE, 9000, 0}, {2, 1, 3, 6, 0, STATE_PEACE, 9000, 2},
        {2, 1, 3, 1, 1, STATE_PEACE, 9000, 0},    {2, 1, 3, 1, 1, STATE_ALLIANCE, 9000, 1},
        {2, 1, 3, 1, 1, STATE_PEACE, 5000, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Mode 2 is set up in the record from a to b, mode 3 in the one from b to a, so the {2, 1,
        // 3, ...} rows also use Viszony[1][2].
        RelationRecord& r = c.mode == 2 ? Viszony[c.a][c.b] : Viszony[c.b][c.a];
        // The untouched pair 3-4 supplies a clean record, which wipes the war set above and the
        // values left by the previous case.
        r = Viszony[3][4];
        r.vSzovetsegiAllapot = static_cast<uint8_t>(c.state);
        r.vEroviszony = static_cast<int16_t>(c.power);
        EXPECT_EQ(relation_state(c.a, c.b, c.mode, c.kind, c.agreed), c.expected)
            << "mode " << c.mode << " kind " << c.kind << " state " << c.state;
    }
}

// The top bar warns while the local empire lives without a planet; a new game must not.
TEST(EmpireStandings, NewGameCountsTheLocalEmpiresPlanets)
{
    InSampleFolder folder;
    // As a fresh program has them: nothing counted yet.
    std::memset(BirodalomHanyBolygo, 0, sizeof BirodalomHanyBolygo);
    std::memset(BirodalomEro, 0, sizeof BirodalomEro);
    start_simulation({31, 4, 60});
    // The same condition as the warning: alive with a planet count of 0. The count was zeroed
    // above, so start_simulation itself has to fill it before the first day passes.
    bool warning = BirodalomEl[EN] && BirodalomHanyBolygo[EN] == 0;
    EXPECT_FALSE(warning);
    EXPECT_EQ(BirodalomHanyBolygo[EN], 1);
    EXPECT_GT(BirodalomEro[EN], 1.0f);
    EXPECT_EQ(BirodalomVisszaSzamlalas[EN], 100);
    // Ticks run until the date changes, which brings the daily recount; it must replace the count,
    // not add to it, so 1 stays 1.
    int day = game_day;
    while (game_day == day) run_simulation_tick(nullptr);
    EXPECT_EQ(BirodalomHanyBolygo[EN], 1) << "counted again on the next day";
    EXPECT_EQ(Viszony[1][2].vSzovetsegiAllapot == 0, false);
    // This test has no fixture to tidy up after it. The checks above are EXPECTs, which do not
    // leave the test on failure, so the game is still emptied.
    leave_empty_game();
}

} // namespace
