// Design market: offers, purchases by command 81, deliveries, and the exchange ticker.
#pragma once
#include "gamestate/designs.h"

#include <cstdint>
#include <string>

constexpr int MARKET_SLOTS = 40;
constexpr int PURCHASE_QUEUE_SIZE = 50;
constexpr int DELIVERY_DAYS_MIN = 20, DELIVERY_DAYS_MAX = 39;
// Units one purchase may buy: what the trade screen's three-digit count shows. A save holds
// no purchase above it either.
constexpr int MAX_PURCHASE_UNITS = 999;

struct TradeMarket {
    int32_t count;                  // slots in use, never shrinks
    TervTipus offers[MARKET_SLOTS]; // tTipus 0 or below: free (-1 sold out or withdrawn)
};
extern TradeMarket trade_market;

// The payload of command 81 and an entry of a purchase queue.
struct MarketPurchase {
    int32_t aBolygo; // destination planet, the buyer's trade port
    int32_t aNapok;  // days left until delivery
    int32_t aHely;   // market slot
    int32_t aDarab;  // units bought
    int32_t aAr;     // total price paid
    TervTipus aTerv; // the offer as bought
};
static_assert(sizeof(MarketPurchase) == 152);

extern int32_t purchase_counts[19];
extern MarketPurchase purchase_queues[19][PURCHASE_QUEUE_SIZE];
// Game time units until the next story-design offer; the new-game set-up starts it.
extern int32_t story_offer_countdown;
// Units deliver_purchase gave each empire since the program started (a report figure).
extern int64_t market_units_delivered[19];
// This machine's delivery time for its next purchases, drawn once a month.
extern int32_t market_delivery_days;
// The game day of the market's last daily pass (saved).
extern int32_t market_last_day;

// Lockstep handler of the trade command 81; ninth in the order.
void run_trade_commands();
// Every game tick, after the new-day steps.
void update_trade_market();
void deliver_purchase(int empire, const MarketPurchase& purchase);
void add_design_to_market();
// A sold design offered second hand at 110 to 130 % of its cost (nothing when the market is full).
void offer_second_hand(const TervTipus& design);
void reset_trade_state();
// The price of `count` units of an offer: a fighter offer's price is for five units.
int64_t market_price(const TervTipus& offer, int64_t count);
// Whether the planet serves its owner as a trade port.
bool planet_is_trade_port(int planet);
// A planet that may take a purchase: a trade port, or any planet while the developer's trade
// flag is on (single-player games only).
bool planet_takes_purchases(int planet);
// The trade screen's purchase: queues command 81 for the local empire.
void send_market_purchase(int planet, int slot, int count);
// The market's record of an offer slot 0..39; nullptr outside.
TervTipus* market_design_record(int number);
// The trade screen's view of the market, which changes under it; the screen installs these.
struct TradeScreenHooks {
    void (*offer_bought)(int slot);    // the local empire's purchase from the slot was carried out
    void (*offer_withdrawn)(int slot); // the slot's offer grew old and was withdrawn
    void (*market_reset)();            // a new game
};
extern TradeScreenHooks trade_screen_hooks;
// The market block of the game-state stream.
bool serialise_trade_market(int mode);

// ---- ticker.cpp: this machine's exchange ticker ----
constexpr int TICKER_QUEUE_SIZE = 100; // positions 1..99
struct TickerQueue {
    char lines[1][80]; // line 0 only is ever filled
    int32_t queue[TICKER_QUEUE_SIZE];
    int32_t count;
    float scroll;
};
extern TickerQueue ticker;
void push_ticker_line(int line, int times);
void reset_ticker();
// Drops the first line once it has scrolled past the screen; the trade screen draws it.
void advance_ticker(float step, float line_width);
// Draws the first queued line along the bottom edge, clipped to x 35..600; `slide_in` is the
// trade screen's opening value 0..50. Drops the line once it has left the screen.
void draw_ticker(float slide_in, int font_size);
