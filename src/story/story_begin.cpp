// The opening stories of a campaign: short episodes of its first years, each drawn by master
// story 401 and each ending itself. They act for the story empire (the local player's).
#include "story/story_modes.h"
#include "story/story_world.h"

#include "empire/diplomac.h"
#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "shell/routines.h"
#include "shell/strtab.h"
#include "shell/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Bound once as a reference, so the tests below read the current event state each time they are
// called. Each test looks at the event's flag before its data fields, because those fields
// describe something only for the event that is flagged.
const StoryEventData& ev = StoryEventFlags;
bool special(int type) { return ev.flags[EV_SPECIAL] && ev.SpecialType == type; }
bool counter_stopped(int32_t id) { return ev.flags[EV_COUNTER_STOPPED] && ev.StoppedCounter == id; }
bool answered(int message, int answer)
{
    return ev.flags[EV_MESSAGE_SELECTED] && ev.MessageId == message && ev.MessageAnswer == answer;
}
bool expired(int message) { return ev.flags[EV_MESSAGE_EXPIRED] && ev.MessageId == message; }
bool viewed(int message) { return ev.flags[EV_MESSAGE_VIEWED] && ev.MessageId == message; }
bool new_day() { return ev.flags[EV_NEW_DAY] != 0; }
int player() { return story_empire(); }
// A negative amount charges the player: story 9 pays its price this way.
void pay(int amount) { CHANGE_MONEY_LOGGED(player(), -1, amount); }
// The difficulty is forced into 1..4 before it becomes an index, so an out-of-range value takes
// the nearest end of the table. Difficulty 2 reads entry 1, which is 780 in troop_days.
int by_difficulty(const int (&table)[4]) { return table[std::clamp(Nehezseg, 1, 4) - 1]; }
// Gives an empty text for 0 or a number past the last planet, so the result of a failed planet
// search can be passed straight in. The pointer leads into the planet's own record, not to a copy.
const char* planet_name(int p) { return p >= 1 && p <= HanyBolygo ? Bolygok[p].pNev : ""; }
#define CHECK(condition) \
    if (!(condition)) story_check_failed("st_begin", __LINE__, #condition)

// ---- 22: reach the nearest candidate planet --------------------------------------------------

void story_22(bool setup)
{
    // Setup chooses the target among the planets with identifiers 500 to 500 + candidates - 1 and
    // marks it with identifier 221. Nothing else is remembered: later calls find the planet again
    // by that identifier. After setup the event tests below still run in the same call.
    if (setup) {
        CHECK(st_fSearch(-player(), 1) != 0);
        const int candidates = st_vGet(500);
        CHECK(candidates != 0);
        int best = 0, best_choice = 0, best_distance = 1000000;
        for (int c = 0; c < candidates; ++c) {
            int p = st_bSearch(500 + c, 1);
            CHECK(p != 0);
            if (Bolygok[p].pFelderites[player()] != 0) continue;
            int d = distance_to_empire_planets(p, -1);
            // The strict comparison keeps the first of equally near planets. The choice number is
            // kept along with the planet because it selects the text: candidate 0 uses string 1 of
            // group 29.
            if (d < best_distance) best = p, best_choice = c, best_distance = d;
        }
        CHECK(best != 0);
        st_bAddNewAzonosito(best, 221);
        post_message(CAMP == 2 ? 9221 : 221, 0);
        // Aliases are set after post_message, here and in the other stories; keep that order when
        // adding a message.
        set_message_alias_text(1, get_string_by_id(29, best_choice + 1).c_str());
    }
    const int p = st_bSearch(221, 1);
    if (!p) return;
    // This is true for a colony founded by any empire. The test for reached then separates the
    // player's own colony from a foreign one, and also accepts a player's fleet arriving at the
    // planet.
    bool colonised = special(10) && ev.SpecialData[2] == p;
    bool reached = (colonised && ev.SpecialData[1] == player()) ||
                   (ev.flags[EV_FLEET_ARRIVED] && ev.ArrivedTargetKind == TARGET_PLANET && ev.ArrivedTarget == p &&
                    fleet_in_use(ev.ArrivedFleet) && Flottak[ev.ArrivedFleet].fTulaj == player());
    if (reached) {
        // The message and the 20000 are given only while the planet is unowned or the player's. A
        // fleet that reaches a planet held by someone else ends the story without either.
        if (Bolygok[p].pTulaj == 0 || Bolygok[p].pTulaj == player()) {
            post_message(CAMP == 2 ? 9223 : 223, 0);
            CHANGE_MONEY_LOGGED(player(), -1, 20000);
            set_message_alias_text(1, Bolygok[p].pNev);
        }
        end_story(0, true);
    } else if (colonised) {
        // Another empire settled the planet first, so the story ends with no message and no
        // reward.
        end_story(0, true);
    }
}

// ---- 7: the troop order ---------------------------------------------------------------------

constexpr int TROOP_PRICE = 15000;
// Days allowed for the delivery, by difficulty 1 to 4. The offer message quotes the same entry
// that later starts counter 72.
const int troop_days[4] = {1000, 780, 630, 500};

// The player's known planet that produces and holds the most; the first keeps a tie.
int busiest_planet()
{
    int best = 0, best_score = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || Bolygok[p].pFelderites[player()] < 0) continue;
        int score = Bolygok[p].pTermelesKapacitas1 + BuildingUsed[p];
        // The test on best lets the first matching planet in even when its score is 0. The result
        // is 0 only if no planet matches, which story 7 checks.
        if (!best || score > best_score) best = p, best_score = score;
    }
    return best;
}

