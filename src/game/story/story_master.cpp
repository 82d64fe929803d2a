// The master stories that steer a campaign (400 to 406) and the one-shot utility stories
// (902 to 918), run by every pass of the dispatcher after the script files.
#include "story/story.h"
#include "story/story_world.h"

#include "audio/mpeg.h"
#include "audio/sound.h"
#include "empire/diplomac.h"
#include "empire/trade.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "base/vocab.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Steers a campaign through numbered stories, each a function that takes a setup flag and is
// called through the table at the end. Setup starts counters and stores initial values; later
// passes react to what StoryEventFlags reports, such as a stopped counter, a new day or an
// arrival. Nothing is kept in local state between passes: progress lives in story values,
// counters, StoryAdat and the ids put on fleets and planets. Story 400 starts the others, waits
// for a signal from 401 or for its own counter, and then launches the main storyline and recurring
// random stories. The one-shot stories do their work during setup and usually end at once.
int random_days(int lo, int hi) { return RANDOM_RANGE_LOGGED(5, lo, hi); }
// A day is 50 units of GameTime, rounded down: 149 is still day 2.
int today() { return GameTime / 50; }
// The event flags name one stopped counter at a time, so within a pass this is true for a single
// id at most.
bool counter_stopped(int32_t id)
{
    return StoryEventFlags.flags[EV_COUNTER_STOPPED] && StoryEventFlags.StoppedCounter == id;
}
bool new_day() { return StoryEventFlags.flags[EV_NEW_DAY] != 0; }
// Campaigns 1 to 3 become table indexes 0 to 2; any other value falls back to the first campaign,
// so lookups stay inside the tables.
int camp_index() { return CAMP >= 1 && CAMP <= 3 ? CAMP - 1 : 0; }

// ---- 400: the campaign master --------------------------------------------------------------

const std::vector<int> start_picks[3] = {
    {176, 177, 179, 181, 182}, {176, 177, 178, 179, 181, 182, 184}, {220, 221, 222, 223, 224, 226, 227}};
// Runs parallel to start_picks: campaign 1 starts 2 of its 5 stories, campaign 2 starts 4 of 7 and
// campaign 3 starts 3 of 7.
const int start_pick_count[3] = {2, 4, 3};
// A negative entry is never offered but still takes up a position, so the positions written to the
// log count it.
const std::vector<int> random_sectors[5] = {
    {137, -145, -149, 151, 152, -153, 155, 161, 163, 164, 170, 301, 302, 304, -307, 313, 314, 316},
    {101, 102, 108, 116, 117, 139, 171, 172, 173, 192, 305, 308, 309, 310, 311, 312, 315},
    {124, 128, 129, -131, 134, -136, 150, -165, 166, -169, 190},
    {127, 132, 133, 138, -147, -148, 180, -183, 185, -186, 187},
    {231, 232, 233, 234, 235, 236, 237, 238, -239},
};
// Lists, for each campaign, the indexes of random_sectors it may draw from.
const std::vector<int> campaign_sectors[3] = {{0, 1, 2}, {0, 1, 3}, {0, 4}};

// Starts the main storyline at the 1-based position held in story value 4001, or at a drawn one if
// that does not fit the campaign. The registry receives the position, not the story number, under
// a name ending in the campaign number.
void start_storyline()
{
    const int count = static_cast<int>(campaign_tables[camp_index()].storylines.size());
    int position = st_vGet(4001);
    // A stored position the campaign does not have is no position either.
    if (position < 1 || position > count) {
        position = RANDOM_RANGE_LOGGED(5, 1, count);
        story_error("Random generated storyline!");
    }
    int story = campaign_storyline(position);
    start_story(story, false);
    story_log("Starting main storyline: %d (%d/%d)", story, position, count);
    char name[32];
    std::snprintf(name, sizeof name, "Tolvane_%d", CAMP);
    write_registry_int(name, position);
    story_log("Saved story %d -> %d", CAMP, position);
}

