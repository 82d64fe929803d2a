// The design commands: new and changed designs, sales, refits, and what a sender may not do.
#include "colony/design.h"

#include "empire/trade.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/lockstep_fixture.h"
#include "../gamestate/sample_folder.h"
#include "../gamestate/whole_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr int E = 1, OTHER = 2;
constexpr int SHIP = 3; // a fitted ship design of every empire

// Each test starts from a new simulation in which empire E holds a fleet of three SHIP units and
// 100000 in money. The expected sums below build on these two numbers.
class DesignCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_simulation({17, 4, 40});
        for (int e : {E, OTHER}) {
            empire_money[e].money_balance = 100000;
            reset_money_shares(true, e);
        }
        fleet = create_fleet("Refit", E, 0, 10.0f, 10.0f, 1.0f);
        for (int i = 0; i < 3; ++i) add_ship_entry(fleet, SHIP);
        // The totals are counted again after the entries are added, as the tests do wherever they
        // build a fleet by hand and then go on to use its totals.
        recount_fleet_totals();
        trade_market = TradeMarket{};
    }
    void TearDown() override
    {
        empty_tick_ring();
        trade_market = TradeMarket{};
        leave_empty_game();
    }
    static void run(const std::vector<std::vector<uint8_t>>& commands)
    {
        std::vector<uint8_t> data;
        // The commands are joined into one byte stream, so they are all handled in the same tick
        // and in the order given.
        for (const auto& c : commands) data.insert(data.end(), c.begin(), c.end());
        lstest::load_executing_tick(40, data);
        handle_design_commands();
        EXPECT_EQ(peek_command_type(1, 32767), -1);
        empty_tick_ring();
    }
    // The payload is the mode, the design number, the raw record and one byte. Mode 1 brings a new
    // design and mode 3 changes an existing one; a last byte of 1 keeps the old version for the
    // units that have it.
    static std::vector<uint8_t> finished(int empire, int mode, int design, const TervTipus& r, uint8_t later)
    {
        std::vector<uint8_t> rec(reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r) + sizeof r);
        return lstest::encode(CMD_DESIGN_FINISHED, empire,
                              {lstest::int_field(mode), lstest::int_field(design), rec, std::vector<uint8_t>{later}});
    }
    static std::vector<uint8_t> ints(int type, int empire, std::initializer_list<int32_t> values)
    {
        return lstest::int_command(type, empire, values);
    }
    // The cost that the handler derives for design SHIP's record.
    static int derived_cost(int empire)
    {
        // update_design_stats works on the shared ScratchDesign, so its content is saved and put
        // back; a test can call this helper without leaving a trace.
        TervTipus keep = ScratchDesign;
        ScratchDesign = Tervek[empire][SHIP];
        update_design_stats(empire, 0, false, true);
        int cost = ScratchDesign.tAr;
        ScratchDesign = keep;
        return cost;
    }
    static double money(int e) { return available_money(e, 0); }
    int fleet = 0;
    // As a member it is constructed before SetUp starts the simulation and destroyed after
    // TearDown has left the game.
    InSampleFolder folder;
};

TEST_F(DesignCommands, NewDesignsCostNothingAndAreDerivedAgain)
{
    // The record is a valid design with three values forged. The handler must work out cost and
    // tEro again and clear tStoryId, whatever the sender wrote.
    TervTipus r = Tervek[E][SHIP];
    std::snprintf(r.tNev, sizeof r.tNev, "Cheap trick");
    r.tAr = 1;
    r.tEro = 1000000;
    r.tStoryId = 2000;
    int count = DesignCount[E];
    run({finished(E, 1, 0, r, 0)});
    // The handler picks the slot, so the new design is found by its name. The count may stay the
    // same, which is why the check below only asks that it has not fallen.
    int n = 0;
    for (int d = 1; d <= DesignCount[E]; ++d)
        if (std::strcmp(Tervek[E][d].tNev, "Cheap trick") == 0) n = d;
    ASSERT_GT(n, 0);
    EXPECT_GE(DesignCount[E], count);
    EXPECT_EQ(Tervek[E][n].tAr, derived_cost(E));
    EXPECT_EQ(Tervek[E][n].tEro, Tervek[E][SHIP].tEro);
    EXPECT_EQ(Tervek[E][n].tStoryId, 0);
    EXPECT_DOUBLE_EQ(money(E), 100000);
}

