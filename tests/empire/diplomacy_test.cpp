// Diplomacy messages, the computers' answers and initiatives, the commands 61 to 65 and the
// saved diplomacy blocks.
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/spy.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/switches.h"
#include "story/story.h"
#include "test_support.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/lockstep_fixture.h"
#include "../gamestate/whole_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

class Diplomacy : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_.reset();
        dir_ = std::make_unique<ot2test::TempDir>();
        close_data_archives();
        ot2test::write_file("text/uzenet.txt", "6 War %1 %2\r\n10 Message from %1\r\n26 Met %1\r\n");
        reset_fleet_tables();
        reset_unit_tables();
        reset_design_tables();
        reset_building_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        HanyBolygo = HanyBolygo2 = 8;
        EN = 1;
        multiplayer_game = 0;
        game_running = 0;
        Nehezseg = 2;
        cheat_mode = 0;
        ai_disabled = 0;
        diplomacy_allowed = 1;
        ViszonyNemValtozhat = 0;
        debug_switches.forced_diplomacy = 0;
        tutorial_script_running = tutorial_guided_running = 0;
        ProgramPlayers = ProgramPlayers2 = 6;
        for (int e = 0; e <= MAX_EMPIRES; ++e) {
            BirodalomEl[e] = e >= 1 && e <= 6;
            PlayerFaj[e] = 2;
            PlayerKi[e] = e == 1 ? 1 : 2;
            CsaladtagElrabolvaKi[e] = CsaladtagElrabolvaKiAltal[e] = 0;
            empire_money[e] = EmpireMoney{};
            empire_money[e].money_balance = 1000000;
            reset_money_shares(true, e);
            for (int k = 0; k <= MAX_EMPIRES; ++k) BirodalomIsmeri[e][k] = e != k;
            BirodalomEro[e] = 100.0f;
            BirodalomHanyBolygo[e] = 1;
        }
        for (int i = 1; i <= INVENTIONS; ++i) std::memset(Talalmanyok[i].rProjectAllapot, 1, 19);
        // Planet p belongs to empire p (1 to 6); 7 and 8 are free.
        for (int p = 1; p <= 6; ++p) {
            Bolygok[p].pTulaj = static_cast<uint8_t>(p);
            Bolygok[p].pFelderites[p] = 1;
        }
        reset_relations();
        reset_diplomacy_contacts();
        reseed_random_streams(7);
    }
    void TearDown() override
    {
        leave_empty_game();
        debug_switches.forced_diplomacy = 0;
        cheat_mode = 0;
        Nehezseg = 2;
        std::memset(Bolygok, 0, sizeof Bolygok);
        HanyBolygo = HanyBolygo2 = 50;
    }
    std::unique_ptr<ot2test::TempDir> dir_;

    static DiplomacyMessage message(int from, int to, int kind, int d1, int d2 = -1, int d3 = -1, int d4 = -1)
    {
        DiplomacyMessage m = {};
        m.kitol2 = from;
        m.kinek = to;
        m.tipus = kind;
        m.Data1 = d1, m.Data2 = d2, m.Data3 = d3, m.Data4 = d4, m.Data5 = -1;
        return m;
    }
    static void relation(int a, int b, int state, int trust = 5000, int goodwill = 5000)
    {
        for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
            Viszony[x][y].vSzovetsegiAllapot = static_cast<uint8_t>(state);
            Viszony[x][y].vTrust = static_cast<int16_t>(trust);
            Viszony[x][y].vGoodwill = static_cast<int16_t>(goodwill);
        }
    }
    static double money(int e) { return empire_money[e].money_balance; }
    // The diplomacy blocks alone, as a saved game (or, with MPSAVE, a snapshot) holds them.
    static std::vector<uint8_t> save(int version = SAVE_VERSION)
    {
        begin_stream_save(true);
        EXPECT_TRUE(save_load_diplomacy(SAVE_MODE, version));
        std::vector<uint8_t> bytes = stream_saved_bytes();
        end_stream();
        return bytes;
    }
    static bool load(const std::vector<uint8_t>& bytes, int version = SAVE_VERSION)
    {
        begin_stream_load(bytes.data(), bytes.size(), true);
        bool ok = save_load_diplomacy(LOAD_MODE, version);
        end_stream();
        return ok;
    }
};

// ---- contacts and the screen's tables ------------------------------------------------------

// An ended empire's contact drops the screen's selection and its mark, and tells the screen;
// another empire's end leaves them, and the record stays in either case.
TEST_F(Diplomacy, AnEndedEmpireLosesTheScreensSelection)
{
    static int dropped = 0;
    dropped = 0;
    diplomacy_selection_dropped_hook = [] { ++dropped; };
    get_or_add_contact(2, 0);
    int three = get_or_add_contact(3, 0);
    diplomacy_selected_contact = three;
    diplomacy_contacts[three].screen_flag = 1;
    deselect_defeated_contact(2);
    EXPECT_EQ(diplomacy_selected_contact, three);
    EXPECT_EQ(dropped, 0);
    deselect_defeated_contact(3);
    EXPECT_EQ(diplomacy_selected_contact, -1);
    EXPECT_EQ(diplomacy_contacts[three].screen_flag, 0);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(get_contact_count(), 2);
    EXPECT_EQ(diplomacy_contacts[three].empire, 3);
    diplomacy_selection_dropped_hook = nullptr;
}

// The screen's per-empire tables come from the program clock: the same virtual clock gives the
// same tables whatever the C library generator held before.
TEST_F(Diplomacy, TheNewGameTablesRepeatUnderTheVirtualClock)
{
    setenv("OT2_CLOCK_STEP_MS", "10", 1);
    auto tables = [] {
        std::vector<int32_t> t;
        for (int e = 1; e <= MAX_EMPIRES; ++e)
            for (int32_t v : {diplomacy_random_a[e], diplomacy_random_b[e], diplomacy_contact_month[e],
                              diplomacy_random_c[e], diplomacy_day_table[e]})
                t.push_back(v);
        return t;
    };
    platform::reset_clock_for_tests();
    reset_diplomacy();
    std::vector<int32_t> first = tables();
    platform::crt_srand(4242);
    for (int i = 0; i < 17; ++i) platform::crt_rand();
    platform::reset_clock_for_tests();
    reset_diplomacy();
    EXPECT_EQ(tables(), first);
    for (int i = 0; i < 3; ++i) platform::advance_virtual_clock_on_present();
    reset_diplomacy();
    EXPECT_NE(tables(), first) << "a later start draws other values";
    unsetenv("OT2_CLOCK_STEP_MS");
    platform::reset_clock_for_tests();
}

