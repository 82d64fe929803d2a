// The off-screen simulation, the decision and the hand-over of the planet.
#include "ground_fixture.h"

#include "gamestate/galaxy.h"
#include "groundbattle/effect_tables.h"
#include "groundbattle/grwar.h"
#include "platform/crt_random.h"
#include "base/routines.h"

#include <string>

using namespace ground_test;

// An attacker's group alone on the planet leaves nothing to fight, so the outcome is fixed before
// the step loop. The start and finish lines are logged all the same, which is why the missing
// "Status check" line is what shows that no step ran.
TEST_F(GroundTest, EmptyPlanetIsDecidedBeforeTheFirstStep)
{
    group(ATTACKER, design(ATTACKER, 19), 2);
    auto lines = logged([] { simulate_ground_battle(war()); });
    EXPECT_EQ(war().outcome, ATTACKER);
    EXPECT_FALSE(has_line(lines, "Status check")) << "no step ran";
    EXPECT_TRUE(has_line(lines, "Ground Battle Simulate Start on Planet: 4"));
    EXPECT_TRUE(has_line(lines, "Ground Battle Simulate Finished on Planet: 4"));
}

// Neither design carries a module, so the loss of 10 hit points a step decides alone: the
// defender's 10000 are gone after 10000 / 10 = 1000 steps, while the attacker still has half of
// its 20000. Checking the exact step as well as the winner pins the rate of the loss.
TEST_F(GroundTest, UnarmedSidesEndByAttrition)
{
    group(DEFENDER, design(DEFENDER, 19), 1, 100, 100);
    group(ATTACKER, design(ATTACKER, 20), 1, 110, 110);
    simulate_ground_battle(war());
    EXPECT_EQ(war().outcome, ATTACKER) << "20000 hit points outlast 10000 at 10 a step";
    EXPECT_EQ(simulation_step, 1000);
}

TEST_F(GroundTest, RegeneratingStandOffEndsAndTheOwnerHolds)
{
    // Both regenerate 20 a step below half their hit points and lose 10: nobody ever falls.
    // Whichever side's group came first, the owner holds; without a group of the owner there,
    // the side of the first group does.
    constexpr int THIRD = 5;
    // The holder is the side that must come out as the winner. In the last two cases neither side
    // owns the planet, so swapping the two groups swaps the expected holder, which it must not do
    // in the first two.
    struct Case {
        int first, second, holder;
        const char* why;
    } cases[] = {
        {DEFENDER, ATTACKER, DEFENDER, "the owner's group first"},
        {ATTACKER, DEFENDER, DEFENDER, "the invader's group first: still the owner"},
        {ATTACKER, THIRD, ATTACKER, "two invaders: the first group's side"},
        {THIRD, ATTACKER, THIRD, "two invaders the other way round"},
    };
    for (const Case& c : cases) {
        // The test framework calls SetUp() once, before the body. Calling it again here lets each
        // case place its groups on a freshly prepared battle.
        SetUp();
        int a = group(c.first, design(c.first, 19, {158}), 1, 100, 100);
        int b = group(c.second, design(c.second, 19, {158}), 1, 110, 110);
        // Without regeneration 4000 hit points at 10 a step would last 400 steps. Reaching step
        // 1000 therefore shows that the repair really outweighs the loss for both groups.
        war().group(a)->hp[0] = 4000;
        war().group(b)->hp[0] = 4000;
        auto lines = logged([] { simulate_ground_battle(war()); });
        EXPECT_EQ(war().outcome, c.holder) << c.why;
        // The stand-off is expected within a window, from step 1000 up to but not including step
        // 1200, and not at one exact step.
        EXPECT_GE(simulation_step, 1000) << c.why;
        EXPECT_LT(simulation_step, 1200) << c.why;
        EXPECT_TRUE(has_line(lines, "Stand-off")) << c.why;
        // The losers' groups leave after the decision; none fell before it.
        bool finished = false;
        // The order of the log matters here. The flag is raised before the check, so the finish
        // line and whatever follows it may report removals, while a removal before it means that a
        // group fell in the fight.
        for (const std::string& l : lines) {
            finished |= l.find("Simulate Finished") != std::string::npos;
            if (!finished) {
                EXPECT_EQ(l.find("Remove tank group"), std::string::npos) << c.why << ": nobody fell: " << l;
            }
        }
        // Without this check a log that lacks the finish line would go unnoticed.
        EXPECT_TRUE(finished) << c.why;
    }
}