TEST_F(DesignCommands, ChangingEveryUnitPaysTwiceTheDifference)
{
    int cost = derived_cost(E);
    struct Case {
        int old_cost;
        // A unit pays twice the rise in cost: 30 more for each of three ships makes 30 * 3 * 2 =
        // 180. A design that gets 10 cheaper pays nothing back.
        double paid;
    } cases[] = {{cost - 30, 180}, {cost + 10, 0}};
    for (const Case& c : cases) {
        Tervek[E][SHIP].tAr = c.old_cost;
        double before = money(E);
        // The record sent still carries the old cost. The charge therefore has to come from the
        // cost the handler derives, which is also the one stored afterwards.
        run({finished(E, 3, SHIP, Tervek[E][SHIP], 0)});
        EXPECT_DOUBLE_EQ(before - money(E), c.paid) << "old cost " << c.old_cost;
        EXPECT_EQ(Tervek[E][SHIP].tAr, cost);
    }
    // Too little money changes nothing.
    Tervek[E][SHIP].tAr = cost - 1000;
    // The rise of 1000 would cost 1000 * 3 * 2 = 6000, far above a balance of 10, so the stored
    // cost must stay as it was.
    empire_money[E].money_balance = 10;
    reset_money_shares(true, E);
    run({finished(E, 3, SHIP, Tervek[E][SHIP], 0)});
    EXPECT_EQ(Tervek[E][SHIP].tAr, cost - 1000);
}

TEST_F(DesignCommands, ProductionKeepsTheWorkDoneAtTheNewCost)
{
    int cost = derived_cost(E);
    // An odd cost would be rounded by the halving below, and the new cost would no longer be
    // exactly twice the old one.
    ASSERT_EQ(cost % 2, 0);
    int planet = 0;
    for (int p = 1; p <= HanyBolygo && !planet; ++p)
        if (Bolygok[p].pTulaj == E) planet = p;
    ASSERT_GT(planet, 0);
    Tervek[E][SHIP].tAr = cost / 2; // the cost doubles
    BolygoGyartasTipus& g = Bolygok[planet].gyartas;
    g.terv[0][0] = SHIP;
    int total = Tervek[E][SHIP].tGyartasIdo;
    ASSERT_GT(total, 60);
    // ido holds the work still to do, so 60 units of it are done. At twice the cost they are worth
    // 30: if the total were 200 before and after, 140 left would become 170.
    g.ido[0] = total - 60;
    run({finished(E, 3, SHIP, Tervek[E][SHIP], 0)});
    EXPECT_EQ(g.ido[0], Tervek[E][SHIP].tGyartasIdo - 30);
}

TEST_F(DesignCommands, KeepingTheOldVersionForItsUnits)
{
    TervTipus r = Tervek[E][SHIP];
    // Any other design in use can play the earlier version. Its upgrade target is pointed at SHIP,
    // so the test can see the chain being moved on to the successor.
    int older = 0;
    for (int d = 1; d <= DesignCount[E] && !older; ++d)
        if (d != SHIP && Tervek[E][d].tTipus > 0) older = d;
    Tervek[E][older].tUpgradeMire = SHIP;
    run({finished(E, 3, SHIP, r, 1)});
    // The old record keeps its number and only gains a link to its successor, so the ships need no
    // change and nothing is paid yet.
    int n = Tervek[E][SHIP].tUpgradeMire;
    ASSERT_GT(n, 0);
    EXPECT_EQ(Tervek[E][SHIP].tLathato, 0);
    EXPECT_EQ(Tervek[E][SHIP].tNemLehetModositani, 1);
    EXPECT_EQ(Tervek[E][older].tUpgradeMire, n) << "earlier versions now upgrade to the newest";
    EXPECT_EQ(count_design_units(E, fleet, SHIP), 3) << "units keep the old version";
    EXPECT_DOUBLE_EQ(money(E), 100000);

    // Refitting the fleet to the successor pays and moves the units.
    Tervek[E][SHIP].tAr = Tervek[E][n].tAr - 100;
    // The refit follows the link from SHIP to its successor and charges as a change does: a
    // difference of 100 for three ships, doubled, is 600.
    run({ints(CMD_DESIGN_REFIT, E, {SHIP, fleet})});
    EXPECT_DOUBLE_EQ(money(E), 100000 - 600);
    int moved = 0;
    for (int s = 1; s <= ShipCount; ++s) moved += ShipList[s].fleet == fleet && ShipList[s].design == n;
    EXPECT_EQ(moved, 3);
}