// ---- the computers' answers --------------------------------------------------------------

TEST_F(Diplomacy, MoneyGiftIsAcceptedAndRaisesTrustByATenth)
{
    get_or_add_contact(2, 0);
    send_diplomacy_message_ai(1, 2, 0, MSG_OFFER, ITEM_MONEY, 20000, -1, -1, -1, 0);
    EXPECT_EQ(Viszony[2][1].vTrust, 5000 + 2000);
    EXPECT_EQ(Viszony[1][2].vTrust, 5000 - 2000);
    EXPECT_EQ(money(1), 1000000 - 20000);
    EXPECT_GE(money(2), 1000000 + 20000); // a computer's income is scaled by the difficulty
    // The sender sees the answer in its record at once.
    const DiplomacyContact* c = find_contact(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->reply_arrived, 1);
    EXPECT_EQ(c->last_reply.IgenVagyNem, 1);
    EXPECT_EQ(c->last_reply.Tipus, MSG_OFFER);
}

TEST_F(Diplomacy, DemandsAreRefusedAtTheHardestDifficulty)
{
    // An ally that trusts and respects the asker gives money when asked, except at difficulty 4.
    for (int difficulty : {2, 4}) {
        SCOPED_TRACE(difficulty);
        SetUp();
        Nehezseg = difficulty;
        relation(1, 2, STATE_ALLIANCE, 9000, 9000);
        Viszony[2][1].vRespect = 9000;
        double before = money(1);
        DiplomacyMessage m = message(1, 2, MSG_DEMAND, ITEM_MONEY, 5000);
        EXPECT_EQ(decide_ai_diplomacy_answer(m), difficulty != 4);
        send_diplomacy_message_ai(1, 2, 0, MSG_DEMAND, ITEM_MONEY, 5000, -1, -1, -1, 0);
        EXPECT_EQ(money(1) > before, difficulty != 4);
    }
}

TEST_F(Diplomacy, ADemandedPlanetOfASmallEmpireIsWorthFortyEightMillion)
{
    Bolygok[2].pGazdagsag = 100;
    Bolygok[2].pFelszin = 1; // suitability 100 for race 2
    ASSERT_EQ(planet_production_capacity(2), 100);
    BirodalomHanyBolygo[2] = 3;
    EXPECT_EQ(rate_deal_item(2, ITEM_PLANET, 2, 1, 1, STATE_PEACE), 48000000);
    BirodalomHanyBolygo[2] = 6;
    Bolygok[2].pOldTax = 1000;
    EXPECT_EQ(rate_deal_item(2, ITEM_PLANET, 2, 1, 1, STATE_PEACE), 28800); // 24000 x 1.2
    // Not demanded: a planet without a colony hub, housing and food is worth nothing.
    EXPECT_EQ(rate_deal_item(2, ITEM_PLANET, 2, 0, 0, STATE_PEACE), 0);
    // A planet that is not a regular empire planet.
    Bolygok[2].pStoryMark[1] = 1;
    EXPECT_EQ(rate_deal_item(2, ITEM_PLANET, 2, 1, 1, STATE_PEACE), 10000000);
}

TEST_F(Diplomacy, MapsOfTheReceiversOwnPlanetsAreRefused)
{
    relation(1, 2, STATE_ALLIANCE, 9000, 9000);
    // Planet maps of empire 3 for money: an ally takes that; maps of its own planets it never wants.
    EXPECT_TRUE(decide_ai_diplomacy_answer(message(1, 2, MSG_EXCHANGE, ITEM_MONEY, 1000, ITEM_MAPS, 3)));
    EXPECT_FALSE(decide_ai_diplomacy_answer(message(1, 2, MSG_EXCHANGE, ITEM_MAPS, 2, ITEM_MONEY, 0)));
    EXPECT_FALSE(decide_ai_diplomacy_answer(message(1, 2, MSG_EXCHANGE, ITEM_MONEY, 1000, ITEM_MAPS, 2)));
    EXPECT_FALSE(decide_ai_diplomacy_answer(message(1, 2, MSG_DEMAND, ITEM_MAPS, 2)));
    EXPECT_TRUE(decide_ai_diplomacy_answer(message(1, 2, MSG_DEMAND, ITEM_MAPS, 3)));
}

TEST_F(Diplomacy, AWarDeclarationActsOnArrivalAndTheMapItemCoversEveryPlanet)
{
    send_relation_message_ai(3, 2, ACT_WAR);
    EXPECT_EQ(Viszony[2][3].vSzovetsegiAllapot, STATE_WAR);
    EXPECT_EQ(Viszony[3][2].vSzovetsegiAllapot, STATE_WAR);
    // Maps of empire 6, whose planets are 6 and the last one, given by 3 to 4.
    Bolygok[HanyBolygo].pTulaj = 6;
    for (int p : {6, HanyBolygo}) Bolygok[p].pFelderites[3] = 1;
    relation(3, 4, STATE_ALLIANCE, 9000, 9000);
    send_diplomacy_message_ai(3, 4, 0, MSG_OFFER, ITEM_MAPS, 6, -1, -1, -1, 0);
    EXPECT_EQ(Bolygok[6].pFelderites[4], 1);
    EXPECT_EQ(Bolygok[HanyBolygo].pFelderites[4], 1);
    EXPECT_EQ(Bolygok[5].pFelderites[4], 0);
}

TEST_F(Diplomacy, ACounterProposalToAComputerIsAnsweredOnStreamNine)
{
    // Empire 1 is human: its record shows the computer's answer to its counter-proposal.
    get_or_add_contact(2, 0);
    DiplomacyReply r = {};
    r.Kitol = 1;
    r.Kinek = 2;
    r.Tipus = MSG_EXCHANGE;
    r.Viszontvalasz = 1;
    r.Data1 = ITEM_MONEY, r.Data2 = 10, r.Data3 = ITEM_MONEY, r.Data4 = 5;
    int32_t stream = RandomStreams[9];
    receive_diplomacy_reply(1, r);
    EXPECT_NE(RandomStreams[9], stream);
    const DiplomacyContact* c = find_contact(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->reply_arrived, 1);
    EXPECT_EQ(c->last_reply.Viszontvalaszravalasz, 1);
    EXPECT_EQ(c->last_reply.Tipus, MSG_EXCHANGE);
}

