/*
 * Checks the research rules in two ways: by calling update_research and its helpers on hand-made
 * inventions, and by sending encoded player commands through the tick machinery. Both work on the
 * same global tables, mainly Talalmanyok, ResearchAktFejlesztett, LaborSzint and empire_money,
 * which the fixture resets before a test runs. A typical test puts empire 2 on invention 20, sets
 * laboratories and money, advances one day, then reads progress, payment and commitment. Tests
 * that change EN put it back themselves.
 */
#include "lockstep_fixture.h"
#include "tables_fixture.h"

#include "gamestate/calendar.h"
#include "gamestate/money.h"
#include "colony/research_screen.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "gamestate/save.h"
#include "base/routines.h"
#include "story/story.h"

#include <cstring>
#include <string>
#include <vector>

using namespace tables_test;

namespace {

// Gives a known start: no invention has a state, no laboratory has a level, and empire 2 is a
// human player whose race leaves research time as it is.
class ResearchTest : public TablesTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first so that the values written below are the ones that stand.
        TablesTest::SetUp();
        std::memset(Talalmanyok, 0, sizeof Talalmanyok);
        std::memset(ResearchAktFejlesztett, 0, sizeof ResearchAktFejlesztett);
        std::memset(KutatasSurgos, 0, sizeof KutatasSurgos);
        std::memset(LaborSzint, 0, sizeof LaborSzint);
        for (auto& m : empire_money) m = EmpireMoney{};
        IdoSpeed = 10;
        game_day = 1;
        Nehezseg = 2;
        multiplayer_game = 0;
        init_scenedit = 0;
        availability_cheat = 0;
        ProgramPlayers2 = 18;
        PlayerKi[2] = 1;
        PlayerFaj[2] = 2; // race factor 1
    }
    static void fund(int e, double amount)
    {
        // The balance is written before the shares are reset, so that the area accounts are worked
        // out from the new amount.
        empire_money[e].money_balance = amount;
        reset_money_shares(true, e);
    }
    // Invention 20 in progress for empire 2, needing 1000 and costing 100000 over all.
    static void researching(int e, uint8_t l1, uint8_t l2, uint8_t l3)
    {
        // 100000 over 1000 points makes 100 a point, the base for the sums in the tests below.
        // Progress and laboratories are left alone, so the caller sets LaborSzint. The state and
        // ResearchAktFejlesztett are set together because they describe the same running project.
        InventionRecord& r = Talalmanyok[20];
        r.research_time = 1000;
        r.money_cost = 100000;
        r.lab_levels[1] = l1;
        r.lab_levels[2] = l2;
        r.lab_levels[3] = l3;
        r.rProjectAllapot[e] = STATE_IN_PROGRESS;
        ResearchAktFejlesztett[e] = 20;
    }
};

// A research block cut anywhere is refused and changes none of the running values; whole, it
// brings back all three.
TEST_F(ResearchTest, CutResearchBlockLeavesTheRunningValuesAlone)
{
    // The saved values differ from those running() sets, so either a partial load or a load that
    // does nothing would show.
    KutatasSurgos[3] = 1;
    ResearchAktFejlesztett[3] = 44;
    LaborSzint[3][2] = 7;
    begin_stream_save(true);
    ASSERT_TRUE(serialise_research(SAVE_MODE));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();

    auto running = [] {
        KutatasSurgos[3] = 0;
        ResearchAktFejlesztett[3] = 12;
        LaborSzint[3][2] = 2;
    };
    // Cuts run from 0 to one byte short of the whole. A loader that wrote each value as it read it
    // would pass the short cuts and fail the later ones, where one array is complete and the next
    // is not. running() is repeated so that a cut is judged by itself.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        running();
        begin_stream_load(bytes.data(), cut, true);
        bool ok = serialise_research(LOAD_MODE);
        end_stream();
        ASSERT_FALSE(ok) << cut;
        ASSERT_EQ(KutatasSurgos[3], 0) << cut;
        ASSERT_EQ(ResearchAktFejlesztett[3], 12) << cut;
        ASSERT_EQ(LaborSzint[3][2], 2) << cut;
    }
    running();
    begin_stream_load(bytes.data(), bytes.size(), true);
    EXPECT_TRUE(serialise_research(LOAD_MODE));
    end_stream();
    EXPECT_EQ(KutatasSurgos[3], 1);
    EXPECT_EQ(ResearchAktFejlesztett[3], 44);
    EXPECT_EQ(LaborSzint[3][2], 7);
}

