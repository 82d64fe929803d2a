// The second set of random stories: offers of special ships that the player cannot build, each
// giving its bonus in the battles its ship fights. They act for the story empire.
#include "story/story_modes.h"
#include "story/story_world.h"

#include "audio/mpeg.h"
#include "empire/diplomac.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/empires.h"
#include "gamestate/infos.h"
#include "gamestate/fleets.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/notices.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Bound by reference, so the helpers below see the flags of whichever event is being handled at
// the moment they are called.
const StoryEventData& ev = StoryEventFlags;
int player() { return story_empire(); }
// A stopped counter is an event like the others: the flag says that one ran out and StoppedCounter
// says which, so both must be compared.
bool counter_stopped(int32_t id) { return ev.flags[EV_COUNTER_STOPPED] && ev.StoppedCounter == id; }
bool answered(int message, int answer)
{
    return ev.flags[EV_MESSAGE_SELECTED] && ev.MessageId == message && ev.MessageAnswer == answer;
}
bool expired(int message) { return ev.flags[EV_MESSAGE_EXPIRED] && ev.MessageId == message; }
bool message_event(int message) { return ev.flags[EV_MESSAGE_EVENT] && ev.MessageId == message; }

// ---- design removal --------------------------------------------------------------------------

// The star map asks (special event 25) instead of refitting a fleet to a design that cannot be
// built: the special ships of an offer leave that fleet, the design stays.
void remove_offer_design_from_fleet()
{
    if (!ev.flags[EV_SPECIAL] || ev.SpecialType != 25) return;
    const int fleet = ev.SpecialData[1];
    if (!fleet_in_use(fleet)) return;
    // The record is looked up under the owner of the fleet, because design numbers are counted per
    // empire and the same number means another design elsewhere.
    const TervTipus* t = design_record(Flottak[fleet].fTulaj, ev.SpecialData[2]);
    // Story ids of an offer are its story number times ten plus a digit, so the whole-number
    // division brings 2271 back to 227. Designs outside 220 to 229 are left alone.
    if (t && t->tStoryId / 10 >= 220 && t->tStoryId / 10 <= 229) delete_design(player(), ev.SpecialData[2], fleet, true);
}

// ---- ship offers 220-229 ---------------------------------------------------------------------

enum class OfferKind {
    Repeated, // put off: asked again after the repeat days; refused or expired: ends
    Single,   // one message, no price: put off or expired ends it
    Hunted,   // always offered; refused or expired: pirates hunt the player
};

struct ShipOffer {
    // Base of the offer's ids. Times ten it is the first message and the fleet; plus one is the
    // repeated message, its counter and the design looked for in battles; plus nine is the waiting
    // counter and the value that marks acceptance. Story 220 thus uses 2200, 2201 and 2209.
    int story;
    OfferKind kind;
    int first_lo, first_hi; // days until the first offer
    int invention;          // must be developed first; 0 none
    int divisor, threshold; // offered when the player's ship attack / divisor exceeds the threshold
    int recheck, repeat;    // days
    int price;
    int hit_bonus, damage_bonus;
};

// Each row needs a matching offer_block entry in second_random_blocks to be run. Rows with price 0
// are gifts, and a row with divisor 0 must be Hunted, since that kind returns before the division.
const ShipOffer ship_offers[] = {
    {220, OfferKind::Repeated, 500, 1000, 7, 3, 2020, 500, 360, 80000, 0, 20},
    {221, OfferKind::Repeated, 500, 1000, 8, 3, 2520, 500, 360, 200000, 10, 0},
    {222, OfferKind::Single, 500, 1000, 4, 3, 1020, 500, 0, 0, 0, 0},
    {223, OfferKind::Repeated, 2000, 3000, 0, 3, 720, 50, 360, 27000, 0, 5},
    {224, OfferKind::Repeated, 500, 1000, 8, 3, 1520, 500, 360, 230000, 0, 12},
    {226, OfferKind::Single, 2500, 3500, 0, 2, 520, 50, 0, 0, 10, 10},
    {227, OfferKind::Hunted, 1500, 2000, 0, 0, 0, 0, 60, 10000, 0, 0},
    {228, OfferKind::Repeated, 500, 1000, 6, 3, 250, 500, 360, 24000, 12, 0},
    {229, OfferKind::Repeated, 500, 1000, 9, 2, 3520, 500, 360, 250000, 16, 10},
};

// Time limit in days on both the first and the repeated message; when it runs out, the offer
// counts as refused.
constexpr int OFFER_DAYS = 160;
constexpr int HUNTER_OWNER = 10;

