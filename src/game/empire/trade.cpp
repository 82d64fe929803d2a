// The design market: offers drawn on stream 11, purchases by command 81, deliveries after
// 20 to 39 days at the buyer's trade port, refunds when no trade port is left.
#include "empire/trade.h"

#include "empire/diplomac.h"

#include "colony/colony.h"
#include "colony/design.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "platform/crt_random.h"
#include "base/switches.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "story/story.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

TradeMarket trade_market = {};
// Indexed by empire number from 1. An empire's open purchases fill entries 0 to count - 1 of its
// queue without gaps.
int32_t purchase_counts[19] = {};
MarketPurchase purchase_queues[19][PURCHASE_QUEUE_SIZE] = {};
int32_t story_offer_countdown = 0;
int64_t market_units_delivered[19] = {};
int32_t market_delivery_days = DELIVERY_DAYS_MIN;
int32_t market_last_day = -1;

namespace {

int32_t last_month_seen = -1;

// Stream 11 belongs to the lockstep game, so its draws must come in the same number and order on
// every machine. Adding, skipping or reordering one shifts the market results that follow.
int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(11, lo, hi); }

// The tries of a search for a design to offer.
constexpr int SEARCH_TRIES = 500;

int32_t today() { return game_date(game_year, game_month, game_day, 0); }

void drop(int empire, const char* why) { game_log("Trade command of empire %d dropped: %s", empire, why); }

// The first free offer slot, else a new one at the end; -1 when the market is full.
int free_offer_slot()
{
    // Freed slots are used again before the list grows. Otherwise count is returned and then
    // raised: with 7 slots in use the caller gets index 7 and count becomes 8. The slot is claimed
    // at that moment, so the caller must fill it.
    for (int i = 0; i < trade_market.count; ++i)
        if (trade_market.offers[i].tTipus <= 0) return i;
    if (trade_market.count < MARKET_SLOTS) return trade_market.count++;
    return -1;
}

void date_offer(TervTipus& d, int quantity)
{
    d.tKamuDarab = quantity;
    d.tKamuKills = 0;
    d.tKamuBeadasiEv = game_year;
    d.tKamuBeadasiHonap = game_month;
    d.tKamuBeadasiNap = game_day;
}

void copy_name(TervTipus& d, const std::string& name) { std::snprintf(d.tNev, sizeof d.tNev, "%s", name.c_str()); }

std::string unit_type_name(int invention)
{
    if (invention < 1 || invention > INVENTIONS) return {};
    return std::string(Talalmanyok[invention].name,
                       strnlen(Talalmanyok[invention].name, sizeof Talalmanyok[invention].name));
}

enum class OfferName { OWN, UNIT_TYPE, GENERATED };

// Puts a copy of the design on the market at its price times multiplier. The stamp goes into the
// record passed in, the seller's own design, and stays there even when the market is full and
// nothing is listed.
void make_offer(TervTipus& design, int quantity, float multiplier, OfferName naming)
{
    date_offer(design, quantity);
    int slot = free_offer_slot();
    if (slot < 0) return;
    TervTipus& offer = trade_market.offers[slot];
    offer = design;
    std::string own(design.tNev, strnlen(design.tNev, sizeof design.tNev));
    if (naming == OfferName::UNIT_TYPE) {
        copy_name(offer, unit_type_name(design.tAlapTalalmany));
    } else if (naming == OfferName::GENERATED) {
        char generated[22] = {};
        default_design_name(design.tEredetiTulaj, design.tAlap, generated, draw(0, 1));
        copy_name(offer, std::string(generated) + " " + own);
    }
    // The product is formed in double and clamped before the cast, since converting a value beyond
    // int32 is undefined. A price of 1000 at 1.25 becomes 1250.
    offer.tAr = static_cast<int32_t>(std::clamp(static_cast<double>(offer.tAr) * multiplier, 0.0, 2147483647.0));
    game_log("Terv ara: %d", offer.tAr);
    apply_story_design_discount(slot);
}