// Progress, money paid and the month's commitment for one day of invention 20 (needing 1000,
// costing 100000): urgent research goes twice as fast at twice the price per point.
TEST_F(ResearchTest, RateAndPriceFollowLaboratoriesUrgencyAndPlayer)
{
    // The base rate is 10 points a day, times (5 + surplus levels) / 5: a surplus of 6 gives 10 x
    // 11 / 5 = 22. The commitment is the points left times the price: 990 x 100 = 99000, or when
    // urgent 980 x 200 = 196000. The computer player pays 16 x 100 / 1.6 = 1000 for the day, yet
    // its remaining 984 points are booked at the full 100. In the last row high levels elsewhere
    // do not make up for laboratory 1.
    struct Case {
        int levels[3];
        uint8_t urgent, human;
        int progress;
        double paid, committed;
        // clang-format off
    } cases[] = {
        {{1, 0, 0}, 0, 1, 10, 1000, 99000},  // levels at the requirements
        {{3, 0, 0}, 0, 1, 14, 1400, 98600},  // surplus 2: 7/5
        {{3, 4, 6}, 0, 1, 22, 2200, 97800},  // surplus 2 + 2 + 2: 11/5
        {{1, 0, 0}, 1, 1, 20, 4000, 196000}, // urgent: double rate, double price, what is left doubled
        {{1, 0, 0}, 0, 0, 16, 1000, 98400},  // computer player, difficulty 2: rate x 1.6, price / 1.6
        {{0, 5, 5}, 0, 1, 0, 0, 0},          // laboratory 1 below its requirement
    };
    // clang-format on
    for (const auto& c : cases) {
        // All cases share one test body, so the fixture is reset by hand; otherwise progress and
        // money from the previous case would carry over.
        SetUp();
        researching(2, 1, 2, 4);
        for (int k = 0; k < 3; ++k) LaborSzint[2][k + 1] = c.levels[k];
        // A level of 0 in laboratory 2 or 3 means the case does not use it, so its requirement is
        // dropped and cannot block the research. Laboratory 1 gets no such treatment, which is
        // what the last case relies on.
        if (c.levels[1] == 0) Talalmanyok[20].lab_levels[2] = 0;
        if (c.levels[2] == 0) Talalmanyok[20].lab_levels[3] = 0;
        KutatasSurgos[2] = c.urgent;
        PlayerKi[2] = c.human ? 1 : 2;
        fund(2, 1e9);
        // Payment is measured as a difference, because the share of the balance that area 3
        // receives is not known here.
        double before = money_account(2, 3);
        update_research();
        const std::string where = std::to_string(c.levels[0]) + std::to_string(c.levels[1]) +
                                  std::to_string(c.levels[2]) + " urgent " + std::to_string(c.urgent) + " human " +
                                  std::to_string(c.human);
        EXPECT_EQ(Talalmanyok[20].rKutatasAktIdo[2], c.progress) << where;
        EXPECT_NEAR(before - money_account(2, 3), c.paid, 0.5) << where;
        EXPECT_NEAR(empire_money[2].money_reserved[3], c.committed, 1) << where;
    }
}

TEST_F(ResearchTest, PaysFromAreaThreeAndBooksTheMonth)
{
    researching(2, 1, 0, 0);
    LaborSzint[2][1] = 1;
    fund(2, 1e6);
    double before = money_account(2, 3);
    // From day 21 ten days count, which makes the rate the limit. On day 1 the thirty days would
    // cover all that is left, and this bound would not be tested.
    game_day = 21;
    update_research();
    EXPECT_EQ(Talalmanyok[20].rKutatasAktIdo[2], 10);
    EXPECT_NEAR(before - money_account(2, 3), 100000.0 * 10 / 1000, 0.01);
    // min(rate x 10 days x 50 / speed = 500, 990 still needed) of the whole cost
    EXPECT_NEAR(empire_money[2].money_reserved[3], 100000.0 * 500 / 1000, 0.5);
}