void start_random_story()
{
    StoryEvenPick pick;
    int sector = 0, position = 0, count = 0;
    for (int s : campaign_sectors[camp_index()]) {
        const std::vector<int>& list = random_sectors[s];
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] <= 0) continue;
            int before = pick.choice;
            pick.offer(list[i]);
            // Notices that the offer just made was accepted, including the very first one. Sector,
            // position and count follow the choice and are used only in the log line below.
            if (pick.choice != before || (pick.n == 1 && pick.choice == list[i]))
                sector = s, position = static_cast<int>(i) + 1, count = static_cast<int>(list.size());
        }
    }
    if (pick.choice) {
        story_log("RndStory start: %d (sect: %d, pos:%d out of %d)", pick.choice, sector, position, count);
        // A story that is already finished is not replaced by another draw: this round starts
        // nothing and the next chance comes with the counter.
        if (story_list_contains(FinishedStoryList, pick.choice))
            story_log("Story %d already finished.", pick.choice);
        else
            start_story(pick.choice, false);
    } else {
        story_log("Unable to find any story.");
    }
    // Restarted on every path, also when nothing was started, because this counter alone triggers
    // the next round.
    start_story_counter(4003, random_days(600, 900));
}

void story_400(bool setup)
{
    const int c = camp_index();
    if (setup) {
        // The fixed companions of each campaign: 142 and 199 run in all of them, the others depend
        // on CAMP.
        if (CAMP != 3) start_story(118, false);
        start_story(142, false);
        start_story(199, false);
        if (CAMP == 2) start_story(865, false);
        if (CAMP == 3) start_story(837, false);
        for (int i = 0; i < start_pick_count[c]; ++i) {
            StoryEvenPick pick;
            // Each round builds a fresh pick from the stories not yet active, so that one started
            // in an earlier round is not drawn again.
            for (int s : start_picks[c])
                if (!is_story_active(s, false)) pick.offer(s);
            if (pick.choice) start_story(pick.choice, false);
        }
        // Set again because other stories were started above; the counter below is then started
        // with 400 as the current story, whatever those calls left here.
        current_story_number = 400;
        if (CAMP == 3) {
            // Campaign 3 has no beginning stories, so a wait of 300 to 450 days takes the place of
            // the signal from 401.
            start_story_counter(4001, random_days(300, 450));
        } else {
            start_story(401, false);
            start_story(242, false);
        }
        // Value 4001 is the storyline position that start_storyline reads later, so 842
        // accompanies only the first storyline of campaign 3.
        if (CAMP == 3 && st_vGet(4001) == 1) start_story(842, false);
    }
    current_story_number = 400;
    // Both ways into the main phase meet here: the signal of type 1 from 401, or the counter of
    // campaign 3. The storyline follows after 120 to 180 days, the first random story after 600 to
    // 650.
    if ((StoryEventFlags.flags[EV_SIGNAL] && StoryEventFlags.SignalStory == 401 && StoryEventFlags.SignalType == 1) ||
        counter_stopped(4001)) {
        start_story_counter(4002, random_days(120, 180));
        start_story_counter(4003, random_days(600, 650));
    }
    if (counter_stopped(4002)) start_storyline();
    if (counter_stopped(4003)) start_random_story();
}

// ---- 401: the beginning stories -------------------------------------------------------------

const std::vector<int> beginning_sectors[6] = {{1, 5, 6}, {10}, {4, 23}, {7, 8, 9}, {12, 19, 19, 20}, {22, 24}};
// The row is 1 for campaign 2 and 0 otherwise, the column is the number of beginning stories
// started so far. Campaign 2 thus goes through sectors 0, 3, 4 and 5. In sector 4 story 19 is
// listed twice, which gives it two chances in four.
const int beginning_sector_of[2][4] = {{0, 1, 2, 5}, {0, 3, 4, 5}};

bool other_known_empire_alive()
{
    // Only empires 1 to 8 count; pirates (10) and traders (9) do not make the player less alone.
    for (int e = 1; e <= 8; ++e)
        if (e != story_empire() && BirodalomEl[e] && BirodalomIsmeri[story_empire()][e]) return true;
    return false;
}