// Decides whether the waiting offer may be posted now. On a failure ship_offer starts the waiting
// counter again with the recheck days, so the test is repeated until it passes.
bool offer_test_passes(const ShipOffer& o)
{
    if (o.kind == OfferKind::Hunted) return true;
    if (o.invention && Talalmanyok[o.invention].rProjectAllapot[player()] != STATE_DEVELOPED) return false;
    // The comparison is strict. For story 220, a total attack of 6060 divided by 3 gives 2020,
    // which does not exceed the threshold of 2020, so the offer waits.
    return total_own_ship_attack() / o.divisor > o.threshold;
}

// Carries out an acceptance: takes the price, creates the fleet under the story id, sends it to
// the planet noted in StoryFleetPlacement and marks the offer as accepted.
void give_offered_fleet(const ShipOffer& o)
{
    const int32_t id = o.story * 10;
    if (o.price) CHANGE_MONEY_LOGGED(player(), -1, -o.price);
    int f = create_story_fleet(get_string_by_id(5, id).c_str(), player(), id, 0, 1, 0);
    if (f) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(StoryFleetPlacement.planet), 0);
    // Once the id is cleared, the fleet is no longer found by it; ship_offer later looks for the
    // ship by its design, n + 1.
    clear_fleet_story_id(id);
    // The accepted mark. Without it the battle check in ship_offer would find no ship before the
    // sale and end the story too early.
    set_story_value(id + 9, 1);
}

// Fleet 2270 goes for the player's nearest fleet; none left to hunt, or the hunter gone: the end.
void hunt()
{
    const int f = st_fSearch(2270, 1);
    if (!f) {
        end_story(0, true);
    } else if (int target = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player())) {
        order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(target), 0);
    } else {
        set_fleet_wandering(2270);
        end_story(0, true);
    }
    // Counter 2272 brings ship_offer back here after four days for the next choice of target.
    start_story_counter(2272, 4);
}

// Runs one offer from its table row. It is called for every event and keeps no state of its own:
// progress lives in the counters, the message answers and the story value n + 9. The steps are
// independent tests, so several may be passed over before one matches the event.
void ship_offer(const ShipOffer& o, bool setup)
{
    const int32_t n = o.story * 10, first = n, repeat = n + 1, wait = n + 9;
    if (setup) {
        // Story 223, for example, waits between 2000 and 3000 days before its conditions are
        // tested for the first time.
        start_story_counter(wait, RANDOM_RANGE_LOGGED(5, o.first_lo, o.first_hi));
        set_story_value(wait, 0);
    }
    if (counter_stopped(wait)) {
        if (offer_test_passes(o))
            post_message(first, OFFER_DAYS);
        else
            start_story_counter(wait, o.recheck);
    }
    // The answer numbers differ by kind: 2 accepts in all of them, but 3 refuses a Single offer
    // and puts the others off, which use 4 for refusing.
    const bool single = o.kind == OfferKind::Single;
    // Both messages start the same counter when put off, so the offer can come back any number of
    // times until it is accepted, refused or left to expire.
    if (!single && (answered(first, 3) || answered(repeat, 3))) start_story_counter(repeat, o.repeat);
    if (!single && counter_stopped(repeat)) post_message(repeat, OFFER_DAYS);
    if (answered(first, 2) || answered(repeat, 2)) give_offered_fleet(o);
    const bool refused = single ? answered(first, 3) || expired(first)
                                : answered(first, 4) || answered(repeat, 4) || expired(first) || expired(repeat);
    // Refusing the Hunted offer does not end the story. The pirate fleet gets id 2270, which hunt
    // searches for, and the first target is given at once rather than after the first counter.
    if (refused && o.kind == OfferKind::Hunted) {
        create_story_fleet(get_string_by_id(5, 2270).c_str(), HUNTER_OWNER, 2270, 0, 1, 0);
        hunt();
    } else if (refused) {
        end_story(0, true);
    }
    if (o.kind == OfferKind::Hunted && counter_stopped(2272)) hunt();
    // Tested as a space battle is about to start, and only after acceptance. If no fleet with the
    // design remains, the story ends here, so a lost ship is noticed at the next battle and not
    // when it is destroyed.
    if (ev.flags[EV_SPACE_WAR_STARTING] && st_vGet(wait) != 0) {
        const int ship = find_fleet_with_design(player(), n + 1);
        if (!ship) {
            end_story(0, true);
        } else if (space_war_start_has_fleet(ship)) {
            // The bonuses are added rather than assigned, so ships from several offers in one
            // battle count together: 221 and 228 give 10 + 12 = 22 to hitting.
            StoryAdat.BattleHitBonus += o.hit_bonus;
            StoryAdat.BattleDamageBonus += o.damage_bonus;
        }
    }
}