TEST_F(ResearchTest, WithoutMoneyNothingMovesButTheCommitmentIsBooked)
{
    // There is no call to fund here, so the account keeps what SetUp gave it and the day cannot be
    // paid for.
    researching(2, 1, 0, 0);
    LaborSzint[2][1] = 1;
    update_research();
    EXPECT_EQ(Talalmanyok[20].rKutatasAktIdo[2], 0);
    // Thirty days at rate 10 could do 1500: the whole 1000 still needed is booked at full price.
    EXPECT_NEAR(empire_money[2].money_reserved[3], 100000.0, 0.5);
}

TEST_F(ResearchTest, RateIsCutToWhatRemainsAndFinishes)
{
    researching(2, 1, 0, 0);
    LaborSzint[2][1] = 1;
    // Four points are missing and the rate is 10, so an uncut step would end at 1006. The cost is
    // zero so that the unfunded empire can still work. Finishing also frees the slot in
    // ResearchAktFejlesztett.
    Talalmanyok[20].rKutatasAktIdo[2] = 996;
    Talalmanyok[20].money_cost = 0;
    update_research();
    EXPECT_EQ(Talalmanyok[20].rKutatasAktIdo[2], 1000);
    EXPECT_EQ(Talalmanyok[20].rProjectAllapot[2], STATE_DEVELOPED);
    EXPECT_EQ(ResearchAktFejlesztett[2], 0);
}

TEST_F(ResearchTest, ScenarioEditingFinishesResearchAtOnce)
{
    researching(2, 5, 0, 0); // laboratories far too low
    fund(2, 1000000);
    // With the option off, laboratory 1 at level 0 against a requirement of 5 would stop all
    // progress.
    init_scenedit = 1;
    update_research();
    init_scenedit = 0;
    EXPECT_EQ(Talalmanyok[20].rProjectAllapot[2], STATE_DEVELOPED);
}

TEST_F(ResearchTest, InventionWithoutResearchTimeFinishesWithoutCharging)
{
    researching(2, 0, 0, 0);
    // With zero time no price per point can be formed from cost / time. The cost is still 100000
    // against a balance of 1000, so an unchanged balance shows that nothing was charged.
    Talalmanyok[20].research_time = 0;
    fund(2, 1000);
    update_research();
    EXPECT_EQ(Talalmanyok[20].rProjectAllapot[2], STATE_DEVELOPED);
    EXPECT_EQ(empire_money[2].money_balance, 1000);
}

TEST_F(ResearchTest, RaceFactorsStretchTime)
{
    EXPECT_FLOAT_EQ(research_race_factor(1), 0.7f);
    EXPECT_FLOAT_EQ(research_race_factor(5), 1.2f);
    EXPECT_FLOAT_EQ(research_race_factor(3), 1.0f);
    EXPECT_FLOAT_EQ(research_difficulty_factor(3), 2.5f);
    // Finishing writes the stretched time into the progress field: 1000 x 1.2 = 1200 for race 5.
    // Invention 30 has no research time, so its result stays 0.
    PlayerFaj[2] = 5;
    invention_developed(2, 30);
    EXPECT_EQ(Talalmanyok[30].rKutatasAktIdo[2], 0);
    Talalmanyok[31].research_time = 1000;
    invention_developed(2, 31);
    EXPECT_EQ(Talalmanyok[31].rKutatasAktIdo[2], 1200);
}