// Starts four beginning stories one after another, each time counter 4011 stops. The number 4011
// serves twice: as the counter for the wait and as the story value that counts the rounds. The
// fifth stop ends the story.
void story_401(bool setup)
{
    if (setup) {
        start_story_counter(4011, random_days(220, 280));
        set_story_value(4011, 0);
    }
    if (!counter_stopped(4011)) return;
    int n = st_vGet(4011);
    set_story_value(4011, n + 1);
    // Happens once, at the third stop: difficulty 2 passes 1, higher ones pass 2, and difficulty 1
    // skips it.
    if (n == 2 && Nehezseg >= 2) give_story_fleets_to_other_empires(Nehezseg == 2 ? 1 : 2);
    // Must stay ahead of the table lookup, as beginning_sector_of has columns for 0 to 3 only.
    if (n >= 4) {
        end_story(401, true);
        return;
    }
    int sector = beginning_sector_of[CAMP == 2 ? 1 : 0][n];
    const std::vector<int>& list = beginning_sectors[sector];
    const int count = static_cast<int>(list.size());
    int index = 0, story = 0;
    // Story 9 needs another empire the player knows; a bounded retry keeps a lonely player safe.
    for (int tries = 0; tries < 100; ++tries) {
        index = RANDOM_RANGE_LOGGED(5, 1, count);
        story = list[static_cast<size_t>(index - 1)];
        if (story != 9 || other_known_empire_alive()) break;
    }
    story_log("Starting beginning story: %d, %d/%d from sect %d", story, index, count, sector);
    set_story_value(4012, story);
    start_story(story, false);
    current_story_number = 401;
    // Sectors count from 0 but the values holding their waits from 1, hence the + 1. The current
    // story is put back to 401 first, because start_story came in between.
    start_story_counter(4011, get_story_value_scaled(sector + 1));
}

// ---- what the player has selected ----------------------------------------------------------------
//
// The selection on the star map is each machine's own: in a network game the stories take
// what every machine knows instead.

// Special event 18: the novabomb names its planet (data 2 is 0), a meteor's attack on a planet
// names it in data 3; a single player's game takes the current planet.
int selected_planet_of_event()
{
    if (!multiplayer_game) return current_planet;
    const int32_t* d = StoryEventFlags.SpecialData;
    // Any other kind of event gives 0, which story_402 rejects with its range check.
    return d[2] == 0 ? d[1] : d[2] == 1 ? d[3] : 0;
}

// The story empire's first fleet in a network game.
int selected_fleet()
{
    // The selected fleet may have ceased to exist since it was selected, so it is checked before
    // use.
    if (!multiplayer_game) return fleet_in_use(AktFleet) ? AktFleet : 0;
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == story_empire()) return f;
    return 0;
}

// The story empire's first known planet in a network game.
int selected_planet()
{
    if (!multiplayer_game) return current_planet;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == story_empire() && planet_known(p)) return p;
    return 0;
}

// ---- 402: planet destruction countdown -------------------------------------------------------

void story_402(bool setup)
{
    // Value 4021 tells whether a countdown runs: 0 not yet, 1 yes. The same number also marks the
    // doomed planet and names the information line, so the planet can be found again on later
    // days.
    if (setup) {
        StoryAdat.Story402Word = 1;
        set_story_value(4021, 0);
    }
    if (StoryEventFlags.flags[EV_SPECIAL] && StoryEventFlags.SpecialType == 18) {
        int planet = selected_planet_of_event();
        // Only a planet owned by another empire starts the countdown; unowned planets and the
        // player's own do not.
        if (planet >= 1 && planet <= HanyBolygo && Bolygok[planet].pTulaj != 0 &&
            Bolygok[planet].pTulaj != story_empire()) {
            play_cue(0);
            StoryAdat.Story402Word = 0;
            start_story_counter(4022, 60);
            set_story_value(4021, 1);
            st_bAddNewAzonosito(planet, 4021);
            add_story_game_info(4021, 60, 0, 0, 0, -1);
        }
    }
    // From here on the work is done once a day, and only while a countdown runs.
    if (!new_day() || st_vGet(4021) == 0) return;
    // The line is taken down each day and put back with the new number of days, so it counts 60,
    // 59, 58 and so on. The branches that end the story leave it removed.
    remove_story_game_info(4021);
    int days = story_counter_days_left(4022);
    int planet = st_bSearch(4021, 0);
    // If the planet can no longer be found or has lost its owner, the story ends without
    // destroying anything.
    if (planet == 0 || Bolygok[planet].pTulaj == 0) {
        end_story(402, true);
    } else if (days != 0) {
        add_story_game_info(4021, days, 0, 0, 0, -1);
        play_cue(0);
    } else {
        destroy_planet(planet);
        play_story_video(get_string_by_id(6, 4021).c_str());
        end_story(402, true);
    }
}

// ---- 403: guarded planet ------------------------------------------------------------------------

constexpr int PIRATES = 10;