// Off the screen the strike carriers' fighters fly for every side but the planet's owner: the
// owner's own carrier calls none down on its planet, whichever side's groups came first.
TEST_F(GroundTest, OnlyTheInvadersCallOrbitalSupportInTheSimulation)
{
    for (bool owner_first : {true, false}) {
        SetUp();
        const int sides[2] = {owner_first ? DEFENDER : ATTACKER, owner_first ? ATTACKER : DEFENDER};
        // Positions depend on the side and not on the order of placing, so the two passes differ
        // only in whose groups take the first slots.
        for (int side : sides) {
            group(side, design(side, 19, {156}), 1, side == DEFENDER ? 100 : 130, 100); // a strike carrier
            group(side, design(side, 21, {164}), 2, side == DEFENDER ? 104 : 126, 104);
        }
        auto lines = logged([] { simulate_ground_battle(war()); });
        int invaders = 0;
        for (const std::string& l : lines) {
            if (l.find("(Fighters)") == std::string::npos) continue;
            // The comma after the number belongs to the search text: it keeps an empire number
            // from also matching a longer one that starts with the same digits.
            EXPECT_EQ(l.find("Tank: " + std::to_string(DEFENDER) + ","), std::string::npos)
                << (owner_first ? "owner first: " : "invader first: ") << l;
            invaders += l.find("Tank: " + std::to_string(ATTACKER) + ",") != std::string::npos;
        }
        // The check on the owner would also pass if no fighters flew at all, so at least one
        // sortie of the invader has to be in the log.
        EXPECT_GT(invaders, 0) << (owner_first ? "owner first" : "invader first") << ": the invader's fighters fly";
    }
}

TEST_F(GroundTest, SimulationIsRepeatable)
{
    // Each run starts from empty wars and the same seed. Without the reseeding the second run
    // would go on in the random streams where the first one left them, and the logs could differ
    // for that reason alone.
    auto run = [&] {
        reset_ground_wars();
        reseed_random_streams(11);
        group(DEFENDER, design(DEFENDER, 20, {166, 161}), 4, 100, 100);
        group(ATTACKER, design(ATTACKER, 20, {164, 163}), 3, 110, 110);
        group(ATTACKER, design(ATTACKER, 21, {168}), 2, 120, 110);
        auto lines = logged([] { simulate_ground_battle(war()); });
        return std::make_pair(war().outcome, lines);
    };
    auto first = run();
    auto second = run();
    EXPECT_EQ(first.first, second.first);
    // The whole log is compared line by line, so a change in a single hit or in the order of
    // events fails even when the same side wins.
    EXPECT_EQ(first.second, second.second);
    // Both kinds of fire must occur in the log, or the comparison would say nothing about them.
    EXPECT_TRUE(has_line(first.second, "(Heavy)"));
    EXPECT_TRUE(has_line(first.second, "(Rocket)"));
}

TEST_F(GroundTest, HitsNameTheActingGroup)
{
    // Slot 0 holds a group of the local empire: a hit that named slot 0 as its attacker would
    // get the local player's story bonus.
    StoryAdat.GroundDamageBonus = 25;
    // This group has to be placed first, because that is what gives the local empire slot 0.
    group(EN, design(EN, 19), 1, 90, 90);
    group(ATTACKER, design(ATTACKER, 20, {164}), 1, 110, 110);
    group(ATTACKER, design(ATTACKER, 20, {156}), 1, 111, 110);
    group(DEFENDER, design(DEFENDER, 22), 1, 100, 100);
    auto lines = logged([] { simulate_ground_battle(war()); });
    int heavy = 0, fighters = 0;
    for (const std::string& l : lines) {
        size_t at = l.find("Damage: ");
        if (at == std::string::npos) continue;
        // The 8 skips the text "Damage: ", and the conversion stops at the first character after
        // the digits.
        int v = std::stoi(l.substr(at + 8));
        // A heavy hit must be exactly 1800. If the story bonus raised it, the value would fit none
        // of the three conditions and the line would fail.
        EXPECT_TRUE(v == 10 || v == 1800 || v <= 900) << l;
        heavy += v == 1800;
        // Damage of 10 equals the steady loss per step, so it is left out of the count of fighter
        // hits.
        fighters += v > 10 && v <= 900;
    }
    EXPECT_GT(heavy, 0);
    EXPECT_GT(fighters, 0);
}

