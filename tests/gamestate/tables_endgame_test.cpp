/*
 * Exercises the ways a game ends and what empires learn about each other on contact. The fixture
 * sets up a running game on the star map with four living empires in relation state 1, empire 1
 * being the local player. The tests then remove empires, change relations or place units, and read
 * the outcome from globals such as game_running, requested_screen and StoryAdat. Those globals
 * keep their values between calls, so the tests with several cases reset them before each one.
 */
#include "tables_fixture.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/endgame.h"
#include "gamestate/lockstep.h"
#include "gamestate/research.h"
#include "menu/scenarios.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"

#include <cstring>

using namespace tables_test;

namespace {

class EndgameTest : public TablesTest {
protected:
    void SetUp() override
    {
        // The base setup clears BirodalomEl, sets ProgramPlayers to 8 and current_screen to 0, so
        // it has to run before the values below replace them.
        TablesTest::SetUp();
        reset_building_tables();
        std::memset(Viszony, 0, sizeof Viszony);
        std::memset(WarDelay, 0, sizeof WarDelay);
        std::memset(Talalmanyok, 0, sizeof Talalmanyok);
        std::memset(BirodalomEro, 0, sizeof BirodalomEro);
        std::memset(BirodalomHanyBolygo, 0, sizeof BirodalomHanyBolygo);
        ProgramPlayers = 4;
        for (int e = 1; e <= 4; ++e) BirodalomEl[e] = 1;
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 4; ++b) Viszony[a][b].vSzovetsegiAllapot = 1;
        game_running = 1;
        multiplayer_game = 0;
        current_screen = SCREEN_STARMAP;
        requested_screen = 0;
        StoryAdat.SurrenderOfferHold = 0;
        StoryAdat.MegadasBirodalom = 0;
        ScoreStartTime = 0;
        ScoreScenario[0] = 0;
        NewHighScore = 0;
        GameTime = 0;
    }
    void TearDown() override { game_running = 0; }
};

TEST_F(EndgameTest, DefeatOfTheLocalPlayerEndsTheGame)
{
    int f = create_fleet("Mine", 1, 0, 0, 0, 0);
    empire_defeated(EN);
    EXPECT_FALSE(fleet_in_use(f));
    EXPECT_EQ(BirodalomEl[EN], 0);
    EXPECT_EQ(game_running, 0);
    EXPECT_EQ(requested_screen, SCREEN_MAINMENU);
}

TEST_F(EndgameTest, DefeatingTheLastOtherEmpireWins)
{
    // Leaves empire 2 as the last opponent, so empire_defeated has to find the victory itself,
    // without a call to check_victory here.
    BirodalomEl[3] = BirodalomEl[4] = 0;
    int f = create_fleet("Theirs", 2, 0, 0, 0, 0);
    Bolygok[4].pTulaj = 2;
    empire_defeated(2);
    EXPECT_FALSE(fleet_in_use(f));
    EXPECT_EQ(Bolygok[4].pTulaj, 2) << "planets keep their owner";
    EXPECT_EQ(BirodalomEl[2], 0);
    EXPECT_EQ(game_running, 0) << "victory";
    EXPECT_EQ(requested_screen, SCREEN_MAINMENU);
}

TEST_F(EndgameTest, AlliesWinOnlyACampaign)
{
    // With state 5 towards the three living rivals nobody is left to fight, yet with
    // CampaignNumber still 0 the first check changes nothing.
    for (int k = 2; k <= 4; ++k) Viszony[1][k].vSzovetsegiAllapot = 5;
    check_victory();
    EXPECT_EQ(game_running, 1) << "outside a campaign allies do not end the game";
    CampaignNumber = 2;
    check_victory();
    EXPECT_EQ(game_running, 0);
}

TEST_F(EndgameTest, VictoryNeedsAGameScreen)
{
    BirodalomEl[2] = BirodalomEl[3] = BirodalomEl[4] = 0;
    // Screen 14 holds the victory back and 13 lets it through, with nothing else changed between
    // the two calls.
    current_screen = 14;
    check_victory();
    EXPECT_EQ(game_running, 1);
    current_screen = 13;
    check_victory();
    EXPECT_EQ(game_running, 0);
}

