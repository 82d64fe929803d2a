// Star map and network-game commands: raw command records per type and sender either make
// the expected change or are dropped.
#include "gamestate/commands.h"
#include "gamestate/galaxy.h"
#include "gamestate/growable.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "lockstep_fixture.h"
#include "net/multipl.h"
#include "starmap/starmap.h"
#include "tables_fixture.h"

#include "galaxy_cleanup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

using namespace tables_test;
using lstest::encode;
using lstest::int_field;

namespace {

// Copies the four bytes of the float as they lie in memory, with no conversion, so a value such as
// infinity reaches the command unchanged.
std::vector<uint8_t> float_field(float v)
{
    std::vector<uint8_t> f(4);
    std::memcpy(f.data(), &v, 4);
    return f;
}
// With `terminated` false the closing zero byte is left out, which builds the chat record whose
// text has no end.
std::vector<uint8_t> text_field(const std::string& text, bool terminated = true)
{
    std::vector<uint8_t> f(text.begin(), text.end());
    if (terminated) f.push_back(0);
    return f;
}
// The object's bytes are copied whole, so T has to be a plain record without pointers to memory of
// its own; the tests use it for production blocks.
template <class T>
std::vector<uint8_t> raw_field(const T& value)
{
    std::vector<uint8_t> f(sizeof(T));
    std::memcpy(f.data(), &value, sizeof(T));
    return f;
}

// The members are public because the case tables hold lambdas that reach the design and fleet
// numbers through a reference to the fixture. The table tests also call SetUp and TearDown
// themselves, so both must stand being run many times within one test.
class StarMapCommands : public ::testing::Test {
public:
    void SetUp() override
    {
        reset_galaxy(10);
        // Empire 1 alone gets the value 1 in PlayerKi; the others get 2, which is also what the
        // leaving case expects of a player who has gone. The comma joins both assignments into the
        // loop body.
        for (int e = 1; e <= 18; ++e) BirodalomEl[e] = 1, PlayerKi[e] = e == 1 ? 1 : 2;
        // Planet 2 belongs to empire 1 and planet 3 to empire 2, so a command from empire 1 can be
        // aimed at a planet of its own or at a foreign one. Planet 4 is left without an owner,
        // which a later test relies on.
        Bolygok[2].pTulaj = 1;
        Bolygok[2].gyartas = default_production_block();
        Bolygok[3].pTulaj = 2;
        Bolygok[3].gyartas = default_production_block();
        // Both planets start at tax 3: a raise that is carried out shows as 4, a dropped command
        // as 3.
        Bolygok[2].pAdo = 3;
        Bolygok[3].pAdo = 3;
        // The price of 1000 is the base of the money checks: half of it comes back for a removed
        // space base, and a share of it for unfinished production.
        ship = make_design(1, {.tipus = 1, .ero = 10, .hp = 5, .ar = 1000});
        tank = make_design(1, {.tipus = 2, .ero = 2, .hp = 2});
        // Empire 2 needs a design of its own, because its fleet below is given a ship of design
        // number 1.
        make_design(2, {.tipus = 1, .ero = 10, .hp = 5});
        // Two ships, so that moving one leaves 1 on each side while a dropped command leaves 2
        // here.
        own = create_fleet("Own", 1, 0, 20, 0, 0);
        add_ship_entry(own, ship);
        add_ship_entry(own, ship);
        other = create_fleet("Other", 2, 0, 30, 0, 0);
        add_ship_entry(other, 1);
        // This fleet must be created last: the split cases take its number as the current
        // FleetCount and expect a new fleet at that number plus one.
        empty = create_fleet("Empty", 1, 0, 40, 0, 0);
        // The list of space bases counts from 1, so the single base sits in entry 1 and entry 5 in
        // a later case lies past the count.
        Bolygok[2].pSpBaseHany = 1;
        Bolygok[2].pSpBase[1] = static_cast<int16_t>(ship);
        // Both empires start with 10000 to spend, the figure that the money checks below add to or
        // subtract from.
        for (int e = 1; e <= 2; ++e) {
            empire_money[e] = EmpireMoney{};
            empire_money[e].money_balance = 10000;
            reset_money_shares(true, e);
        }
        // Empire 1 is the local empire, so a split it orders also changes the selected fleet and
        // the pending request on this machine.
        EN = 1;
        ProgramPlayers = 8;
        SingleStartGame();
        next_tick = 20;
    }
    void TearDown() override { leave_empty_game(); }
    // Loads the bytes as the commands of one tick and carries them out at once. Each call takes
    // the next tick number, so several calls in a test act as successive ticks on the same galaxy.
    void run(const std::vector<uint8_t>& data)
    {
        lstest::load_executing_tick(next_tick++, data);
        run_star_map_commands();
    }
    // Design numbers and fleet numbers, filled in by SetUp. The cases read them when they run, not
    // when their table is built, since SetUp runs again before each case.
    int ship = 0, tank = 0, own = 0, other = 0, empty = 0;
    int next_tick = 20;
};

// `command` builds the bytes and may first change the galaxy to suit the case; `expected` looks at
// the galaxy after the bytes have been run.
struct Case {
    const char* why;
    std::function<std::vector<uint8_t>(StarMapCommands&)> command;
    std::function<bool(StarMapCommands&)> expected;
};

// Wrong senders and wrong numbers must leave the galaxy as it was, so most refused commands are
// paired with a similar one that is accepted. Without that pair, a command that never does
// anything would pass as correctly refused.
TEST_F(StarMapCommands, EachCommandActsOnlyForItsOwnerAndInRange)
{
    using S = StarMapCommands;
    // The target's kind decides how x is read: as a coordinate for a point, as a planet number for
    // a planet. The last field, y, is always 0 here.
    auto move = [](int sender, int fleet, int kind, float x) {
        return encode(CMD_MOVE_FLEET, sender,
                      {int_field(fleet), int_field(MOVE_GO), int_field(kind), float_field(x), float_field(0)});
    };
    std::vector<Case> cases = {
        {"move own fleet", [&](S& t) { return move(1, t.own, TARGET_POINT, 55); },
         [](S& t) { return Flottak[t.own].fMozgasTipus == MOVE_GO && Flottak[t.own].fCelX == 55; }},
        {"move another empire's fleet", [&](S& t) { return move(1, t.other, TARGET_POINT, 55); },
         [](S& t) { return Flottak[t.other].fMozgasTipus == MOVE_STAND; }},
        {"move to a planet beyond the table", [&](S& t) { return move(1, t.own, TARGET_PLANET, 99); },
         [](S& t) { return Flottak[t.own].fMozgasTipus == MOVE_STAND; }},
        {"move to a target at infinity", [&](S& t) { return move(1, t.own, TARGET_POINT, HUGE_VALF); },
         [](S& t) { return Flottak[t.own].fMozgasTipus == MOVE_STAND; }},
        {"remove own space base",
         [](S&) {
             // The base was built from the design priced 1000 and half of that is paid back: 10000
             // + 500 = 10500.
             return encode(CMD_REMOVE_SPACE_BASE, 1, {int_field(2), int_field(1)});
         },
         [](S&) { return Bolygok[2].pSpBaseHany == 0 && available_money(1, 0) == 10500; }},
        {"remove another empire's space base",
         [](S&) {
             // Empire 2 names a base of empire 1. The balance of the sender is checked too, so
             // that a refund without a removal would show.
             return encode(CMD_REMOVE_SPACE_BASE, 2, {int_field(2), int_field(1)});
         },
         [](S&) { return Bolygok[2].pSpBaseHany == 1 && available_money(2, 0) == 10000; }},
        {"remove a base whose design was sold: nothing to pay back",
         [](S& t) {
             // The design slot is freed before the record is run, so the base points at a design
             // that no longer has a price. The base still goes, and the balance stays at 10000.
             Tervek[1][t.ship].tTipus = DESIGN_FREE_SLOT;
             return encode(CMD_REMOVE_SPACE_BASE, 1, {int_field(2), int_field(1)});
         },
         [](S&) { return Bolygok[2].pSpBaseHany == 0 && available_money(1, 0) == 10000; }},
        {"remove a base past the count",
         [](S&) {
             return encode(CMD_REMOVE_SPACE_BASE, 1, {int_field(2), int_field(5)});
         },
         [](S&) { return Bolygok[2].pSpBaseHany == 1; }},
        {"raise own tax",
         [](S&) {
             // The fields are planet, setting and value. Setting 2 takes the tax one step up, from
             // 3 to 4, and the value is 0 here.
             return encode(CMD_PLANET_SETTING, 1, {int_field(2), int_field(2), int_field(0)});
         },
         [](S&) { return Bolygok[2].pAdo == 4; }},
        {"raise another empire's tax",
         [](S&) {
             return encode(CMD_PLANET_SETTING, 1, {int_field(3), int_field(2), int_field(0)});
         },
         [](S&) { return Bolygok[3].pAdo == 3; }},
        {"set a tax level past 7",
         [](S&) {
             // Setting 8 carries the wanted level in its last field. Level 9 is dropped, not cut
             // down to 7, so the tax stays at 3.
             return encode(CMD_PLANET_SETTING, 1, {int_field(2), int_field(8), int_field(9)});
         },
         [](S&) { return Bolygok[2].pAdo == 3; }},
        {"delete own empty fleet", [](S& t) { return encode(CMD_DELETE_EMPTY_FLEET, 1, {int_field(t.empty)}); },
         [](S& t) { return !fleet_in_use(t.empty); }},
        {"delete another empire's empty fleet",
         [](S& t) { return encode(CMD_DELETE_EMPTY_FLEET, 2, {int_field(t.empty)}); },
         [](S& t) { return fleet_in_use(t.empty); }},
        {"move one ship to an own fleet",
         [](S& t) {
             // The fields are source, destination, design, a zero, and the number of ships. One of
             // the two ships goes over, leaving 1 and 1.
             return encode(CMD_MOVE_SHIPS, 1,
                           {int_field(t.own), int_field(t.empty), int_field(t.ship), int_field(0), int_field(1)});
         },
         [](S& t) { return Flottak[t.own].fShips == 1 && Flottak[t.empty].fShips == 1; }},
        {"move a negative count",
         [](S& t) {
             // Taken at face value, a count of -3 would turn the source's 2 ships into 5, so both
             // fleets are checked for their old totals.
             return encode(CMD_MOVE_SHIPS, 1,
                           {int_field(t.own), int_field(t.empty), int_field(t.ship), int_field(0), int_field(-3)});
         },
         [](S& t) { return Flottak[t.own].fShips == 2 && Flottak[t.empty].fShips == 0; }},
        {"move ships into another empire's fleet",
         [](S& t) {
             return encode(CMD_MOVE_SHIPS, 1,
                           {int_field(t.own), int_field(t.other), int_field(t.ship), int_field(0), int_field(1)});
         },
         [](S& t) { return Flottak[t.own].fShips == 2 && Flottak[t.other].fShips == 1; }},
        {"move ships to the lowest int as a place",
         [](S& t) {
             // A negative place stands for a planet, and the lowest int has no positive
             // counterpart: negating it overflows. The range has to be tested before the sign is
             // turned.
             return encode(CMD_MOVE_SHIPS, 1,
                           {int_field(t.own), int_field(INT32_MIN), int_field(t.ship), int_field(0), int_field(1)});
         },
         [](S& t) { return Flottak[t.own].fShips == 2; }},
        {"move ships to a planet past the table",
         [](S& t) {
             // One past the last planet; with 10 planets this is place -11.
             return encode(
                 CMD_MOVE_SHIPS, 1,
                 {int_field(t.own), int_field(-HanyBolygo - 1), int_field(t.ship), int_field(0), int_field(1)});
         },
         [](S& t) { return Flottak[t.own].fShips == 2; }},
        {"move ships of a design past the table",
         [](S& t) {
             return encode(CMD_MOVE_SHIPS, 1,
                           {int_field(t.own), int_field(t.empty), int_field(400), int_field(0), int_field(1)});
         },
         [](S& t) { return Flottak[t.own].fShips == 2; }},
        {"split own fleet", [](S& t) { return encode(CMD_SPLIT_FLEET, 1, {int_field(t.own)}); },
         [](S& t) { return FleetCount == t.empty + 1 && Flottak[FleetCount].fTulaj == 1 && AktFleet == FleetCount; }},
        {"split another empire's fleet", [](S& t) { return encode(CMD_SPLIT_FLEET, 1, {int_field(t.other)}); },
         [](S& t) { return FleetCount == t.empty; }},
        {"raise a production quantity",
         [](S& t) {
             // Starts the item at 99. Raising it by 5 would give 104, but the quantity stops at
             // 100.
             Bolygok[2].gyartas.terv[0][0] = static_cast<int16_t>(t.ship);
             Bolygok[2].gyartas.mennyiseg[0][0] = 99;
             return encode(CMD_PRODUCTION_CHANGE, 1,
                           {int_field(2), int_field(2), int_field(0), int_field(0), int_field(1), int_field(5)});
         },
         [](S&) { return Bolygok[2].gyartas.mennyiseg[0][0] == 100; }},
        {"queue a design on another empire's planet",
         [](S& t) {
             // The design belongs to the sender, so the planet's owner is the one thing that
             // speaks against this command.
             return encode(CMD_PRODUCTION_CHANGE, 1,
                           {int_field(4), int_field(3), int_field(0), int_field(0), int_field(1), int_field(t.ship)});
         },
         [](S&) { return Bolygok[3].gyartas.terv[0][0] == 0; }},
        {"queue a ground unit on the ship line",
         [](S& t) {
             // The tank is of `tipus` 2, while this line builds `tipus` 1. Sender and planet are
             // both right, so the kind of design alone must stop it.
             return encode(CMD_PRODUCTION_CHANGE, 1,
                           {int_field(4), int_field(2), int_field(0), int_field(0), int_field(1), int_field(t.tank)});
         },
         [](S&) { return Bolygok[2].gyartas.terv[0][0] == 0; }},
        {"queue a ship",
         [](S& t) {
             // The ship is queued under identity 3 and yet ends up in the first place, since items
             // move up to fill empty places before them.
             return encode(CMD_PRODUCTION_CHANGE, 1,
                           {int_field(4), int_field(2), int_field(0), int_field(0), int_field(3), int_field(t.ship)});
         },
         [](S& t) { return Bolygok[2].gyartas.terv[0][0] == t.ship && Bolygok[2].gyartas.ido[0] == 0; }},
        {"redirect own production",
         [](S&) {
             return encode(CMD_SET_REDIRECT_PLANET, 1, {int_field(2), int_field(7)});
         },
         [](S&) { return Bolygok[2].gyartas.redirect_planet == 7; }},
        {"redirect another empire's production",
         [](S&) {
             return encode(CMD_SET_REDIRECT_PLANET, 1, {int_field(3), int_field(7)});
         },
         [](S&) { return Bolygok[3].gyartas.redirect_planet == 0; }},
        {"redirect to a planet past the table",
         [](S&) {
             return encode(CMD_SET_REDIRECT_PLANET, 1, {int_field(2), int_field(250)});
         },
         [](S&) { return Bolygok[2].gyartas.redirect_planet == 0; }},
        {"place a satellite",
         [](S&) {
             // Planet 3 belongs to empire 2: placing a satellite does not need a planet of one's
             // own. The satellite is recorded under the sender's number and costs 3000, so 7000
             // are left.
             return encode(CMD_PLACE_SATELLITE, 1, {int_field(3), int_field(2)});
         },
         [](S&) { return Bolygok[3].pMuholdak[1] == 2 && available_money(1, 0) == 7000; }},
        {"place a satellite of no kind",
         [](S&) {
             // Kind 3 does not exist, so nothing may be placed and nothing charged.
             return encode(CMD_PLACE_SATELLITE, 1, {int_field(3), int_field(3)});
         },
         [](S&) { return Bolygok[3].pMuholdak[1] == 0 && available_money(1, 0) == 10000; }},
        {"replace own production block",
         [](S& t) {
             BolygoGyartasTipus g = default_production_block();
             g.terv[0][0] = static_cast<int16_t>(t.ship);
             g.mennyiseg[0][0] = 4;
             return encode(CMD_PRODUCTION_BLOCK, 1, {int_field(2), raw_field(g)});
         },
         [](S& t) { return Bolygok[2].gyartas.terv[0][0] == t.ship; }},
        {"production block with repeated identities",
         [](S& t) {
             // Starting from the default block, the second item is given the identity of the
             // first. Later changes find an item by its identity, so a repeat would be ambiguous,
             // and the whole block is refused, its design included.
             BolygoGyartasTipus g = default_production_block();
             g.terv[0][0] = static_cast<int16_t>(t.ship);
             g.azonosito[0][1] = 1;
             return encode(CMD_PRODUCTION_BLOCK, 1, {int_field(2), raw_field(g)});
         },
         [](S&) { return Bolygok[2].gyartas.terv[0][0] == 0; }},
        {"chat text without its end", [](S&) { return encode(CMD_CHAT_LINE, 1, {text_field("hello", false)}); },
         [](S&) { return std::string(StatusLines[7]).find("hello") == std::string::npos; }},
        {"chat text", [](S&) { return encode(CMD_CHAT_LINE, 1, {text_field("hello")}); },
         [](S&) { return std::string(StatusLines[7]).find(": hello") != std::string::npos; }},
        {"a player leaves once",
         [](S&) {
             // Empire 3 is made a present player on one of 3 machines. The same record arrives
             // twice, and the count may fall once only: to 2, not to 1.
             PlayerKi[3] = 1;
             ProgramMachines = 3;
             auto one = encode(CMD_PLAYER_LEFT, 1, {int_field(3)});
             auto twice = one;
             twice.insert(twice.end(), one.begin(), one.end());
             return twice;
         },
         [](S&) { return PlayerKi[3] == 2 && ProgramMachines == 2; }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh galaxy, so the changes of one case cannot decide the result of
        // the next and cases can be added in any order.
        SetUp();
        // The chat cases search a status line for their text, so words left by an earlier case
        // would give a false match.
        std::memset(StatusLines, 0, sizeof StatusLines);
        // The argument is evaluated first, so whatever the case prepares in the galaxy is in place
        // before its bytes are loaded.
        run(c.command(*this));
        EXPECT_TRUE(c.expected(*this)) << c.why;
        TearDown();
    }
}

// The chat record stands ahead of the tax record in the data, and both must take effect: neither
// kind of command may keep the other in the same tick from being read.
TEST_F(StarMapCommands, MapCommandsRunBeforeNetworkCommandsOfTheSameTick)
{
    auto chat = encode(CMD_CHAT_LINE, 1, {text_field("late")});
    auto tax = encode(CMD_PLANET_SETTING, 1, {int_field(2), int_field(2), int_field(0)});
    std::vector<uint8_t> data = chat;
    data.insert(data.end(), tax.begin(), tax.end());
    run(data);
    EXPECT_EQ(Bolygok[2].pAdo, 4);
    EXPECT_NE(std::string(StatusLines[7]).find("late"), std::string::npos);
}

TEST_F(StarMapCommands, SplitForAnotherMachineLeavesThePendingCountAlone)
{
    pending_split_count = 1;
    // Empire 2 is now the local one while empire 1 sends the split, as if the order came from
    // another machine. The pending request here is not the one being answered, so it stays at 1.
    EN = 2;
    run(encode(CMD_SPLIT_FLEET, 1, {int_field(own)}));
    EXPECT_EQ(pending_split_count, 1);
    // With the sender as the local empire, the same command answers the request and the count
    // falls from 1 to 0.
    EN = 1;
    run(encode(CMD_SPLIT_FLEET, 1, {int_field(own)}));
    EXPECT_EQ(pending_split_count, 0);
}

TEST_F(StarMapCommands, SplitAtTheFleetCapChangesNothingButAnswersTheRequest)
{
    // The fleet is given a move order first, so that a refused split that stopped it would be
    // noticed.
    order_fleet_move(own, MOVE_GO, TARGET_POINT, 5, 5);
    const int moving = Flottak[own].fMozgasTipus;
    // The table must be grown before the loop below writes records up to the cap. The extra room
    // past MAX_FLEETS means that the refusal has to come from the cap and not from a lack of
    // memory.
    grow_table(Flottak, FleetCapacity, MAX_FLEETS + FLEET_GROWTH);
    // The remaining numbers are filled with fleets that have an owner, so a split finds no free
    // record to reuse.
    for (int f = FleetCount + 1; f <= MAX_FLEETS; ++f) {
        Flottak[f] = FleetRecord{};
        Flottak[f].fTulaj = 2;
    }
    FleetCount = MAX_FLEETS;
    pending_split_count = 1;
    // A split that succeeds selects the new fleet; the selection is set here to show that a
    // refused one leaves it alone.
    AktFleet = own;
    run(encode(CMD_SPLIT_FLEET, 1, {int_field(own)}));
    EXPECT_EQ(FleetCount, MAX_FLEETS);
    EXPECT_EQ(pending_split_count, 0) << "the request is answered, so the player may split again";
    EXPECT_EQ(Flottak[own].fMozgasTipus, moving) << "the fleet keeps its orders";
    EXPECT_FALSE(star_map_panels.transfer_panel_open);
    EXPECT_EQ(AktFleet, own);
    // Nothing can be moved into a fleet past the table either.
    run(encode(CMD_MOVE_SHIPS, 1,
               {int_field(own), int_field(MAX_FLEETS + 1), int_field(ship), int_field(0), int_field(1)}));
    EXPECT_EQ(Flottak[own].fShips, 2);
}

TEST_F(StarMapCommands, ProductionChangesKeepTheirLimits)
{
    // A reference to the live block in the planet table, so each check below sees what the last
    // command did.
    BolygoGyartasTipus& g = Bolygok[2].gyartas;
    // `id` is the identity of an item, not its place in the line. Of the modes used here, 1 lowers
    // the quantity by q, 4 sets the design to q (0 removes the item), and 3 and 5 switch a mark of
    // the item.
    auto change = [&](int mode, int id, int q) {
        run(encode(CMD_PRODUCTION_CHANGE, 1,
                   {int_field(mode), int_field(2), int_field(0), int_field(0), int_field(id), int_field(q)}));
    };
    change(4, 1, ship);
    // A second item is needed so that one is left to move up when the head is removed.
    change(4, 2, ship);
    EXPECT_EQ(g.terv[0][1], ship);
    change(1, 1, 50); // never below 1
    EXPECT_EQ(g.mennyiseg[0][0], 1);
    // The quantity is 1 at this point, so one finished unit is already too many and the next
    // change must bring the count down to 0.
    g.kesz[0] = 1;
    change(1, 1, 1); // the finished count stays below the quantity
    EXPECT_EQ(g.kesz[0], 0);
    change(3, 1, 0);
    EXPECT_EQ(g.ismetles[0][0], 1);
    change(5, 1, 0);
    EXPECT_EQ(g.orbitba[0][0], 1);
    // Removing the head refunds the progress and restarts the line with the next item.
    Tervek[1][ship].tGyartasIdo = 100;
    // `ido` is the time left, not the time spent: with 40 of 100 left, 60 are paid, and removal
    // returns 0.6 of the price of 1000, that is 600.
    g.ido[0] = 40;
    double before = available_money(1, 0);
    // The identity is read from the block at the moment of the call, because the head's place is
    // known but its identity may have changed.
    change(4, g.azonosito[0][0], 0);
    EXPECT_NEAR(available_money(1, 0) - before, 0.6 * 1000, 0.01);
    EXPECT_EQ(g.terv[0][0], ship);
    EXPECT_EQ(g.terv[0][1], 0);
    // The item that moved up starts with the design's full build time, not with the 40 that the
    // removed head had left.
    EXPECT_EQ(g.ido[0], 100);
}

} // namespace

namespace {

// The time left decides how much a replaced item pays back, so a block that could set it would
// create money. The test sends such blocks repeatedly and checks that the refund comes from the
// progress kept in the planet's own record.
TEST_F(StarMapCommands, ABlockCannotSetBuildProgressOrMintRefunds)
{
    BolygoGyartasTipus& g = Bolygok[2].gyartas;
    Tervek[1][ship].tGyartasIdo = 100;
    run(encode(CMD_PRODUCTION_CHANGE, 1,
               {int_field(4), int_field(2), int_field(0), int_field(0), int_field(1), int_field(ship)}));
    ASSERT_EQ(g.terv[0][0], ship);
    g.ido[0] = 40; // this machine's own progress: 60 of 100 paid
    g.kesz[0] = 1;
    g.mennyiseg[0][0] = 3;
    const double start = available_money(1, 0);
    // A hostile client claims the unit done and asks for a refund of its full price, again
    // and again.
    for (int round = 0; round < 5; ++round) {
        // A copy of the live block, so identities and designs are valid and the block is not
        // refused as a whole; just the time left and the finished count are false.
        BolygoGyartasTipus forged = g;
        forged.ido[0] = 0;
        forged.kesz[0] = 2;
        run(encode(CMD_PRODUCTION_BLOCK, 1, {int_field(2), raw_field(forged)}));
        // In round 0 the block must leave 40 and 1 as they were. The replacement that ends the
        // round starts the item anew, so from round 1 on the values are 100 and 0, never the
        // claimed 0 and 2.
        EXPECT_EQ(g.ido[0], round == 0 ? 40 : 100) << "the time left is the machine's own, round " << round;
        EXPECT_EQ(g.kesz[0], round == 0 ? 1 : 0) << round;
        // Setting the same design again counts as a replacement: it refunds what was paid and
        // restarts the item. Round 0 pays back 600; in the later rounds all 100 are still left,
        // which pays back 0.
        run(encode(
            CMD_PRODUCTION_CHANGE, 1,
            {int_field(4), int_field(2), int_field(0), int_field(0), int_field(g.azonosito[0][0]), int_field(ship)}));
    }
    // Only the first replacement gave back what had been paid.
    EXPECT_NEAR(available_money(1, 0) - start, 0.6 * 1000, 0.01);

    // A new first design starts from its full build time whatever the block says.
    BolygoGyartasTipus other_design = default_production_block();
    other_design.terv[0][0] = static_cast<int16_t>(ship);
    other_design.ido[0] = 1;
    // The line's head is cleared directly, so the design in the block is new to this line and has
    // no progress to keep.
    g.terv[0][0] = 0;
    run(encode(CMD_PRODUCTION_BLOCK, 1, {int_field(2), raw_field(other_design)}));
    EXPECT_EQ(g.ido[0], 100);

    // A design whose build time shrank after the unit was started: the refund is neither a
    // charge nor more than the price.
    Tervek[1][ship].tGyartasIdo = 20;
    // The item has 100 left but the design now takes 20, so the paid share would be (20 - 100) /
    // 20 = -4, a charge of 4000. The share is held at 0 and the balance must not move at all.
    const double before = available_money(1, 0);
    run(encode(
        CMD_PRODUCTION_CHANGE, 1,
        {int_field(4), int_field(2), int_field(0), int_field(0), int_field(g.azonosito[0][0]), int_field(ship)}));
    EXPECT_EQ(available_money(1, 0), before);
}

} // namespace

// The same cases run twice, as a single-player game and as a network game: each action must happen
// in the first and be dropped in the second.
TEST_F(StarMapCommands, SinglePlayerActionsActAtTheirTickAndNeverInANetworkGame)
{
    using S = StarMapCommands;
    // `acted` tells whether the action took place. It must be false for the starting galaxy, or
    // the network round would fail without the command having done anything.
    struct SpCase {
        const char* why;
        std::function<std::vector<uint8_t>(S&)> command;
        std::function<bool(S&)> acted;
    };
    const std::vector<SpCase> cases = {
        {"population grows by 10000", [](S&) { return encode(CMD_GROW_POPULATION, 1, {int_field(2)}); },
         [](S&) { return Bolygok[2].pLakossag == 10000; }},
        {"the planet moves by the step",
         [](S&) {
             // The last two fields are steps, not a new position: from 20, 20 the planet goes to
             // 25, 15.
             return encode(CMD_MOVE_PLANET, 1, {int_field(2), int_field(5), int_field(-5)});
         },
         [](S&) { return Bolygok[2].px == 25 && Bolygok[2].py == 15; }},
        {"the buildings go", [](S&) { return encode(CMD_CLEAR_BUILDINGS, 1, {int_field(2)}); },
         [](S&) { return BuildingCount[2] == 0; }},
        {"the captain flies to an owned planet",
         [](S& t) { return encode(CMD_ALERT_CAPTAIN, 1, {int_field(t.other)}); },
         [](S& t) { return Flottak[t.other].fMozgasTipus == MOVE_GO && Flottak[t.other].fCelTipus == TARGET_PLANET; }},
    };
    for (bool network : {false, true}) {
        for (const SpCase& c : cases) {
            SetUp();
            // Starting values that no case accepts as its result, set after SetUp because SetUp
            // builds the galaxy anew.
            Bolygok[2].px = 20, Bolygok[2].py = 20;
            BuildingCount[2] = 3;
            Bolygok[2].pLakossag = 0;
            // Set once the galaxy is ready and taken back right after the run, so that the flag
            // covers the command and nothing else.
            multiplayer_game = network;
            run(c.command(*this));
            multiplayer_game = 0;
            EXPECT_EQ(c.acted(*this), !network) << c.why << (network ? " (network game)" : "");
            TearDown();
        }
    }
    // Bad numbers are dropped in a single-player game too.
    SetUp();
    const float x = Bolygok[2].px;
    // The planet is valid and owned by the sender; a step of 500 is refused for its size alone.
    run(encode(CMD_MOVE_PLANET, 1, {int_field(2), int_field(500), int_field(0)}));
    run(encode(CMD_GROW_POPULATION, 1, {int_field(99)}));
    run(encode(CMD_GROW_POPULATION, 1, {int_field(4)})); // an unowned planet
    EXPECT_EQ(Bolygok[2].px, x);
    EXPECT_EQ(Bolygok[4].pLakossag, 0);
}

TEST_F(StarMapCommands, NovabombRaisesItsStoryEventForAPlanetOnly)
{
    // Must exist before the first command is run, since the checks read what the commands write to
    // the log files.
    lstest::LogToTempDir log;
    // The event's data is made of the sender and the planet, so empire 1 and planet 3 give 1.3.
    run(encode(CMD_USE_NOVABOMB, 1, {int_field(3)}));
    EXPECT_TRUE(log.contains("story.!", "Story special: type 18 data: 1.3 "));
    // The numbers just outside the table on both sides, and a negative one; planets count from 1,
    // so 0 is not a planet.
    for (int32_t bad : {0, -1, HanyBolygo + 1}) {
        run(encode(CMD_USE_NOVABOMB, 1, {int_field(bad)}));
        EXPECT_FALSE(log.contains("story.!", "Story special: type 18 data: 1." + std::to_string(bad) + " ")) << bad;
    }
    EXPECT_TRUE(log.contains("prglog.!", "Command 8 from 1 dropped: no such planet"));
    multiplayer_game = 1;
    // Planet 2 instead of 3: the log already holds the line for planet 3 from the first command,
    // so a repeat of it could not be told apart.
    run(encode(CMD_USE_NOVABOMB, 1, {int_field(2)}));
    multiplayer_game = 0;
    EXPECT_FALSE(log.contains("story.!", "Story special: type 18 data: 1.2 "));
}