// Runs the whole path from the landing to the hand-over in one call: the units leave the fleet,
// the battle is simulated, the planet changes its owner and the survivors return to the ship.
TEST_F(GroundTest, InvasionHandsThePlanetToTheWinner)
{
    int fleet = create_fleet("Invaders", ATTACKER, 0, Bolygok[PLANET].px, Bolygok[PLANET].py, 1.0f);
    ASSERT_GT(fleet, 0);
    int carrier = design(ATTACKER, 3);
    // The ship's design is turned into a carrier with room for ten tanks by hand, before the ship
    // joins the fleet and the four tanks are put aboard.
    design_record(ATTACKER, carrier)->tTipus = 1;
    design_record(ATTACKER, carrier)->tMaxTank = 10;
    add_ship_entry(fleet, carrier);
    int tank = design(ATTACKER, 21, {164, 164});
    TankNew(fleet, tank, 4);
    int garrison = design(DEFENDER, 19);
    // A negative place means a planet and a positive one a fleet, here and in units_at_place.
    TankNew(-PLANET, garrison, 1);
    ASSERT_GT(Flottak[fleet].fGroundUnits, 0);
    // The counters are global, so they are cleared just before the landing for the exact values of
    // 1 below to hold.
    ground_battle_stats = {};
    start_ground_invasion(fleet, PLANET);
    EXPECT_EQ(Bolygok[PLANET].pTulaj, ATTACKER);
    EXPECT_EQ(units_at_place(-PLANET, garrison), 0) << "the garrison fell";
    EXPECT_GT(units_at_place(fleet, tank), 0) << "survivors went back aboard";
    EXPECT_EQ(ground_battle_stats.started, 1);
    EXPECT_EQ(ground_battle_stats.finished, 1);
    EXPECT_EQ(ground_battle_stats.captured, 1);
}

TEST_F(GroundTest, LosingOrStandingOffCapturesNothing)
{
    // In the first pass an invader without modules meets an armed garrison and loses. In the
    // second both sides carry module 158, the regenerating one of the stand-off test, and neither
    // falls. The owner must keep the planet both ways.
    for (bool standoff : {false, true}) {
        SetUp();
        building(1, 150, 150);
        int fleet = create_fleet("Invaders", ATTACKER, 0, Bolygok[PLANET].px, Bolygok[PLANET].py, 1.0f);
        int carrier = design(ATTACKER, 3);
        design_record(ATTACKER, carrier)->tTipus = 1;
        design_record(ATTACKER, carrier)->tMaxTank = 10;
        add_ship_entry(fleet, carrier);
        int tank = design(ATTACKER, 19, standoff ? std::initializer_list<int>{158} : std::initializer_list<int>{});
        TankNew(fleet, tank, 1);
        int garrison =
            design(DEFENDER, 22, standoff ? std::initializer_list<int>{158} : std::initializer_list<int>{164});
        TankNew(-PLANET, garrison, 1);
        // The invaders are still aboard their fleet at this point, so only the garrison's group is
        // weakened.
        if (standoff)
            for (int s = 0; s < war().hanytank(); ++s)
                if (TankGroup* g = war().group(s)) g->hp[0] = 1000;
        start_ground_invasion(fleet, PLANET);
        EXPECT_EQ(Bolygok[PLANET].pTulaj, DEFENDER) << (standoff ? "stand-off" : "lost");
    }
}

TEST_F(GroundTest, WarStartDecidesAnUndefendedPlanetAtOnce)
{
    // The owner has a building here but no group. On a planet that is not the story planet such a
    // building does not hold off the decision, so the start of the war already ends it.
    building(1, 150, 150);
    group(ATTACKER, design(ATTACKER, 19), 1);
    war().landing_fleet = 0;
    start_ground_war(PLANET);
    EXPECT_EQ(Bolygok[PLANET].pTulaj, ATTACKER);
    EXPECT_EQ(war().finished, 1);
    EXPECT_EQ(war().charge_a[5], 140);
}