TEST_F(EndgameTest, FinaleStartsOnlyAgainstAMuchWeakerLastEnemy)
{
    CampaignNumber = 1;
    BirodalomEl[2] = BirodalomEl[4] = 0;
    // Against a strength of 100 and 10 planets, empire 3 is named when it has 49.9 and 3 planets.
    // Exactly half the strength is too much, 5 planets are too many even at 49, and a set
    // SurrenderOfferHold blocks even the weakest enemy.
    struct Case {
        float enemy_strength;
        int enemy_planets;
        int32_t flag;
        int expected_enemy;
    } cases[] = {
        {49.9f, 3, 0, 3},
        {50, 3, 0, 0},
        {49, 5, 0, 0},
        {10, 1, 1, 0},
    };
    for (const auto& c : cases) {
        // The first case sets this to 3, which would pass for a result in the cases after it.
        StoryAdat.MegadasBirodalom = 0;
        StoryAdat.SurrenderOfferHold = c.flag;
        BirodalomEro[EN] = 100;
        BirodalomEro[3] = c.enemy_strength;
        BirodalomHanyBolygo[EN] = 10;
        BirodalomHanyBolygo[3] = c.enemy_planets;
        check_victory();
        EXPECT_EQ(StoryAdat.MegadasBirodalom, c.expected_enemy) << c.enemy_strength << "/" << c.enemy_planets;
    }
    EXPECT_EQ(game_running, 1);
}

TEST_F(EndgameTest, ScoreOnlyForAScoredScenarioAfterItsStart)
{
    ot2test::TempDir dir(false);
    // Points the registry at a file in the temporary folder, so scores stored elsewhere cannot
    // decide what is_high_score answers.
    ot2test::ScopedEnv registry("OT2_REGISTRY", dir.file("registry.txt").c_str());
    // The score is the time since the start: 500 - 100 = 400. A start of 0, an empty name or no
    // elapsed time gives no score.
    struct Case {
        int32_t start;
        const char* name;
        int32_t now;
        int scored; // the scenario's table is empty here, so any result enters it
    } cases[] = {{0, "Scn", 500, 0}, {100, "", 500, 0}, {100, "Scn", 100, 0}, {100, "Scn", 500, 1}};
    high_score_check = is_high_score;
    for (const auto& c : cases) {
        // end_game_video clears game_running and does nothing once it is 0, so it has to be set
        // again for each case.
        game_running = 1;
        NewHighScore = NewHighScorePoints = 0;
        ScoreStartTime = c.start;
        std::strcpy(ScoreScenario, c.name);
        GameTime = c.now;
        end_game_video(true);
        EXPECT_EQ(game_running, 0);
        EXPECT_EQ(NewHighScore, c.scored) << c.start << " " << c.name << " " << c.now;
        EXPECT_EQ(NewHighScorePoints, c.scored ? c.now - c.start : 0);
    }
    NewHighScore = 0;
    high_score_check = nullptr;
    requested_screen = 0;
    end_game_video(false);
    EXPECT_EQ(requested_screen, 0) << "nothing once the game has ended";
}

TEST_F(EndgameTest, PeaceStopsAttacksBetweenThePair)
{
    // Planet 2 belongs to empire 3 and planet 5 to empire 4, so A and C attack within the pair
    // making peace, B merely travels there, and D attacks an outsider.
    Bolygok[2].pTulaj = 3;
    Bolygok[5].pTulaj = 4;
    int attack_planet = create_fleet("A", 2, 0, 0, 0, 0);
    order_fleet_move(attack_planet, MOVE_ATTACK, TARGET_PLANET, 2, 0);
    int move_planet = create_fleet("B", 2, 0, 0, 0, 0);
    order_fleet_move(move_planet, MOVE_GO, TARGET_PLANET, 2, 0);
    int victim = create_fleet("V", 2, 0, 0, 0, 0);
    int attack_fleet = create_fleet("C", 3, 0, 0, 0, 0);
    order_fleet_move(attack_fleet, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(victim), 0);
    int other = create_fleet("D", 2, 0, 0, 0, 0);
    order_fleet_move(other, MOVE_ATTACK, TARGET_PLANET, 5, 0);
    // Peace raises shorter delays to 600 but must not cut this longer one.
    WarDelay[2][7] = 900;
    set_relation_state(2, 3);
    EXPECT_EQ(Viszony[2][3].vSzovetsegiAllapot, 3);
    EXPECT_EQ(Viszony[3][2].vSzovetsegiAllapot, 3);
    EXPECT_EQ(Flottak[attack_planet].fMozgasTipus, MOVE_STAND);
    EXPECT_EQ(Flottak[move_planet].fMozgasTipus, MOVE_GO);
    EXPECT_EQ(Flottak[attack_fleet].fMozgasTipus, MOVE_STAND);
    EXPECT_EQ(Flottak[other].fMozgasTipus, MOVE_ATTACK);
    EXPECT_EQ(WarDelay[2][1], 600);
    EXPECT_EQ(WarDelay[3][18], 600);
    EXPECT_EQ(WarDelay[2][7], 900);
    EXPECT_EQ(WarDelay[4][1], 0);
}

