// The design market: purchases by command, deliveries, refunds, new offers and the ticker.
#include "empire/trade.h"

#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "base/switches.h"
#include "story/story.h"
#include "shell/main.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/lockstep_fixture.h"
#include "../gamestate/sample_folder.h"
#include "../gamestate/whole_state.h"
#include "test_support.h"

#include "platform/crt_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr int BUYER = 1, OTHER = 2;

class Market : public ::testing::Test {
protected:
    ot2test::NewGameTexts texts_;
    void SetUp() override
    {
        start_simulation({41, 4, 40});
        cheat_mode = 0;
        for (int e : {BUYER, OTHER}) {
            port[e] = home(e);
            for (int p = 1; p <= HanyBolygo && !port[e]; ++p)
                if (Bolygok[p].pTulaj == 0) port[e] = p; // an empire the set-up left out
            ASSERT_GT(port[e], 0);
            Bolygok[port[e]].pTulaj = static_cast<uint8_t>(e);
            BirodalomEl[e] = 1;
            int b = build_on_planet(port[e], 50, true, 300.0f, 300.0f, 0);
            Buildings[port[e]][b].flags |= eAktiv;
            empire_money[e].money_balance = 100000;
            reset_money_shares(true, e);
        }
        trade_market = TradeMarket{};
        offer(0, 3, 1000, 5);
    }
    void TearDown() override
    {
        empty_tick_ring();
        trade_market = TradeMarket{};
        for (int32_t& n : purchase_counts) n = 0;
        leave_empty_game();
    }
    static int home(int e)
    {
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == e) return p;
        return 0;
    }
    // Slot `slot` offers `count` units of empire 2's design at `price` each.
    static void offer(int slot, int design, int price, int count)
    {
        TervTipus& o = trade_market.offers[slot];
        o = Tervek[OTHER][design];
        o.tAr = price;
        o.tKamuDarab = count;
        o.tKamuBeadasiEv = game_year;
        o.tKamuBeadasiHonap = game_month;
        o.tKamuBeadasiNap = game_day;
        if (trade_market.count <= slot) trade_market.count = slot + 1;
    }
    static MarketPurchase purchase(int planet, int slot, int count)
    {
        MarketPurchase p = {};
        p.aBolygo = planet;
        p.aNapok = 20;
        p.aHely = slot;
        p.aDarab = count;
        p.aAr = static_cast<int32_t>(market_price(trade_market.offers[slot], count));
        p.aTerv = trade_market.offers[slot];
        return p;
    }
    static std::vector<uint8_t> cmd(int empire, const MarketPurchase& p)
    {
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&p),
                                   reinterpret_cast<const uint8_t*>(&p) + sizeof p);
        return lstest::encode(CMD_MARKET_PURCHASE, empire, {bytes});
    }
    static void run(const std::vector<std::vector<uint8_t>>& commands)
    {
        std::vector<uint8_t> data;
        for (const auto& c : commands) data.insert(data.end(), c.begin(), c.end());
        lstest::load_executing_tick(40, data);
        run_trade_commands();
        EXPECT_EQ(peek_command_type(1, 32767), -1);
        empty_tick_ring();
    }
    static void next_day()
    {
        int day = game_day;
        while (game_day == day) {
            advance_game_date();
            update_trade_market();
        }
    }
    static double money(int e) { return available_money(e, 0); }
    // The seller's designs from 41 on are neither ships nor ground units: none is offered.
    static void leave_nothing_to_offer(int seller)
    {
        while (DesignCount[seller] < 45) ASSERT_GT(new_design(seller, seller), 0);
        for (int d = 41; d <= DesignCount[seller]; ++d) Tervek[seller][d].tTipus = 3;
    }
    int port[3] = {};
    InSampleFolder folder;
};