// Turns a table row into a function with the signature the block table wants. A story number
// without a row does nothing.
template <int Story>
void offer_block(bool setup)
{
    for (const ShipOffer& o : ship_offers)
        if (o.story == Story) return ship_offer(o, setup);
}

// Started only from outside; it has nothing to do and never ends by itself.
void story_225(bool) {}


// ---- empire events 232-238 -------------------------------------------------------------------

#define CHECK(condition, line, text)                                                                                   \
    if (!(condition)) story_check_failed("st_brnd", line, text)

bool new_day() { return ev.flags[EV_NEW_DAY] != 0; }
// Ends the running story with the finished record, which population_cut later checks for its twin.
// Use drop instead when the conditions to start were not met.
void finish() { end_story(0, true); }
// Ended without the finished record: the story may come again.
void drop() { end_story(0, false); }
// Limit 0 is the default. Stories that react to an expired message pass a number of days.
void post(int id, int limit = 0)
{
    post_message(id, limit);
    story_log("Post message %d", id);
}
// Planets are numbered from 1, so 0, the result of a failed search, gives an empty text instead of
// reading the table.
const char* planet_name(int p) { return p >= 1 && p <= HanyBolygo ? Bolygok[p].pNev : ""; }
int own_planet_count() { return BirodalomHanyBolygo[std::clamp(player(), 0, 18)]; }

// 232: a few planets come to the player's maps; a large empire's own ones too.
void story_232(bool)
{
    const int e = player();
    int count = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        // With more than 50 planets the owner is not looked at at all; otherwise only planets with
        // owner 0 qualify. Planets already explored are skipped in both cases, so the count covers
        // just new ones and no message is posted when nothing was gained.
        if (!(own_planet_count() > 50 || Bolygok[p].pTulaj == 0) || Bolygok[p].pFelderites[e] != 0) continue;
        if (RANDOM_RANGE_LOGGED(5, 0, 2) == 0) {
            Bolygok[p].pFelderites[e] = 1;
            ++count;
        }
    }
    if (count > 0) post(2320);
    end_story(0, true);
}

// 233: the three most productive planets carry a mark that costs morale for three years.
void planets_233(void (*act)(int planet))
{
    for (int32_t id = 2330; id <= 2332; ++id)
        if (int p = st_bSearch(id, 1)) act(p);
}

void story_233(bool setup)
{
    if (setup) {
        const int* best = find_top_production_planets();
        // No finished record here, so the story can come again when there are planets to choose.
        if (!best) return drop();
        // The texts for the message are set after it is posted, here and in the other stories;
        // keep that order when adding a message.
        post(2330, 100);
        for (int j = 0; j < 3; ++j) {
            CHECK(best[j] > 0, 926, "best[j]>0");
            // The ids 2330 to 2332 stay with the planets so that the end of the term, long after
            // the setup, reaches the same three.
            st_bAddNewAzonosito(best[j], 2330 + j);
            set_message_alias_text(j + 1, planet_name(best[j]));
        }
    }
    if (answered(2330, 2)) {
        // The mark and the loss of 20 morale are undone together when counter 2331 stops after
        // 1080 days, three years of 360. Change both places alike, or the planets keep a lasting
        // difference.
        planets_233([](int p) {
            BolygoInfoAdd(p, 2331, true);
            raise_planet_morale(p, -20);
        });
        start_story_counter(2331, 1080);
    }
    if (answered(2330, 3) || expired(2330)) end_story(0, true);
    if (counter_stopped(2331)) {
        post(2331);
        planets_233([](int p) {
            BolygoInfoRemove(p, 2331, false);
            raise_planet_morale(p, 20);
        });
        end_story(0, true);
    }
}

// 234 and 235: the player chooses how many people to lose; the fewer kept, the greater the reward.
struct PopulationCut {
    int story, other;
    // The share of people kept, not lost; the answer number minus 2 is the index.
    float factor[3]; // answers 2, 3, 4
};
const PopulationCut population_cuts[] = {
    {234, 235, {0.9f, 0.8f, 0.7f}},
    {235, 234, {0.85f, 0.75f, 0.65f}},
};