TEST_F(Diplomacy, TheForcedAnswerActsInSinglePlayerGamesOnly)
{
    debug_switches.forced_diplomacy = 1; // always no
    send_diplomacy_message_ai(1, 2, 0, MSG_OFFER, ITEM_MONEY, 1000, -1, -1, -1, 0);
    EXPECT_EQ(money(2), 1000000);
    multiplayer_game = 1;
    send_diplomacy_message_ai(1, 2, 0, MSG_OFFER, ITEM_MONEY, 1000, -1, -1, -1, 0);
    EXPECT_GT(money(2), 1000000);
}

TEST_F(Diplomacy, MessagesFromRefusedCallersAreStoredOnlyWhenImportant)
{
    int c = get_or_add_contact(2, 0);
    diplomacy_contacts[c].accepts_calls = 0;
    send_diplomacy_message_ai(2, 1, 0, MSG_DEMAND, ITEM_MONEY, 5000, -1, -1, -1, 0);
    EXPECT_EQ(diplomacy_contacts[c].message_pending, 0);
    EXPECT_EQ(Viszony[1][2].vDiplomTulSokszorZavartal, 1000); // its relation effects apply anyway
    send_diplomacy_offer(2, 1, 2, -1);
    EXPECT_EQ(diplomacy_contacts[c].message_pending, 1);
    EXPECT_EQ(diplomacy_contacts[c].pending_message.tipus, MSG_PROVOCATION);
}

TEST_F(Diplomacy, MessageCountersSaturateInsteadOfWrapping)
{
    Viszony[2][1].vDiplomTulSokszorZavartal = 32000;
    Viszony[2][1].vMegbizhatatlan = 31000;
    send_relation_message_ai(1, 2, ACT_WAR);
    EXPECT_EQ(Viszony[2][1].vDiplomTulSokszorZavartal, 32767);
    EXPECT_EQ(Viszony[2][1].vMegbizhatatlan, 32767);
}

TEST_F(Diplomacy, AnAcceptedJointWarSparesEachPartnersViewOfTheOther)
{
    // Both are friends of empire 3: a war on a friend costs goodwill, but not between partners.
    relation(1, 3, STATE_FRIENDSHIP);
    relation(2, 3, STATE_FRIENDSHIP);
    relation(4, 3, STATE_FRIENDSHIP);
    DiplomacyReply r = {};
    r.Kitol = 2;
    r.Kinek = 1;
    r.Tipus = MSG_RELATION;
    r.IgenVagyNem = 1;
    r.Data1 = ACT_JOINT_WAR;
    r.Data2 = 3;
    receive_diplomacy_reply(2, r);
    EXPECT_EQ(Viszony[1][3].vSzovetsegiAllapot, STATE_WAR);
    EXPECT_EQ(Viszony[2][3].vSzovetsegiAllapot, STATE_WAR);
    EXPECT_EQ(Viszony[2][1].vGoodwill, 5000);
    EXPECT_EQ(Viszony[4][1].vGoodwill, 3000) << "a third friend of the victim is not spared";
}

TEST_F(Diplomacy, WhileATutorialRunsDealsChangeNothingAndProvocationsGetReasonTwo)
{
    tutorial_script_running = 1;
    get_or_add_contact(2, 0);
    send_diplomacy_message_ai(1, 2, 0, MSG_OFFER, ITEM_MONEY, 20000, -1, -1, -1, 0);
    const DiplomacyContact* c = find_contact(2);
    EXPECT_EQ(c->last_reply.IgenVagyNem, 1);
    EXPECT_EQ(money(1), 1000000);
    EXPECT_EQ(Viszony[2][1].vTrust, 5000);
    send_diplomacy_offer(1, 2, 1, -1);
    EXPECT_EQ(c->last_reply.Miert, 2);
    EXPECT_EQ(Viszony[2][1].vPressureB, 0);
    tutorial_script_running = 0;
}

// ---- the daily initiatives -----------------------------------------------------------------

class DailyDiplomacy : public Diplomacy {
protected:
    void SetUp() override
    {
        Diplomacy::SetUp();
        std::memset(messages, 0, sizeof messages);
        cheat_mode = 1; // initiatives after 30 days instead of 300, and often
        // Every computer distrusts every other empire: a money demand is its likely move.
        for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b)
                if (a != b) Viszony[a][b].vTrust = 4000;
    }
    // Days on which each pair [sender][receiver] got a message.
    int messages[19][19] = {};
    void days(int n)
    {
        for (int d = 0; d < n; ++d) {
            int16_t before[19][19];
            for (int a = 1; a <= 6; ++a)
                for (int b = 1; b <= 6; ++b) before[a][b] = Viszony[b][a].vDiplomTulSokszorZavartal;
            computer_diplomacy_tick();
            for (int a = 1; a <= 6; ++a)
                for (int b = 1; b <= 6; ++b) messages[a][b] += Viszony[b][a].vDiplomTulSokszorZavartal != before[a][b];
        }
    }
};

TEST_F(DailyDiplomacy, NoInitiativeWithinThirtyDaysAndNoneInvolvingEmpireFive)
{
    days(29);
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b) EXPECT_EQ(messages[a][b], 0) << a << " to " << b;
    days(200);
    int sent = 0;
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b) sent += messages[a][b];
    EXPECT_GT(sent, 0) << "the computers must start negotiations after 30 days";
    for (int e = 1; e <= 6; ++e) {
        EXPECT_EQ(messages[5][e], 0);
        EXPECT_EQ(messages[e][5], 0);
        EXPECT_EQ(messages[1][e], 0) << "a human empire makes no initiative";
    }
}

TEST_F(DailyDiplomacy, WithoutCheatModeNothingHappensWithinThreeHundredDays)
{
    cheat_mode = 0;
    days(299);
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b) EXPECT_EQ(messages[a][b], 0) << a << " to " << b;
    // Cheat mode is the single player's: it does not shorten the wait in a network game.
    SetUp();
    multiplayer_game = 1;
    days(100);
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b) EXPECT_EQ(messages[a][b], 0) << a << " to " << b;
}