TEST_F(Market, OneOfferBoughtTwiceInATick)
{
    run({cmd(BUYER, purchase(port[BUYER], 0, 3)), cmd(OTHER, purchase(port[OTHER], 0, 3))});
    EXPECT_EQ(purchase_counts[BUYER] + purchase_counts[OTHER], 1) << "only two units were left for the second";
    EXPECT_DOUBLE_EQ(money(BUYER) + money(OTHER), 200000 - 3000);
    EXPECT_EQ(trade_market.offers[0].tKamuDarab, 2);

    // The rest sells the offer out, and its slot is the next one taken.
    int before = purchase_counts[BUYER];
    run({cmd(BUYER, purchase(port[BUYER], 0, 2))});
    EXPECT_EQ(trade_market.offers[0].tTipus, -1);
    EXPECT_EQ(purchase_counts[BUYER], before + 1);
    add_design_to_market();
    EXPECT_EQ(trade_market.count, 1);
    // Empire 1's third design, five of them at half its price, dated today.
    const TervTipus& added = trade_market.offers[0];
    const TervTipus* design = design_record(1, 3);
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(added.tTipus, design->tTipus);
    EXPECT_EQ(added.tAlap, design->tAlap);
    EXPECT_EQ(added.tAr, design->tAr / 2);
    EXPECT_EQ(added.tKamuDarab, 5);
    EXPECT_EQ(added.tKamuKills, 0);
    EXPECT_EQ(added.tKamuBeadasiEv, game_year);
    EXPECT_EQ(added.tKamuBeadasiHonap, game_month);
    EXPECT_EQ(added.tKamuBeadasiNap, game_day);
}

TEST_F(Market, FightersArePricedInFives)
{
    offer(1, 3, 1000, 20);
    trade_market.offers[1].tVadasz = 1;
    run({cmd(BUYER, purchase(port[BUYER], 1, 7))});
    EXPECT_DOUBLE_EQ(money(BUYER), 100000 - 1400);
    ASSERT_EQ(purchase_counts[BUYER], 1);
    EXPECT_EQ(purchase_queues[BUYER][0].aAr, 1400);
}

TEST_F(Market, HostilePurchasesChangeNothing)
{
    auto with = [&](auto change) {
        MarketPurchase p = purchase(port[BUYER], 0, 2);
        change(p);
        return cmd(BUYER, p);
    };
    int foreign = port[OTHER];
    int no_port = 0; // a planet of the buyer without a trade port
    for (int p = 1; p <= HanyBolygo && !no_port; ++p)
        if (Bolygok[p].pTulaj == 0) no_port = p;
    ASSERT_GT(no_port, 0);
    Bolygok[no_port].pTulaj = BUYER;
    empire_money[OTHER].money_balance = 100;
    reset_money_shares(true, OTHER);
    std::vector<std::vector<uint8_t>> hostile = {
        with([](MarketPurchase& p) { p.aHely = 40; }),
        with([](MarketPurchase& p) { p.aHely = -1; }),
        with([](MarketPurchase& p) { p.aHely = 5; }), // beyond the offers in use
        with([](MarketPurchase& p) { p.aDarab = 0; }),
        with([](MarketPurchase& p) { p.aDarab = -4; }),
        with([](MarketPurchase& p) { p.aDarab = 6; }),
        with([&](MarketPurchase& p) { p.aBolygo = foreign; }),
        with([&](MarketPurchase& p) { p.aBolygo = no_port; }),
        with([](MarketPurchase& p) { p.aBolygo = 100000; }),
        cmd(OTHER, purchase(port[OTHER], 0, 1)), // too little money
        lstest::encode(CMD_MARKET_PURCHASE, BUYER, {std::vector<uint8_t>(151, 0)}),
    };
    TradeMarket before = trade_market;
    std::vector<uint8_t> whole = state_test::whole_state();
    run(hostile);
    EXPECT_EQ(state_test::stream_difference(whole, state_test::whole_state()), "");
    EXPECT_EQ(std::memcmp(&before, &trade_market, sizeof before), 0);
    EXPECT_EQ(purchase_counts[BUYER], 0);
    EXPECT_EQ(purchase_counts[OTHER], 0);
    EXPECT_DOUBLE_EQ(money(BUYER), 100000);

    // What the buyer says about the price, the design and the delivery is not believed.
    MarketPurchase lie = purchase(port[BUYER], 0, 2);
    lie.aAr = 1;
    lie.aNapok = 1;
    lie.aTerv.tAr = 1;
    lie.aTerv.tEro = 999999;
    run({cmd(BUYER, lie)});
    ASSERT_EQ(purchase_counts[BUYER], 1);
    EXPECT_DOUBLE_EQ(money(BUYER), 100000 - 2000);
    EXPECT_EQ(purchase_queues[BUYER][0].aAr, 2000);
    EXPECT_EQ(purchase_queues[BUYER][0].aNapok, DELIVERY_DAYS_MIN);
    EXPECT_EQ(purchase_queues[BUYER][0].aTerv.tAr, 1000) << "the design is the offer's";
    EXPECT_EQ(purchase_queues[BUYER][0].aTerv.tEro, trade_market.offers[0].tEro);
}