// With no wish set, only a design without any of the four special traits passes. With a wish set,
// a matching trait is enough and other traits do not rule the design out. Story designs never
// pass.
bool candidate(const TervTipus& d, int kind, bool fighter, bool colony, bool terraformer, bool mobile)
{
    if (d.tTipus != kind || d.tStoryId != 0) return false;
    bool special = d.tVadasz || d.tKolonizalo || d.tTerraformalo || d.tUrbazisMozgathato;
    if (!fighter && !colony && !terraformer && !mobile) return !special;
    return (fighter && d.tVadasz) || (colony && d.tKolonizalo) || (terraformer && d.tTerraformalo) ||
           (mobile && d.tUrbazisMozgathato);
}

void normal_offer(int r)
{
    game_log("Uj trade terv lesz, rnd=%d, IdoSpSz=%d", r, IdoSpeed);
    int seller = draw(1, ProgramPlayers);
    int kind = draw(1, 2);
    int quantity = draw(1, 3);
    bool fighter = draw(1, 3) == 1;
    bool colony = draw(1, 10) == 1;
    bool terraformer = draw(1, 20) == 1;
    bool mobile = draw(1, 30) == 1;
    // Kind 2 is offered without traits. For kind 1 at most one survives, in the order mobile,
    // terraformer, colony, fighter, so candidate gets a single wish or none.
    if (kind == 2) fighter = colony = terraformer = mobile = false;
    if (mobile) {
        fighter = colony = terraformer = false;
        quantity = 1;
    } else if (terraformer) {
        colony = fighter = false;
    } else if (colony) {
        fighter = false;
    }
    int cheap_draw = draw(1, 3);
    // The cheap range of 70 to 120 percent needs a 1 here and a wish for neither colony nor
    // terraformer; otherwise 110 to 140 applies. A draw of 125 gives a multiplier of 1.25.
    int dear = !(cheap_draw == 1 && !colony && !terraformer);
    int m = dear ? draw(110, 140) : draw(70, 120);
    float multiplier = static_cast<float>(m) / 100.0f;
    // A fighter's price is for five units, as in market_price, so fighters are listed in whole
    // fives: a quantity of 3 becomes 15.
    if (fighter) quantity *= 5;
    // The search starts at design 41, so with a lower count the range of the draw below would be
    // empty.
    if (!empire_in_range(seller) || DesignCount[seller] < 41 || !Tervek[seller]) return;
    // At most 500 draws; the 500th ends the search without a design.
    int found = 0;
    for (int tries = 1; tries <= SEARCH_TRIES && !found; ++tries) {
        int d = draw(41, DesignCount[seller]);
        if (tries < SEARCH_TRIES && candidate(Tervek[seller][d], kind, fighter, colony, terraformer, mobile)) found = d;
    }
    if (!found) return;
    TervTipus& design = Tervek[seller][found];
    if (design.tTipus <= 0 || design.tUrbazis) return;
    game_log("TRADE: uj normal terv: %s, draga: %d, Ar: %d, szorzo=%d", design.tNev, dear, design.tAr,
             static_cast<int>(multiplier * 100.0f));
    make_offer(design, quantity, multiplier, OfferName::UNIT_TYPE);
}

// The invention every human player must have for a story design of the hull class.
int hull_requirement(int hull)
{
    // 0 stands for no requirement, because every_human_has accepts a number outside the invention
    // table.
    switch (hull) {
    case 4: return 2;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    case 9: return 8;
    case 10: return 9;
    case 11: return 10;
    case 20: return 145;
    case 21:
    case 23: return 146;
    case 22: return 147;
    default: return 0;
    }
}

bool every_human_has(int invention)
{
    if (invention < 1 || invention > INVENTIONS) return true;
    for (int e = 1; e <= ProgramPlayers && e <= MAX_EMPIRES; ++e)
        if (PlayerKi[e] == 1 && Talalmanyok[invention].rProjectAllapot[e] != STATE_DEVELOPED) return false;
    return true;
}

bool some_human_has(int invention)
{
    if (invention < 1 || invention > INVENTIONS) return false;
    for (int e = 1; e <= ProgramPlayers && e <= MAX_EMPIRES; ++e)
        if (PlayerKi[e] == 1 && Talalmanyok[invention].rProjectAllapot[e] == STATE_DEVELOPED) return true;
    return false;
}

