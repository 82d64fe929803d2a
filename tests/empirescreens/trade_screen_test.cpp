// The trade screen's view of the market: the lists and their window, the prices it shows and
// charges, the buy button's command, and how the market's changes reach the selection.
#include "empirescreens/trade_screen.h"

#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "platform/events.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/switches.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/lockstep_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Fixture that puts a single trade port and an empty market on a running simulation. Market,
// screen state and command buffer are globals, so SetUp clears them before each test and TearDown
// clears them again. Tests fill slots with offer(), point the screen at one with select(), then
// read the results from trade_screen or new_data.
class TradeScreen : public ::testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so it outlives both
    // start_simulation and leave_empty_game.
    ot2test::NewGameTexts texts_;
    void SetUp() override
    {
        start_simulation({41, 4, 40});
        EN = 1;
        cheat_mode = 0;
        // Planets count from 1, so port == 0 means none found yet. The loop stops at the first
        // planet of the local empire, and the assertion below keeps a 0 from being used as an
        // index.
        for (int p = 1; p <= HanyBolygo && !port; ++p)
            if (Bolygok[p].pTulaj == EN) port = p;
        ASSERT_GT(port, 0);
        int b = build_on_planet(port, 50, true, 300.0f, 300.0f, 0);
        Buildings[port][b].flags |= eAktiv;
        // Every change of money_balance in these tests is followed by reset_money_shares; keep the
        // two together when adding a case.
        empire_money[EN].money_balance = 100000;
        reset_money_shares(true, EN);
        trade_market = TradeMarket{};
        for (int32_t& n : purchase_counts) n = 0;
        trade_screen = TradeScreenState{};
        current_screen = SCREEN_TRADE;
        // The length and the bytes are emptied together. Tests take an empty new_data.data as
        // proof that no command was issued, so nothing from the start of the game may remain in
        // it.
        new_data.osszhossz = 0;
        new_data.data.clear();
    }
    // GoogleTest runs this even when an assertion in SetUp fails. The hooks are reset only here,
    // so this is what keeps a test that registers the screen from affecting the next one.
    void TearDown() override
    {
        new_data.osszhossz = 0;
        new_data.data.clear();
        trade_market = TradeMarket{};
        trade_screen = TradeScreenState{};
        trade_screen_hooks = {};
        current_screen = 0;
        leave_empty_game();
    }
    // Slot `slot` offers `count` units of kind `kind` at `price`.
    static void offer(int slot, int kind, int price, int count, bool fighter = false)
    {
        TervTipus& o = trade_market.offers[slot];
        // The copied design gives the fields not set below real contents; it must come first
        // because it overwrites the whole slot.
        o = Tervek[2][3];
        std::snprintf(o.tNev, sizeof o.tNev, "Offer %d", slot);
        o.tTipus = static_cast<int16_t>(kind);
        o.tAr = price;
        o.tKamuDarab = count;
        o.tVadasz = fighter;
        // The count only grows: filling slot 4 makes it 5, and refilling slot 0 leaves it there. A
        // test that wants fewer slots has to reset trade_market first.
        if (trade_market.count <= slot) trade_market.count = slot + 1;
    }
    // The window rule runs before the offer is taken because it may move the row or drop the
    // selection. With twelve ships and the window at the top, asking for row 11 ends on row 8, and
    // that is the row whose offer must be taken.
    static void select(int list, int row)
    {
        trade_screen.selected_list = list;
        trade_screen.selected_row = row;
        apply_trade_window_rule();
        take_trade_offer();
    }
    int port = 0;
};

} // namespace

// List 0 shows kind 1 and list 1 kind 2. Row 2 of list 0 is slot 4, since slot 1 is of the other
// kind and slot 3 is sold out; a row past the end gives -1.
TEST_F(TradeScreen, ListsTakeTheirKindInSlotOrder)
{
    offer(0, 1, 100, 1);
    offer(1, 2, 100, 1);
    offer(2, 1, 100, 1);
    offer(3, -1, 100, 1); // sold out
    offer(4, 1, 100, 1);
    EXPECT_EQ(trade_list_rows(0), 3);
    EXPECT_EQ(trade_list_rows(1), 1);
    EXPECT_EQ(trade_offer_slot(0, 0), 0);
    EXPECT_EQ(trade_offer_slot(0, 2), 4);
    EXPECT_EQ(trade_offer_slot(1, 0), 1);
    EXPECT_EQ(trade_offer_slot(1, 1), -1);
}