TEST_F(Market, AFullQueueTakesNoFurtherPurchase)
{
    for (int i = 0; i < PURCHASE_QUEUE_SIZE - 1; ++i) purchase_queues[BUYER][i] = purchase(port[BUYER], 0, 1);
    purchase_counts[BUYER] = PURCHASE_QUEUE_SIZE - 1;
    run({cmd(BUYER, purchase(port[BUYER], 0, 1))});
    ASSERT_EQ(purchase_counts[BUYER], PURCHASE_QUEUE_SIZE) << "the 50th fills the queue";
    const MarketPurchase next_empire = purchase_queues[BUYER + 1][0];
    double money_before = money(BUYER);
    std::vector<uint8_t> whole = state_test::whole_state();
    run({cmd(BUYER, purchase(port[BUYER], 0, 1))});
    EXPECT_EQ(purchase_counts[BUYER], PURCHASE_QUEUE_SIZE);
    EXPECT_DOUBLE_EQ(money(BUYER), money_before);
    EXPECT_EQ(std::memcmp(&next_empire, &purchase_queues[BUYER + 1][0], sizeof next_empire), 0);
    EXPECT_EQ(state_test::stream_difference(whole, state_test::whole_state()), "");
}

TEST_F(Market, PurchasesArriveAfterTheirDays)
{
    update_trade_market(); // the market has seen today
    MarketPurchase p = purchase(port[BUYER], 0, 2);
    p.aNapok = 25;
    run({cmd(BUYER, p)});
    int designs_before = DesignCount[BUYER];
    int64_t delivered = market_units_delivered[BUYER];
    for (int day = 1; day < 25; ++day) next_day();
    EXPECT_EQ(purchase_counts[BUYER], 1) << "still on its way after 24 days";
    next_day();
    EXPECT_EQ(purchase_counts[BUYER], 0);
    EXPECT_EQ(market_units_delivered[BUYER], delivered + 2);
    int k = 0;
    for (int d = 41; d <= DesignCount[BUYER]; ++d)
        if (compare_design_with_slot(BUYER, d, trade_market.offers[0])) k = d;
    ASSERT_GT(k, 0) << "the bought design is in the buyer's table";
    EXPECT_EQ(count_design_units(BUYER, 0, k), 2);
    EXPECT_GE(DesignCount[BUYER], designs_before);
}

TEST_F(Market, LostTradePortsRedirectOrRefund)
{
    run({cmd(BUYER, purchase(port[BUYER], 0, 2))});
    ASSERT_EQ(purchase_counts[BUYER], 1);
    // A second trade port takes the purchase when the first is lost.
    int second = port[BUYER] == 1 ? 2 : 1;
    int old_owner = Bolygok[second].pTulaj;
    Bolygok[second].pTulaj = BUYER;
    int b = build_on_planet(second, 50, true, 200.0f, 200.0f, 0);
    Buildings[second][b].flags |= eAktiv;
    Bolygok[port[BUYER]].pTulaj = OTHER;
    update_trade_market();
    ASSERT_EQ(purchase_counts[BUYER], 1);
    EXPECT_EQ(purchase_queues[BUYER][0].aBolygo, second);
    // Without one the price comes back.
    Bolygok[second].pTulaj = static_cast<uint8_t>(old_owner == BUYER ? 0 : old_owner);
    update_trade_market();
    EXPECT_EQ(purchase_counts[BUYER], 0);
    EXPECT_DOUBLE_EQ(money(BUYER), 100000);
}