TEST_F(DesignCommands, SellingRefundsAndOffersSecondHand)
{
    Tervek[E][SHIP].tAr = 1000;
    // Mode 2 sells the units at the place given, here a fleet: three at 1000 bring 3000, and half
    // of that is paid out.
    run({ints(CMD_DESIGN_DELETED, E, {SHIP, 2, fleet})});
    EXPECT_DOUBLE_EQ(money(E), 100000 + 1500) << "half of three units' cost";
    ASSERT_EQ(trade_market.count, 1);
    const TervTipus& o = trade_market.offers[0];
    EXPECT_EQ(o.tKamuDarab, 3);
    // The offer's price is only held between 1100 and 1300, above the 1000 of the design, so the
    // test does not depend on one exact value.
    EXPECT_GE(o.tAr, 1100);
    EXPECT_LE(o.tAr, 1300);
    EXPECT_EQ(count_design_units(E, 0, SHIP), 0);
    EXPECT_GE(Tervek[E][SHIP].tTipus, 0) << "a fleet's sale keeps the design";

    // A fighter design refunds a tenth.
    int f2 = create_fleet("Fighters", E, 0, 12.0f, 12.0f, 1.0f);
    for (int i = 0; i < 3; ++i) add_ship_entry(f2, SHIP);
    Tervek[E][SHIP].tVadasz = 1;
    // The first sale has already changed the balance, so this one is measured from here: three
    // units at 1000 refund a tenth, 300.
    double before = money(E);
    run({ints(CMD_DESIGN_DELETED, E, {SHIP, 2, f2})});
    EXPECT_DOUBLE_EQ(money(E) - before, 300);
}

TEST_F(DesignCommands, SellingUnitsStationedAtAnOwnPlanet)
{
    int planet = 0, foreign = 0;
    // Both planets are searched for instead of being fixed numbers, so the test does not depend on
    // how the simulation hands out its planets.
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (!planet && Bolygok[p].pTulaj == E) planet = p;
        if (!foreign && Bolygok[p].pTulaj != E) foreign = p;
    }
    ASSERT_GT(planet, 0);
    ASSERT_GT(foreign, 0);
    const int tank = new_design(E, E);
    Tervek[E][tank].tTipus = 2;
    Tervek[E][tank].tAr = 1000;
    // A negative place stands for a planet and a positive one for a fleet; the sale commands below
    // use the same convention.
    TankNew(-planet, tank, 4);
    // The foreign planet goes first, while the four tanks are still there, so a sale that ignored
    // the place given would show in both checks.
    run({ints(CMD_DESIGN_DELETED, E, {tank, 2, -foreign})});
    EXPECT_EQ(units_at_place(-planet, tank), 4) << "not the sender's planet: dropped";
    EXPECT_DOUBLE_EQ(money(E), 100000);
    run({ints(CMD_DESIGN_DELETED, E, {tank, 2, -planet})});
    EXPECT_EQ(units_at_place(-planet, tank), 0);
    EXPECT_DOUBLE_EQ(money(E), 100000 + 2000) << "half of four units' cost";
}

// After the design commands the star map follows the fleets: a selected fleet that a
// scrapping emptied away gives way to another of ours (its name entry closes with it), and a
// refit has the fleet's units shown anew.
TEST_F(DesignCommands, TheStarMapFollowsTheFleetsTheCommandsChanged)
{
    ASSERT_EQ(EN, E);
    // The counter is static so that a lambda without captures can raise it, and it is set to 0 by
    // hand because a static outlives the test.
    static int moved = 0;
    moved = 0;
    star_map_hooks.selection_moved = [] { ++moved; };
    const int kept = create_fleet("Kept", E, 0, 30.0f, 30.0f, 1.0f);
    add_ship_entry(kept, SHIP);
    recount_fleet_totals();
    StarmapMode = 2;
    AktFleet = kept;
    // Mode 1 scraps the units of a fleet that is not selected, so the selection must not move.
    run({ints(CMD_DESIGN_DELETED, E, {SHIP, 1, fleet})});
    EXPECT_EQ(moved, 0) << "the selected fleet is still there";
    EXPECT_EQ(AktFleet, kept);

    const int successor = new_design(E, E);
    Tervek[E][successor] = Tervek[E][SHIP];
    Tervek[E][SHIP].tUpgradeMire = successor;
    // The flag is cleared first, so finding it set afterwards proves that the refit raised it.
    star_map_panels.fleet_panel_refresh = false;
    run({ints(CMD_DESIGN_REFIT, E, {SHIP, kept})});
    EXPECT_TRUE(star_map_panels.fleet_panel_refresh);
    EXPECT_EQ(count_design_units(E, kept, successor), 1);

    // This fleet has a single ship, so scrapping that design leaves it empty while it is selected.
    // That is the case in which the selection has to move.
    const int last = create_fleet("Last", E, 0, 40.0f, 40.0f, 1.0f);
    add_ship_entry(last, SHIP);
    recount_fleet_totals();
    AktFleet = last;
    run({ints(CMD_DESIGN_DELETED, E, {SHIP, 1, last})});
    EXPECT_FALSE(fleet_in_use(last)) << "the scrapping emptied it away";
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(StarmapMode, 2);
    // Which fleet takes over is left open; it only has to be one of the empire's own.
    EXPECT_TRUE(owns_fleet(E, AktFleet));
    star_map_hooks.selection_moved = nullptr;
}

