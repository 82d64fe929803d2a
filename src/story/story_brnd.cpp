// The second set of random stories: offers of special ships that the player cannot build, each
// giving its bonus in the battles its ship fights. They act for the story empire.
#include "story/story_modes.h"
#include "story/story_world.h"

#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "info/messages.h"
#include "shell/strtab.h"

#include <algorithm>

namespace {

const StoryEventData& ev = StoryEventFlags;
int player() { return story_empire(); }
bool counter_stopped(int32_t id) { return ev.flags[EV_COUNTER_STOPPED] && ev.StoppedCounter == id; }
bool answered(int message, int answer)
{
    return ev.flags[EV_MESSAGE_SELECTED] && ev.MessageId == message && ev.MessageAnswer == answer;
}
bool expired(int message) { return ev.flags[EV_MESSAGE_EXPIRED] && ev.MessageId == message; }

// ---- design removal --------------------------------------------------------------------------

// The star map asks (special event 25) instead of refitting a fleet to a design that cannot be
// built: the special ships of an offer leave that fleet, the design stays.
void remove_offer_design_from_fleet()
{
    if (!ev.flags[EV_SPECIAL] || ev.SpecialType != 25) return;
    const int fleet = ev.SpecialData[1];
    if (!fleet_in_use(fleet)) return;
    const TervTipus* t = design_record(Flottak[fleet].fTulaj, ev.SpecialData[2]);
    if (t && t->tStoryId / 10 >= 220 && t->tStoryId / 10 <= 229) delete_design(player(), ev.SpecialData[2], fleet, true);
}

// ---- ship offers 220-229 ---------------------------------------------------------------------

enum class OfferKind {
    Repeated, // put off: asked again after the repeat days; refused or expired: ends
    Single,   // one message, no price: put off or expired ends it
    Hunted,   // always offered; refused or expired: pirates hunt the player
};

struct ShipOffer {
    int story;
    OfferKind kind;
    int first_lo, first_hi; // days until the first offer
    int invention;          // must be developed first; 0 none
    int divisor, threshold; // offered when the player's ship attack / divisor exceeds the threshold
    int recheck, repeat;    // days
    int price;
    int hit_bonus, damage_bonus;
};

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

constexpr int OFFER_DAYS = 160;
constexpr int HUNTER_OWNER = 10;

bool offer_test_passes(const ShipOffer& o)
{
    if (o.kind == OfferKind::Hunted) return true;
    if (o.invention && Talalmanyok[o.invention].rProjectAllapot[player()] != STATE_DEVELOPED) return false;
    return total_own_ship_attack() / o.divisor > o.threshold;
}

void give_offered_fleet(const ShipOffer& o)
{
    const int32_t id = o.story * 10;
    if (o.price) CHANGE_MONEY_LOGGED(player(), -1, -o.price);
    int f = create_story_fleet(get_string_by_id(5, id).c_str(), player(), id, 0, 1, 0);
    if (f) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(StoryFleetPlacement.planet), 0);
    clear_fleet_story_id(id);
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
    start_story_counter(2272, 4);
}

void ship_offer(const ShipOffer& o, bool setup)
{
    const int32_t n = o.story * 10, first = n, repeat = n + 1, wait = n + 9;
    if (setup) {
        start_story_counter(wait, RANDOM_RANGE_LOGGED(5, o.first_lo, o.first_hi));
        set_story_value(wait, 0);
    }
    if (counter_stopped(wait)) {
        if (offer_test_passes(o))
            post_message(first, OFFER_DAYS);
        else
            start_story_counter(wait, o.recheck);
    }
    const bool single = o.kind == OfferKind::Single;
    if (!single && (answered(first, 3) || answered(repeat, 3))) start_story_counter(repeat, o.repeat);
    if (!single && counter_stopped(repeat)) post_message(repeat, OFFER_DAYS);
    if (answered(first, 2) || answered(repeat, 2)) give_offered_fleet(o);
    const bool refused = single ? answered(first, 3) || expired(first)
                                : answered(first, 4) || answered(repeat, 4) || expired(first) || expired(repeat);
    if (refused && o.kind == OfferKind::Hunted) {
        create_story_fleet(get_string_by_id(5, 2270).c_str(), HUNTER_OWNER, 2270, 0, 1, 0);
        hunt();
    } else if (refused) {
        end_story(0, true);
    }
    if (o.kind == OfferKind::Hunted && counter_stopped(2272)) hunt();
    if (ev.flags[EV_SPACE_WAR_STARTING] && st_vGet(wait) != 0) {
        const int ship = find_fleet_with_design(player(), n + 1);
        if (!ship) {
            end_story(0, true);
        } else if (space_war_start_has_fleet(ship)) {
            StoryAdat.BattleHitBonus += o.hit_bonus;
            StoryAdat.BattleDamageBonus += o.damage_bonus;
        }
    }
}

template <int Story>
void offer_block(bool setup)
{
    for (const ShipOffer& o : ship_offers)
        if (o.story == Story) return ship_offer(o, setup);
}

// Started only from outside; it has nothing to do and never ends by itself.
void story_225(bool) {}

} // namespace

const StoryBlockTable second_random_blocks = {
    {220, offer_block<220>}, {221, offer_block<221>}, {222, offer_block<222>},
    {223, offer_block<223>}, {224, offer_block<224>}, {225, story_225},
    {226, offer_block<226>}, {227, offer_block<227>}, {228, offer_block<228>},
    {229, offer_block<229>},
};

void run_random_stories_b()
{
    remove_offer_design_from_fleet();
    // A test's own table stands in for the file's.
    if (!story_scripts[SCRIPT_RANDOM_B].empty()) return run_story_blocks(story_scripts[SCRIPT_RANDOM_B]);
    run_story_blocks(second_random_blocks);
}