TEST_F(ResearchTest, MineLayerBringsTheMine)
{
    invention_developed(3, 149);
    EXPECT_EQ(Talalmanyok[149].rProjectAllapot[3], STATE_DEVELOPED);
    EXPECT_EQ(Talalmanyok[170].rProjectAllapot[3], STATE_DEVELOPED);
    // Empire 4 already has the mine. Its progress of 77 is only a marker: developing the mine a
    // second time would overwrite it, here with 0, as the research time is zero.
    Talalmanyok[170].rProjectAllapot[4] = STATE_DEVELOPED;
    Talalmanyok[170].rKutatasAktIdo[4] = 77;
    invention_developed(4, 149);
    EXPECT_EQ(Talalmanyok[170].rKutatasAktIdo[4], 77) << "already developed: untouched";
}

TEST_F(ResearchTest, AvailabilityFollowsPrerequisites)
{
    auto& inv = Talalmanyok;
    inv[50].rProjectAllapot[2] = STATE_UNAVAILABLE; // no prerequisites
    // Invention 51 needs both 60 and 61. With only 60 developed it stops at
    // STATE_PREREQUISITE_SEEN, and it becomes available once 61 is done as well.
    inv[51].prerequisites[1] = 60;
    inv[51].prerequisites[2] = 61;
    inv[51].rProjectAllapot[2] = STATE_UNAVAILABLE;
    inv[52].prerequisites[3] = 62;
    inv[52].rProjectAllapot[2] = STATE_UNAVAILABLE;
    // The waiver is kept per empire. Invention 62 is never developed in this test, so only this
    // flag can open 52.
    inv[52].rNeededNullazva[2] = 1;
    inv[60].rProjectAllapot[2] = STATE_DEVELOPED;
    update_invention_availability();
    EXPECT_EQ(inv[50].rProjectAllapot[2], STATE_AVAILABLE) << "1 to 3 in one pass";
    EXPECT_EQ(inv[51].rProjectAllapot[2], STATE_PREREQUISITE_SEEN);
    EXPECT_EQ(inv[52].rProjectAllapot[2], STATE_AVAILABLE) << "waived";
    inv[61].rProjectAllapot[2] = STATE_DEVELOPED;
    update_invention_availability();
    EXPECT_EQ(inv[51].rProjectAllapot[2], STATE_AVAILABLE);
    // An unknown prerequisite counts as unmet, so the invention stays closed until the cheat
    // passes over the prerequisites.
    inv[53].prerequisites[1] = 250; // no such invention
    inv[53].rProjectAllapot[2] = STATE_UNAVAILABLE;
    update_invention_availability();
    EXPECT_EQ(inv[53].rProjectAllapot[2], STATE_UNAVAILABLE);
    availability_cheat = 1;
    update_invention_availability();
    EXPECT_EQ(inv[53].rProjectAllapot[2], STATE_AVAILABLE);
}

// Adds a started game with two players, so that commands take the same road as in play: encoded
// bytes, tick record, decomposed commands, handler.
class ResearchCommands : public ResearchTest {
protected:
    void SetUp() override
    {
        ResearchTest::SetUp();
        ProgramPlayers = 2;
        SingleStartGame();
    }
    void TearDown() override
    {
        // The ring and the two flags are global; left set, they would make the next test start
        // inside a running game.
        empty_tick_ring();
        game_running = 0;
        lockstep_active = 0;
    }
    // Runs one tick holding the given command bytes. MG_ido has to name the same tick as the
    // record, here 40. The check that no command from 41 to 49 is left applies to refused ones
    // too: the handler must take them off the queue. Emptying the ring at the end lets the next
    // call use tick 40 again.
    void run(const std::vector<uint8_t>& data)
    {
        TickRecord* r = GetFullDataByIdo(40);
        r->data = data;
        r->ready = 1;
        MG_ido = 40;
        decompose_tick_data(r);
        handle_research_commands();
        EXPECT_EQ(peek_command_type(41, 49), -1) << "every command taken";
        MultiGetFinished();
        empty_tick_ring();
    }
};