// Units of base 19 standing on the planet itself (a fleet at the planet is no delivery).
bool is_delivered_unit(const UnitEntry& u, int planet)
{
    // Units on a planet carry the negated planet number as their place, so planet 12 is matched by
    // -12. Free entries are passed over before their design is looked up.
    if (u.kTerv == ENTRY_FREE || u.place != -planet) return false;
    const TervTipus* t = design_record(place_owner(u.place), u.kTerv);
    return t && t->tTipus == 2 && t->tAlap == 19;
}

// Removes up to the wanted number, stack by stack. With 4 wanted and stacks of 3 and 5, it takes
// 3, then 1, and stops with 4 left in the second stack.
void take_delivered_units(int planet, int wanted)
{
    for (int i = 1; i <= TankokCount && wanted > 0; ++i) {
        // The entry is copied so that the place and design handed to TankDelete do not depend on
        // what that call does to the table.
        const UnitEntry u = Tankok[i];
        if (!is_delivered_unit(u, planet)) continue;
        int n = std::min(wanted, u.count);
        TankDelete(u.place, u.kTerv, n);
        wanted -= n;
    }
}

// Counter 71 delays the offer, message 72 asks, flag 71 marks an accepted order, and counter 72 is
// its deadline. A number such as 71 names a counter, a message, a flag, a value and an info line
// at once; these are reached by separate calls and must not be confused.
void story_7(bool setup)
{
    if (setup) {
        start_story_counter(71, 20);
        post_message(71, 0);
        clear_story_flag(71);
    }
    if (counter_stopped(71)) {
        int p = busiest_planet();
        CHECK(p != 0);
        // Identifier 73 fixes the delivery planet now, so the order stays with it even if another
        // planet becomes busier. Value 71 holds the number of units: 4 units at 15000 make the
        // quoted price 60000.
        st_bAddNewAzonosito(p, 73);
        set_story_value(71, 4);
        post_message(72, 150);
        set_message_alias_number(1, st_vGet(71));
        set_message_alias_number(2, TROOP_PRICE * st_vGet(71));
        set_message_alias_text(3, planet_name(p));
        set_message_alias_number(4, by_difficulty(troop_days));
    }
    if (answered(72, 2)) {
        start_story_counter(72, by_difficulty(troop_days));
        set_story_flag(71);
    }
    if (answered(72, 3) || expired(72)) end_story(0, true);
    if (new_day() && is_story_flag_set(71)) {
        const int p = st_bSearch(73, 1);
        // The line is removed and added again each day because it contains the days left.
        remove_story_game_info(71);
        add_story_game_info_text(71, {planet_name(p), story_counter_days_left(72)}, 1, -1);
        int held = 0;
        for (int i = 1; i <= TankokCount; ++i)
            if (p && is_delivered_unit(Tankok[i], p)) held += Tankok[i].count;
        story_log("Tankok szama: %d, kell: %d", held, st_vGet(71));
        if (p && held >= st_vGet(71)) {
            // Exactly the ordered number is taken and any surplus stays on the planet. Flag 71 is
            // cleared below so that the next day does not collect and pay a second time.
            take_delivered_units(p, st_vGet(71));
            stop_story_counter(72);
            pay(TROOP_PRICE * st_vGet(71));
            if (pick_planet_between_distances(80, 0))
                post_message(73, 0);
            else
                end_story(0, true);
            clear_story_flag(71);
            remove_story_game_info(71);
        }
    }
    // Accepting the follow-up message keeps the story alive until counter 73 runs out after 360
    // days; refusing it ends the story at once.
    if (answered(73, 2)) {
        add_story_game_info(73, 0, 0, 0, 1, -1);
        start_story_counter(73, 360);
        StoryAdat.DestroyerBuildFlag = 1;
    }
    if (answered(73, 3)) end_story(0, true);
    if (counter_stopped(72)) {
        post_message(74, 0);
        end_story(0, true);
    }
    if (counter_stopped(73)) {
        StoryAdat.DestroyerBuildFlag = 0;
        end_story(0, true);
    }
}

