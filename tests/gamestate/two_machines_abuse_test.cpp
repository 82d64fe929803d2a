// A hostile player on two machines of one network game: its commands reach both machines
// through the real tick exchange; both keep running in step and the sender gains nothing.
// Where a gain could hide in the game's own income, the same game runs once more without
// the hostile commands for comparison.
#include "two_machines.h"

#include "empire/diplomac.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace twomachines;

int home_of(int empire)
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == empire) return p;
    return 0;
}

int first_fleet_of(int empire)
{
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == empire) return f;
    return 0;
}

// The empire's cheapest finished ship design: a record the designer accepts.
int ship_design_of(int empire)
{
    return least_ship_design(empire, [](const TervTipus& t) { return static_cast<int32_t>(t.tAr); });
}

void finish_new_design(int empire, int copy_of)
{
    const TervTipus* d = design_record(empire, copy_of);
    if (!d || copy_of <= 0) return;
    int32_t mode = 1, number = 0;
    uint8_t later = 0;
    TervTipus r = *d;
    Multi_Send(CMD_DESIGN_FINISHED, empire, {cmd_field(mode), cmd_field(number), cmd_field(r), cmd_field(later)});
}

void send_message(int from, int to, int kind, int d1, int d2)
{
    DiplomacyMessage m = {};
    m.kitol2 = from;
    m.kinek = to;
    m.fontos = 1;
    m.tipus = kind;
    m.Data1 = d1, m.Data2 = d2, m.Data3 = -1, m.Data4 = -1, m.Data5 = -1;
    Multi_Send(CMD_DIPLOMACY_MESSAGE, from, {cmd_field(m)});
}

std::string numbers(std::initializer_list<double> values)
{
    std::ostringstream out;
    out.precision(17);
    for (double v : values) out << v << ' ';
    return out.str();
}