// A scenario that freezes the relations: the computers' daily initiatives still provoke and
// demand but never propose a treaty, end one or declare war. The same days without the freeze
// end the alliance and the friendship whose spies were caught, declare the war on the chosen
// target and offer friendship, so the frozen run is no quiet one. Empires 1 to 3 are human
// players: what the computers (4, 6 and 7) send them waits for an answer and changes nothing by
// itself, except a declaration of war or the end of a treaty.
TEST_F(DailyDiplomacy, FrozenRelationsKeepTreatiesAndPeaceButNotTheProvocations)
{
    struct Sent {
        int relation[9] = {}; // by action, messages of kind 0
        int other = 0;        // provocations and demands
    };
    auto run = [&](int frozen) {
        SetUp();
        ViszonyNemValtozhat = frozen;
        ProgramPlayers = ProgramPlayers2 = 7;
        BirodalomEl[7] = 1;
        PlayerKi[2] = PlayerKi[3] = 1;
        for (int a = 1; a <= 7; ++a)
            for (int b = 1; b <= 7; ++b) Viszony[a][b].vTrust = 5000; // no money demand to crowd out the rest
        // Caught spies make 4 hostile to its ally 1 and to its friend 2.
        relation(4, 1, STATE_ALLIANCE);
        relation(4, 2, STATE_FRIENDSHIP);
        Viszony[4][1].vLebukottKemek = Viszony[4][2].vLebukottKemek = 2000;
        // 6's main fleet can take empire 3's planet, the only one it has explored: 3 is its target.
        const int main = create_fleet("Main", 6, 0, 10, 10, 0.1f);
        Flottak[main].fAttack = 50;
        Flottak[main].fShips = 1;
        mFoFlotta[6] = main;
        Bolygok[3].pFelderites[6] = 1;
        WarDelay[6][3] = -1;
        // 7 is at war with 1 and on the best terms with 2.
        relation(7, 1, STATE_WAR);
        relation(7, 2, STATE_PEACE, 5000, 6000);
        Viszony[7][2].vViszony = 9000;
        EXPECT_EQ(choose_ai_attack_target(6), 3);
        uint8_t states[8][8];
        for (int a = 1; a <= 7; ++a)
            for (int b = 1; b <= 7; ++b) states[a][b] = Viszony[a][b].vSzovetsegiAllapot;
        Sent sent;
        bool unchanged = true;
        for (int d = 0; d < 600; ++d) {
            computer_diplomacy_tick();
            for (int j : {4, 6, 7})
                for (int i = 1; i <= 3; ++i) {
                    UnansweredMessage& u = unanswered_messages[j][i];
                    if (!u.open) continue;
                    if (u.message.tipus == MSG_RELATION && u.message.Data1 >= 0 && u.message.Data1 <= 8)
                        ++sent.relation[u.message.Data1];
                    else
                        ++sent.other;
                    u.open = 0;
                    if (DiplomacyContact* c = i == EN ? find_contact(j) : nullptr) c->message_pending = 0;
                }
            for (int a = 1; a <= 7; ++a)
                for (int b = 1; b <= 7; ++b) unchanged &= Viszony[a][b].vSzovetsegiAllapot == states[a][b];
        }
        return std::pair{sent, unchanged};
    };
    const auto [frozen, frozen_unchanged] = run(1);
    EXPECT_TRUE(frozen_unchanged) << "a relation state changed while frozen";
    for (int action = 0; action <= 8; ++action) EXPECT_EQ(frozen.relation[action], 0) << "action " << action;
    EXPECT_GT(frozen.other, 0) << "provocations and demands go on";

    const auto [unfrozen, unfrozen_unchanged] = run(0);
    EXPECT_FALSE(unfrozen_unchanged);
    for (int action : {ACT_WAR, ACT_END_FRIENDSHIP, ACT_END_ALLIANCE, ACT_FRIENDSHIP})
        EXPECT_GT(unfrozen.relation[action], 0) << "action " << action << " without the freeze";
    mFoFlotta[6] = 0;
    WarDelay[6][3] = 0;
}

TEST_F(DailyDiplomacy, ALocalPendingMessageChangesNothingSharedInANetworkGame)
{
    // Two machines of one network game whose players are empires 1 and 3; only the first
    // holds a message from empire 2 that its player has not read yet.
    struct Machine {
        std::vector<uint8_t> relations;
        std::vector<int32_t> streams;
        int to_empire_one = 0;
    };
    auto run_machine = [&](int local, bool pending) {
        SetUp();
        multiplayer_game = 1;
        PlayerKi[3] = 1;
        EN = local;
        for (auto& row : DiplomacyTimer)
            for (int32_t& t : row) t = 301; // past the wait of a network game
        if (pending) diplomacy_contacts[get_or_add_contact(2, 0)].message_pending = 1;
        days(300);
        const auto* r = reinterpret_cast<const uint8_t*>(Viszony);
        return Machine{std::vector<uint8_t>(r, r + sizeof Viszony),
                       std::vector<int32_t>(RandomStreams, RandomStreams + RANDOM_STREAM_COUNT), messages[2][1]};
    };
    Machine one = run_machine(1, true);
    Machine three = run_machine(3, false);
    EXPECT_GT(three.to_empire_one, 0) << "empire 2 must turn to empire 1 in these days";
    EXPECT_EQ(one.to_empire_one, three.to_empire_one);
    EXPECT_TRUE(one.relations == three.relations);
    EXPECT_EQ(one.streams, three.streams);
}

// ---- the commands -----------------------------------------------------------------------

using lstest::encode;
using lstest::int_field;