// Slots 0 to 3 correspond to fleet ids 4030 to 4033. The owner must match as well, so a fleet with
// such an id in other hands is no guard.
int guard_fleet(int slot)
{
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == PIRATES && Flottak[f].fAzonosito == 4030 + slot) return f;
    return 0;
}

// Pirates hold planet 4031 with up to four guard fleets. Three counters drive it: 4039 adds a
// guard, 4038 moves the patrol on, and 4035 limits how long the pirates may try to retake a lost
// planet. The guards are looked up anew on each pass, so a destroyed one simply leaves its slot
// empty.
void story_403(bool setup)
{
    if (setup) {
        start_story_counter(4039, 25);
        start_story_counter(4038, 12);
    }
    const int planet = st_bSearch(4031, 0);
    if (planet == 0) story_check_failed("story", __LINE__, "st_bSearch(4031)");
    const BolygoTipus& b = Bolygok[planet];
    int guards[4];
    for (int s = 0; s < 4; ++s) guards[s] = guard_fleet(s);
    if (new_day()) {
        if (b.pTulaj == PIRATES) {
            // Value 4035 remembers that the counter of the same number is running. Without it the
            // deadline would start again every day. Here the pirates have the planet back, so the
            // deadline is cancelled.
            if (st_vGet(4035) != 0) {
                stop_story_counter(4035);
                set_story_value(4035, 0);
            }
        } else {
            bool any = false;
            for (int g : guards)
                if (g) {
                    any = true;
                    // A guard without ships gets no attack order, but it still counts as present
                    // and keeps the story from ending here.
                    if (Flottak[g].fShips > 0)
                        order_fleet_move(g, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(planet), 0);
                }
            // With the planet lost and no guard left, nobody can retake it, so the story ends
            // before the deadline.
            if (!any) {
                end_story(403, true);
                return;
            }
            if (st_vGet(4035) == 0) {
                // Gives the guards 60 days, counted from the first daily check that finds the
                // planet lost.
                start_story_counter(4035, 60);
                set_story_value(4035, 1);
            }
        }
        int target[4] = {};
        int sum[4] = {};
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != story_empire()) continue;
            float dx = Flottak[f].fX - b.px, dy = Flottak[f].fY - b.py;
            // 2500 is 50 squared: only the player's fleets closer than 50 to the planet can become
            // targets.
            if (dx * dx + dy * dy >= 2500) continue;
            for (int s = 0; s < 4; ++s) {
                int g = guards[s];
                // A guard attacking a planet keeps that order and is not drawn off by passing
                // fleets.
                if (!g || (Flottak[g].fMozgasTipus == MOVE_ATTACK && Flottak[g].fCelTipus == TARGET_PLANET)) continue;
                float gx = Flottak[g].fX - Flottak[f].fX, gy = Flottak[g].fY - Flottak[f].fY;
                float d2 = gx * gx + gy * gy;
                if (d2 >= 2500) continue;
                // Nearer fleets weigh more: 2505 at distance 0, 6 just inside the limit of 50. The
                // weight stays positive, so each fleet in reach has a chance.
                int w = 2505 - static_cast<int>(d2);
                sum[s] += w;
                // A weighted pick in one pass: each fleet replaces the earlier choice with chance
                // w / sum. The first, say with weight 2505, is always taken; a second with weight
                // 495 raises the sum to 3000 and wins in 495 of 3000 cases.
                if (w >= random_range(5, 1, sum[s])) target[s] = f;
            }
        }
        for (int s = 0; s < 4; ++s) {
            int g = guards[s];
            if (!g) continue;
            // A guard already after a fleet gets no new order, even if another fleet was drawn
            // today, so it does not change its prey from day to day.
            if (target[s] && Flottak[g].fCelTipus != TARGET_FLEET)
                order_fleet_move(g, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(target[s]), 0);
            else if (!target[s] && Flottak[g].fCelTipus == TARGET_FLEET)
                order_fleet_move(g, MOVE_STAND, TARGET_POINT, Flottak[g].fX, Flottak[g].fY);
        }
    }
    // The deadline is over with the planet still lost: the remaining guards are removed and the
    // story ends.
    if (counter_stopped(4035)) {
        for (int g : guards)
            if (g) remove_fleet_units(g);
        end_story(403, true);
        return;
    }
    if (counter_stopped(4038)) {
        start_story_counter(4038, 30);
        // The step runs from 0 to 7 and moves on by one each time, also while the planet is lost;
        // only the orders below depend on the owner.
        int step = (st_vGet(4039) + 1) % 8;
        set_story_value(4039, step);
        // Offsets in eighths of a circle keep slots 0 and 1 opposite each other, and likewise 2
        // and 3. At step 1 the four stand at 45, 225, 135 and 315 degrees, 60 away from the
        // planet.
        static const int offset[4] = {0, 4, 2, 6};
        if (b.pTulaj == PIRATES)
            for (int s = 0; s < 4; ++s) {
                int g = guards[s];
                // Only guards without a target join the patrol; those fighting or still on their
                // way keep their orders.
                if (!g || Flottak[g].fCelTipus != 0) continue;
                double a = (offset[s] + step) * 45 * 3.141592 / 180;
                order_fleet_move(g, MOVE_GO, TARGET_POINT, static_cast<float>(b.px + 60 * det_cos(a)),
                                 static_cast<float>(b.py + 60 * det_sin(a)));
            }
    }
    if (counter_stopped(4039)) {
        start_story_counter(4039, 150);
        StoryEvenPick pick;
        for (int s = 0; s < 4; ++s)
            if (!guards[s]) pick.offer(s + 1);
        // New guards appear only while the pirates own the planet. With all four slots filled
        // nothing is offered, and the counter simply runs again for 150 days.
        if (pick.choice && b.pTulaj == PIRATES) {
            int slot = pick.choice - 1;
            const std::string name =
                format_game_text(get_string_by_id(5, 4030), {get_string_by_id(5, slot + 4031)});
            int f = create_story_fleet(name.c_str(), PIRATES, 4030 + slot, 0, 2, planet);
            add_units_to_story_fleet(-f, 3, 3);
            add_units_to_story_fleet(-f, 2, 8);
            add_tanks_to_story_fleet(-f, 1, 3);
            game_log("New ship at planet %d", planet);
        }
    }
}