// Lists one story design from the traders. Designs whose hull needs an invention some human lacks
// are passed over, and the first five tries also turn down hulls a human already has.
void story_offer()
{
    // Restarted before the search, so a search that finds nothing also waits the full 6000 to
    // 10000 time units.
    story_offer_countdown = draw(120, 200) * 50;
    for (int tries = 1; tries <= SEARCH_TRIES; ++tries) {
        int hull = 0;
        int id = pick_random_story_design(&hull);
        if (id == 0 || tries == SEARCH_TRIES) return;
        if (!every_human_has(hull_requirement(hull))) continue;
        bool known = hull >= 0 && hull <= HULL_CLASSES && some_human_has(HullClass[hull].unit_type);
        if (known && tries <= 5) continue;
        int slot = give_story_design(EMPIRE_TRADERS, id, 3);
        TervTipus* d = design_record(EMPIRE_TRADERS, slot);
        if (!d || slot <= 0) return;
        bool small = d->tAlapTalalmany < 5;
        int m = known ? draw(80, 120) : draw(110, 140);
        float multiplier = static_cast<float>(m) / 100.0f;
        game_log("TRADE: uj extra terv: %s, Ar: %d, nev_atiras=%d, szorzo=%d, float-os:%.4f", d->tNev, d->tAr, known,
                 static_cast<int>(multiplier * 100.0f), static_cast<double>(multiplier));
        // A known hull is listed under its unit type, a new small one under its own name, and a
        // new large one under a generated name plus its own. Small ones come in fives.
        make_offer(*d, small ? 5 : 1, multiplier,
                   known    ? OfferName::UNIT_TYPE
                   : !small ? OfferName::GENERATED
                            : OfferName::OWN);
        return;
    }
}

// The empire's highest-numbered planet that serves as its trade port; 0 none.
int last_trade_port(int empire)
{
    int found = 0;
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == empire && planet_takes_purchases(p)) found = p;
    return found;
}

bool has_active_trade_port(int empire)
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == empire && planet_is_trade_port(p)) return true;
    return false;
}

// Shifts later entries down so that the queue keeps its order and has no gaps. Entry i then holds
// the next purchase, so a loop that removes must not advance i.
void remove_purchase(int e, int i)
{
    for (int k = i; k + 1 < purchase_counts[e]; ++k) purchase_queues[e][k] = purchase_queues[e][k + 1];
    purchase_counts[e] -= 1;
}

// Checks that each open purchase still goes to a planet of its buyer. Otherwise it moves to
// another port while the buyer has an active one, or the price recorded in aAr is paid back; the
// units do not return to the market.
void redirect_or_refund()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        for (int i = 0; i < purchase_counts[e];) {
            MarketPurchase& p = purchase_queues[e][i];
            if (p.aBolygo >= 1 && p.aBolygo <= HanyBolygo && Bolygok[p.aBolygo].pTulaj == e) {
                ++i;
                continue;
            }
            // The developer's flag only widens the choice of planet: an empire without an
            // active trade port (and no cheat mode) gets its money back.
            int port = has_active_trade_port(e) ? last_trade_port(e) : 0;
            if (port > 0) {
                p.aBolygo = port;
                ++i;
                continue;
            }
            CHANGE_MONEY_LOGGED(e, 0, p.aAr);
            remove_purchase(e, i);
        }
}

void withdraw_old_offers()
{
    for (int i = 0; i < trade_market.count; ++i) {
        // Every slot in use ages, a sold-out or withdrawn one too: it only stays withdrawn.
        TervTipus& o = trade_market.offers[i];
        int32_t age = today() - game_date(o.tKamuBeadasiEv, o.tKamuBeadasiHonap, o.tKamuBeadasiNap, 0);
        // The draw is made only for offers past the age limit, by the short circuit of &&. A
        // higher IdoSpeed makes withdrawal more likely.
        if (age > 9000 && draw(0, 500) < IdoSpeed) {
            o.tTipus = -1;
            if (trade_screen_hooks.offer_withdrawn) trade_screen_hooks.offer_withdrawn(i);
        }
    }
}

} // namespace