// The developer's trade flag lets any planet take a purchase, but only while the buyer still
// has a working trade port or the cheat mode is on; otherwise the price comes back.
TEST_F(Market, TheTradeFlagRedirectsOnlyWhileATradePortCounts)
{
    // The buyer keeps its trade port and one planet without a port.
    int other_planet = 0;
    for (int p = 1; p <= HanyBolygo && !other_planet; ++p)
        if (p != port[BUYER] && p != port[OTHER] && !planet_is_trade_port(p)) other_planet = p;
    ASSERT_GT(other_planet, 0);
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == BUYER && p != port[BUYER]) Bolygok[p].pTulaj = 0;
    Bolygok[other_planet].pTulaj = BUYER;
    struct Case {
        const char* why;
        int cheat;
        bool redirected;
    } cases[] = {{"no active port, no cheat mode: refunded", 0, false}, {"cheat mode: redirected", 1, true}};
    for (const Case& c : cases) {
        Bolygok[port[BUYER]].pTulaj = BUYER;
        trade_market.offers[0].tTipus = 1;
        trade_market.offers[0].tKamuDarab = 5;
        run({cmd(BUYER, purchase(port[BUYER], 0, 1))});
        ASSERT_EQ(purchase_counts[BUYER], 1) << c.why;
        const double paid = money(BUYER);
        debug_switches.trade_debug = 1;
        cheat_mode = c.cheat;
        Bolygok[port[BUYER]].pTulaj = OTHER;
        update_trade_market();
        debug_switches.trade_debug = 0;
        cheat_mode = 0;
        if (c.redirected) {
            ASSERT_EQ(purchase_counts[BUYER], 1) << c.why;
            EXPECT_EQ(purchase_queues[BUYER][0].aBolygo, other_planet) << c.why;
        } else {
            EXPECT_EQ(purchase_counts[BUYER], 0) << c.why;
            EXPECT_GT(money(BUYER), paid) << c.why;
        }
        purchase_counts[BUYER] = 0;
    }
}

// A planet without a trade port takes a purchase only under the developer's trade flag, and
// never in a network game.
TEST_F(Market, ThePurchasesPlanetIsATradePortUnlessTheTradeFlagIsOn)
{
    int plain = 0;
    for (int p = 1; p <= HanyBolygo && !plain; ++p)
        if (p != port[BUYER] && p != port[OTHER] && !planet_is_trade_port(p)) plain = p;
    ASSERT_GT(plain, 0);
    Bolygok[plain].pTulaj = BUYER;
    struct Case {
        const char* why;
        int flag;
        bool network;
        int queued;
    } cases[] = {{"no flag: dropped", 0, false, 0}, {"the flag: taken", 1, false, 1}, {"network game: dropped", 1, true, 0}};
    for (const Case& c : cases) {
        debug_switches.trade_debug = c.flag;
        multiplayer_game = c.network;
        run({cmd(BUYER, purchase(plain, 0, 1))});
        debug_switches.trade_debug = 0;
        multiplayer_game = false;
        EXPECT_EQ(purchase_counts[BUYER], c.queued) << c.why;
        purchase_counts[BUYER] = 0;
    }
}

// How many draws took stream 11 from one state to the other.
int draws_between(int32_t from, int32_t to)
{
    const int32_t saved = RandomStreams[11];
    RandomStreams[11] = from;
    int n = 0;
    while (RandomStreams[11] != to && n < 100000) {
        random_range(11, 0, 0);
        ++n;
    }
    RandomStreams[11] = saved;
    return n;
}