// ---- 404: upgrade trader ----------------------------------------------------------------------

constexpr int TRADERS = 9;

// What the design's successor costs more than it (a cheaper one: less than 0); false when the
// design has no successor.
bool upgrade_cost(int owner, int design, int& cost)
{
    const TervTipus* d = design_record(owner, design);
    if (!d || d->tUpgradeMire <= 0) return false;
    const TervTipus* next = design_record(owner, d->tUpgradeMire);
    if (!next) return false;
    // A successor priced 300 for a design priced 220 costs 80. When the method returns false, cost
    // is left as it was.
    cost = next->tAr - d->tAr;
    return true;
}

// A trader follows the player's ships and replaces their designs with the successors. Its budget
// grows by 40 a day and is not stored as such: value 4041 holds the day it counts from, so on day
// 100 a stored 90 means 400.
void story_404(bool setup)
{
    if (setup) {
        // If a fleet with this id is already there it becomes the trader, with its speed set to
        // 0.1; otherwise one is created.
        if (int f = st_fSearch(4041, 1))
            Flottak[f].fAbszolutSebesseg = 0.1f;
        else
            create_story_fleet(get_string_by_id(5, 4041).c_str(), TRADERS, 4041, 0, 1, 0);
        set_story_value(4041, today());
    }
    const int trader = st_fSearch(4041, 1);
    if (new_day()) {
        if (!trader) {
            end_story(404, true);
            return;
        }
        int budget = (today() - st_vGet(4041)) * 40, best = 0;
        float best_d2 = 0;
        for (int s = 1; s <= ShipCount; ++s) {
            const ShipEntry& e = ShipList[s];
            if (e.design == ENTRY_FREE || !fleet_in_use(e.fleet) || Flottak[e.fleet].fTulaj != story_empire()) continue;
            int cost = 0;
            // Only a paid upgrade within the budget draws the trader to a fleet. Successors of
            // equal or lower price are handled when it arrives, but are no reason to travel.
            if (!upgrade_cost(story_empire(), e.design, cost) || cost <= 0 || cost > budget) continue;
            float dx = Flottak[e.fleet].fX - Flottak[trader].fX, dy = Flottak[e.fleet].fY - Flottak[trader].fY;
            // Squared distances suffice for finding the nearest fleet. The choice is repeated
            // daily, so the trader can change course as fleets move.
            if (!best || dx * dx + dy * dy < best_d2) best = e.fleet, best_d2 = dx * dx + dy * dy;
        }
        if (best) order_fleet_move(trader, MOVE_GO, TARGET_FLEET, static_cast<float>(best), 0);
    }
    if (StoryEventFlags.flags[EV_FLEET_ARRIVED] && StoryEventFlags.ArrivedFleetId == 4041 &&
        StoryEventFlags.ArrivedTargetKind == TARGET_FLEET && trader) {
        int reached = StoryEventFlags.ArrivedTarget;
        int budget = (today() - st_vGet(4041)) * 40;
        story_log("Max penz: %d", budget);
        for (int s = 1; s <= ShipCount; ++s) {
            ShipEntry& e = ShipList[s];
            if (e.design == ENTRY_FREE || e.fleet != reached || !fleet_in_use(reached)) continue;
            int cost = 0;
            if (!upgrade_cost(Flottak[reached].fTulaj, e.design, cost)) continue;
            // A ship too dear for the remaining budget is passed over, and cheaper ones later in
            // the list may still be upgraded. A negative cost passes this test and raises the
            // budget.
            if (budget < cost) {
                story_log("quota exceed: %d<%d", budget, cost);
                continue;
            }
            // The entry itself is changed, through the reference. Each ship advances by one
            // successor per visit, as the loop does not look at it again.
            e.design = static_cast<int16_t>(design_record(Flottak[reached].fTulaj, e.design)->tUpgradeMire);
            budget -= cost;
            story_log("Decreased to %d (minus %d)", budget, cost);
        }
        // Turns the rest back into a starting day. On day 100 with 150 left, 150 / 40 is 3, so 97
        // is stored; that is worth 120, and the remainder of 30 is dropped.
        set_story_value(4041, today() - budget / 40);
        // The designs were changed directly in the ship list, so the fleet totals have to be
        // counted again.
        recount_fleet_totals();
        order_fleet_move(trader, MOVE_STAND, TARGET_POINT, Flottak[trader].fX, Flottak[trader].fY);
    }
}