TradeScreenHooks trade_screen_hooks = {};

int64_t market_price(const TervTipus& offer, int64_t count)
{
    // The product is 64-bit and the division comes last to lose less: 7 fighters at 33 cost 231 /
    // 5 = 46, where dividing first would give 42.
    int64_t total = count * static_cast<int64_t>(offer.tAr);
    return offer.tVadasz ? total / 5 : total;
}

bool planet_is_trade_port(int planet)
{
    if (planet < 1 || planet > HanyBolygo || planet >= PLANET_TABLE_SIZE) return false;
    // Kind 50 counts only when finished and active. The single-player cheat lets any planet in the
    // table pass. Ownership is not looked at, so callers must check it.
    return count_planet_objects(planet, 50, true) > 0 || single_player_cheat();
}

bool planet_takes_purchases(int planet)
{
    if (planet < 1 || planet > HanyBolygo || planet >= PLANET_TABLE_SIZE) return false;
    return planet_is_trade_port(planet) || (!multiplayer_game && debug_switches.trade_debug);
}

TervTipus* market_design_record(int number)
{
    if (number < 0 || number >= MARKET_SLOTS) return nullptr;
    return &trade_market.offers[number];
}

// Only sends the command; money, stock and queue change in market_purchase_command. Price and
// design are filled in here but worked out again there.
void send_market_purchase(int planet, int slot, int count)
{
    const TervTipus* offer = market_design_record(slot);
    if (!offer) return;
    MarketPurchase p = {};
    p.aBolygo = planet;
    p.aNapok = market_delivery_days;
    p.aHely = slot;
    p.aDarab = count;
    p.aAr = static_cast<int32_t>(std::clamp<int64_t>(market_price(*offer, count), 0, INT32_MAX));
    p.aTerv = *offer;
    Multi_Send(CMD_MARKET_PURCHASE, EN, {cmd_field(p)});
}

// All checks come before the first change, so a dropped command leaves money, stock and queue as
// they were.
void market_purchase_command()
{
    int e = 0;
    MarketPurchase p = {};
    if (!Multi_Get(CMD_MARKET_PURCHASE, &e, {get_field(p)})) return;
    if (!empire_in_range(e)) return drop(e, "no such empire");
    if (purchase_counts[e] >= PURCHASE_QUEUE_SIZE) return drop(e, "purchase queue full");
    game_log("Command arrived:  trade vetel erkezett   kitol: %d", e);
    if (p.aHely < 0 || p.aHely >= trade_market.count) return drop(e, "no such offer");
    const TervTipus& offer = trade_market.offers[p.aHely];
    if (offer.tTipus <= 0) return drop(e, "offer sold out");
    if (p.aDarab < 1 || p.aDarab > offer.tKamuDarab || p.aDarab > MAX_PURCHASE_UNITS)
        return drop(e, "count outside what is offered");
    if (!owns_planet(e, p.aBolygo)) return drop(e, "not the buyer's planet");
    if (!planet_takes_purchases(p.aBolygo)) return drop(e, "no active trade port");
    // What the sender claims about price, design and delivery is not taken: the offer says.
    int64_t price = market_price(offer, p.aDarab);
    if (price > INT32_MAX) return drop(e, "price out of range");
    if (available_money(e, 0) < static_cast<double>(price)) return drop(e, "not enough money");
    p.aAr = static_cast<int32_t>(price);
    // The delivery time comes from the buyer's machine, so it is brought into 20 to 39: 5 becomes
    // 20, 60 becomes 39. A 0 would be cleared from the queue by update_trade_market without a
    // delivery.
    p.aNapok = std::clamp(p.aNapok, DELIVERY_DAYS_MIN, DELIVERY_DAYS_MAX);
    // Copied while the offer still has its real tTipus; the sale below may set that to -1, and
    // deliver_purchase needs the type.
    p.aTerv = offer;
    CHANGE_MONEY_LOGGED(e, 0, -static_cast<double>(price));
    purchase_queues[e][purchase_counts[e]++] = p;
    TervTipus& live = trade_market.offers[p.aHely];
    live.tKamuDarab -= p.aDarab;
    if (live.tKamuDarab <= 0) live.tTipus = -1;
    if (e == EN && trade_screen_hooks.offer_bought) trade_screen_hooks.offer_bought(p.aHely);
}