// A search for a design to offer draws 500 times when nothing fits: the 500th ends it.
TEST_F(Market, AnOfferSearchThatFindsNothingDraws500Times)
{
    const int32_t speed = IdoSpeed, players = ProgramPlayers;
    market_last_day = game_day; // no new day: no offer ages
    ProgramPlayers = 1;
    PlayerKi[1] = 1;

    // A normal offer: the seller's designs from 41 on are neither ships nor ground units.
    leave_nothing_to_offer(1);
    IdoSpeed = 2001; // every draw 0..2000 makes a normal offer
    int32_t before = RandomStreams[11];
    update_trade_market();
    // The draw for an offer, seven wishes, two for the price, then the search.
    EXPECT_EQ(draws_between(before, RandomStreams[11]), 1 + 9 + 500);
    EXPECT_EQ(trade_market.count, 1) << "nothing offered";

    // A story offer: the one story design needs an invention the human player lacks.
    const StoryDesignEntry first = StoryDesignData[0];
    const int32_t count = StoryDesignDataMut, next = StoryDesignElsoTerv;
    const int32_t state = Talalmanyok[2].rProjectAllapot[1];
    StoryDesignData[0].id = STORY_DESIGN_FIRST_ID;
    StoryDesignData[0].hull = 4;
    StoryDesignDataMut = 1;
    StoryDesignElsoTerv = STORY_DESIGN_FIRST_ID + 1;
    Talalmanyok[2].rProjectAllapot[1] = STATE_AVAILABLE;
    IdoSpeed = 0; // no normal offer, and the countdown stays below 0
    story_offer_countdown = -1;
    before = RandomStreams[11];
    update_trade_market();
    // The draw for an offer, the countdown, then the tries.
    EXPECT_EQ(draws_between(before, RandomStreams[11]), 1 + 1 + 500);
    EXPECT_EQ(trade_market.count, 1) << "nothing offered";

    StoryDesignData[0] = first;
    StoryDesignDataMut = count;
    StoryDesignElsoTerv = next;
    Talalmanyok[2].rProjectAllapot[1] = state;
    IdoSpeed = speed;
    ProgramPlayers = players;
}

// The trade screen hears of the local empire's purchases once they are carried out, of
// withdrawn offers and of a new market; nothing else calls it.
TEST_F(Market, TheTradeScreenHearsWhatChangesUnderIt)
{
    static std::vector<std::pair<char, int>> heard;
    trade_screen_hooks = {[](int slot) { heard.push_back({'b', slot}); },
                          [](int slot) { heard.push_back({'w', slot}); }, [] { heard.push_back({'r', 0}); }};
    EN = BUYER;
    offer(2, 3, 1000, 5);
    run({cmd(OTHER, purchase(port[OTHER], 2, 1))});
    EXPECT_TRUE(heard.empty()) << "another empire's purchase";
    run({cmd(BUYER, purchase(port[BUYER], 2, 9))});
    EXPECT_TRUE(heard.empty()) << "a dropped purchase";
    run({cmd(BUYER, purchase(port[BUYER], 2, 1))});
    EXPECT_EQ(heard, (std::vector<std::pair<char, int>>{{'b', 2}}));

    // An offer six months old goes now and then; the screen hears of each.
    heard.clear();
    TervTipus& old = trade_market.offers[2];
    old.tKamuBeadasiEv = game_year - 1;
    const int32_t speed = IdoSpeed;
    IdoSpeed = 2000;
    next_day();
    IdoSpeed = speed;
    EXPECT_EQ(old.tTipus, -1);
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::make_pair('w', 2)), heard.end());

    heard.clear();
    reset_trade_state();
    EXPECT_EQ(heard, (std::vector<std::pair<char, int>>{{'r', 0}}));
    trade_screen_hooks = {};
}