// ---- 405, 406 -------------------------------------------------------------------------------------

void story_405(bool setup)
{
    // Value 4059 switches the question off: with anything but 0 in it, setup posts no message.
    if (setup && st_vGet(4059) == 0) {
        if (!StoryAdat.MegadasBirodalom) story_check_failed("story", __LINE__, "StoryAdat.MegadasBirodalom");
        post_message(9200, 0);
        // Empire names are looked up for 1 to 18 only; any other number gives an empty text
        // instead of reading past the table.
        set_message_alias_text(1, StoryAdat.MegadasBirodalom >= 1 && StoryAdat.MegadasBirodalom <= 18
                                      ? empire_names[StoryAdat.MegadasBirodalom].c_str()
                                      : "");
        set_message_type(StoryAdat.MegadasBirodalom);
    }
    // Answer 2 does not end the game at once: it starts a counter of one day, and the ending runs
    // in the pass that sees it stop.
    if (StoryEventFlags.flags[EV_MESSAGE_SELECTED] && StoryEventFlags.MessageId == 9200 &&
        StoryEventFlags.MessageAnswer == 2)
        start_story_counter(4051, 1);
    if (counter_stopped(4051)) end_game_video(true);
}

void story_406(bool setup)
{
    // The defeat waits for a one-day counter and so does not happen during setup.
    if (setup) start_story_counter(4061, 1);
    if (counter_stopped(4061)) {
        empire_defeated(story_empire());
        end_story(406, true);
    }
}

// ---- utility stories --------------------------------------------------------------------------------