void run_trade_commands() { dispatch_commands(CMD_MARKET_PURCHASE, CMD_MARKET_PURCHASE); }

namespace {
// The month's delivery days go out in the local player's purchases (command 81): drawn from a
// sequence of their own, so that the screens' cosmetic draws never change them.
platform::CrtSequence delivery_sequence;
} // namespace

// A purchase delivered today must be gone from the queue before redirect_or_refund runs, or it
// could be paid back as well. New offers are drawn only after that.
void update_trade_market()
{
    if (game_month != last_month_seen) {
        // The remainder is 0 to 19, so a sequence value of 47 gives 7 + 20 = 27 days.
        market_delivery_days = delivery_sequence.next() % 20 + 20;
        last_month_seen = game_month;
    }
    bool new_day = game_day != market_last_day;
    if (new_day) {
        market_last_day = game_day;
        for (int e = 1; e <= MAX_EMPIRES; ++e)
            for (int i = 0; i < purchase_counts[e]; ++i) {
                MarketPurchase& p = purchase_queues[e][i];
                // Delivers on the step from 1 to 0. The entry stays in the queue at 0 for the loop
                // below, so nothing shifts during the countdown.
                if (p.aNapok > 0 && --p.aNapok == 0) deliver_purchase(e, p);
            }
    }
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        for (int i = 0; i < purchase_counts[e];) {
            if (purchase_queues[e][i].aNapok == 0)
                remove_purchase(e, i);
            else
                ++i;
        }
    redirect_or_refund();

    // Free slots are those never used plus those freed again: with 10 in use and 3 of them freed,
    // 30 + 3 = 33.
    int free = MARKET_SLOTS - trade_market.count;
    for (int i = 0; i < trade_market.count; ++i) free += trade_market.offers[i].tTipus <= 0;
    // Runs on with a full market too; once below zero it waits for a free slot and a tick without
    // a normal offer.
    story_offer_countdown -= IdoSpeed;
    if (free > 0) {
        int r = draw(0, 2000);
        if (r < IdoSpeed)
            normal_offer(r);
        else if (story_offer_countdown < 0)
            story_offer();
    }
    if (new_day) withdraw_old_offers();
}

void deliver_purchase(int e, const MarketPurchase& purchase)
{
    if (!empire_in_range(e) || purchase.aBolygo < 1 || purchase.aBolygo > HanyBolygo) return;
    TervTipus design = purchase.aTerv;
    if (design.tTipus == 2) design.tEredetiTulaj = static_cast<int16_t>(e);
    // Reuses a matching design of the buyer from slot 41 up, the highest match winning; a new slot
    // is taken only when none matches.
    int k = 0;
    for (int d = 41; d <= DesignCount[e]; ++d)
        if (Tervek[e][d].tTipus >= 0 && compare_design_with_slot(e, d, design)) k = d;
    if (k == 0) {
        k = new_design(e, 0);
        if (k <= 0) return;
        store_design(e, design, k);
        Tervek[e][k].tLathato = 0;
        Tervek[e][k].tEltuntetniHaNincs = 1;
    }
    update_design_stats(e, k, false, false);
    const TervTipus& d = Tervek[e][k];
    int fleet = fleet_at_planet(purchase.aBolygo, 6.0f, true, true, false, false, 0);
    game_log("Vett cucc megerkezett, flotta: %d", fleet);
    register_produced_units(e, purchase.aBolygo, fleet, k, purchase.aDarab, 0, d.tTipus == 1, d.tTipus, d.tVadasz != 0,
                            d.tUrbazis != 0, d.tAlapTalalmany == 80, true);
    market_units_delivered[e] += purchase.aDarab;
    raise_story_special_event(19, e, k, purchase.aDarab, purchase.aBolygo, 0, 0, 0);
}