// On a new day every offer slot older than six months (a date value 9000 behind today) draws
// 0..500 on stream 11 and goes below IdoSpeed; a younger one never draws. The market is full
// unless a case frees a slot, so that the day's new-offer draw comes only with a free slot.
TEST_F(Market, OffersOlderThanSixMonthsMayBeWithdrawnOnANewDay)
{
    enum Age { YOUNG, SIX_MONTHS, OLDER };
    struct Case {
        const char* why;
        int16_t kind; // tTipus of slot 2
        Age age;
        int32_t speed;
        bool new_day;
        int draws; // on stream 11
        int16_t kind_after;
    };
    const Case cases[] = {
        {"an old offer below IdoSpeed goes", 1, OLDER, 501, true, 1, -1},
        {"an old ground unit offer goes too", 2, OLDER, 501, true, 1, -1},
        {"an old offer drawn for but not below IdoSpeed stays", 1, OLDER, 0, true, 1, 1},
        {"six months to the day is not older", 1, SIX_MONTHS, 501, true, 0, 1},
        {"a young offer is never drawn for", 1, YOUNG, 501, true, 0, 1},
        {"no new day, no draw", 1, OLDER, 501, false, 0, 1},
        // A sold-out slot frees the market: the day's offer draw (below nothing at speed 0), then
        // the slot's own.
        {"a sold-out old slot ages too", -1, OLDER, 0, true, 1 + 1, -1},
        {"a sold-out young slot only frees the market", -1, YOUNG, 0, true, 1, -1},
    };
    static std::vector<int> withdrawn;
    trade_screen_hooks.offer_withdrawn = [](int slot) { withdrawn.push_back(slot); };
    const int32_t speed = IdoSpeed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (int s = 0; s < MARKET_SLOTS; ++s) offer(s, 3, 1000, 5);
        TervTipus& o = trade_market.offers[2];
        o.tTipus = c.kind;
        if (c.age != YOUNG) {
            // A year back and six months on: 18000 - 6 x 1500 = 9000 behind today.
            o.tKamuBeadasiEv = game_year - 1;
            o.tKamuBeadasiHonap = game_month + 6;
            if (c.age == OLDER) o.tKamuBeadasiNap = game_day - 1;
        }
        story_offer_countdown = 1 << 30;
        market_last_day = c.new_day ? game_day - 1 : game_day;
        withdrawn.clear();
        IdoSpeed = c.speed;
        const int32_t before = RandomStreams[11];
        update_trade_market();
        IdoSpeed = speed;
        EXPECT_EQ(draws_between(before, RandomStreams[11]), c.draws);
        EXPECT_EQ(o.tTipus, c.kind_after);
        EXPECT_EQ(withdrawn, c.kind > 0 && c.kind_after < 0 ? std::vector<int>{2} : std::vector<int>{})
            << "the trade screen hears of an offer withdrawn";
        for (int s = 0; s < MARKET_SLOTS; ++s) {
            if (s == 2) continue;
            EXPECT_EQ(trade_market.offers[s].tTipus, Tervek[OTHER][3].tTipus) << "slot " << s;
        }
    }
    trade_screen_hooks = {};
}

TEST_F(Market, AFullMarketDrawsNothing)
{
    for (int s = 0; s < MARKET_SLOTS; ++s) offer(s, 3, 1000, 5);
    update_trade_market(); // the day's first pass
    int32_t stream = RandomStreams[11];
    for (int i = 0; i < 200; ++i) update_trade_market();
    EXPECT_EQ(RandomStreams[11], stream);
    EXPECT_EQ(trade_market.count, MARKET_SLOTS);
}

TEST_F(Market, OffersAppearOverTime)
{
    trade_market = TradeMarket{};
    story_offer_countdown = 1 << 30;
    for (int i = 0; i < 20000 && trade_market.count == 0; ++i) update_trade_market();
    ASSERT_GT(trade_market.count, 0);
    const TervTipus& o = trade_market.offers[0];
    EXPECT_GT(o.tTipus, 0);
    EXPECT_GE(o.tKamuDarab, 1);
    EXPECT_EQ(o.tStoryId, 0);
}