void utility(int story, bool setup)
{
    if (!setup) {
        // 902 waits for the wormhole's end point; 910, 917 and 918 stay active.
        if (story == 902 && StoryEventFlags.flags[EV_SPECIAL] && StoryEventFlags.SpecialType == 17) {
            // The event names the fleet whose position becomes one end of the wormhole. The other
            // end lies 20 to 28 away from the planet marked 9021, at a random angle. If either is
            // missing no wormhole is made, but the story ends all the same.
            int f = StoryEventFlags.SpecialData[1], p = st_bSearch(9021, 0);
            if (fleet_in_use(f) && p) {
                int r = RANDOM_RANGE_LOGGED(5, 20, 28), a = RANDOM_RANGE_LOGGED(5, 1, 360);
                double rad = a * 3.141592 / 180;
                create_wormhole(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY),
                                static_cast<int>(Bolygok[p].px + r * det_cos(rad)),
                                static_cast<int>(Bolygok[p].py + r * det_sin(rad)));
            }
            end_story(902, true);
        }
        return;
    }
    const int fleet = selected_fleet();
    switch (story) {
    case 902:
        if (fleet) add_units_to_story_fleet(-fleet, 28, 1);
        // Marks the planet now, since the wormhole is made in a later pass that finds it again by
        // 9021. Returning instead of breaking keeps the story active until then.
        if (int p = st_bSearch(-story_empire(), 0)) st_bAddNewAzonosito(p, 9021);
        return;
    case 903: {
        int p = st_bSearch(0, 0);
        // The mark and the new owner must be in place before 403 starts: that story fails its
        // check when no planet carries 4031.
        st_bAddNewAzonosito(p, 4031);
        SetBolygoTulaj(p, PIRATES, -1);
        start_story(403, false);
        break;
    }
    case 904:
        if (fleet) add_units_to_story_fleet(-fleet, 4, 5);
        break;
    case 905: {
        int f = create_story_fleet(get_string_by_id(5, 8072).c_str(), PIRATES, 8072, 0, 1, 0);
        if (f && StoryFleetPlacement.planet)
            order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(StoryFleetPlacement.planet), 0);
        break;
    }
    case 906: CHANGE_MONEY_LOGGED(story_empire(), -1, -100000.0); break;
    case 908:
        // Copies the template designs over those of all 18 empires and stamps each with the
        // empire's race. Slots go up to 40 or to the empire's design count, whichever is lower.
        for (int e = 1; e <= 18; ++e)
            for (int d = 0; d <= 40 && d <= DesignCount[e]; ++d) {
                copy_template_design(e, d);
                if (TervTipus* t = design_record(e, d)) {
                    t->tEredetiTulaj = static_cast<int16_t>(PlayerFaj[e]);
                    // Slot 0 gets the copy and the stamp, but its parts are not checked and its
                    // stats not recalculated.
                    if (d > 0) {
                        check_design_parts(e, d, false);
                        update_design_stats(e, d, false, true);
                    }
                }
            }
        break;
    case 909: transform_story_planet(selected_planet()); break;
    case 910: add_story_diplomacy_special(8571, 2, 857); return;
    case 911:
        // The owner is tested again because in a single player's game the selected fleet may
        // belong to another empire.
        if (fleet && Flottak[fleet].fTulaj == story_empire()) fill_story_fleet_from_templates(fleet, 9999);
        break;
    case 913: add_design_to_market(); break;
    case 917:
        for (int id = 2431; id <= 2439; ++id) {
            // The nine designs are given even when no fleet is selected; only the ships need one.
            int slot = give_story_design(story_empire(), id, 3);
            if (fleet) add_units_to_story_fleet(-fleet, slot, 1);
        }
        return;
    case 918:
        for (int e = 1; e <= 17; ++e) {
            int f = create_story_fleet("Flotta", e, 0, 0, 2, 0);
            if (f) add_units_to_story_fleet(-f, 3, 1);
        }
        return;
    default: return;
    }
    // Reached only by the cases that break. A case that returns stays active, so choosing between
    // the two decides how long a story lives.
    end_story(story, true);
}

// The table needs functions that take nothing but the setup flag, so the story number is fixed as
// a template argument.
template <int N>
void utility_block(bool setup)
{
    utility(N, setup);
}

// Connects story numbers with their functions. A new case in utility also needs a row here, or
// this dispatcher will not call it.
const StoryBlockTable master_blocks = {
    {400, story_400},          {401, story_401},          {402, story_402},          {403, story_403},
    {404, story_404},          {405, story_405},          {406, story_406},          {902, utility_block<902>},
    {903, utility_block<903>}, {904, utility_block<904>}, {905, utility_block<905>}, {906, utility_block<906>},
    {908, utility_block<908>}, {909, utility_block<909>}, {910, utility_block<910>}, {911, utility_block<911>},
    {913, utility_block<913>}, {917, utility_block<917>}, {918, utility_block<918>},
};

} // namespace

// The way in from outside; which of the blocks are called, and with which setup flag, is left to
// run_story_blocks.
void run_master_stories() { run_story_blocks(master_blocks); }