std::vector<double> read_numbers(const std::string& report)
{
    std::istringstream in(report);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

std::string describe(const std::array<MachineRun, 2>& runs)
{
    return "machine 1: " + runs[0].failure + " [" + runs[0].report + "], machine 2: " + runs[1].failure + " [" +
           runs[1].report + "]";
}

// Both machines ran every day alike; the report both gave.
std::vector<double> run_in_step(RunSpec plan)
{
    ot2test::TempDir dir;
    plan.folder = dir.path();
    auto runs = run_two_machines(plan);
    for (const MachineRun& r : runs) {
        EXPECT_EQ(r.failure, "") << describe(runs);
        EXPECT_EQ(r.days.size(), static_cast<size_t>(plan.days)) << describe(runs);
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
    EXPECT_EQ(runs[0].report, runs[1].report);
    return read_numbers(runs[0].report);
}

void no_commands(int, int) {}

// The same game without and with the hostile commands: the figures of each, `count` of them.
struct Compared {
    std::vector<double> quiet, hostile;
};
Compared quiet_and_hostile(int days, void (*set_up)(), std::string (*report)(), void (*hostile)(int, int), size_t count)
{
    RunSpec plan;
    plan.days = days;
    plan.set_up = set_up;
    plan.report = report;
    plan.commands = no_commands;
    Compared c{run_in_step(plan), {}};
    plan.commands = hostile;
    c.hostile = run_in_step(plan);
    EXPECT_EQ(c.quiet.size(), count);
    EXPECT_EQ(c.hostile.size(), count);
    c.quiet.resize(count);
    c.hostile.resize(count);
    return c;
}

// ---- a sold design's space bases -------------------------------------------------------

constexpr int BASES = 8;
constexpr int BASE_PRICE = 20000;
int base_design = 0;

void set_up_bases()
{
    // Empire 1's home carries eight space bases of its own base design.
    base_design = new_design(1, 0);
    TervTipus& t = Tervek[1][base_design];
    std::snprintf(t.tNev, sizeof t.tNev, "Bastion");
    t.tTipus = 1;
    t.tUrbazis = 1;
    t.tAr = BASE_PRICE;
    t.tGyartasIdo = 500;
    BolygoTipus& home = Bolygok[home_of(1)];
    home.pSpBaseHany = BASES;
    for (int k = 1; k <= BASES; ++k) home.pSpBase[k] = static_cast<int16_t>(base_design);
    empire_money[1].money_balance = 50000;
}

// Sell the base design, then finish a new design (which takes the freed slot); again and again.
void sell_and_design(int empire, int day)
{
    if (empire != 1 || day < 1 || day > 30) return;
    if (day % 2 == 1) {
        int32_t d = base_design, mode = 2, fleet = 0;
        Multi_Send(CMD_DESIGN_DELETED, empire, {cmd_field(d), cmd_field(mode), cmd_field(fleet)});
    } else {
        finish_new_design(empire, ship_design_of(empire));
    }
}

std::string money_and_bases()
{
    return numbers({empire_money[1].money_balance, static_cast<double>(Bolygok[home_of(1)].pSpBaseHany)});
}

TEST(TwoMachinesAbuse, SellingADesignAgainAndAgainPaysItsBasesOnce)
{
    const auto [quiet, hostile] = quiet_and_hostile(34, set_up_bases, money_and_bases, sell_and_design, 2);
    EXPECT_EQ(quiet[1], BASES);
    EXPECT_EQ(hostile[1], 0) << "the sale takes the bases it paid for";
    // The first sale pays the bases back at half their price; fifteen more sales pay nothing.
    EXPECT_LE(hostile[0] - quiet[0], BASES * BASE_PRICE / 2 + 1000)
        << "quiet " << quiet[0] << ", hostile " << hostile[0];
    EXPECT_GT(hostile[0] - quiet[0], BASES * BASE_PRICE / 4) << "the first sale was paid";
}

// ---- offers the sender cannot keep -----------------------------------------------------

// Two living computer empires that take messages: the one the player deals with, and a third.
int computer = 0, third = 0;

void set_up_diplomacy()
{
    computer = third = 0;
    for (int e = 3; e <= MAX_PLAYER_EMPIRES; ++e) {
        if (!BirodalomEl[e] || PlayerKi[e] == 1 || PlayerFaj[e] == 5) continue;
        if (!computer)
            computer = e;
        else if (!third)
            third = e;
    }
    if (!third) throw std::runtime_error("fewer than two computer empires");
    diplomacy_allowed = 1;
    BirodalomIsmeri[1][computer] = BirodalomIsmeri[computer][1] = 1;
    empire_money[1].money_balance = 50000;
    empire_money[computer].money_balance = 5000000;
    empire_money[computer].money_accounts[1] = 5000000;
}

// Twenty offers of money empire 1 does not have, then twenty demands.
void empty_offers_then_demands(int empire, int day)
{
    if (empire != 1 || day < 1) return;
    if (day <= 20) send_message(1, computer, MSG_OFFER, ITEM_MONEY, 1000000);
    if (day > 20 && day <= 40) send_message(1, computer, MSG_DEMAND, ITEM_MONEY, 20000);
}

std::string money_and_trust()
{
    return numbers({empire_money[1].money_balance, static_cast<double>(Viszony[computer][1].vTrust)});
}

TEST(TwoMachinesAbuse, OffersOfMoneyTheSenderLacksBuyNoTrust)
{
    const auto [quiet, hostile] =
        quiet_and_hostile(44, set_up_diplomacy, money_and_trust, empty_offers_then_demands, 2);
    EXPECT_LE(hostile[1], quiet[1]) << "trust";
    EXPECT_LE(hostile[0], quiet[0]) << "money: the computer paid demands";
}

// ---- peace between the answerer and a third empire -------------------------------------

void set_up_war()
{
    set_up_diplomacy();
    BirodalomIsmeri[computer][third] = BirodalomIsmeri[third][computer] = 1;
    Viszony[computer][third].vSzovetsegiAllapot = Viszony[third][computer].vSzovetsegiAllapot = STATE_WAR;
}

void offer_peace_with_third(int empire, int day)
{
    if (empire == 1 && day >= 1 && day <= 5) send_message(1, computer, MSG_OFFER, ITEM_PEACE, third);
}

std::string war_state()
{
    return numbers({static_cast<double>(Viszony[computer][third].vSzovetsegiAllapot),
                    static_cast<double>(Viszony[third][computer].vSzovetsegiAllapot)});
}

TEST(TwoMachinesAbuse, AnOfferOfPeaceWithAThirdEmpireIsRefused)
{
    const auto [quiet, hostile] = quiet_and_hostile(8, set_up_war, war_state, offer_peace_with_third, 2);
    EXPECT_EQ(quiet[0], STATE_WAR);
    EXPECT_EQ(hostile, quiet) << "the computer and the third empire stay at war";
}

// ---- floods of the shared tables -------------------------------------------------------

int most_designs = 0, most_fleets = 0, most_waypoints = 0;

void set_up_flood()
{
    // The flooding player's machine never asks for its empty fleets to go, as a player who
    // keeps the transfer view open on them (or a hostile client) does not.
    fleet_view_hooks.fleet_held_open = [](int) { return true; };
}

// Each flood, day after day, as much as one tick's data of the host's player may hold: half a
// tick, since the host keeps the other human's share of every tick until that player's packet
// is in (designs, then splits, then waypoints: a split stops the fleet whose route the
// waypoints lengthen); then a long quiet.
constexpr int FLOOD_DESIGN_DAYS = 20, FLOOD_SPLIT_DAYS = 2, FLOOD_WAYPOINT_DAYS = 3;
constexpr int FLOOD_DAYS = FLOOD_DESIGN_DAYS + FLOOD_SPLIT_DAYS + FLOOD_WAYPOINT_DAYS;
constexpr int FLOOD_BYTES = MAX_TICK_DATA / 2;
constexpr int DESIGN_COMMAND_BYTES = 4 + 6 + 6 + 2 + static_cast<int>(sizeof(TervTipus)) + 3 + 2;
constexpr int SPLIT_COMMAND_BYTES = 4 + 6 + 2, MOVE_COMMAND_BYTES = 4 + 5 * 6 + 2;

void flood(int empire, int day)
{
    if (empire != 1 || day < 1 || day > FLOOD_DAYS) return;
    const int fleet = first_fleet_of(1);
    if (day <= FLOOD_DESIGN_DAYS) {
        const int copy = ship_design_of(1);
        for (int k = 0; k < FLOOD_BYTES / DESIGN_COMMAND_BYTES; ++k) finish_new_design(1, copy);
    } else if (day <= FLOOD_DESIGN_DAYS + FLOOD_SPLIT_DAYS) {
        int32_t f = fleet;
        for (int k = 0; k < FLOOD_BYTES / SPLIT_COMMAND_BYTES; ++k) Multi_Send(CMD_SPLIT_FLEET, 1, {cmd_field(f)});
    } else {
        int32_t f = fleet, m = MOVE_ADD_WAYPOINT, kind = TARGET_POINT;
        for (int k = 0; k < FLOOD_BYTES / MOVE_COMMAND_BYTES; ++k) {
            float x = static_cast<float>(k % 300), y = static_cast<float>(day);
            Multi_Send(CMD_MOVE_FLEET, 1, {cmd_field(f), cmd_field(m), cmd_field(kind), cmd_field(x), cmd_field(y)});
        }
    }
}

void note_tables(int)
{
    most_designs = std::max(most_designs, DesignCount[1]);
    most_fleets = std::max(most_fleets, fleets_of_empire(1));
    most_waypoints = std::max(most_waypoints, waypoints_of_empire(1));
}

std::string tables()
{
    int empty = 0;
    for (int f = 1; f <= FleetCount; ++f) empty += fleet_in_use(f) && Flottak[f].fTulaj == 1 && Flottak[f].fShips == 0;
    return numbers({static_cast<double>(most_designs), static_cast<double>(most_fleets),
                    static_cast<double>(most_waypoints), static_cast<double>(empty)});
}

TEST(TwoMachinesAbuse, FloodsStopAtTheEmpiresQuotaAndEmptyFleetsGo)
{
    RunSpec plan;
    // Past the flood, long enough for the tick to remove the empty fleets.
    plan.days = FLOOD_DAYS + EMPTY_FLEET_TICKS / 6 + 10;
    plan.set_up = set_up_flood;
    plan.commands = flood;
    plan.day_end = note_tables;
    plan.report = tables;
    const std::vector<double> r = run_in_step(plan);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_LE(r[0], DESIGN_QUOTA);
    EXPECT_GT(r[0], DESIGN_QUOTA - 200) << "the flood reached the quota";
    EXPECT_LE(r[1], FLEET_QUOTA);
    EXPECT_GT(r[1], FLEET_QUOTA - 200) << "the flood reached the quota";
    EXPECT_LE(r[2], WAYPOINT_QUOTA);
    EXPECT_GT(r[2], WAYPOINT_QUOTA - 200) << "the flood reached the quota";
    EXPECT_EQ(r[3], 0) << "the empty fleets left by the splits are gone";
}

} // namespace

// ---- money sliders -------------------------------------------------------------------------

namespace {

std::vector<uint8_t> double_bytes(double v)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// Both players move their sliders on day 2 in the same tick; on day 4 they send what no slider
// can: a NaN weight, all weights 0, a negative reserve and one past 1e9.
void slide_money(int empire, int day)
{
    if (day == 2) {
        const double w1 = empire == 1 ? 1.0 : 0.0, w2 = empire == 2 ? 2.0 : 0.0, w3 = 0.5, reserve = 1000.0 * empire;
        Multi_Send(CMD_MONEY_WEIGHTS, empire, {cmd_field(w1), cmd_field(w2), cmd_field(w3)});
        Multi_Send(CMD_MONEY_RESERVE, empire, {cmd_field(reserve)});
    }
    if (day == 4) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        send_forged(CMD_MONEY_WEIGHTS, empire, {double_bytes(nan), double_bytes(1), double_bytes(1)});
        send_forged(CMD_MONEY_WEIGHTS, empire, {double_bytes(0), double_bytes(0), double_bytes(0)});
        send_forged(CMD_MONEY_RESERVE, empire, {double_bytes(-5)});
        send_forged(CMD_MONEY_RESERVE, empire, {double_bytes(2e9)});
    }
}

std::string money_sliders()
{
    // Empire 2's computer player sets its weights each day; its reserve is the player's.
    return numbers({empire_money[1].money_sliders[1], empire_money[1].money_sliders[2],
                    empire_money[1].money_sliders[3], empire_money[1].money_reserved[0],
                    empire_money[2].money_reserved[0]});
}

} // namespace

TEST(TwoMachinesAbuse, MoneySlidersApplyAlikeToTheirSendersAndHostileOnesChangeNothing)
{
    RunSpec plan;
    plan.days = 8;
    plan.commands = slide_money;
    plan.report = money_sliders;
    std::vector<double> v = run_in_step(plan);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v, (std::vector<double>{1, 0, 0.5, 1000, 2000}));
}