TEST_F(DesignCommands, HostilePayloadsChangeNothing)
{
    int foreign_fleet = create_fleet("Theirs", OTHER, 0, 20.0f, 20.0f, 1.0f);
    add_ship_entry(foreign_fleet, SHIP);
    TervTipus good = Tervek[E][SHIP];
    TervTipus unended = good;
    // The name field is filled to its last byte, so it has no end mark.
    std::memset(unended.tNev, 'x', sizeof unended.tNev);
    TervTipus bad_part = good;
    bad_part.tPodTalalmany[1] = 190;
    bad_part.tPodDarab[1] = 1;
    TervTipus too_many = good;
    for (int i = 1; i <= 12; ++i)
        if (too_many.tPodTalalmany[i]) too_many.tPodDarab[i] = 250;
    TervTipus outside = good;
    // The part is copied from slot 1, where it is accepted, so only its place in slot 12 can be
    // the reason for the refusal.
    outside.tPodTalalmany[12] = outside.tPodTalalmany[1];
    outside.tPodDarab[12] = 1;
    TervTipus no_hull = good;
    no_hull.tAlap = 500;
    TervTipus undeveloped = good;
    // The loop looks for a ship hull that the empire has not developed. The check after it makes
    // sure one was found, as the record would otherwise be an ordinary valid design.
    for (int h = 1; h <= HULL_CLASSES; ++h)
        if (HullClass[h].unit_kind == 1 && Talalmanyok[HullClass[h].unit_type].rProjectAllapot[E] != STATE_DEVELOPED)
            undeveloped.tAlap = h;
    ASSERT_NE(undeveloped.tAlap, good.tAlap);
    // The parts are removed so that none of them can cause the refusal; only the hull is left to
    // be judged.
    std::memset(undeveloped.tPodTalalmany, 0, sizeof undeveloped.tPodTalalmany); // an empty hull
    std::memset(undeveloped.tPodDarab, 0, sizeof undeveloped.tPodDarab);
    std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(Tervek[E]),
                                reinterpret_cast<const uint8_t*>(Tervek[E]) + (DesignCount[E] + 1) * sizeof(TervTipus));
    std::vector<uint8_t> theirs(reinterpret_cast<const uint8_t*>(Tervek[OTHER]),
                                reinterpret_cast<const uint8_t*>(Tervek[OTHER]) +
                                    (DesignCount[OTHER] + 1) * sizeof(TervTipus));
    int count = DesignCount[E];
    // The selection as the star map's handler leaves it, earlier in every tick.
    check_local_selection();
    // The snapshot has to follow check_local_selection, or a selection corrected there would be
    // reported as a change made by the commands.
    std::vector<uint8_t> whole = state_test::whole_state();
    run({
        finished(E, 1, 0, unended, 0),
        finished(E, 1, 0, bad_part, 0),
        finished(E, 1, 0, too_many, 0),
        finished(E, 1, 0, outside, 0),
        finished(E, 1, 0, no_hull, 0),
        finished(E, 1, 0, undeveloped, 0),
        finished(E, 3, 99999, good, 0),
        finished(E, 3, -1, good, 0),
        ints(CMD_DESIGN_DELETED, E, {99999, 2, 0}),
        ints(CMD_DESIGN_DELETED, E, {SHIP, 2, foreign_fleet}),
        ints(CMD_DESIGN_REFIT, E, {SHIP, foreign_fleet}),
        ints(CMD_DESIGN_REFIT, E, {-5, 0}),
        // A place at or below 0 names a planet; the lowest int names none.
        ints(CMD_DESIGN_DELETED, E, {SHIP, 2, INT32_MIN}),
        ints(CMD_DESIGN_REFIT, E, {SHIP, INT32_MIN}),
        lstest::encode(CMD_DESIGN_FINISHED, E, {lstest::int_field(1)}),
    });
    // The byte comparisons below only reach the designs that existed before, so an added design
    // would be caught by this count.
    EXPECT_EQ(DesignCount[E], count);
    EXPECT_EQ(std::memcmp(before.data(), Tervek[E], before.size()), 0);
    EXPECT_EQ(std::memcmp(theirs.data(), Tervek[OTHER], theirs.size()), 0);
    EXPECT_EQ(count_design_units(OTHER, foreign_fleet, SHIP), 1);
    EXPECT_DOUBLE_EQ(money(E), 100000);
    EXPECT_EQ(trade_market.count, 0);
    EXPECT_EQ(state_test::stream_difference(whole, state_test::whole_state()), "");
}

} // namespace