// The view the landing interrupted comes back with the hand-over: the same screen, planet and
// pause state, the star map for a landing from the space battle screen; only while the colony
// screen still shows the planet, and not for a quiet (off-screen) hand-over.
TEST_F(GroundTest, TheHandOverGoesBackToTheViewTheLandingInterrupted)
{
    // A requested screen of 0 means that the hand-over asks for no change of view. The pause set
    // at the start of the war then stays, hence the expected 1 in the last two cases although the
    // game was running before.
    struct Case {
        const char* why;
        int from_screen;
        uint8_t was_paused;
        bool shown, quiet;
        int requested;
        uint8_t paused;
    } cases[] = {
        {"from the star map, running", SCREEN_STARMAP, 0, true, false, SCREEN_STARMAP, 0},
        {"from the star map, paused", SCREEN_STARMAP, 1, true, false, SCREEN_STARMAP, 1},
        {"from the space battle screen", SCREEN_BATTLE, 0, true, false, SCREEN_STARMAP, 0},
        {"the colony screen left meanwhile", SCREEN_STARMAP, 0, false, false, 0, 1},
        {"a quiet hand-over", SCREEN_STARMAP, 0, true, true, 0, 1},
    };
    const int en = EN, screen = current_screen, planet = current_planet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        EN = ATTACKER;
        building(1, 150, 150);
        group(DEFENDER, design(DEFENDER, 19), 1, 60, 60);
        group(ATTACKER, design(ATTACKER, 19), 1, 140, 140);
        // Screen, planet and pause state must be set before the war starts, since that is the view
        // the hand-over later returns to. Planet 9 differs from the battle's planet, so a return
        // to the wrong one shows.
        current_screen = c.from_screen;
        current_planet = 9;
        game_paused = c.was_paused;
        requested_screen = 0;
        start_ground_war(PLANET);
        ASSERT_EQ(requested_screen, SCREEN_COLONY);
        EXPECT_EQ(game_paused, 1);
        // The colony screen opens on the planet (or has been left for the research screen).
        current_screen = c.shown ? SCREEN_COLONY : SCREEN_RESEARCH;
        current_planet = PLANET;
        // The start of the war left its own request for the colony screen here. Clearing it makes
        // sure that a request found after the hand-over comes from the hand-over.
        requested_screen = 0;
        requested_planet = 0;
        hand_over_colony(PLANET, DEFENDER, c.quiet);
        EXPECT_EQ(requested_screen, c.requested);
        if (c.requested) {
            EXPECT_EQ(requested_planet, 9);
        }
        EXPECT_EQ(game_paused, c.paused);
    }
    // A war decided at its start opened no view: an earlier battle's return is not taken.
    SetUp();
    EN = 1; // an onlooker: no owner messages
    building(1, 150, 150);
    group(ATTACKER, design(ATTACKER, 19), 1);
    // A leftover return is planted, and the colony screen is set to show this planet. The view
    // would thus qualify for going back, and only the fact that this war opened no view keeps the
    // request at 0.
    GroundBattleReturnScreen = {SCREEN_STARMAP, 9, 0};
    current_screen = SCREEN_COLONY;
    current_planet = PLANET;
    requested_screen = 0;
    start_ground_war(PLANET);
    EXPECT_EQ(Bolygok[PLANET].pTulaj, ATTACKER);
    EXPECT_EQ(requested_screen, 0);
    // These globals outlive the test, so they are put back for the tests that run after it.
    EN = en, current_screen = screen, current_planet = planet, game_paused = 0, requested_screen = 0;
}

// The same building and the same attacking group are judged twice. While the planet is the story's
// battle planet the building keeps the battle open; once that number is 0 the attacker has won.
TEST_F(GroundTest, StoryPlanetHoldsWhileItsBuildingStands)
{
    StoryAdat.StoryBattlePlanet = PLANET;
    building(14, 100, 100);
    group(ATTACKER, design(ATTACKER, 19), 1);
    EXPECT_EQ(check_battle_outcome(war()), OUTCOME_RUNNING);
    StoryAdat.StoryBattlePlanet = 0;
    war().decided = 0;
    EXPECT_EQ(check_battle_outcome(war()), ATTACKER);
}