// ---- 8: a design on the market ------------------------------------------------------------

bool story_design_on_market()
{
    // An entry whose tTipus is not above 0 is no offer, even if it still carries story id 81.
    for (int i = 0; i < trade_market.count; ++i)
        if (trade_market.offers[i].tTipus > 0 && trade_market.offers[i].tStoryId == 81) return true;
    return false;
}

void story_8(bool setup)
{
    if (setup) {
        post_message(81, 0);
        // The pointer leads to the player's own design record, which is edited in place. The
        // market receives a copy further down, so the amount, date and price must be set before
        // that. The price is divided as a whole number: 1000 becomes 333.
        TervTipus* t = design_record(player(), give_story_design(player(), 81, 3));
        CHECK(t != nullptr);
        t->tKamuDarab = 3;
        t->tKamuBeadasiEv = game_year;
        t->tKamuBeadasiHonap = game_month;
        t->tKamuBeadasiNap = game_day;
        t->tAr /= 3;
        // A full market takes no more offers: the story then ends on its first day.
        if (trade_market.count < MARKET_SLOTS)
            trade_market.offers[trade_market.count++] = *t;
        else
            story_error("The market is full: no offer of story design 81");
        set_story_value(89, 0);
    }
    if (viewed(81)) add_story_game_info(81, 0, 0, 0, 1, -1);
    // The story ends once no offer with id 81 remains, whatever removed it.
    if (new_day() && !story_design_on_market()) {
        post_message(82, 0);
        end_story(0, true);
    }
    // Value 89 goes from 0 to 1 on the first matching event, so message 83 is posted once even if
    // the player takes more than one piece.
    if (special(19) && ev.SpecialData[1] == player() && st_vGet(89) == 0) {
        const TervTipus* bought = design_record(player(), ev.SpecialData[2]);
        if (bought && bought->tStoryId == 81) {
            post_message(83, 0);
            set_story_value(89, 1);
        }
    }
}

// ---- 9: the trade agreement ---------------------------------------------------------------

void offer_trade(int message)
{
    post_message(message, 120);
    // offer_trade reads the price and the empire from values 91 and 92, so both must be stored
    // before it is called. The clamp keeps the name index within 0..18.
    set_message_alias_text(1, empire_names[std::clamp(st_vGet(92), 0, 18)].c_str());
    set_message_alias_number(2, st_vGet(91));
}