TEST_F(Market, SavedMarketReadsBackWhole)
{
    run({cmd(BUYER, purchase(port[BUYER], 0, 2))});
    begin_stream_save(false);
    ASSERT_TRUE(serialise_trade_market(SAVE_MODE));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    EXPECT_EQ(bytes.size(), 4u + 132 + 76 + 152 + 4);
    TradeMarket market = trade_market;
    MarketPurchase queued = purchase_queues[BUYER][0];
    trade_market = TradeMarket{};
    purchase_counts[BUYER] = 0;
    purchase_queues[BUYER][0] = MarketPurchase{};
    begin_stream_load(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(serialise_trade_market(LOAD_MODE));
    end_stream();
    EXPECT_EQ(std::memcmp(&market, &trade_market, sizeof market), 0);
    ASSERT_EQ(purchase_counts[BUYER], 1);
    EXPECT_EQ(std::memcmp(&queued, &purchase_queues[BUYER][0], sizeof queued), 0);

    // A queue count outside its table is refused and the market in play stays.
    std::vector<uint8_t> bad = bytes;
    int32_t count = -1;
    std::memcpy(bad.data() + 4 + 132 + 4 * BUYER, &count, 4);
    begin_stream_load(bad.data(), bad.size(), false);
    EXPECT_FALSE(serialise_trade_market(LOAD_MODE));
    end_stream();
    EXPECT_EQ(purchase_counts[BUYER], 1);
}

TEST_F(Market, APurchaseHoldsAtMost999UnitsInPlayAndInASave)
{
    offer(1, 3, 1, 5000);
    run({cmd(BUYER, purchase(port[BUYER], 1, MAX_PURCHASE_UNITS + 1))});
    EXPECT_EQ(purchase_counts[BUYER], 0) << "more than the count field shows";
    MarketPurchase most = purchase(port[BUYER], 1, MAX_PURCHASE_UNITS);
    most.aNapok = DELIVERY_DAYS_MAX;
    run({cmd(BUYER, most)});
    ASSERT_EQ(purchase_counts[BUYER], 1);

    begin_stream_save(false);
    ASSERT_TRUE(serialise_trade_market(SAVE_MODE));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    begin_stream_load(bytes.data(), bytes.size(), false);
    EXPECT_TRUE(serialise_trade_market(LOAD_MODE)) << "the largest purchase in play loads";
    end_stream();

    // The buyer's first queued purchase: after the count, two offers and the queue counts.
    const size_t queued = 4 + 2 * sizeof(TervTipus) + 76;
    struct Case {
        size_t offset;
        int32_t value;
    } cases[] = {{queued + offsetof(MarketPurchase, aDarab), MAX_PURCHASE_UNITS + 1},
                 {queued + offsetof(MarketPurchase, aDarab), 100000},
                 {queued + offsetof(MarketPurchase, aNapok), DELIVERY_DAYS_MAX + 1},
                 {queued + offsetof(MarketPurchase, aNapok), -1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        purchase_queues[BUYER][0].aDarab = 7;
        begin_stream_load(bad.data(), bad.size(), false);
        EXPECT_FALSE(serialise_trade_market(LOAD_MODE)) << c.value;
        end_stream();
        EXPECT_EQ(purchase_queues[BUYER][0].aDarab, 7) << "the queue in play stays";
    }
}

TEST(Ticker, AFullQueueStopsAt99)
{
    reset_ticker();
    push_ticker_line(0, 2);
    EXPECT_EQ(ticker.count, 2);
    push_ticker_line(0, 200);
    EXPECT_EQ(ticker.count, TICKER_QUEUE_SIZE - 1);
    // A line leaves once it has passed the screen's width and its own.
    reset_ticker();
    push_ticker_line(0, 2);
    for (int i = 0; i < 1000 && ticker.count == 2; ++i) advance_ticker(0.8f, 100.0f);
    EXPECT_EQ(ticker.count, 1);
    EXPECT_FLOAT_EQ(ticker.scroll, 0.0f);
}

} // namespace

TEST_F(Market, TheMonthsDeliveryDaysIgnoreTheScreensCosmeticDraws)
{
    // Days sent with the local player's purchases: the same month after the same reset, once
    // with a screen's cosmetic draws between.
    int days[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        reset_trade_state();
        if (run == 1)
            for (int i = 0; i < 5; ++i) platform::crt_rand();
        update_trade_market();
        days[run] = market_delivery_days;
    }
    EXPECT_EQ(days[0], days[1]);
    EXPECT_GE(days[0], 20);
    EXPECT_LT(days[0], 40);
}