TEST_F(EndgameTest, PlanetOwnershipTests)
{
    // Owners 0 and 8 pass and 9 fails. A set pStoryMark[1] excludes a planet from the first test,
    // a set pStoryMark[0] from the alternative one.
    struct Case {
        uint8_t owner, mark0, mark1;
        bool first, alt;
    } cases[] = {{0, 0, 0, true, true},
                 {8, 0, 0, true, true},
                 {9, 0, 0, false, false},
                 {3, 1, 0, true, false},
                 {3, 0, 1, false, true}};
    for (const auto& c : cases) {
        BolygoTipus p{};
        p.pTulaj = c.owner;
        p.pStoryMark[0] = c.mark0;
        p.pStoryMark[1] = c.mark1;
        EXPECT_EQ(is_planet_owned_by_empire(p), c.first);
        EXPECT_EQ(is_planet_owned_by_empire_alt(p), c.alt);
    }
}

TEST_F(EndgameTest, FleetsInBattleLearnEachOthersDesigns)
{
    int ship = make_design(2, {.tipus = 1});
    Tervek[2][ship].tAlapTalalmany = 7;
    Tervek[2][ship].tHanyPod = 2;
    Tervek[2][ship].tPodTalalmany[1] = 57;
    Tervek[2][ship].tPodTalalmany[2] = 17;
    Tervek[2][ship].tPodTalalmany[3] = 99; // beyond tHanyPod
    int fighter = make_design(3, {.tipus = 1, .fighter = 1});
    Tervek[3][fighter].tAlapTalalmany = 2;
    int tank = make_design(3, {.tipus = 2, .ero = 1, .hp = 1});
    Tervek[3][tank].tAlapTalalmany = 146;
    int a = create_fleet("A", 2, 0, 0, 0, 0);
    int b = create_fleet("B", 3, 0, 0, 0, 0);
    // Owner 9 has no column in the knowledge table: 9 * learner + 9 is already column 0 of the
    // next learner.
    int traders = create_fleet("T", 9, 0, 0, 0, 0);
    add_ship_entry(a, ship);
    // A fighter is carried as a unit, like the tank, but its design is learned while the tank's is
    // not.
    TankNew(b, fighter, 3);
    TankNew(b, tank, 1);
    NextBattleParticipants[0] = BattleParticipant{static_cast<int16_t>(a), 1, {}};
    NextBattleParticipants[1] = BattleParticipant{static_cast<int16_t>(b), 2, {}};
    NextBattleParticipants[2] = BattleParticipant{-1, 2, {}};
    NextBattleParticipants[3] = BattleParticipant{static_cast<int16_t>(traders), 2, {}};
    NextBattleParticipantCount = 4;
    exchange_invention_knowledge_of_fleets();
    // The table has rows of nine by learner: whether empire 3 knows an invention of empire 2 is
    // entry 9 * 3 + 2 = 29.
    auto knows = [](int invention, int learner, int owner) {
        return Talalmanyok[invention].rKemkedeshezIsmeri[9 * learner + owner];
    };
    EXPECT_EQ(knows(7, 3, 2), 1);
    EXPECT_EQ(knows(57, 3, 2), 1);
    EXPECT_EQ(knows(17, 3, 2), 1);
    EXPECT_EQ(knows(99, 3, 2), 0);
    EXPECT_EQ(knows(7, 2, 2), 1) << "a fleet is paired with itself";
    EXPECT_EQ(knows(2, 2, 3), 1) << "fighters are learned";
    EXPECT_EQ(knows(146, 2, 3), 0) << "carried ground units are not";
    NextBattleParticipantCount = 0;
}

TEST_F(EndgameTest, LandingTeachesGroundForcesAndBuildings)
{
    Bolygok[1].pTulaj = 2;
    int tank2 = make_design(2, {.tipus = 2, .ero = 1, .hp = 1});
    Tervek[2][tank2].tAlapTalalmany = 147;
    int tank3 = make_design(3, {.tipus = 2, .ero = 1, .hp = 1});
    Tervek[3][tank3].tAlapTalalmany = 148;
    int carrier = make_design(3, {.tipus = 1, .max_tank = 5});
    int f = create_fleet("L", 3, 0, 0, 0, 0);
    add_ship_entry(f, carrier);
    TankNew(f, tank3, 2);
    // Place -1 is planet 1, so the defenders stand there while the attackers' tanks are still
    // aboard fleet f.
    TankNew(-1, tank2, 2);
    build_on_planet(1, 30, true, 0, 0, 0);
    exchange_invention_knowledge_at_planet(f, 1);
    auto knows = [](int invention, int learner, int owner) {
        return Talalmanyok[invention].rKemkedeshezIsmeri[9 * learner + owner];
    };
    EXPECT_EQ(knows(148, 2, 3), 1);
    EXPECT_EQ(knows(147, 3, 2), 1);
    // The lander also learns the invention behind a building, found through its bTypeRow.
    EXPECT_EQ(knows(BuildingType[30].bTypeRow, 3, 2), 1);
}

} // namespace