// There are two rounds. In message 91 answer 2 accepts, 3 postpones by 300 days and 4 refuses.
// Message 92 repeats the offer, and there both 3 and 4 refuse. Letting either message expire also
// ends the story.
void story_9(bool setup)
{
    if (setup) {
        int e = pick_random_known_other_empire(0, 0, 0);
        CHECK(!Viszony[player()][e].vTradeAgreement);
        set_story_value(91, 1000);
        set_story_value(92, e);
        offer_trade(91);
    }
    // Read after setup, so the first call already sees the empire just stored.
    const int e = st_vGet(92);
    if (counter_stopped(91)) {
        // The empire was chosen up to one postponement earlier, so its existence is checked again
        // before the offer is repeated.
        CHECK(e >= 1 && e <= 18 && BirodalomEl[e]);
        offer_trade(92);
    }
    if (answered(91, 2) || answered(92, 2)) {
        pay(-st_vGet(91));
        // The agreement is stored once for each direction, and both entries must change together.
        Viszony[player()][e].vTradeAgreement = 1;
        Viszony[e][player()].vTradeAgreement = 1;
        // The negated empire number asks for a random planet of that empire. A result of 0 means
        // it has none, and the building is then left out while the agreement still stands.
        if (int p = st_bSearch(-e, 1)) build_on_planet_checked(p, 48, true, 0, -1, -1);
        add_relation(player(), e, 20);
        end_story(0, true);
    }
    if (answered(91, 3)) start_story_counter(91, 300);
    if (answered(91, 4) || answered(92, 3) || answered(92, 4) || expired(91) || expired(92)) end_story(0, true);
}

// ---- 10: grow the new colony --------------------------------------------------------------

const int offer_days[4] = {2000, 1600, 1200, 1000};
// Days the new colony has to reach its population. The target is in thousands: at difficulty 3 the
// entry 8 means 8000 inhabitants, while the message is given the plain 8.
constexpr int GROW_DAYS = 1080;
const int grow_thousands[4] = {5, 7, 8, 10};

bool player_has_colony_ship()
{
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        // The fleet is confirmed to be in use before its owner is read; the order of these tests
        // matters.
        if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj != player()) continue;
        const TervTipus* t = design_record(player(), s.design);
        if (t && t->tKolonizalo) return true;
    }
    return false;
}

// Clears its three info lines first, so at most one is on show afterwards. With planet 0 it only
// clears.
void show_colony_time(int p)
{
    for (int32_t id : {101, 102, 105}) remove_story_game_info(id);
    if (!p) return;
    if (!pick_random_building_on_planet(p, 1)) {
        add_story_game_info_text(105, {planet_name(p)}, 1, -1);
        return;
    }
    int d = story_counter_days_left(101);
    // Above 30 days the time is given in months, rounded up: 31 days gives 60 / 30 = 2, and 61
    // gives 3. With one day or less left no line is shown.
    if (d > 30)
        add_story_game_info_text(101, {(d + 29) / 30, planet_name(p)}, 1, -1);
    else if (d > 1)
        add_story_game_info_text(102, {d, planet_name(p)}, 1, -1);
}