TEST_F(ResearchCommands, StartStopAndUrgent)
{
    // Command 42 starts, 41 stops and 43 switches urgency over; the second argument of encode is
    // the empire that sends it. Starting 21 while 20 runs replaces it, and 20 must return to
    // available, or it could not be started again.
    Talalmanyok[20].rProjectAllapot[2] = STATE_AVAILABLE;
    Talalmanyok[21].rProjectAllapot[2] = STATE_AVAILABLE;
    run(lstest::encode(42, 2, {lstest::int_field(20)}));
    EXPECT_EQ(ResearchAktFejlesztett[2], 20);
    EXPECT_EQ(Talalmanyok[20].rProjectAllapot[2], STATE_IN_PROGRESS);
    run(lstest::encode(42, 2, {lstest::int_field(21)}));
    EXPECT_EQ(ResearchAktFejlesztett[2], 21);
    EXPECT_EQ(Talalmanyok[20].rProjectAllapot[2], STATE_AVAILABLE) << "the replaced research can start again";
    run(lstest::encode(41, 2, {lstest::int_field(21)}));
    EXPECT_EQ(ResearchAktFejlesztett[2], 0);
    EXPECT_EQ(Talalmanyok[21].rProjectAllapot[2], STATE_AVAILABLE);
    run(lstest::encode(43, 2, {}));
    EXPECT_EQ(KutatasSurgos[2], 1);
    run(lstest::encode(43, 2, {}));
    EXPECT_EQ(KutatasSurgos[2], 0);
}

TEST_F(ResearchCommands, BadCommandsAreDropped)
{
    Talalmanyok[20].rProjectAllapot[2] = STATE_AVAILABLE;
    Talalmanyok[22].rProjectAllapot[2] = STATE_AVAILABLE;
    Talalmanyok[22].lab_levels[2] = 3;
    LaborSzint[2][2] = 2;
    Talalmanyok[23].rProjectAllapot[2] = STATE_UNAVAILABLE;
    Talalmanyok[24].rProjectAllapot[2] = STATE_DEVELOPED;
    // The first four numbers name nothing that can be started, 22 has a laboratory at 2 where 3 is
    // required, 23 is unavailable and 24 is already developed. The number itself must be checked
    // before it is used as an index.
    const int bad_starts[] = {0, -5, 193, 100000, 22, 23, 24};
    for (int n : bad_starts) {
        run(lstest::encode(42, 2, {lstest::int_field(n)}));
        EXPECT_EQ(ResearchAktFejlesztett[2], 0) << "invention " << n;
    }
    // Empires are numbered 1 to 18, so senders 0 and 19 lie just outside on either side.
    run(lstest::encode(42, 0, {lstest::int_field(20)}));
    run(lstest::encode(42, 19, {lstest::int_field(20)}));
    EXPECT_EQ(Talalmanyok[20].rProjectAllapot[2], STATE_AVAILABLE);
    run(lstest::encode(41, 2, {lstest::int_field(20)}));
    EXPECT_EQ(Talalmanyok[20].rProjectAllapot[2], STATE_AVAILABLE) << "stopping what is not in progress";
    // A start with a field too many, a stop with none and a command 44: run itself checks that
    // they are taken off the queue.
    run(lstest::encode(42, 2, {lstest::int_field(20), lstest::int_field(1)}));
    run(lstest::encode(41, 2, {}));
    run(lstest::encode(44, 2, {lstest::int_field(20)}));
    // The start refused above now passes: a level equal to the requirement is enough.
    LaborSzint[2][2] = 3;
    run(lstest::encode(42, 2, {lstest::int_field(22)}));
    EXPECT_EQ(ResearchAktFejlesztett[2], 22) << "laboratory requirement met";
}

TEST_F(ResearchCommands, ScenarioEditingLetsTheLocalEmpirePassItsLaboratories)
{
    for (int e : {2, 3}) {
        Talalmanyok[22].rProjectAllapot[e] = STATE_AVAILABLE;
        LaborSzint[e][2] = 0;
    }
    Talalmanyok[22].lab_levels[2] = 3;
    const int saved_en = EN;
    EN = 2;
    init_scenedit = 1; // the developer option, as "dscenedit" and "init\init" set it
    // Empire 3 goes first with the option already on, which shows that the exception belongs to
    // the empire in EN and not to the game as a whole.
    run(lstest::encode(42, 3, {lstest::int_field(22)}));
    EXPECT_EQ(ResearchAktFejlesztett[3], 0) << "another empire still needs its laboratories";
    run(lstest::encode(42, 2, {lstest::int_field(22)}));
    EXPECT_EQ(ResearchAktFejlesztett[2], 22);
    init_scenedit = 0;
    EN = saved_en;
}