// 235's reinforcements grow with the people lost: more ships, and better ones.
void reinforcement_fleet(int n, int lost)
{
    // The base number, 3 or 6, grows by one for each full 140000 lost.
    n += lost / 140000;
    static const int brackets[] = {7, 15, 30, 50, 80, 140};
    // After the loop k is the number of brackets exceeded and lo the last of them, in thousands. A
    // loss of 40000 passes 7, 15 and 30, so k is 3, lo is 30 and hi is 50. Past the last bracket,
    // hi is 280.
    int k = 0, lo = 0;
    while (k < static_cast<int>(std::size(brackets)) && lost > brackets[k] * 1000) lo = brackets[k++];
    const int hi = k < static_cast<int>(std::size(brackets)) ? brackets[k] : 280;
    // The further the loss is into its bracket, the more ships are of the better design. With
    // 40000 lost and n = 3: 10000 / 20 = 500, times 3 / 1000 gives a = 1 and b = 2. Dividing
    // before multiplying keeps the product small, and the clamp covers losses above 280000.
    const int a = std::clamp((lost - lo * 1000) / (hi - lo) * n / 1000, 0, n), b = n - a;
    // One entry for each k from 0 to 6, so a new bracket needs another entry here and one more
    // ship design.
    static const int ground[] = {901, 901, 902, 902, 903, 903, 903};
    post(2351);
    const int f = create_story_fleet(get_string_by_id(5, 2351).c_str(), player(), 0, 0, 1, 0);
    if (!f) return;
    order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(StoryFleetPlacement.planet), 0);
    // The fleet was created with story id 0, so it is addressed by its own number with the sign
    // turned, where story 236 passes an id. At a bracket's top all ships are design 2351 + k,
    // which is the lower design of the next bracket, so quality rises without a jump.
    if (b) add_units_to_story_fleet(-f, give_story_design(player(), 2350 + k, 3), b);
    if (a) add_units_to_story_fleet(-f, give_story_design(player(), 2351 + k, 3), a);
    add_tanks_to_story_fleet(-f, give_story_design(player(), ground[k], 3), n);
}

// Runs 234 or 235 from its row. The answer cuts the people at once, and the reward follows 50 days
// later through one of two counters: the first for answer 3, the second for answer 4.
void population_cut(const PopulationCut& c, bool setup)
{
    const int e = player(), message = c.story * 10, first = c.story * 10, second = c.story * 10 + 1;
    if (setup) {
        if (own_planet_count() <= 4) return drop();
        // Once one of the two stories is finished, the other ends here without asking, and is
        // recorded as finished too.
        if (story_list_contains(FinishedStoryList, c.other)) return finish();
        post(message);
        // Summed in 64 bits, since the people of a whole empire may not fit in an int. The three
        // numbers shown are what would remain after each answer.
        int64_t people = 0;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == e) people += Bolygok[p].pLakossag;
        for (int i = 0; i < 3; ++i)
            set_message_alias_number(i + 1, static_cast<int>(static_cast<float>(people) * c.factor[i]));
    }
    for (int answer = 2; answer <= 4; ++answer) {
        if (!answered(message, answer)) continue;
        const float f = c.factor[answer - 2];
        int lost = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (Bolygok[p].pTulaj != e) continue;
            const int32_t old = Bolygok[p].pLakossag;
            // Each planet is cut separately and fractions are dropped. For answer 3 of story 235,
            // a planet of 100000 keeps 75000 and adds 25000 to the loss.
            lost = static_cast<int>((1.0f - f) * static_cast<float>(old) + static_cast<float>(lost));
            Bolygok[p].pLakossag = static_cast<int32_t>(f * static_cast<float>(old));
        }
        // Kept as a story value because the reinforcements are worked out 50 days later, when the
        // planets no longer show what was lost.
        if (c.story == 235) set_story_value(2351, lost);
        if (answer == 3) start_story_counter(first, 50);
        if (answer == 4) start_story_counter(second, 50);
        // The mildest cut brings no reward, so the story is over at once.
        if (answer == 2) return finish();
    }
    if (c.story == 234 && counter_stopped(2340)) {
        post(2341);
        raise_global_morale(40);
        end_story(0, true);
    }
    if (c.story == 234 && counter_stopped(2341)) {
        post(2342);
        raise_global_morale(70);
        // A result of 0 means there was no technology to give; the message then gets a substitute
        // text, and the morale is raised either way.
        if (int t = pick_random_technology(e, 0)) {
            set_technology_state(t, STATE_DEVELOPED, -1);
            set_message_alias_text(1, invention_name(t).c_str());
        } else {
            set_message_alias_text(1, get_string_by_id(5, 2341).c_str());
        }
        end_story(0, true);
    }
    if (c.story == 235 && (counter_stopped(2350) || counter_stopped(2351))) {
        // Counter 2350 belongs to answer 3 and 2351 to answer 4, so the harsher cut starts from
        // twice as many ships.
        reinforcement_fleet(counter_stopped(2350) ? 3 : 6, st_vGet(2351));
        end_story(0, true);
    }
}