// Runs in two phases told apart by value 101: 0 while waiting for a colony under counter 109, 1
// while the colony grows under counter 101. Values 102 and 103 record that messages 101 and 111
// were read, and the info lines wait for that.
void story_10(bool setup)
{
    if (setup) {
        // A player with three or more planets gets no offer. The return keeps the rest of the
        // function from acting on a story that has just ended.
        if (BirodalomHanyBolygo[player()] >= 3) {
            end_story(0, true);
            return;
        }
        start_story_counter(109, by_difficulty(offer_days));
        set_story_value(101, 0);
        set_story_value(102, 0);
        post_message(111, 0);
        set_story_value(103, 0);
    }
    if (viewed(111)) set_story_value(103, 1);
    if (counter_stopped(109)) {
        post_message(113, 0);
        end_story(0, true);
    }
    // Value 101 lets just the first colony count; later ones do not move the identifier or restart
    // the counter.
    if (special(10) && ev.SpecialData[1] == player() && st_vGet(101) == 0) {
        stop_story_counter(109);
        st_bAddNewAzonosito(ev.SpecialData[2], 101);
        start_story_counter(101, GROW_DAYS);
        post_message(101, 0);
        set_message_alias_text(1, planet_name(ev.SpecialData[2]));
        set_message_alias_number(2, by_difficulty(grow_thousands));
        add_planet_info_string(101, -1);
        set_story_value(101, 1);
        remove_story_game_info(103);
    }
    if (viewed(101)) set_story_value(102, 1);
    const int p = st_vGet(101) != 0 ? st_bSearch(101, 1) : 0;
    if (viewed(101) || (new_day() && st_vGet(102) != 0)) show_colony_time(p);
    const bool grown_out = counter_stopped(101);
    // The population is tested daily while time remains and once more when the counter runs out,
    // so a colony that reaches its target at the very end still wins.
    if (p && ((new_day() && story_counter_days_left(101) > 0) || grown_out)) {
        if (Bolygok[p].pLakossag >= by_difficulty(grow_thousands) * 1000) {
            // Each full 90 days left adds 5000 to the base of 20000. With 400 days left, 400 / 90
            // gives 4, so the reward is 40000 and the message is given 40.
            int reward = story_counter_days_left(101) / 90 * 5000 + 20000;
            post_message(102, 0);
            pay(reward);
            set_message_alias_number(1, reward / 1000);
            end_story(0, true);
        } else if (grown_out) {
            post_message(104, 0);
            end_story(0, true);
        }
    }
    // The story may have been ended by a branch above. Without this test the daily part would put
    // info lines back for a finished story.
    if (!new_day() || !is_story_active(10, false)) return;
    // The colony is gone or has changed owner. An invitation the player has not read yet is
    // withdrawn, as it would speak of a lost planet.
    if (st_vGet(101) != 0 && (!p || Bolygok[p].pTulaj != player())) {
        if (st_vGet(102) == 0) remove_story_message(101);
        end_story(0, true);
    } else if (st_vGet(103) != 0) {
        if (st_vGet(101) != 0) {
            remove_story_game_info(103);
            remove_story_game_info(104);
        } else {
            bool ship = player_has_colony_ship();
            remove_story_game_info(ship ? 103 : 104);
            add_story_game_info(ship ? 104 : 103, 0, 0, 0, 1, -1);
        }
    }
}

// ---- 11: found a colony in time ----------------------------------------------------------

void story_11(bool setup)
{
    if (setup) post_message(111, 90);
    // The 920 days start when the message is read, not when it is posted. Left unread, it expires
    // and ends the story.
    if (viewed(111)) {
        start_story_counter(111, 920);
        set_story_value(111, 1);
    }
    if (expired(111)) end_story(0, true);
    if (special(10) && ev.SpecialData[1] == player() && st_vGet(111) != 0) {
        post_message(112, 0);
        raise_global_morale(30);
        end_story(0, true);
    }
    if (counter_stopped(111)) {
        post_message(113, 0);
        end_story(0, true);
    }
}

// ---- 23: the elusive fleet and its escort --------------------------------------------------

const int elusive_speed[4] = {6, 7, 7, 8};

// Squared distance of the whole-number coordinate differences.
int whole_distance2(float ax, float ay, float bx, float by)
{
    // The differences are truncated toward zero, not the coordinates: 3.9 and -4.9 become 3 and
    // -4, giving 25. Callers must compare the result with squared limits.
    int dx = static_cast<int>(ax - bx), dy = static_cast<int>(ay - by);
    return dx * dx + dy * dy;
}

// Off, away from (x, y), 30 units on at an angle turned by up to 50 degrees.
void flee_from(int fleet, float x, float y)
{
    const FleetRecord& f = Flottak[fleet];
    double dx = f.fX - x, dy = f.fY - y;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len < 0.1) dx = 0.05, len = 0.1;
    // Rounding could leave dx slightly larger than len, and the arcsine is defined only for ratios
    // from -1 to 1.
    dx = std::clamp(dx, -len, len);
    // A quarter turn minus the arcsine is the arccosine, which covers just the upper half circle;
    // a negative dy mirrors it into the lower half. For dx 0 and dy -5 the angle becomes 6.283 -
    // 1.571 = 4.712, straight along negative y.
    double a = 1.5707963267948966 - det_asin(dx / len);
    if (dy < 0) a = 6.283 - a;
    a += RANDOM_RANGE_LOGGED(5, -50, 50) * 3.1415 / 180;
    // The offset from the pursuer is added again before the 30 units. A fleet at x 100 chased from
    // x 94 on the same y, with no random turn, heads for 100 + 6 + 30 = 136.
    order_fleet_move(fleet, MOVE_GO, TARGET_POINT, static_cast<float>(f.fX + dx + 30 * det_cos(a)),
                     static_cast<float>(f.fY + dy + 30 * det_sin(a)));
}