TEST_F(GroundTest, MinesDefendNothing)
{
    struct Case {
        const char* why;
        bool defender_is_mine;
        int outcome;
    } cases[] = {{"the owner's mine alone", true, ATTACKER}, {"the owner's group", false, OUTCOME_RUNNING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetUp();
        int d = group(DEFENDER, design(DEFENDER, 23), 1, 70, 70);
        // Design and position are the same in both cases, so the flag alone makes the difference
        // between a defended and an undefended planet.
        if (c.defender_is_mine) war().group(d)->flags |= TG_MINE;
        group(ATTACKER, design(ATTACKER, 19), 1, 120, 120);
        war().decided = 0;
        war().outcome = OUTCOME_RUNNING;
        EXPECT_EQ(check_battle_outcome(war()), c.outcome);
    }
}

TEST_F(GroundTest, DestructionCountdownRunsAtTheBattleSpeed)
{
    building(1, 100, 100);
    group(DEFENDER, design(DEFENDER, 19), 2);
    // At speed 4 each tick takes 4 off the countdown: 99 ticks leave 399 - 396 = 3 and the
    // building still stands, and the hundredth tick uses up the rest. The start value is no
    // multiple of 4, so the end must also be caught when a tick steps past zero.
    war().destruction_countdown = 399;
    battle_speed_factor = 4;
    for (int t = 0; t < 99; ++t) tick_ground_battles();
    EXPECT_EQ(Buildings[PLANET][1].eTipus, 1);
    tick_ground_battles();
    battle_speed_factor = 1;
    EXPECT_EQ(Buildings[PLANET][1].eTipus, 0);
    EXPECT_EQ(war().destruction_countdown, -1);
    // The destruction spares nobody: the owner's own groups are gone too, and their slots are
    // empty.
    for (int s = 0; s < war().hanytank(); ++s) EXPECT_EQ(war().group(s), nullptr);
}

// The effect tables take the C library generator entry by entry across the seven tables, and
// each cursor steps (two for the scatter and cross-speed tables) and wraps.
TEST(EffectTables, FilledEntryByEntryAndSteppedWithWrap)
{
    platform::crt_srand(1234);
    init_effect_random_tables();
    // Seeding again with the same number replays the draws that filled the tables, so the expected
    // values can be worked out here in step with them.
    platform::crt_srand(1234);
    const int mod[EFFECT_TABLES] = {20, 10, 20, 100, 50, 10, 130};
    const float div[EFFECT_TABLES] = {1, 10, 10, 1, 1, 2, 1};
    // The nesting of the loops is the order under test: entry i of table t takes draw 7 * i + t,
    // counted from 0. Entry 1 of table 2, for example, takes draw 9; filling table after table
    // would give other values.
    for (int i = 0; i < 3; ++i)
        for (int t = 0; t < EFFECT_TABLES; ++t)
            EXPECT_EQ(effect_tables[t][i], float(platform::crt_rand() % mod[t]) / div[t]) << t << " " << i;
    EXPECT_EQ(next_effect_value(EFFECT_SCATTER), effect_tables[EFFECT_SCATTER][0]);
    EXPECT_EQ(next_effect_value(EFFECT_SCATTER), effect_tables[EFFECT_SCATTER][2]);
    EXPECT_EQ(next_effect_value(EFFECT_RISE), effect_tables[EFFECT_RISE][0]);
    EXPECT_EQ(next_effect_value(EFFECT_RISE), effect_tables[EFFECT_RISE][1]);
    // Two values have been taken above, so counting from 2 uses up the rest of the table and
    // leaves the cursor at the wrap.
    for (int k = 2; k < EFFECT_TABLE_SIZE; ++k) next_effect_value(EFFECT_RISE);
    EXPECT_EQ(next_effect_value(EFFECT_RISE), effect_tables[EFFECT_RISE][0]) << "wraps past the last entry";
    // This cursor moves by two, so half as many calls go round the table. With 1000 entries the
    // 498 calls here bring it to entry 996, and two more reach the wrap.
    for (int k = 2; k < EFFECT_TABLE_SIZE / 2; ++k) next_effect_value(EFFECT_CROSS_SPEED);
    EXPECT_EQ(next_effect_value(EFFECT_CROSS_SPEED), effect_tables[EFFECT_CROSS_SPEED][996]);
    EXPECT_EQ(next_effect_value(EFFECT_CROSS_SPEED), effect_tables[EFFECT_CROSS_SPEED][998]);
    EXPECT_EQ(next_effect_value(EFFECT_CROSS_SPEED), effect_tables[EFFECT_CROSS_SPEED][0]);
}