template <int Story>
void population_block(bool setup)
{
    for (const PopulationCut& c : population_cuts)
        if (c.story == Story) return population_cut(c, setup);
}

// Ownership is read afresh, since the planet may have changed hands since it got its id.
bool own_story_planet(int32_t id)
{
    const int p = st_bSearch(id, 1);
    return p && Bolygok[p].pTulaj == player();
}

// Up to five planets the player has never seen come to the maps.
void explore_unknown_planets(int times)
{
    const int e = player();
    for (int i = 0; i < times; ++i) {
        // Each round restarts the pick and gives every unseen planet the same weight; the last one
        // whose roll succeeds is kept. The chosen planet is marked before the next round, so it
        // cannot be picked twice.
        reset_weighted_pick();
        int chosen = 0;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pFelderites[e] == 0 && weighted_pick_roll(5, 1)) chosen = p;
        if (!chosen) return;
        Bolygok[chosen].pFelderites[e] = 1;
    }
}

// 236: a colony's gift, then an offer of a new colony.
void story_236(bool setup)
{
    // Two messages in turn. On the first, answer 3 leads after 50 days to the second and answer 4
    // trades the offer for morale on the giving planet. On the second, answer 2 founds the colony,
    // while 3 and 4 lead to smaller rewards later.
    const int e = player();
    if (setup) {
        if (own_planet_count() <= 9) return drop();
        post(2360, 100);
        CHANGE_MONEY_LOGGED(e, -1, 12000);
        const int p = st_bSearch(-e, 0);
        st_bAddNewAzonosito(p, 2360);
        set_message_alias_text(1, planet_name(p));
    }
    if (answered(2360, 2) || expired(2360)) return finish();
    if (answered(2360, 3)) start_story_counter(2360, 50);
    // When the giving planet is no longer the player's, 4 is passed along, the number of the
    // answer that would raise its morale. The answer itself checks the owner again below.
    if (message_event(2360) && !own_story_planet(2360)) push_message_parameter(4);
    if (answered(2360, 4)) {
        if (own_story_planet(2360)) raise_planet_morale(st_bSearch(2360, 1), 30);
        return finish();
    }
    if (counter_stopped(2360)) post(2361, 100);
    if (answered(2361, 2)) {
        const int q = st_GetUnknownPlanet();
        CHECK(q, 1169, "b");
        st_bAddNewAzonosito(q, 2360);
        // The id, owner and people are set before the buildings and units are placed, as those
        // calls are given just the id 2360.
        SetBolygoTulaj(q, e, 10);
        Bolygok[q].pLakossag = 10240;
        place_story_buildings(2360);
        place_story_units(2360);
        create_story_fleet(get_string_by_id(5, 2360).c_str(), e, 2360, 0, -q, 20);
        add_units_to_story_fleet(2360, 3, 3);
        add_units_to_story_fleet(2360, 2, 5);
        // Cleared after the units are added, because those calls find the fleet by this id.
        clear_fleet_story_id(2360);
        create_story_fleet(get_string_by_id(5, 2361).c_str(), e, 2361, 0, -q, 20);
        clear_fleet_story_id(2361);
        return finish();
    }
    // Counters and messages are numbered separately here: counter 2361 leads to message 2362 and
    // counter 2362 to message 2363.
    if (answered(2361, 3)) start_story_counter(2361, 50);
    if (answered(2361, 4)) start_story_counter(2362, 6);
    if (expired(2361)) return finish();
    if (counter_stopped(2361)) {
        post(2362);
        raise_global_morale(10);
        return finish();
    }
    if (counter_stopped(2362)) {
        post(2363);
        explore_unknown_planets(5);
        end_story(0, true);
    }
}