template <class T>
std::vector<uint8_t> bytes_of(const T& v)
{
    std::vector<uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

class DiplomacyCommands : public Diplomacy {
protected:
    void SetUp() override
    {
        Diplomacy::SetUp();
        PlayerKi[2] = 1; // empires 1 and 2 are human players
        SingleStartGame();
        new_data.data.clear();
        new_data.osszhossz = 0;
        get_or_add_contact(2, 0);
    }
    void run(const std::vector<uint8_t>& data)
    {
        lstest::load_executing_tick(next_tick++, data);
        handle_diplomacy_commands();
    }
    // Runs what this machine queued since the last run.
    void run_queued()
    {
        std::vector<uint8_t> data(new_data.data.begin(), new_data.data.end());
        new_data.data.clear();
        new_data.osszhossz = 0;
        run(data);
    }
    static std::vector<uint8_t> msg(int sender, const DiplomacyMessage& m)
    {
        return encode(CMD_DIPLOMACY_MESSAGE, sender, {bytes_of(m)});
    }
    static DiplomacyReply yes_to(const DiplomacyMessage& m, int igen = 1)
    {
        DiplomacyReply r = {};
        r.Kitol = m.kinek;
        r.Kinek = m.kitol2;
        r.Tipus = m.tipus;
        r.IgenVagyNem = static_cast<uint8_t>(igen);
        r.Data1 = m.Data1, r.Data2 = m.Data2, r.Data3 = m.Data3, r.Data4 = m.Data4, r.Data5 = m.Data5;
        return r;
    }
    static std::vector<uint8_t> reply(int sender, const DiplomacyReply& r)
    {
        return encode(CMD_DIPLOMACY_REPLY, sender, {bytes_of(r)});
    }
    int next_tick = 20;
};

TEST_F(DiplomacyCommands, AnOfferIsCarriedOutOnceByTheAnswerToIt)
{
    DiplomacyMessage offer = message(2, 1, MSG_EXCHANGE, ITEM_MONEY, 30000, ITEM_PLANET, 1);
    run(msg(2, offer));
    const DiplomacyContact* c = find_contact(2);
    ASSERT_EQ(c->message_pending, 1);
    ASSERT_EQ(unanswered_messages[2][1].open, 1);
    run(reply(1, yes_to(offer)));
    EXPECT_EQ(Bolygok[1].pTulaj, 2);
    EXPECT_EQ(money(1), 1000000 + 30000);
    EXPECT_EQ(unanswered_messages[2][1].open, 0);
    // A second yes finds nothing waiting.
    run(reply(1, yes_to(offer)));
    EXPECT_EQ(money(1), 1000000 + 30000);
}

TEST_F(DiplomacyCommands, AJoinerAcceptsTheReplyTheHostAccepts)
{
    DiplomacyMessage offer = message(2, 1, MSG_EXCHANGE, ITEM_MONEY, 30000, ITEM_PLANET, 1);
    run(msg(2, offer));
    MPSAVE = 1;
    std::vector<uint8_t> snapshot = save();
    MPSAVE = 0;
    run(reply(1, yes_to(offer)));
    ASSERT_EQ(Bolygok[1].pTulaj, 2) << "the host carries the deal out";
    // The joiner: a fresh game that takes the host's snapshot of before the reply.
    SetUp();
    MPSAVE = 1;
    bool loaded = load(snapshot);
    MPSAVE = 0;
    ASSERT_TRUE(loaded) << save_error_text;
    run(reply(1, yes_to(offer)));
    EXPECT_EQ(Bolygok[1].pTulaj, 2);
    EXPECT_EQ(money(1), 1000000 + 30000);
    EXPECT_EQ(unanswered_messages[2][1].open, 0);
}

// A saved game holds the messages waiting for the local player's answer in its contacts: the
// answer given after the load is carried out, a withdrawn or another player's is not waiting.
TEST_F(DiplomacyCommands, AMessageWaitingInASavedGameIsAnsweredAfterTheLoad)
{
    DiplomacyMessage offer = message(2, 1, MSG_EXCHANGE, ITEM_MONEY, 30000, ITEM_PLANET, 1);
    run(msg(2, offer));
    // A computer's message to the player arrives too, and is withdrawn before the save.
    get_or_add_contact(3, 0);
    send_diplomacy_message_ai(3, 1, 0, MSG_OFFER, ITEM_MONEY, 500, -1, -1, -1, 0);
    ASSERT_NE(find_contact(3), nullptr);
    ASSERT_EQ(find_contact(3)->message_pending, 1);
    find_contact(3)->pending_message.handled = 1;
    const std::vector<uint8_t> saved = save();
    SetUp(); // another game, which the load replaces
    ASSERT_TRUE(load(saved)) << save_error_text;
    EXPECT_EQ(unanswered_messages[2][1].open, 1);
    EXPECT_EQ(unanswered_messages[3][1].open, 0) << "a withdrawn message waits for nothing";
    EXPECT_EQ(unanswered_messages[2][1].message.Data2, 30000);
    EXPECT_EQ(unanswered_messages[2][1].message.text_pick, 0) << "the wording stays the receiver's";
    run(reply(1, yes_to(offer)));
    EXPECT_EQ(Bolygok[1].pTulaj, 2) << "the deal is carried out";
    EXPECT_EQ(money(1), 1000000 + 30000);
    EXPECT_EQ(unanswered_messages[2][1].open, 0);
}

TEST_F(DiplomacyCommands, AtExecutionTheDealIsCheckedAgain)
{
    struct Case {
        const char* name;
        DiplomacyMessage offer;
        std::function<void()> change;
    } cases[] = {
        {"money spent", message(2, 1, MSG_OFFER, ITEM_MONEY, 600000), [] { CHANGE_MONEY_LOGGED(2, 0, -500000); }},
        {"planet lost", message(2, 1, MSG_EXCHANGE, ITEM_PLANET, 2, ITEM_MONEY, 10), [] { Bolygok[2].pTulaj = 3; }},
        {"invention not developed", message(2, 1, MSG_OFFER, ITEM_INVENTION, 40), [] {}},
        {"no hostage held", message(2, 1, MSG_OFFER, ITEM_HOSTAGE, 1),
         [] {
             CsaladtagElrabolvaKi[1] = 2;
             CsaladtagElrabolvaKiAltal[1] = 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run(msg(2, c.offer));
        ASSERT_EQ(unanswered_messages[2][1].open, 1);
        c.change();
        double m1 = money(1), m2 = money(2);
        int hostage = CsaladtagElrabolvaKi[1];
        run(reply(1, yes_to(c.offer)));
        EXPECT_EQ(money(1), m1);
        EXPECT_EQ(money(2), m2);
        EXPECT_NE(Bolygok[2].pTulaj, 1);
        EXPECT_EQ(Talalmanyok[40].rProjectAllapot[1], 1);
        EXPECT_EQ(CsaladtagElrabolvaKi[1], hostage);
        EXPECT_EQ(unanswered_messages[2][1].open, 0) << "the answer was taken";
        TearDown();
    }
}

TEST_F(DiplomacyCommands, HostilePayloadsChangeNothing)
{
    DiplomacyMessage offer = message(2, 1, MSG_OFFER, ITEM_MONEY, 1000);
    auto forged = [](DiplomacyMessage m, const std::function<void(DiplomacyMessage&)>& f) {
        f(m);
        return m;
    };
    auto forged_reply = [&](const std::function<void(DiplomacyReply&)>& f) {
        DiplomacyReply r = yes_to(offer);
        f(r);
        return r;
    };
    struct CallPermissionPayload {
        uint8_t allowed, pad[3];
        int32_t target;
    };
    // The second shape of a waiting message: an exchange, whose reply repeats four fields.
    DiplomacyMessage exchange = message(2, 1, MSG_EXCHANGE, ITEM_MONEY, 30000, ITEM_PLANET, 1);
    auto forged_exchange_reply = [&](const std::function<void(DiplomacyReply&)>& f) {
        DiplomacyReply r = yes_to(exchange);
        f(r);
        return r;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool exchange_waits = false;
    } cases[] = {
        // A message that speaks for another empire: a demand in the computer's name.
        {"62 for another empire", msg(2, forged(message(3, 1, MSG_OFFER, ITEM_MONEY, 500000), [](auto&) {}))},
        {"62 by a computer empire", msg(3, message(3, 1, MSG_OFFER, ITEM_MONEY, 500000))},
        {"62 to itself", msg(2, message(2, 2, MSG_OFFER, ITEM_MONEY, 10))},
        {"62 to a dead empire", msg(2, message(2, 9, MSG_OFFER, ITEM_MONEY, 10))},
        {"62 unknown kind", msg(2, message(2, 3, 5, 0))},
        {"62 bad relation action", msg(2, message(2, 3, MSG_RELATION, 9))},
        {"62 joint war on nobody", msg(2, message(2, 3, MSG_RELATION, ACT_JOINT_WAR, 40))},
        {"62 planet out of range", msg(2, message(2, 3, MSG_OFFER, ITEM_PLANET, 500))},
        {"62 invention out of range", msg(2, message(2, 3, MSG_DEMAND, ITEM_INVENTION, 193))},
        {"62 negative money", msg(2, message(2, 3, MSG_OFFER, ITEM_MONEY, -5000))},
        {"62 asked item out of range", msg(2, message(2, 3, MSG_EXCHANGE, ITEM_MONEY, 1, 9, 0))},
        {"62 special out of range", msg(2, message(2, 3, MSG_SPECIAL, 1000))},
        {"62 provocation subtype", msg(2, message(2, 3, MSG_PROVOCATION, 10))},
        {"62 bad tone",
         msg(2, forged(message(2, 3, MSG_OFFER, ITEM_MONEY, 10), [](auto& m) { m.ViszonyValtozo = 99; }))},
        {"62 short payload", encode(CMD_DIPLOMACY_MESSAGE, 2, {std::vector<uint8_t>(20, 0)})},
        // Replies: nothing was offered, or not this.
        {"63 yes to nothing", reply(1, yes_to(message(2, 1, MSG_OFFER, ITEM_MONEY, 5000)))},
        {"63 for another empire", reply(3, yes_to(message(2, 3, MSG_OFFER, ITEM_MONEY, 5000)))},
        {"63 names another answerer", reply(2, forged_reply([](auto& r) { r.Kitol = 1; }))},
        {"63 changed amount", reply(1, forged_reply([](auto& r) { r.Data2 = 900000; }))},
        {"63 changed kind", reply(1, forged_reply([](auto& r) { r.Tipus = MSG_DEMAND; }))},
        {"63 counter-proposal", reply(1, forged_reply([](auto& r) { r.Viszontvalasz = 1; }))},
        {"63 answer to a counter", reply(1, forged_reply([](auto& r) { r.Viszontvalaszravalasz = 1; }))},
        {"63 bad yes", reply(1, forged_reply([](auto& r) { r.IgenVagyNem = 7; }))},
        {"63 exchange with another asked item", reply(1, forged_exchange_reply([](auto& r) { r.Data3 = ITEM_MONEY; })),
         true},
        {"63 exchange with another asked planet", reply(1, forged_exchange_reply([](auto& r) { r.Data4 = 7; })), true},
        {"64 bad empire", encode(CMD_WITHDRAW_MESSAGE, 1, {int_field(77)})},
        {"65 bad empire", encode(CMD_AUTO_CANCEL, 1, {int_field(-3)})},
        {"61 bad permission", encode(CMD_CALL_PERMISSION, 2, {bytes_of(CallPermissionPayload{5, {}, 1})})},
        {"61 bad empire", encode(CMD_CALL_PERMISSION, 2, {bytes_of(CallPermissionPayload{0, {}, 99})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run(msg(2, c.exchange_waits ? exchange : offer)); // the one message waiting, from 2 to 1
        ASSERT_EQ(unanswered_messages[2][1].open, 1);
        std::vector<uint8_t> whole = state_test::whole_state();
        std::vector<uint8_t> relations = bytes_of(Viszony);
        std::vector<uint8_t> contacts = bytes_of(diplomacy_contacts);
        std::vector<uint8_t> open = bytes_of(unanswered_messages);
        double before[7];
        for (int e = 1; e <= 6; ++e) before[e] = money(e);
        run(c.data);
        EXPECT_EQ(bytes_of(Viszony), relations);
        EXPECT_EQ(bytes_of(diplomacy_contacts), contacts);
        EXPECT_EQ(bytes_of(unanswered_messages), open);
        for (int e = 1; e <= 6; ++e) EXPECT_EQ(money(e), before[e]) << e;
        for (int p = 1; p <= 6; ++p) EXPECT_EQ(Bolygok[p].pTulaj, p);
        EXPECT_EQ(state_test::stream_difference(whole, state_test::whole_state()), "");
        TearDown();
    }
}

TEST_F(DiplomacyCommands, AnOfferedPlanetThatChangesHandsIsWithdrawnNextTick)
{
    DiplomacyMessage offer = message(2, 1, MSG_OFFER, ITEM_PLANET, 2);
    run(msg(2, offer));
    DiplomacyContact* c = find_contact(2);
    ASSERT_EQ(c->message_pending, 1);
    cancel_invalid_offers();
    EXPECT_EQ(c->message_pending, 1) << "still valid";
    EXPECT_TRUE(new_data.data.empty());
    Bolygok[2].pTulaj = 3;
    cancel_invalid_offers();
    EXPECT_EQ(c->message_pending, 0);
    EXPECT_EQ(c->pending_message.handled, 1);
    ASSERT_EQ(std::vector<uint8_t>(new_data.data.begin(), new_data.data.end()),
              encode(CMD_AUTO_CANCEL, 1, {int_field(2)}));
    run_queued();
    EXPECT_EQ(unanswered_messages[2][1].open, 0);
    // A late yes finds nothing to carry out.
    Bolygok[2].pTulaj = 2;
    run(reply(1, yes_to(offer)));
    EXPECT_EQ(Bolygok[2].pTulaj, 2);
}

TEST_F(DiplomacyCommands, WithdrawalAndCallPermissionReachTheLocalRecord)
{
    DiplomacyContact* c = find_contact(2);
    run(msg(2, message(2, 1, MSG_OFFER, ITEM_MONEY, 10)));
    ASSERT_EQ(c->message_pending, 1);
    run(encode(CMD_WITHDRAW_MESSAGE, 2, {int_field(1)}));
    EXPECT_EQ(c->message_pending, 0);
    EXPECT_EQ(unanswered_messages[2][1].open, 0);
    send_call_permission(2, 0);
    std::vector<uint8_t> sent(new_data.data.begin(), new_data.data.end());
    // The padding goes out as zeros.
    ASSERT_EQ(sent.size(), 4u + 2 + 8 + 2);
    EXPECT_EQ(sent[7], 0);
    EXPECT_EQ(sent[8], 0);
    EXPECT_EQ(sent[9], 0);
    run_queued(); // our own refusal does not touch our records
    EXPECT_EQ(c->calls_refused, 0);
    run(encode(CMD_CALL_PERMISSION, 2, {bytes_of(std::pair<int32_t, int32_t>{0, 1})}));
    EXPECT_EQ(c->calls_refused, 1);
}

// ---- the saved blocks -----------------------------------------------------------------------

class DiplomacySave : public Diplomacy {
protected:
    void SetUp() override
    {
        Diplomacy::SetUp();
        get_or_add_contact(3, 0);
        get_or_add_contact(4, 0);
        diplomacy_contacts[1].message_pending = 1;
        diplomacy_contacts[1].pending_message = message(4, 1, MSG_OFFER, ITEM_MONEY, 77);
        diplomacy_day_table[3] = 35;
        diplomacy_specials.assign(2, DiplomacySpecial{});
        diplomacy_specials[0].azon = 8571;
        diplomacy_specials[1].azon = 42;
        granted_specials[0] = {42, 3, 1};
        granted_special_count = 1;
    }
    void TearDown() override
    {
        diplomacy_specials.clear();
        granted_special_count = 0;
        Diplomacy::TearDown();
    }
};

TEST_F(DiplomacySave, BlocksRoundTripAndOlderStreamsLoad)
{
    std::vector<uint8_t> bytes = save();
    std::vector<uint8_t> contacts = bytes_of(diplomacy_contacts);
    reset_diplomacy_contacts();
    granted_special_count = 0;
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(diplomacy_contact_count, 2);
    EXPECT_EQ(bytes_of(diplomacy_contacts), contacts);
    EXPECT_EQ(diplomacy_day_table[3], 35);
    EXPECT_EQ(granted_special_count, 1);
    EXPECT_EQ(granted_specials[0].pointer, 1);

    // Version 95 holds one more block between the specials count and the selected contact.
    std::vector<uint8_t> v95 = save(95);
    EXPECT_EQ(v95.size(), bytes.size() + 8);
    reset_diplomacy_contacts();
    ASSERT_TRUE(load(v95, 95));
    EXPECT_EQ(diplomacy_contact_count, 2);
    EXPECT_FALSE(load(v95, 96)) << "read at the wrong version the blocks no longer fit";

    // A stream written before these blocks existed goes on with the next section.
    uint8_t rule_flag[5] = {1, 0, 0, 0, 1};
    std::vector<uint8_t> without(rule_flag, rule_flag + 5);
    ASSERT_TRUE(load(without));
    EXPECT_EQ(diplomacy_contact_count, 0);
    EXPECT_EQ(granted_special_count, 0);
}

// Every value the blocks save, each given a value of its own, comes back with that value into
// tables wiped before the load (a second save would agree with the first about a value neither
// writes nor reads).
TEST_F(DiplomacySave, EachSavedValueComesBackWithItsValue)
{
    for (int e = 0; e <= MAX_EMPIRES; ++e) {
        diplomacy_random_a[e] = 100 + e;
        diplomacy_random_b[e] = 200 + e;
        diplomacy_contact_month[e] = 1 + e % 12;
        diplomacy_random_c[e] = 300 + e;
        diplomacy_day_table[e] = 1 + e;
        diplomacy_sent_mark[e] = static_cast<uint8_t>(e % 2);
    }
    outgoing_message = message(1, 3, MSG_EXCHANGE, ITEM_MONEY, 1234, ITEM_MAPS, 4);
    outgoing_reply.IgenVagyNem = 1;
    outgoing_reply.Tipus = MSG_DEMAND;
    diplomacy_selected_contact = 1;
    diplomacy_screen_value = 61;
    screen_contact_count = 2;
    struct Values {
        std::vector<uint8_t> contacts, a, b, month, c, day, mark, message, reply, granted;
        int32_t granted_count, selected, screen_value, screen_count, contact_count;
    };
    auto values = [] {
        return Values{bytes_of(diplomacy_contacts), bytes_of(diplomacy_random_a), bytes_of(diplomacy_random_b),
                      bytes_of(diplomacy_contact_month), bytes_of(diplomacy_random_c), bytes_of(diplomacy_day_table),
                      bytes_of(diplomacy_sent_mark), bytes_of(outgoing_message), bytes_of(outgoing_reply),
                      bytes_of(granted_specials), granted_special_count, diplomacy_selected_contact,
                      diplomacy_screen_value, screen_contact_count, diplomacy_contact_count};
    };
    const Values before = values();
    const std::vector<uint8_t> bytes = save();
    reset_diplomacy_contacts();
    for (int e = 0; e <= MAX_EMPIRES; ++e) {
        diplomacy_random_a[e] = diplomacy_random_b[e] = diplomacy_random_c[e] = diplomacy_contact_month[e] = 0;
        diplomacy_day_table[e] = 0;
        diplomacy_sent_mark[e] = 0;
    }
    outgoing_message = {};
    outgoing_reply = {};
    for (GrantedSpecial& g : granted_specials) g = GrantedSpecial{};
    granted_special_count = diplomacy_screen_value = screen_contact_count = 0;
    diplomacy_selected_contact = -1;
    ASSERT_TRUE(load(bytes)) << save_error_text;
    const Values got = values();
    EXPECT_EQ(got.contacts, before.contacts);
    EXPECT_EQ(got.a, before.a);
    EXPECT_EQ(got.b, before.b);
    EXPECT_EQ(got.month, before.month);
    EXPECT_EQ(got.c, before.c);
    EXPECT_EQ(got.day, before.day);
    EXPECT_EQ(got.mark, before.mark);
    EXPECT_EQ(got.message, before.message);
    EXPECT_EQ(got.reply, before.reply);
    EXPECT_EQ(got.granted, before.granted);
    EXPECT_EQ(got.granted_count, 1);
    EXPECT_EQ(got.selected, 1);
    EXPECT_EQ(got.screen_value, 61);
    EXPECT_EQ(got.screen_count, 2);
    EXPECT_EQ(got.contact_count, 2);
}

TEST_F(DiplomacySave, OnlyASnapshotCarriesTheMessagesWaitingForAnAnswer)
{
    DiplomacyMessage m = message(4, 1, MSG_EXCHANGE, ITEM_MONEY, 77, ITEM_MAPS, 3);
    DiplomacyMessage to_another_player = message(3, 2, MSG_DEMAND, ITEM_MONEY, 900);
    unanswered_messages[4][1] = {1, {}, m};
    unanswered_messages[3][2] = {1, {}, to_another_player};
    MPSAVE = 1;
    std::vector<uint8_t> snapshot = save();
    MPSAVE = 0;
    std::vector<uint8_t> file = save();
    reset_diplomacy_contacts();
    MPSAVE = 1;
    bool loaded = load(snapshot);
    MPSAVE = 0;
    ASSERT_TRUE(loaded) << save_error_text;
    EXPECT_EQ(unanswered_messages[4][1].open, 1);
    EXPECT_EQ(bytes_of(unanswered_messages[4][1].message), bytes_of(m));
    EXPECT_EQ(unanswered_messages[3][2].open, 1);
    // A saved game starts a new session: what waits in it is what the local player's contacts
    // hold (empire 4's offer), nothing more.
    ASSERT_TRUE(load(file));
    EXPECT_EQ(unanswered_messages[4][1].open, 1);
    EXPECT_EQ(bytes_of(unanswered_messages[4][1].message), bytes_of(diplomacy_contacts[1].pending_message));
    EXPECT_EQ(unanswered_messages[4][1].message.tipus, MSG_OFFER);
    EXPECT_EQ(unanswered_messages[3][2].open, 0);
    EXPECT_EQ(unanswered_messages[3][1].open, 0) << "empire 3's contact holds no message";
}

TEST_F(DiplomacySave, DamagedBlocksAreRefusedAndGrantedSpecialsFoundByTheirId)
{
    std::vector<uint8_t> bytes = save();
    const size_t count_at = bytes.size() - 4;                        // the contact count
    const size_t granted_at = bytes.size() - 8 - 2400;               // the granted table
    const size_t specials_count_at = granted_at - 4 - 3 * 8 - 8 - 4; // the first specials count
    struct Case {
        const char* name;
        size_t at;
        int32_t value;
    } cases[] = {{"contact count", count_at, 21},
                 {"negative contact count", count_at, -1},
                 {"specials counts differ", specials_count_at, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        std::vector<uint8_t> contacts = bytes_of(diplomacy_contacts);
        EXPECT_FALSE(load(bad));
        EXPECT_EQ(bytes_of(diplomacy_contacts), contacts);
        EXPECT_EQ(diplomacy_contact_count, 2);
    }
    // The specials of this run lie in another order: the entry follows its id.
    std::swap(diplomacy_specials[0], diplomacy_specials[1]);
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(granted_specials[0].pointer, 0);
    // A special this run does not know is dropped.
    diplomacy_specials.resize(1);
    diplomacy_specials[0].azon = 8571;
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(granted_specials[0].azon, 0);
}

} // namespace

// A message's wording follows from the message alone: what arrived before it on this machine
// (another machine, or a game resumed from its save, saw other messages or none) changes
// nothing; another message, or the same one on another day, is worded anew. So are replies.
TEST_F(Diplomacy, TheWordingOfAMessageFollowsFromTheMessageAlone)
{
    struct Received {
        int pick, reply_pick;
    };
    auto receive = [&](bool others_before, int32_t day) {
        reset_diplomacy();
        get_or_add_contact(2, 0);
        get_or_add_contact(3, 0);
        GameTime = day;
        if (others_before) {
            send_diplomacy_message_ai(3, 1, 0, MSG_OFFER, ITEM_MAPS, 3, -1, -1, -1, 0);
            send_diplomacy_message_ai(4, 5, 0, MSG_DEMAND, ITEM_MONEY, 700, -1, -1, -1, 0);
        }
        send_diplomacy_message_ai(2, 1, 0, MSG_OFFER, ITEM_MAPS, 2, -1, -1, -1, 0);
        send_diplomacy_reply_ai(2, 1, 0, 1, 0, MSG_EXCHANGE, ITEM_MONEY, 100, ITEM_MAPS, 2, -1, 0);
        const DiplomacyContact* c = find_contact(2);
        EXPECT_EQ(c->message_pending, 1);
        EXPECT_EQ(c->reply_arrived, 1);
        return Received{c->pending_message.text_pick, c->last_reply.text_pick};
    };
    const Received alone = receive(false, 1000), after_others = receive(true, 1000);
    EXPECT_EQ(after_others.pick, alone.pick);
    EXPECT_EQ(after_others.reply_pick, alone.reply_pick);
    // Ten days: ten wordings, each 0 to 9999, not one for all.
    std::vector<int> picks;
    for (int day = 0; day < 10; ++day) {
        const Received r = receive(false, 1000 + 50 * day);
        EXPECT_GE(r.pick, 0);
        EXPECT_LT(r.pick, 10000);
        picks.push_back(r.pick);
        picks.push_back(r.reply_pick);
    }
    std::sort(picks.begin(), picks.end());
    EXPECT_GE(std::unique(picks.begin(), picks.end()) - picks.begin(), 15) << "the wordings vary";
    GameTime = 0;
}

TEST_F(Diplomacy, TheWordingOfAReceivedMessageIgnoresTheScreensCosmeticDraws)
{
    // The same offer received after the same reset, once with a screen's cosmetic draws between.
    int picks[2] = {-1, -1};
    for (int run = 0; run < 2; ++run) {
        reset_diplomacy();
        if (run == 1)
            for (int i = 0; i < 7; ++i) platform::crt_rand();
        get_or_add_contact(2, 0);
        send_diplomacy_message_ai(2, 1, 0, MSG_OFFER, ITEM_MAPS, 2, -1, -1, -1, 0);
        const DiplomacyContact* c = find_contact(2);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->message_pending, 1);
        picks[run] = c->pending_message.text_pick;
    }
    EXPECT_EQ(picks[0], picks[1]);
}