void roam(int fleet)
{
    const FleetRecord& f = Flottak[fleet];
    int planet = 0, planet_d = 1000000, chaser = 0, chaser_d = 1000000;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || !planet_known(p)) continue;
        int d = whole_distance2(f.fX, f.fY, Bolygok[p].px, Bolygok[p].py);
        if (d < planet_d) planet = p, planet_d = d;
    }
    for (int e = 1; e <= FleetCount; ++e) {
        if (!fleet_in_use(e) || Flottak[e].fTulaj != player()) continue;
        int d = whole_distance2(f.fX, f.fY, Flottak[e].fX, Flottak[e].fY);
        if (d < chaser_d) chaser = e, chaser_d = d;
    }
    CHECK(planet != 0);
    // The limits are squares: a player's fleet within 12 units is fled from first. Otherwise the
    // fleet heads for the nearest known planet of the player while that is 10 or more away, and
    // turns off when closer. This keeps it moving around the player's space.
    if (chaser && chaser_d <= 144)
        flee_from(fleet, Flottak[chaser].fX, Flottak[chaser].fY);
    else if (planet_d >= 100)
        order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
    else
        flee_from(fleet, Bolygok[planet].px, Bolygok[planet].py);
}

// Requires both that the fleet has a slot in the battle that ended and that no fleet with the
// identifier is found any more, so a loss outside that battle does not count.
bool war_ended_without(int32_t id)
{
    return ev.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(id) > 0 && !st_fSearch(id, 1);
}

// Value 232 is 1 while the fleet is steered daily by roam. Counter 231 brings in the escort, fleet
// 232, and sets value 231. Steering stops when the escort arrives or is destroyed, and the story
// ends when fleet 231 is destroyed or special event 16 names it.
void story_23(bool setup)
{
    if (setup) {
        int f = create_story_fleet(get_string_by_id(5, 231).c_str(), 9, 231,
                                   static_cast<float>(by_difficulty(elusive_speed)), 1, 0);
        add_units_to_story_fleet(231, 3, 2);
        post_message(231, 0);
        // Higher difficulty delays the escort: 200 days at difficulty 1, 240 at 2 and 320 at 4.
        start_story_counter(231, std::clamp(Nehezseg, 1, 4) * 40 + 160);
        if (f) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(StoryFleetPlacement.planet), 0);
        set_story_value(232, 1);
    }
    if (new_day() && st_vGet(232) != 0) {
        int f = st_fSearch(231, 0);
        CHECK(f != 0);
        roam(f);
    }
    if (counter_stopped(231)) {
        int f = st_fSearch(231, 0);
        CHECK(f != 0);
        int escort = create_story_fleet(get_string_by_id(5, 232).c_str(), 9, 232, 0, 2, st_bSearch(-player(), 0));
        add_units_to_story_fleet(232, 3, 3);
        add_units_to_story_fleet(232, 2, 5);
        if (escort) order_fleet_move(escort, MOVE_GO, TARGET_FLEET, static_cast<float>(f), 0);
        set_story_value(231, 1);
    }
    if (fleet_arrived_at_fleet_matches(232, 231)) {
        // The escort takes over identifier 231, so the later battle and special event tests need
        // to look for just one number.
        if (int escort = st_fSearch(232, 1)) Flottak[escort].fAzonosito = 231;
        int f = st_fSearch(231, 0);
        CHECK(f != 0);
        Flottak[f].fAbszolutSebesseg = 0;
        std::snprintf(Flottak[f].fNev, sizeof Flottak[f].fNev, "%s", get_string_by_id(5, 231).c_str());
        post_message(232, 0);
        set_fleet_wandering(231);
        set_story_value(232, 0);
    }
    if (war_ended_without(232)) {
        post_message(236, 0);
        set_fleet_wandering(231);
        set_story_value(232, 0);
    }
    if (war_ended_without(231)) {
        // Value 231 stays set once the escort has been sent, even if the escort fell first. The
        // full 25000 is therefore paid only for a kill before counter 231 ran out; afterwards it
        // is 14000.
        bool escorted = st_vGet(231) != 0;
        post_message(escorted ? 233 : 234, 0);
        pay(escorted ? 14000 : 25000);
        end_story(0, true);
    }
    if (special(16) && ev.SpecialData[1] == 231) {
        post_message(235, 0);
        end_story(0, true);
    }
}