// 237: every fleet shows on the star map for 200 days.
void story_237(bool setup)
{
    if (setup) {
        post(2370);
        start_story_counter(2370, 200);
        // A global switch that stays on between events; it is turned off when counter 2370 stops,
        // so the story must not be ended earlier without clearing it.
        StoryAllFleetsVisible = 1;
        add_story_game_info(2371, 0, 0, 0, 1, -1);
    }
    if (counter_stopped(2370)) {
        StoryAllFleetsVisible = 0;
        post(2371);
        end_story(0, true);
    }
}

// 238: the player's technology counts one level higher for two years.
void story_238(bool setup)
{
    if (setup) post(2380, 60);
    if (answered(2380, 2)) {
        // Assigned, not added, and set back to 0 when the counter stops after 720 days.
        StoryAdat.TechLevelBonus = 1;
        start_story_counter(2380, 720);
    }
    if (answered(2380, 3) || expired(2380)) return finish();
    if (counter_stopped(2380)) {
        post(2381);
        StoryAdat.TechLevelBonus = 0;
        end_story(0, true);
    }
}


// ---- special-ship missions 230, 2301, 231 and 239 ---------------------------------------------

int distance_whole(float ax, float ay, float bx, float by)
{
    // The fraction is dropped, so a distance of 19.9 becomes 19 and passes the tests for less than
    // 20.
    return static_cast<int>(std::sqrt(static_cast<double>(story_distance2(ax, ay, bx, by))));
}

// A one-mission design of the player: slow, dear to build, gone when its last ship is.
int make_mission_design(int code, int hull, bool visible)
{
    const int e = player();
    const int slot = new_design(e, 0);
    if (!slot) return 0;
    TervTipus t{};
    std::snprintf(t.tNev, 21, "%s", get_string_by_id(5, code).c_str());
    t.tTipus = 1;
    t.tLathato = visible ? 1 : 0;
    t.tNemLehetModositani = 1;
    t.tEltuntetniHaNincs = 1;
    t.tGyartasIdo = 150000;
    t.tAr = 300;
    t.tSebesseg = 0.1f;
    t.tEredetiTulaj = static_cast<int16_t>(e);
    t.tAlap = t.tAlapTalalmany = hull;
    store_design(e, t, slot);
    // Set on the stored record, as this is the code that find_story_design looks for. The stats
    // are worked out last, from the complete record.
    design_record(e, slot)->tStoryId = code;
    update_design_stats(e, slot, false, true);
    return slot;
}

// The owner is compared as well as the design, since another empire may use the same slot number
// for a different design.
bool own_ship_of(int ship, int design)
{
    const ShipEntry& s = ShipList[ship];
    return s.design == design && fleet_in_use(s.fleet) && Flottak[s.fleet].fTulaj == player();
}

void change_ship_design(int ship, int design)
{
    ShipEntry& s = ShipList[ship];
    // The ship is taken out of the fleet's totals under its old design and put back under the new
    // one. Changing the design first would subtract the wrong values and leave the totals off for
    // good.
    update_fleet_totals(s.fleet, s.design, -1);
    s.design = static_cast<int16_t>(design);
    update_fleet_totals(s.fleet, s.design, 1);
}

const char* empire_name(int e) { return e >= 0 && e <= 18 ? empire_names[e].c_str() : ""; }

// A mission design that was never made (or is gone) must not fall back on a slot of the
// player's own: that would scrap the player's ships of that design.
void delete_mission_design(int code)
{
    if (int slot = find_story_design(player(), code)) delete_design(player(), slot, 0, true);
}