// Quantity and date are taken over as the design record holds them, so the caller must have set
// them. The price draw is made only when a slot was found.
void offer_second_hand(const TervTipus& design)
{
    int slot = free_offer_slot();
    if (slot < 0) return;
    TervTipus& offer = trade_market.offers[slot];
    offer = design;
    offer.tAr = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(design.tAr) * draw(110, 130) / 100, 0, INT32_MAX));
    apply_story_design_discount(slot);
}

// Lists design 3 of empire 1 as five units at half price, under the name of invention 5. The stamp
// also stays in that empire's own record.
void add_design_to_market()
{
    TervTipus* d = design_record(1, 3);
    if (!d) return;
    date_offer(*d, 5);
    int slot = free_offer_slot();
    if (slot < 0) return;
    TervTipus& offer = trade_market.offers[slot];
    offer = *d;
    copy_name(offer, unit_type_name(5));
    offer.tAr /= 2;
}

// Zero counts empty the queues, so old entries may stay in memory. The two -1 values make the next
// update count as a new month and a new day.
void reset_trade_state()
{
    reset_ticker();
    last_month_seen = -1;
    delivery_sequence = {};
    market_last_day = -1;
    for (int32_t& n : purchase_counts) n = 0;
    // A new game starts with an empty market, not with the offers of the game before.
    trade_market = TradeMarket{};
    if (trade_screen_hooks.market_reset) trade_screen_hooks.market_reset();
}

// Works on copies and takes them over only after the whole block has passed its checks, so a
// failed load leaves the running market unchanged. The order count, offers, purchase counts,
// queues, day is the stream's format.
bool serialise_trade_market(int mode)
{
    bool loading = mode == LOAD_MODE;
    int32_t count = trade_market.count;
    if (!serialise_block(&count, 4, mode)) return false;
    if (loading && (count < 0 || count > MARKET_SLOTS)) {
        fail_stream("market offer count %d outside 0..%d", count, MARKET_SLOTS);
        return false;
    }
    TervTipus offers[MARKET_SLOTS];
    std::memcpy(static_cast<void*>(offers), trade_market.offers, sizeof offers);
    if (count > 0 && !serialise_block(offers, count * static_cast<int>(sizeof(TervTipus)), mode)) return false;
    int32_t counts[19];
    std::memcpy(counts, purchase_counts, sizeof counts);
    if (!serialise_block(counts, static_cast<int>(sizeof counts), mode)) return false;
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        if (loading && (counts[e] < 0 || counts[e] > PURCHASE_QUEUE_SIZE)) {
            fail_stream("purchase count %d of empire %d outside 0..%d", counts[e], e, PURCHASE_QUEUE_SIZE);
            return false;
        }
    static MarketPurchase queues[19][PURCHASE_QUEUE_SIZE];
    std::memcpy(static_cast<void*>(queues), purchase_queues, sizeof queues);
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        if (counts[e] > 0 && !serialise_block(queues[e], counts[e] * static_cast<int>(sizeof(MarketPurchase)), mode))
            return false;
    int32_t day = market_last_day;
    if (!serialise_block(&day, 4, mode)) return false;
    if (!loading) return true;
    for (int i = 0; i < count; ++i)
        if (offers[i].tKamuDarab < 0) offers[i].tKamuDarab = 0;
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        for (int i = 0; i < counts[e]; ++i) {
            MarketPurchase& p = queues[e][i];
            if (p.aDarab < 1 || p.aDarab > MAX_PURCHASE_UNITS || p.aAr < 0 || p.aNapok < 0 ||
                p.aNapok > DELIVERY_DAYS_MAX) {
                fail_stream("purchase %d of empire %d malformed", i, e);
                return false;
            }
        }
    trade_market.count = count;
    std::memcpy(static_cast<void*>(trade_market.offers), offers, sizeof offers);
    for (int i = count; i < MARKET_SLOTS; ++i) trade_market.offers[i] = TervTipus{};
    std::memcpy(purchase_counts, counts, sizeof counts);
    // Row 0 is read with the others but not range-checked, so it gets a fixed value.
    purchase_counts[0] = 0;
    std::memcpy(static_cast<void*>(purchase_queues), queues, sizeof queues);
    market_last_day = day;
    return true;
}