// ---- 24: the stranded friendly ship -------------------------------------------------------

constexpr uint8_t STRANDED_FLAGS = fBarat | fNeveLatszik | fMindigLathato;

// The Traders' convoy fleet nearest the player's planets; 0 none.
int nearest_convoy(int& distance)
{
    int best = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        const FleetRecord& r = Flottak[f];
        if (!fleet_in_use(f) || r.fTulaj != 9 || r.fAzonosito < 10000 || r.fAzonosito > 11000 || (r.flags & fHidden))
            continue;
        int d = fleet_distance_to_empire_planets(f, -1);
        // The first match is accepted whatever distance held on entry. If nothing matches,
        // distance is left untouched, so the caller must test the returned fleet first.
        if (!best || d < distance) best = f, distance = d;
    }
    return best;
}

void story_24(bool setup)
{
    if (setup) start_story_counter(241, 10);
    if (counter_stopped(241)) {
        int distance = 0, f = nearest_convoy(distance);
        if (f && distance < 80) {
            FleetRecord& r = Flottak[f];
            // The identifier and destination are saved before they are overwritten, because the
            // end of the story restores both. The destination is kept as a planet number, which
            // planet orders carry in the x coordinate.
            set_story_value(241, r.fAzonosito);
            set_story_value(242, static_cast<int>(r.fCelX));
            r.fAzonosito = 241;
            r.display_flags |= STRANDED_FLAGS;
            order_fleet_move(f, 0, 0, 0, 0);
            post_message(241, 0);
            set_message_alias_text(1, r.fNev);
            start_story_counter(242, 400);
        } else {
            // No convoy within 80 units: the search is repeated after another 10 days, for as long
            // as it takes.
            start_story_counter(241, 10);
        }
    }
    // The arriving fleet must still be in use before its owner is read. If help and the end of
    // counter 242 fall in the same call, help wins, since it is tested first below.
    const bool helped = fleet_arrived_at_fleet_matches(0, 241) && fleet_in_use(ev.ArrivedFleet) &&
                        Flottak[ev.ArrivedFleet].fTulaj == player();
    const bool lost = counter_stopped(242);
    if (!helped && !lost) return;
    int f = st_fSearch(241, 0);
    CHECK(f != 0);
    FleetRecord& r = Flottak[f];
    // The saved identifier lies between 10000 and 11000, so it fits the 16-bit field.
    r.fAzonosito = static_cast<int16_t>(st_vGet(241));
    r.display_flags &= static_cast<uint8_t>(~STRANDED_FLAGS);
    order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(st_vGet(242)), 0);
    if (helped) {
        // The helper's order is replaced too, so it does not go on following the convoy that now
        // resumes its journey.
        order_fleet_move(ev.ArrivedFleet, 0, 0, 0, 0);
        stop_story_counter(242);
        post_message(242, 0);
        pay(4000);
    } else {
        post_message(243, 0);
    }
    set_message_alias_text(1, r.fNev);
    end_story(0, true);
}

} // namespace

// Pairs each story number with its function. A new story function needs a row here to be run, and
// the number must match the one it uses for itself, as story 10 does in is_story_active.
const StoryBlockTable opening_blocks = {
    {7, story_7}, {8, story_8}, {9, story_9}, {10, story_10}, {11, story_11}, {22, story_22}, {23, story_23}, {24, story_24},
};

void run_opening_stories()
{
    // The script blocks run before the functions in the table, so keep this order if a script and
    // a function share values.
    run_story_blocks(story_scripts[SCRIPT_OPENING]);
    run_story_blocks(opening_blocks);
}