TEST_F(ResearchCommands, ScenarioEditingDoesNothingInANetworkGame)
{
    // One machine of a network game has the option on: it must act as the others do.
    Talalmanyok[22].rProjectAllapot[2] = STATE_AVAILABLE;
    Talalmanyok[22].lab_levels[2] = 3;
    const int saved_en = EN;
    EN = 2;
    init_scenedit = 1;
    multiplayer_game = 1;
    run(lstest::encode(42, 2, {lstest::int_field(22)}));
    EXPECT_EQ(ResearchAktFejlesztett[2], 0) << "the laboratories still count";
    // The same option is now tried on the daily update. The money is ample and laboratory 1 is at
    // 0 against 5, so only the option could finish the research.
    researching(2, 5, 0, 0);
    fund(2, 1000000);
    update_research();
    EXPECT_NE(Talalmanyok[20].rProjectAllapot[2], STATE_DEVELOPED) << "research is not finished at once";
    multiplayer_game = 0;
    init_scenedit = 0;
    EN = saved_en;
}

} // namespace

// The research screen waits for its own start or stop: whatever becomes of it in the tick
// that carries it (run, or dropped by the sender rule or the handler), the wait ends.
TEST_F(ResearchCommands, LocalStartOrStopEndsTheScreensWaitEvenWhenDropped)
{
    const int local = EN;
    // The other sender must be a valid empire that differs from EN, or its start would not test
    // the sender comparison.
    const int other = local == 2 ? 1 : 2;
    Talalmanyok[20].rProjectAllapot[local] = STATE_AVAILABLE;
    struct Case {
        const char* why;
        std::vector<uint8_t> command;
        bool cleared;
    } cases[] = {
        {"a start that runs", lstest::encode(42, local, {lstest::int_field(20)}), true},
        {"a start the handler drops (not available)", lstest::encode(42, local, {lstest::int_field(21)}), true},
        {"a stop the handler drops (nothing runs)", lstest::encode(41, local, {lstest::int_field(20)}), true},
        {"a start without its field", lstest::encode(42, local, {}), true},
        {"a stop of an invention out of range", lstest::encode(41, local, {lstest::int_field(500)}), true},
        {"another empire's start", lstest::encode(42, other, {lstest::int_field(20)}), false},
        {"the local double-money switch", lstest::encode(43, local, {}), false},
    };
    for (const Case& c : cases) {
        // The first case really starts invention 20, so slot and state are put back before the
        // next one, and the wait is switched on again.
        ResearchAktFejlesztett[local] = 0;
        Talalmanyok[20].rProjectAllapot[local] = STATE_AVAILABLE;
        research_command_pending = 1;
        run(c.command);
        EXPECT_EQ(research_command_pending, c.cleared ? 0 : 1) << c.why;
    }
    research_command_pending = 0;
}

TEST_F(ResearchCommands, TheResearchScreensSelectionIsOutsideTheSharedHash)
{
    // The hash is taken before the selection changes. Machines in a network game may look at
    // different inventions, so including the selection would make equal games seem different. The
    // later checks matter because the hash must not lose what the player has selected.
    uint64_t before = shared_state_hash();
    wheel_front_category = 1;
    category_list_position[6] = 12;
    ResearchTerulet = 6, ResearchMezo = 12, ResearchTalalmany = 92;
    EXPECT_EQ(shared_state_hash(), before);
    EXPECT_EQ(wheel_front_category, 1) << "put back after the hash";
    EXPECT_EQ(category_list_position[6], 12);
    EXPECT_EQ(ResearchTalalmany, 92);
    // The stream does carry it: a saved game keeps the screen's selection.
    reset_research_selection();
}