// 230: a ship that halves the people of an enemy's planets, three strikes at most.
void story_230(bool setup)
{
    const int e = player();
    if (setup) {
        const int target = pick_random_other_empire(0, 0, 0);
        if (!target) return finish();
        set_story_value(2302, target);
        post(2300, 70);
        set_message_alias_text(1, empire_name(target));
        set_story_value(2309, 0);
    }
    if (answered(2300, 2)) {
        add_story_game_info_text(2301, {empire_name(st_vGet(2302))}, 1, -1);
        const int a = make_mission_design(2300, 12, true);
        set_story_value(2301, a);
        // The strike ship takes five times the common building time, 750000 instead of 150000. The
        // hidden design 2301 made next is what a ship turns into once it has struck.
        if (TervTipus* t = design_record(e, a)) t->tGyartasIdo *= 5;
        make_mission_design(2301, 12, false);
        start_story_counter(2300, 3);
        start_story_counter(2302, 1080);
        add_log_message(get_string_by_id(5, 2302).c_str(), 1, 1, 0);
    }
    if (answered(2300, 3) || expired(2300)) return finish();
    const int a = st_vGet(2301);
    if (counter_stopped(2300)) {
        start_story_counter(2300, 3);
        for (int s = 1; s <= ShipCount; ++s) {
            if (!own_ship_of(s, a)) continue;
            const FleetRecord& f = Flottak[ShipList[s].fleet];
            // The fleet must be moving with a planet as its target; for such orders fCelX holds
            // the planet's number, not a coordinate, hence the range check below.
            if (f.fMozgasTipus == 0 || f.fCelTipus != TARGET_PLANET) continue;
            const int p = static_cast<int>(f.fCelX);
            if (p < 1 || p > HanyBolygo) continue;
            BolygoTipus& planet = Bolygok[p];
            if (planet.pVirusIdo > 0 || planet.pTulaj != st_vGet(2302)) continue;
            if (distance_whole(f.fX, f.fY, planet.px, planet.py) >= 20) continue;
            post(2302);
            // A spent ship no longer matches the strike design, so each ship can strike just once.
            change_ship_design(s, give_story_design(e, 2301, 3));
            planet.pLakossag /= 2;
            const int n = st_vGet(2309);
            // The count is read before it is raised, so 2 means that this is the third strike. The
            // ending is brought forward to the next day, before the next search three days from
            // now.
            if (n == 2) start_story_counter(2302, 1);
            set_story_value(2309, n + 1);
            // One strike per search at most; further ships have to wait for the next one.
            break;
        }
    }
    if (counter_stopped(2302)) {
        bool left = false;
        for (int s = 1; s <= ShipCount && !left; ++s) left = own_ship_of(s, a);
        // Message 2304 is for a mission with no strike and no strike ship left; in the other cases
        // 2301 is posted.
        post(left || st_vGet(2309) != 0 ? 2301 : 2304);
        const int b = give_story_design(e, 2301, 3);
        // Unused ships are moved to the spent design before the strike design is deleted, since
        // deleting a design scraps its ships. Story 2301 then watches over those that remain.
        for (int s = 1; s <= ShipCount; ++s)
            if (own_ship_of(s, a)) change_ship_design(s, b);
        if (a) delete_design(e, a, 0, true);
        start_story(2301, false);
        finish();
    }
}

// 2301: the spent strike ships' design goes when its last ship does.
void story_2301(bool setup)
{
    if (setup) start_story_counter(23011, 10);
    if (counter_stopped(23011)) {
        // Counters run once, so this one is started again for the next look in ten days.
        start_story_counter(23011, 10);
        if (!find_fleet_with_design(player(), 2301)) {
            delete_mission_design(2301);
            finish();
        }
    }
}

// 231: a ship that destroys one planet of an empire the player knows.
void story_231(bool setup)
{
    const int e = player();
    if (setup) {
        const int target = pick_random_other_empire(0, 0, 0);
        if (!target || !BirodalomIsmeri[std::clamp(e, 0, 18)][target]) return drop();
        const int b = st_bSearch(-target, 1);
        CHECK(b, 810, "b");
        st_bAddNewAzonosito(b, 2310);
        add_planet_info_string(2310, -1);
        post(2310);
        set_message_alias_text(1, planet_name(b));
    }
    if (answered(2310, 3)) {
        set_story_value(2310, make_mission_design(2310, 13, true));
        add_story_game_info_text(2311, {planet_name(st_bSearch(2310, 1))}, 1, -1);
    }
    if (answered(2310, 4) || expired(2310)) return finish();
    if (!new_day()) return;
    const int p = st_bSearch(2310, 1);
    const auto remove_design = [] { delete_mission_design(2310); };
    // If the player has taken the planet, there is nothing left to destroy: the story ends and the
    // design goes with it.
    if (p && Bolygok[p].pTulaj == e) {
        finish();
        return remove_design();
    }
    if (!p || st_vGet(2310) == 0) return;
    for (int s = 1; s <= ShipCount; ++s) {
        if (!own_ship_of(s, st_vGet(2310))) continue;
        const int fleet = ShipList[s].fleet;
        // Being near is enough; unlike in story 230, the fleet's orders are not looked at.
        if (distance_whole(Flottak[fleet].fX, Flottak[fleet].fY, Bolygok[p].px, Bolygok[p].py) >= 20) continue;
        play_story_video(get_string_by_id(6, 2312).c_str());
        post(2312);
        destroy_planet(p);
        // Takes the fleet, not the single ship, so whatever flies with it is lost too. The return
        // that follows keeps the loop from going on with a changed ship list and a destroyed
        // planet.
        remove_fleet_units(fleet);
        finish();
        return remove_design();
    }
}