TEST_F(TradeScreen, TheWindowKeepsTheSelectionInSight)
{
    for (int s = 0; s < 12; ++s) offer(s, 1, 100, 1);
    struct Case {
        const char* why;
        int first, row;
        int expected_first, expected_row;
    };
    // The window is eight rows high, so twelve offers allow a first row of 0 to 4. From first row
    // 0 the visible rows are 0 to 7; asking for 8 or 11 alike moves the window to 1 and selects
    // row 8. A step either way from no selection is handled as a row below the window.
    const Case cases[] = {
        {"inside the window", 0, 5, 0, 5},
        {"one above scrolls up by one", 3, 2, 2, 2},
        {"one below scrolls down by one and stays last", 0, 8, 1, 8},
        {"far below still moves one row and takes the last visible", 0, 11, 1, 8},
        {"no selection plus one: the last row of the window moved down", 0, TRADE_NO_ROW + 1, 1, 8},
        {"no selection minus one likewise", 2, TRADE_NO_ROW - 1, 3, 10},
        {"the window never passes the end", 4, 11, 4, 11},
        {"above the top clamps to the first row", 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        trade_screen.first_row[0] = c.first;
        select(0, c.row);
        EXPECT_EQ(trade_screen.first_row[0], c.expected_first) << c.why;
        EXPECT_EQ(trade_screen.selected_row, c.expected_row) << c.why;
    }
    // Nine offers with the window at row 1; the last one sells out and the window comes back.
    trade_market = TradeMarket{};
    // Nine rows allow a first row of at most 9 - 8 = 1. Selling slot 8 leaves eight rows and a
    // limit of 0, although trade_market.count is still 9: rows are counted by kind, not by slots
    // in use.
    for (int s = 0; s < 9; ++s) offer(s, 1, 100, 1);
    trade_screen.first_row[0] = 1;
    clamp_trade_list_scroll();
    EXPECT_EQ(trade_screen.first_row[0], 1);
    trade_market.offers[8].tTipus = -1;
    clamp_trade_list_scroll();
    EXPECT_EQ(trade_screen.first_row[0], 0);
}

TEST_F(TradeScreen, FightersShowAFifthAndChargeTheExactFifth)
{
    // A fifth of 101 is shown as 20, so seven show 7 * 20 = 140. The charge divides last: 7 * 101
    // = 707, and a fifth of that is 141. The two totals may therefore differ.
    offer(0, 1, 101, 20, true);
    select(0, 0);
    EXPECT_EQ(trade_screen.unit_price, 20);
    trade_screen.count = 7;
    EXPECT_EQ(trade_shown_total(), 140);
    EXPECT_EQ(trade_charged_total(), 141);
}

TEST_F(TradeScreen, TheTotalsOfDearOffersDoNotWrap)
{
    // Three units at two thousand million each: six thousand million, beyond 32 bits.
    offer(0, 2, 2000000000, 5);
    select(1, 0);
    ASSERT_EQ(trade_screen.selected_slot, 0);
    trade_screen.count = 3;
    trade_screen.destination = port;
    EXPECT_EQ(trade_shown_total(), 6000000000LL);
    EXPECT_EQ(trade_charged_total(), 6000000000LL);
    // Cut to 32 bits, six thousand million would become 1705032704, which this balance covers. The
    // refusal thus shows that the purchase check uses the wide total too.
    empire_money[EN].money_balance = 5000000000.0;
    reset_money_shares(true, EN);
    EXPECT_FALSE(trade_buy_possible()) << "five thousand million do not pay for six";
    empire_money[EN].money_balance = 7000000000.0;
    reset_money_shares(true, EN);
    EXPECT_TRUE(trade_buy_possible());
}

TEST_F(TradeScreen, BuyingNeedsADestinationACountAndTheMoney)
{
    offer(0, 2, 1000, 5);
    // The only offer is of kind 2, so list 0 is empty and the selection falls back to no row.
    select(0, 0);
    EXPECT_EQ(trade_screen.selected_row, TRADE_NO_ROW) << "no ships offered";
    select(1, 0);
    ASSERT_EQ(trade_screen.selected_slot, 0);
    trade_screen.count = 3;
    // Each refused attempt lacks just one condition, so a command in the buffer points to the
    // check that failed. The money case is one short: 2999 against 3 * 1000.
    buy_trade_offer();
    EXPECT_EQ(new_data.data.size(), 0u) << "no destination";
    trade_screen.destination = port;
    trade_screen.count = 0;
    buy_trade_offer();
    EXPECT_EQ(new_data.data.size(), 0u) << "nothing to buy";
    trade_screen.count = 3;
    empire_money[EN].money_balance = 2999;
    reset_money_shares(true, EN);
    buy_trade_offer();
    EXPECT_EQ(new_data.data.size(), 0u) << "short of money";
    empire_money[EN].money_balance = 100000;
    reset_money_shares(true, EN);
    ASSERT_TRUE(trade_buy_possible());
    buy_trade_offer();
    // One command 81 from the local empire with the purchase of three units.
    const std::vector<uint8_t>& d = new_data.data;
    // A command is three 16-bit values, type, empire and payload length, followed by the payload
    // at byte 6. The length leaves out those six bytes. Fields are copied out with memcpy because
    // the byte buffer promises no alignment.
    ASSERT_GE(d.size(), 6u + sizeof(MarketPurchase));
    int16_t type, empire, length;
    std::memcpy(&type, &d[0], 2);
    std::memcpy(&empire, &d[2], 2);
    std::memcpy(&length, &d[4], 2);
    EXPECT_EQ(type, CMD_MARKET_PURCHASE);
    EXPECT_EQ(empire, EN);
    ASSERT_EQ(length, static_cast<int16_t>(sizeof(MarketPurchase)));
    MarketPurchase p;
    std::memcpy(&p, &d[6], sizeof p);
    EXPECT_EQ(p.aBolygo, port);
    EXPECT_EQ(p.aHely, 0);
    EXPECT_EQ(p.aDarab, 3);
    // The price sent is the total for all three units, not the price of one.
    EXPECT_EQ(p.aAr, 3000);
    EXPECT_EQ(p.aNapok, market_delivery_days);
    EXPECT_EQ(std::memcmp(&p.aTerv, &trade_market.offers[0], sizeof p.aTerv), 0);
}

// The destination pop-up lists the trade ports, and every planet of the local empire while the
// developer's trade flag is on.
TEST_F(TradeScreen, TheTradeFlagMakesEveryOwnPlanetADestination)
{
    int plain = 0;
    for (int p = 1; p <= HanyBolygo && !plain; ++p)
        if (p != port && !planet_is_trade_port(p)) plain = p;
    ASSERT_GT(plain, 0);
    // Only the owner changes, so the planet still is no trade port and can enter the list through
    // the flag alone.
    Bolygok[plain].pTulaj = static_cast<uint8_t>(EN);
    auto listed = [&] {
        int planets[64];
        const int n = list_trade_port_planets(planets, 64);
        return std::vector<int>(planets, planets + n);
    };
    const std::vector<int> without = listed();
    EXPECT_EQ(std::count(without.begin(), without.end(), plain), 0) << "no trade port, no flag";
    debug_switches.trade_debug = 1;
    const std::vector<int> with_flag = listed();
    // TearDown does not reset this switch, so it is cleared before the checks.
    debug_switches.trade_debug = 0;
    EXPECT_EQ(std::count(with_flag.begin(), with_flag.end(), plain), 1) << "the flag";
    EXPECT_EQ(std::count(with_flag.begin(), with_flag.end(), port), 1) << "the trade port stays";
}

TEST_F(TradeScreen, TheMarketsChangesReachTheSelection)
{
    offer(0, 1, 500, 5);
    offer(1, 1, 600, 2);
    select(0, 1);
    trade_screen.count = 2;
    // Our purchase of part of the offer: the quantity follows, the count starts again.
    trade_market.offers[1].tKamuDarab = 1;
    // The handler is called after the market has changed, because it takes the new quantity from
    // the slot. The same order holds for the sold-out case below.
    trade_offer_bought(1);
    EXPECT_EQ(trade_screen.offered, 1);
    EXPECT_EQ(trade_screen.count, 0);
    EXPECT_EQ(trade_screen.selected_row, 1);
    // Sold out: the selection goes.
    trade_market.offers[1].tTipus = -1;
    trade_offer_bought(1);
    EXPECT_EQ(trade_screen.selected_row, TRADE_NO_ROW);
    EXPECT_EQ(trade_screen.selected_slot, -1);
    // A withdrawn offer that is selected goes too; another one leaves the selection alone.
    select(0, 0);
    trade_offer_withdrawn(1);
    EXPECT_EQ(trade_screen.selected_slot, 0);
    // Slot 0 still holds a valid kind here, so the selection has to go by the slot number passed
    // in, not by the state of the offer.
    trade_offer_withdrawn(0);
    EXPECT_EQ(trade_screen.selected_row, TRADE_NO_ROW);
}

// The market's new day withdraws the selected offer once it is older than six months: the screen
// registered, the selection goes with it; a young offer selected stays through the same day.
TEST_F(TradeScreen, AnOldSelectedOfferWithdrawnOnANewDayTakesTheSelection)
{
    register_trade_screen();
    for (int s = 0; s < MARKET_SLOTS; ++s) {
        offer(s, 1, 100, 3);
        trade_market.offers[s].tKamuBeadasiEv = game_year;
        trade_market.offers[s].tKamuBeadasiHonap = game_month;
        trade_market.offers[s].tKamuBeadasiNap = game_day;
    }
    TervTipus& old = trade_market.offers[1];
    old.tKamuBeadasiEv = game_year - 1; // a year and a day back
    old.tKamuBeadasiNap = game_day - 1;
    const int32_t speed = IdoSpeed;
    // The round with slot 0 selected is the control: the same withdrawal of slot 1 must leave it
    // alone.
    for (int selected : {0, 1}) {
        SCOPED_TRACE(selected);
        // The round before withdrew this offer, so it is put back. All slots are then of kind 1
        // again and row numbers equal slot numbers.
        old.tTipus = 1;
        select(0, selected);
        ASSERT_EQ(trade_screen.selected_slot, selected);
        // Set in each round so that the second update also meets a new day.
        market_last_day = game_day - 1;
        IdoSpeed = 501; // every draw 0..500 is below it
        update_trade_market();
        // Restored right after the call, before the checks, as TearDown does not do it.
        IdoSpeed = speed;
        EXPECT_EQ(old.tTipus, -1);
        EXPECT_EQ(trade_screen.selected_slot, selected == 1 ? -1 : 0);
        EXPECT_EQ(trade_screen.selected_row, selected == 1 ? TRADE_NO_ROW : 0);
    }
}

TEST_F(TradeScreen, KeysMoveTheSelectionAndTheCount)
{
    offer(0, 1, 100, 3);
    offer(1, 1, 100, 3);
    offer(2, 2, 100, 3);
    // Starting with no selection, Down asks for the window's last row; list 0 has two offers, so
    // the clamp ends on row 1.
    handle_trade_screen_key(platform::VK_DOWN, 0, true);
    EXPECT_EQ(trade_screen.selected_list, 0);
    EXPECT_EQ(trade_screen.selected_row, 1) << "from no selection to the window's last row, clamped";
    handle_trade_screen_key(platform::VK_UP, 0, true);
    EXPECT_EQ(trade_screen.selected_row, 0);
    for (int i = 0; i < 5; ++i) handle_trade_screen_key(platform::VK_ADD, 0, true);
    EXPECT_EQ(trade_screen.count, 3) << "up to the quantity offered";
    handle_trade_screen_key(platform::VK_SUBTRACT, 0, false);
    EXPECT_EQ(trade_screen.count, 3) << "key up does nothing";
    // Changing lists takes the other list's offer at once, here slot 2, and the count of 3 chosen
    // for the old offer starts again at 0.
    handle_trade_screen_key(platform::VK_RIGHT, 0, true);
    EXPECT_EQ(trade_screen.selected_list, 1);
    EXPECT_EQ(trade_screen.selected_slot, 2);
    EXPECT_EQ(trade_screen.count, 0);
    handle_trade_screen_key(platform::VK_SUBTRACT, 0, true);
    EXPECT_EQ(trade_screen.count, 0);
}

// The "+" button counts once per left press, but every pass while the right button is held.
TEST_F(TradeScreen, ARightButtonHeldOnPlusCountsEveryPass)
{
    offer(0, 1, 100, 6);
    select(0, 0);
    trade_screen.open = true;
    clicked_local_zone = TRADE_ZONE_MORE;
    mouse_button_down = mouse_left_down = 1;
    // This flag marks the pass in which a button changed. It is set for the first pass only, so
    // the next two see the left button merely held and the count stays at 1.
    mouse_buttons_changed = 1;
    run_trade_screen();
    mouse_buttons_changed = 0;
    run_trade_screen();
    run_trade_screen();
    EXPECT_EQ(trade_screen.count, 1) << "a left button held counts its press only";
    mouse_left_down = 0;
    mouse_right_down = 1;
    // The changed flag stays 0, so these passes count only because the right button is down: 1 + 4
    // = 5. Four more would make 9, but the offer holds 6.
    for (int i = 0; i < 4; ++i) run_trade_screen();
    EXPECT_EQ(trade_screen.count, 5);
    for (int i = 0; i < 4; ++i) run_trade_screen();
    EXPECT_EQ(trade_screen.count, 6) << "never past the quantity";
    // The mouse state is global and TearDown leaves it alone, so the test releases the buttons and
    // the zone itself.
    mouse_button_down = mouse_right_down = 0;
    clicked_local_zone = -30;
}