// A fixed design slot, used both to put the ship in its fleet and to see whether it still exists.
constexpr int WORMHOLE_DEPLOYER_SLOT = 28;

// Condition for story 239 to start: one wormhole with both ends marked is enough. The same mark is
// set on the ends that the story creates.
bool wormhole_both_ends_visible()
{
    for (int w = 1; w <= WormholeCount; ++w)
        if (Wormholes[w].ends[0].zero && Wormholes[w].ends[1].zero) return true;
    return false;
}

// 239: a ship that opens a wormhole where it is used.
void story_239(bool setup)
{
    const int e = player();
    if (setup) {
        if (!wormhole_both_ends_visible()) return drop();
        const int b = st_bSearch(-e, 1);
        CHECK(b, 1314, "b");
        // Turns to 1 when the ship is handed over. Without this mark the daily check would find no
        // ship before the player has answered and end the story.
        set_story_value(2391, 0);
        post(2390, 80);
        st_bAddNewAzonosito(b, 2390);
        set_message_alias_text(1, planet_name(b));
    }
    if (answered(2390, 2)) {
        set_story_value(2391, 1);
        create_story_fleet(get_string_by_id(5, 2390).c_str(), e, 2390, 0, 2, st_bSearch(2390, 1));
        add_units_to_story_fleet(2390, WORMHOLE_DEPLOYER_SLOT, 1);
        clear_fleet_story_id(2390);
    }
    if (answered(2390, 3) || expired(2390)) return finish();
    if (new_day() && st_vGet(2391) != 0 && !find_fleet_with_design(e, WORMHOLE_DEPLOYER_SLOT)) {
        post(2391);
        return finish();
    }
    // Special event 17 brings the fleet in SpecialData[1]. One end opens where that fleet is and
    // the other near the planet with id 2390; the story ends afterwards whether or not a wormhole
    // was made.
    if (ev.flags[EV_SPECIAL] && ev.SpecialType == 17) {
        post(2392);
        // The far end lies 20 to 28 away from the planet in a random direction, not on top of it.
        // A radius of 20 and an angle of 45 degrees give an offset of 14 and 14, as fractions are
        // dropped.
        const int r = RANDOM_RANGE_LOGGED(5, 20, 28), a = RANDOM_RANGE_LOGGED(5, 1, 360);
        const double rad = a * 3.1415 / 180;
        const int dx = static_cast<int>(det_cos(rad) * r), dy = static_cast<int>(det_sin(rad) * r);
        const int fleet = ev.SpecialData[1], p = st_bSearch(2390, 1);
        if (fleet_in_use(fleet) && p) {
            const int w = create_wormhole(static_cast<int>(Flottak[fleet].fX), static_cast<int>(Flottak[fleet].fY),
                                          static_cast<int>(Bolygok[p].px + dx), static_cast<int>(Bolygok[p].py + dy));
            // The star map places its objects from the tables every frame: the new ends show
            // without a rebuild of its object list.
            if (w) {
                for (WormholeEnd& end : Wormholes[w].ends) {
                    end.zero = 1;
                    if (fleet_in_use(end.fleet)) Flottak[end.fleet].display_flags |= fMindigLathato;
                }
            }
        }
        finish();
    }
}

} // namespace

// Ties each story number to its function. The number in the template must match the key and a row
// of ship_offers or population_cuts, otherwise the story starts and does nothing.
const StoryBlockTable second_random_blocks = {
    {220, offer_block<220>}, {221, offer_block<221>}, {222, offer_block<222>},
    {223, offer_block<223>}, {224, offer_block<224>}, {225, story_225},
    {226, offer_block<226>}, {227, offer_block<227>}, {228, offer_block<228>},
    {229, offer_block<229>}, {230, story_230}, {2301, story_2301}, {231, story_231}, {232, story_232}, {233, story_233}, {234, population_block<234>},
    {235, population_block<235>}, {236, story_236}, {237, story_237}, {238, story_238}, {239, story_239},
};

// The fleet request is handled first and outside the table, so it works whichever table is run and
// whichever stories are active.
void run_random_stories_b()
{
    remove_offer_design_from_fleet();
    // A test's own table stands in for the file's.
    if (!story_scripts[SCRIPT_RANDOM_B].empty()) return run_story_blocks(story_scripts[SCRIPT_RANDOM_B]);
    run_story_blocks(second_random_blocks);
}
