// The storyline element stories: the episodes the storylines start one after the other, up
// to the campaign's end by conquest of empire 5 (858) or by politics (863).
#include "story/story_modes.h"
#include "story/story_random.h"
#include "story/story_script.h"
#include "story/st_elem.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "net/multipl.h"
#include "base/routines.h"
#include "spacebattle/spacewar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using namespace storyscript;
using namespace elemstory;

namespace {

// ---- 801: the evacuation of planet 8010 ------------------------------------------------------


// The transport designs of the player: empty carries settlers to load, loaded carries them.
int make_transport_design(int text_id, bool empty, int32_t story_id)
{
    // A zero slot or a missing record gives 0, and story_801 starts loading only while the empty
    // design's number is non-zero. The record is reset before the fields are filled in, so nothing
    // of an earlier design in the slot is left.
    const int slot = new_design(player(), 0);
    TervTipus* d = design_record(player(), slot);
    if (!slot || !d) return 0;
    *d = TervTipus{};
    std::snprintf(d->tNev, sizeof d->tNev, "%s", text(text_id).c_str());
    d->tTipus = 1;
    d->tLathato = empty ? 1 : 0;
    d->tNemLehetModositani = 1;
    d->tEltuntetniHaNincs = 1;
    d->tGyartasIdo = 15000;
    d->tAr = 300;
    d->tSebesseg = 0.1f;
    d->tEredetiTulaj = 6;
    d->tAlap = 12;
    d->tAlapTalalmany = 12;
    // The statistics are updated from the fields above. tMaxTank, tKolonizalo and tStoryId are
    // written after the call, so the values set here stand whatever the update worked out. A field
    // moved above the call could be overwritten by it.
    update_design_stats(player(), slot, false, true);
    d->tMaxTank = empty ? 1 : 0;
    d->tKolonizalo = 0;
    d->tStoryId = story_id;
    return slot;
}

// A ship changes its design in place; its fleet's totals follow.
void switch_ship_design(int entry, int design)
{
    // The order matters: the ship is taken out of the totals under its old design, then changed,
    // then added under the new one. With the assignment first, the new design would be subtracted
    // and added again, and the old one would stay in the totals.
    ShipEntry& s = ShipList[entry];
    update_fleet_totals(s.fleet, s.design, -1);
    s.design = static_cast<int16_t>(design);
    update_fleet_totals(s.fleet, s.design, 1);
}

// Entry 0 and numbers beyond ShipCount count as free too, so a story value that holds no ship can
// be passed in without a test before it.
bool ship_entry_free(int entry) { return entry < 1 || entry > ShipCount || ShipList[entry].design == ENTRY_FREE; }

// The transports whose ship entries were freed (lost in battle, scrapped) are no longer waited for.
void forget_lost_transports()
{
    // Story values 8017 and 8018 hold the ship entries that carry the first and the second load, 0
    // when there is none. Whoever asks whether settlers are still under way calls this first, or a
    // lost ship would be counted as one.
    for (int v : {8017, 8018})
        if (st_vGet(v) && ship_entry_free(st_vGet(v))) set_story_value(v, 0);
}

// Planet 8010 goes; the loaded settlers are what is left of it.
void destroy_evacuated_planet(int video_id)
{
    // Called once all settlers are loaded or when counter 8001 runs out; the caller chooses the
    // video, which campaign 1 does not show. Anything that still needs planet 8010 by its id, such
    // as a message alias, is done before this call.
    destroy_planet(st_bSearch(8010, 0));
    remove_story_game_info(8011);
    add_story_game_info(8012, 0, 0, 0, 1, -1);
    if (CAMP != 1) video(video_id);
}

// Planet number 0, from a search that found nothing, counts as not unclaimed, so the callers can
// hand over their search result directly.
bool planet_8011_unclaimed(int p) { return p && Bolygok[p].pTulaj == 16; }

// Turns empty transports of the arrived fleet into loaded ones, one load for each ship, until no
// load is left or no ship. Story value 8019 counts the loads left and starts at 2, so a fleet with
// two empty transports empties the planet in one visit.
void load_settlers(int fleet)
{
    const int p = st_bSearch(8010, 0);
    int n = st_vGet(8019);
    bool taken = false;
    for (int i = 1; i <= ShipCount && n > 0; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.fleet != fleet || s.design != StoryAdat.Story801EmptyTransport || i == st_vGet(8017) ||
            i == st_vGet(8018))
            continue;
        // The value number comes from the loads left: with n = 2 the ship is stored in 8017, with
        // n = 1 in 8018. The planet keeps 6800 people after the first load and 300 after the
        // second. unload_settlers puts down 8000 for the ship in 8017 and 6800 for the one in
        // 8018.
        set_story_value(8019 - n, i);
        --n;
        Bolygok[p].pLakossag = n > 0 ? 6800 : 300;
        FleetRecord& f = Flottak[fleet];
        // A fleet whose name is already displayed keeps it. Otherwise it gets text 8010 as its
        // name, which unload_settlers recognises later and takes away again.
        if (!(f.display_flags & fNeveLatszik)) {
            f.display_flags |= fNeveLatszik;
            std::snprintf(f.fNev, sizeof f.fNev, "%s", text(8010).c_str());
        }
        switch_ship_design(i, StoryAdat.Story801LoadedTransport);
        taken = true;
    }
    // The arrival of a fleet without a usable transport must change nothing: value 8001 set to 1
    // means that settlers have been taken aboard, and the end of counter 8001 is decided by it.
    if (!taken) return;
    set_story_value(8001, 1);
    set_story_value(8019, std::max(n, 0));
    // One load still waits, so the planet stays and its counter runs on. What follows is for the
    // complete evacuation: the planet goes, an unclaimed refuge becomes the player's, and
    // relations are raised.
    if (n > 0) {
        post(8002);
        return;
    }
    const int refuge = st_bSearch(8011, 0);
    post(8008);
    alias_planet(3, refuge);
    add_relation_of_all_empires(10);
    destroy_evacuated_planet(8011);
    if (planet_8011_unclaimed(refuge)) {
        SetBolygoTulaj(refuge, player(), -1);
        set_planet_friendly(8011, 0);
        BolygoInfoAdd(refuge, 8001, true);
    }
    for (int e = 1; e <= 8; ++e)
        if (e != player()) add_relation(player(), e, 3);
    SendSingal(current_story_number, 2);
    // Both loads are away and the planet is gone, so the deadline for the evacuation no longer
    // applies. Counter 8002, the limit for the deliveries, goes on.
    stop_story_counter(8001);
}

// Puts down the settlers of one ship: the loop ends after the first match, so a fleet with both
// loads needs a second arrival for the other one. The planet is the player's own or nobody's,
// which story_801 has tested before.
void unload_settlers(int fleet, int p)
{
    const bool xfer = Bolygok[p].pTulaj == player();
    const int first = st_vGet(8017), second = st_vGet(8018);
    if (!first && !second) return;
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.fleet != fleet || s.design != StoryAdat.Story801LoadedTransport || (i != first && i != second)) continue;
        const int amount = i == first ? 8000 : 6800;
        set_story_value(i == first ? 8017 : 8018, 0);
        // first and second were read before the story value was cleared, so this still sees both
        // ships. While the other loaded ship flies in the same fleet, the fleet keeps the
        // settlers' name; after the last one it gets the plain fleet word back, unless its name
        // was changed meanwhile.
        const bool same_fleet = first && second && !ship_entry_free(first) && !ship_entry_free(second) &&
                                ShipList[first].fleet == ShipList[second].fleet;
        FleetRecord& f = Flottak[fleet];
        if (!same_fleet && text(8010) == f.fNev) {
            std::snprintf(f.fNev, sizeof f.fNev, "%s", fleet_word.c_str());
            f.display_flags &= static_cast<uint8_t>(~fNeveLatszik);
        }
        story_log("Fenk pop, xfer=%d", xfer ? 1 : 0);
        // Value 8015 remembers the planet of the latest delivery. On one of the player's planets
        // that is not that planet, the message is 8004 for the first delivery and 8003 for a later
        // one. A second load for the same planet only adds its people, with no message and no new
        // planet information.
        if (xfer && st_vGet(8015) != p) {
            story_log("Sajat bolygora");
            const bool first_delivery = st_vGet(8015) == 0;
            set_story_value(8015, p);
            Bolygok[p].pLakossag += amount;
            set_story_value(8001, 2);
            post(first_delivery ? 8004 : 8003);
            alias_planet(1, p);
            switch_ship_design(i, StoryAdat.Story801EmptyTransport);
            BolygoInfoAdd(p, 8002, true);
        } else if (xfer) {
            story_log("alienes bolygora");
            Bolygok[p].pLakossag += amount;
            set_story_value(8001, 2);
            switch_ship_design(i, StoryAdat.Story801EmptyTransport);
        } else {
            // On a planet of nobody the ship is used up for the new colony, while on an own planet
            // it becomes an empty transport again. The population is assigned after the colony and
            // its buildings are made, so it ends as exactly the ship's load.
            story_log("ures bolygora");
            post(8005);
            set_story_value(8001, 2);
            set_story_value(8015, p);
            give_planet_colony(p, player(), 11);
            for (int kind : {2, 2, 5, 6, 52}) build_on_planet_checked(p, kind, false, 0);
            remove_ship_entry(i);
            Bolygok[p].pLakossag = amount;
            BolygoInfoAdd(p, 8001, true);
        }
        break;
    }
    // With both values back at 0 nothing is under way, and the reminder that
    // destroy_evacuated_planet put up goes.
    if (!st_vGet(8017) && !st_vGet(8018)) remove_story_game_info(8012);
}

// Runs on three counters: 8001 limits the loading, 8002 the deliveries, and 8003 gives ships still
// under way 30 more days. Value 8001 tells how far it came: 0 nothing loaded, 1 settlers aboard, 2
// a load delivered.
void story_801(bool setup)
{
    if (setup) {
        give_story_fleets_to_other_empires(3);
        set_story_value(8019, 2);
        set_up_story_801_or_830_planets(false);
        post(5001, 180);
        alias_empire(1, player());
        alias_planet(2, st_bSearch(8010, 0));
    }
    if (viewed(5001)) {
        const int p = st_bSearch(8010, 0);
        story_log("Bolygok[%d].pTulaj=%d", p, p ? Bolygok[p].pTulaj : 0);
        // The delivery limit is the loading limit plus 200 days. With the first of the four values
        // that is 1200 days to load and 1400 to deliver, with the last one 600 and 800.
        const int days = by_difficulty({1200, 1000, 1000, 600});
        start_story_counter(8001, days);
        start_story_counter(8002, days + 200);
        add_planet_info_string(8010, -1);
        set_planet_friendly(8010, 1);
        set_planet_friendly(8011, 1);
        StoryAdat.Story801EmptyTransport = make_transport_design(8010, true, 9998);
        StoryAdat.Story801LoadedTransport = make_transport_design(8011, false, 9999);
        set_story_value(8009, 1);
    }
    if (expired(5001)) {
        start_story_counter(8001, 1);
        set_story_value(8009, 1);
    }
    const int fleet = StoryEventFlags.ArrivedFleet;
    const bool own_arrival =
        StoryEventFlags.flags[EV_FLEET_ARRIVED] && fleet_in_use(fleet) && Flottak[fleet].fTulaj == player();
    // Loading needs the opening message dealt with (8009), loads left (8019) and an existing empty
    // design. Once both loads are taken 8019 is 0, and later arrivals at the planet do nothing
    // here.
    if (own_arrival && fleet_arrived_at_planet_matches(0, 8010) && st_vGet(8009) && st_vGet(8019) &&
        StoryAdat.Story801EmptyTransport)
        load_settlers(fleet);
    if (own_arrival && fleet_arrived_at_planet_matches(0, 0)) {
        const int p = StoryEventFlags.ArrivedTarget;
        if (story_planet_ok(p) && Bolygok[p].pFelderites[player()] >= 0 &&
            (Bolygok[p].pTulaj == player() || Bolygok[p].pTulaj == 0))
            unload_settlers(fleet, p);
    }
    // The loading time ran out before both loads were away. With settlers still aboard (value 1)
    // the refuge is given to the player if it is unclaimed. With nothing loaded, or a load already
    // delivered, it is not.
    if (counter_stopped(8001)) {
        SendSingal(current_story_number, 2);
        const int refuge = st_bSearch(8011, 0);
        if (st_vGet(8001) == 1) {
            post(8007);
            alias_planet(1, st_bSearch(8010, 0));
            alias_empire(2, player());
            alias_planet(3, refuge);
            if (planet_8011_unclaimed(refuge)) {
                SetBolygoTulaj(refuge, player(), -1);
                set_planet_friendly(8011, 0);
            }
        } else {
            post(8009);
            set_planet_friendly(8011, 0);
        }
        destroy_evacuated_planet(8012);
    }
    if (counter_stopped(8002)) {
        // Transports lost since the last look are dropped first. Otherwise a destroyed ship would
        // bring the 30 extra days and a message about settlers who no longer exist.
        forget_lost_transports();
        if (st_vGet(8017) || st_vGet(8018)) {
            post(8010);
            start_story_counter(8003, 30);
        } else {
            return end();
        }
    }
    // The extra time is over, so the ships still loaded are removed. Their numbers stay in 8017
    // and 8018, and the test for message 8011 below relies on that.
    if (counter_stopped(8003)) {
        forget_lost_transports();
        for (int v : {8017, 8018})
            if (st_vGet(v)) remove_ship_entry(st_vGet(v));
        if (st_vGet(8017) || st_vGet(8018)) post(8011);
        end();
    }
}

// ---- 802: the planet that will change ---------------------------------------------------------

// Campaign 2 tells this story with messages 1000 higher.
int camp2(int message) { return CAMP == 2 ? message + 1000 : message; }
// A message of this story goes out under its own number or 1000 higher, so answers and expiries
// are looked for under both and the callers need not ask for the campaign.
bool answered_802(int message, int answer) { return answered(message, answer) || answered(message + 1000, answer); }
bool expired_802(int message) { return expired(message) || expired(message + 1000); }

bool player_in_space_war()
{
    for (int i = 0; i < SpaceWarParticipantCount; ++i)
        if (SpaceWarParticipants[i].birodalom == player()) return true;
    return false;
}

// The player's planet with more than three buildings, weighted by its building count.
int pick_planet_802()
{
    // A planet that already carries id 8020 is used again if the player still owns it, so the draw
    // below is only for a first choice or a lost planet.
    const int kept = st_bSearch(8020, 1);
    if (kept && Bolygok[kept].pTulaj == player()) return kept;
    int chosen = 0, total = 0;
    // Weighted choice in one pass: each candidate replaces the earlier choice with the chance of
    // its own count over the total so far. With counts 4 and 6 the first is taken for certain (4
    // of 4), then replaced with 6 of 10, which leaves 40 and 60 percent.
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || BuildingCount[p] <= 3) continue;
        total += BuildingCount[p];
        if (random_range(5, 1, total) <= BuildingCount[p]) chosen = p;
    }
    ELEM_CHECK(chosen, 802, "b");
    st_bAddNewAzonosito(chosen, 8020);
    return chosen;
}

// Each coordinate difference loses its fraction before the root is taken, and the root loses its
// own. Differences of 3.9 and 4.9 become 3 and 4 and give 5, though the true distance is above 6.
// The products are made in double, so large maps do not overflow an int.
int truncated_distance(int a, int b)
{
    const int dx = static_cast<int>(Bolygok[a].px - Bolygok[b].px),
              dy = static_cast<int>(Bolygok[a].py - Bolygok[b].py);
    return static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// The fleet's destination: of 100 draws among the known planets of nobody, the farthest from
// planet 8021; closer than 200 (or none at all) and the fleet wanders.
void choose_fleet_802_destination(int from)
{
    // The first search only asks whether there is any candidate, which saves the hundred draws
    // when there is none. Draws can repeat, so the farthest planet of all may be missed. The
    // result is kept as id 8022 or as value 8028, which send_fleet_802_on reads.
    int best = 0, best_distance = -1;
    if (st_bSearch(0, 1))
        for (int k = 0; k < 100; ++k) {
            const int p = st_bSearch(0, 1);
            const int d = p ? truncated_distance(p, from) : -1;
            if (p && d > best_distance) best = p, best_distance = d;
        }
    if (best && best_distance >= 200)
        st_bAddNewAzonosito(best, 8022);
    else
        set_story_value(8028, 1);
}

void send_fleet_802_on()
{
    // Used at the launch and again after each battle the fleet survives. It relies on
    // choose_fleet_802_destination having run before, since it only reads the stored choice.
    if (st_vGet(8028))
        set_fleet_wandering(8020);
    else
        move_story_fleet_to_planet(8020, 8022);
}

void fleet_802_defeated_or_held(bool ending_reached)
{
    // Value 8022 records that the fleet is dealt with, which later decides the ending. Value 8023
    // tells whether the planet has already changed: if so the story closes after 10 days through
    // counter 8029, if not counter 8021 brings the invention after 21 days.
    set_story_value(8022, 1);
    if (ending_reached) return;
    start_story_counter(st_vGet(8023) ? 8029 : 8021, st_vGet(8023) ? 10 : 21);
}

void story_802(bool setup)
{
    // Counter 8020 is the time until the planet changes, 1500 days, and counter 8025 the
    // earthquake after 140. The story then has two ways to be settled: the invention developed in
    // time, or the fleet dealt with.
    if (setup) {
        set_story_value(8020, 0);
        const int p = pick_planet_802();
        add_planet_info_string(8020, -1);
        post(camp2(8020), 120);
        alias_planet(1, p);
        start_story_counter(8020, 1500);
        start_story_counter(8025, 140);
        set_planet_story_mark(-p, 1);
    }
    // Read after the setup block, so the planet tagged there is found in the same call. It may be
    // 0 or belong to somebody else later on, so most messages about it ask home_owned first.
    const int home = st_bSearch(8020, 1);
    const bool home_owned = home && Bolygok[home].pTulaj == player();
    bool ending = false, design_due = false;
    if (answered_802(8020, 2)) {
        enable_story_spy_mission(8021);
        add_story_game_info(8021, 0, 0, 0, 1, -1);
    }
    // Letting the message run out leads to the same spy mission as answer 2, with one more
    // message.
    if (expired_802(8020)) {
        post(camp2(8021));
        alias_planet(1, home);
        enable_story_spy_mission(8021);
        add_story_game_info(8021, 0, 0, 0, 1, -1);
    }
    if (StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyMissionId == 8021) {
        if (StoryEventFlags.SpyEventKind == 1) StoryEventFlags.SpyAnswer = 0;
        if (StoryEventFlags.SpyEventKind == 2) {
            // A success disables the mission at once, and a disabled mission is answered with 0.
            // So the steps below, which pick the empire and its planet and start the 30 days to
            // the fleet's launch, are not repeated by a second spy.
            StoryEventFlags.SpyAnswer = static_cast<uint8_t>(
                is_story_spy_mission_enabled(8021) ? compute_story_spy_chance_linear(2, 50, 10, 10, 100, true) : 0);
            if (StoryEventFlags.SpyAnswer) {
                disable_story_spy_mission(8021);
                remove_story_game_info(8021);
                add_story_game_info(8022, 0, 0, 0, 1, -1);
                const int e = st_GetNearestBirDorrimund();
                ELEM_CHECK(e, 802, "bir");
                set_story_value(8029, e);
                // An existing planet 8021 is kept only if it belongs to the chosen empire;
                // otherwise one of that empire's planets gets the id. The empire itself is kept in
                // value 8029, because the fleet is made for it when counter 8022 ends.
                int target = st_bSearch(8021, 1);
                if (!target || Bolygok[target].pTulaj != e) {
                    target = st_bSearch(-e, 0);
                    st_bAddNewAzonosito(target, 8021);
                }
                set_story_value(9029, 1);
                post(camp2(8022));
                const int spy = StoryEventFlags.Spy;
                if (spy >= 1 && spy <= SPY_SLOTS) set_message_type(spy_table[player()][spy].sFaj);
                alias_planet(1, target);
                add_planet_info_string(8021, -1);
                set_planet_story_mark(-target, 1);
                start_story_counter(8022, 30);
            }
        }
    }
    // The player took planet 8021 before the launch. Stopping counter 8022 prevents the fleet, and
    // the story goes on as if the fleet had been beaten.
    if (ground_battle_finished_matches(0, 8021) && is_story_counter_running(8022) && owned_by(8021, player())) {
        post(camp2(8024));
        alias_planet(1, home);
        BolygoInfoRemove(st_bSearch(8021, 0), -8021, false);
        remove_story_game_info(8022);
        stop_story_counter(8022);
        set_story_value(9029, 1);
        fleet_802_defeated_or_held(false);
    }
    // The destination is chosen before the fleet gets its orders, since send_fleet_802_on reads
    // it. Value 8025 notes that a fleet was made, so that later a fleet that cannot be found is
    // known as gone and not taken for one that was never sent.
    if (counter_stopped(8022)) {
        const int from = st_bSearch(8021, 0);
        set_planet_story_mark(-from, 0);
        choose_fleet_802_destination(from);
        set_story_value(8025, 1);
        create_story_fleet(text(8020).c_str(), st_vGet(8029), 8020, 0.05f, -from, 1);
        add_units_to_story_fleet(8020, 3, 3);
        BolygoInfoRemove(from, -8021, false);
        set_fleet_always_visible(8020);
        send_fleet_802_on();
    }
    // A fleet reported as vanished is treated like one that arrived, except that there is nothing
    // left to delete.
    const bool vanished = special_event_matches(16, 0, 0, 0) && StoryEventFlags.SpecialData[1] == 8020;
    if (fleet_arrived_at_planet_matches(8020, 8022) || vanished) {
        remove_story_game_info(8022);
        if (!vanished) delete_story_fleet(8020);
        set_story_value(8022, 1);
        // Once the planet has changed, the fleet's arrival was the last thing waited for and the
        // story ends. Before that it only counts the fleet as dealt with, and counter 8020 runs
        // on.
        if (st_vGet(8023)) {
            ending = true;
        } else if (home_owned) {
            post(camp2(8023));
            alias_planet(1, home);
        }
    }
    if (space_war_start_has_story_fleet(8020) && space_war_start_has_empire(player())) set_battle_flags();
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(8020)) {
        // Only a defeat in a battle the player took part in brings the reward path. If others
        // destroy the fleet, neither branch runs, and the end of counter 8020 finds it through
        // fleet_gone. A surviving fleet is sent on, as the battle may have cost it its orders.
        if (space_war_lost_by_story_fleet(8020) && player_in_space_war()) {
            story_log("End of spacewar with Z");
            if (const int f = st_fSearch(8020, 1)) remove_fleet_units(f);
            remove_story_game_info(8022);
            fleet_802_defeated_or_held(false);
            post(camp2(8024));
            alias_planet(1, home);
        } else if (st_fSearch(8020, 1)) {
            send_fleet_802_on();
        }
    }
    if (counter_stopped(8021)) {
        post(camp2(8028));
        // Only noted here; the design is handed over near the end of the function, at half its
        // price. Invention 183 is opened for research and the player gets 25 more research bonus.
        design_due = true;
        add_story_game_info(8023, 0, 0, 0, 1, -1);
        set_story_value(8020, 1);
        StoryAdat.ResearchBonus += 25;
        set_technology_state(183, 3, player());
        set_message_alias_text(1, invention_name(183).c_str());
        story_empty_hook_b(183);
    }
    // The state is looked at on the invention event and also once a day, so a missed event is
    // caught the next day. Value 8026 lets the block run a single time, and stopping counter 8020
    // saves the planet from the change.
    const bool invention_event = special_event_matches(13, player(), 183, 0) || new_day();
    if (invention_event && Talalmanyok[183].rProjectAllapot[player()] == STATE_DEVELOPED && !st_vGet(8026)) {
        remove_story_game_info(8023);
        start_story_counter(8023, 15);
        stop_story_counter(8020);
        post(camp2(8224));
        set_story_value(8026, 1);
    }
    if (counter_stopped(8023)) {
        set_planet_story_mark(-home, 0);
        post(camp2(8029));
        alias_planet(1, home);
        raise_planet_morale(home, 20);
        ending = true;
    }
    // The time is up and the planet changes. If the fleet was dealt with before, the story ends
    // here with 8227; otherwise 8228 is used and the story stays open for the fleet.
    if (counter_stopped(8020)) {
        remove_story_game_info(8022);
        if (home_owned) raise_global_morale(-15);
        transform_story_planet(home);
        set_planet_story_mark(-home, 0);
        set_story_value(8023, 1);
        // The fleet made and gone counts as dealt with, as its defeat does.
        const bool fleet_gone = st_vGet(8025) && !st_fSearch(8020, 1);
        const bool first = st_vGet(8022) || fleet_gone;
        const int ending_message = first ? 8227 : 8228;
        if (home_owned) post(camp2(ending_message));
        video(ending_message);
        if (first) {
            ending = true;
        } else {
            // The signal goes out now although the story goes on, and value 8024 keeps the ending
            // below from sending it a second time.
            SendSingal(current_story_number, 2);
            set_story_value(8024, 1);
            start_story_counter(8026, 360);
        }
    }
    if (counter_stopped(8025) && home) {
        for (int i = 1; Buildings[home] && i <= BuildingCount[home]; ++i) {
            // About half of the buildings are hit, and damage stops one short of the hit points,
            // so none is destroyed. With 50 hit points, 30 damage and a draw of 40, the sum 70 is
            // cut to 49. A building with one hit point is left out, as the draw would have no
            // valid range.
            SurfaceBuilding& b = Buildings[home][i];
            if (b.eTipus == 0 || draw(0, 1) != 1) continue;
            const int hp = BuildingType[b.eTipus].bHitPoints;
            if (hp > 1) b.eDamage = std::min(b.eDamage + draw(1, hp - 1), hp - 1);
        }
        start_planet_earthquake(home);
    }
    // Value 9029 is set once the spy has found planet 8021. Without it there was no fleet to wait
    // for, and 360 days after the change the story ends. With it the fleet's own events bring the
    // end.
    if (counter_stopped(8026) && !st_vGet(9029)) return end();
    if (counter_stopped(8029)) {
        post(camp2(8226));
        set_story_value(8020, 1);
        StoryAdat.ResearchBonus += 25;
        ending = true;
    }
    if (design_due) {
        const int slot = give_story_design(player(), 8029, 3);
        if (TervTipus* d = design_record(player(), slot)) d->tAr /= 2;
    }
    if (ending) {
        if (!st_vGet(8024)) SendSingal(current_story_number, 2);
        end();
    }
}

// ---- 804: the pirate planets that raid the player ---------------------------------------------

bool pirates_hold(int32_t planet_id) { return owned_by(planet_id, PIRATES); }

// Three planets, 8040 to 8042, send raids for as long as the pirates hold them. The counter of
// each raid is the planet's id plus 4. Number 8049 is used for three separate things: the counter
// of the regular sweep, the id of the raiding fleets, and the value marking the end.
void story_804(bool setup)
{
    if (setup) {
        for (int32_t id : {8040, 8041}) {
            create_story_fleet(text(id).c_str(), PIRATES, id, 0.06f, -st_bSearch(id, 0), 5);
            if (id == 8041)
                for (int k = 0; k < 2; ++k) add_units_to_story_fleet(8041, 3, 1);
        }
        for (int32_t id : {8040, 8041}) attack_planet_with_story_fleet(id, -player());
        for (int32_t id : {8040, 8041, 8042}) {
            place_story_units(id);
            place_story_buildings(id);
        }
        start_story_counter(8044, 100);
        start_story_counter(8045, 500);
        start_story_counter(8046, 350);
        start_story_counter(8049, 3);
        add_story_game_info(8041, 0, 0, 0, 1, -1);
        if (Nehezseg == 1) Bolygok[st_bSearch(8040, 0)].pFelderites[player()] = 1;
    }
    // The planet's id is the counter minus 4, so 8044 belongs to 8040. A counter whose planet is
    // lost is skipped before the restart at the bottom, so raids from that planet stop for good.
    // The others come again after 1000 days.
    for (int32_t counter : {8044, 8045, 8046}) {
        if (!counter_stopped(counter) || !pirates_hold(counter - 4)) continue;
        // The fleet is made under one of three ids drawn at random, then gets id 8049, so that the
        // sweep below finds it whatever the draw was.
        const int key = draw(8042, 8044);
        const int f = create_story_fleet("", PIRATES, key, 0.05f, 2, st_bSearch(counter - 4, 0));
        if (f) {
            Flottak[f].fAzonosito = 8049;
            if (const int target = st_bSearch(-player(), 1))
                order_fleet_move(f, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(target), 0);
        }
        start_story_counter(counter, 1000);
    }
    // Every three days the fleets at the held planets get id 8049, are merged where they stand
    // together, and those without an order get one. Fleets carrying ground units go for a planet
    // of the player, the others for the player's nearest fleet.
    if (counter_stopped(8049)) {
        start_story_counter(8049, 3);
        for (int32_t id : {8040, 8041, 8042})
            if (pirates_hold(id)) tag_fleets_at_story_planet(id, 8049);
        merge_colocated_story_fleets(8049);
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f)) continue;
            FleetRecord& r = Flottak[f];
            if (r.fAzonosito != 8049 || r.fTulaj != PIRATES || r.fMozgasTipus != 0) continue;
            if (r.fGroundUnits != 0) {
                if (const int target = st_bSearch(-player(), 1))
                    order_fleet_move(f, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(target), 0);
            } else if (const int target = st_fGetNearest(static_cast<int>(r.fX), static_cast<int>(r.fY), player())) {
                order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(target), 0);
            }
        }
    }
    // Checked after ground battles only, and value 8049 keeps it from running twice. Planet 8044
    // becomes the one just fought over if it is one of the three, otherwise 8040.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && !st_vGet(8049) && !pirates_hold(8040) &&
        !pirates_hold(8041) && !pirates_hold(8042)) {
        SendSingal(current_story_number, 2);
        remove_story_game_info(8041);
        int taken = st_bSearch(8040, 0);
        for (int32_t id : {8040, 8041, 8042})
            if (st_bSearch(id, 1) == StoryEventFlags.GroundPlanet) taken = StoryEventFlags.GroundPlanet;
        st_bAddNewAzonosito(taken, 8044);
        set_story_value(8049, 1);
    }
}

// ---- 805 ----------------------------------------------------------------------------------------

void story_805(bool) { end(); }

// ---- 806: the criminal organisation ------------------------------------------------------------

bool finished_building(const SurfaceBuilding& b) { return b.eTipus != 0 && b.eEpIdo == 0; }
bool den_kind(int kind) { return kind >= 32 && kind <= 35; }

// Building entries are counted from 1, and the callback gets a reference it may change. A planet
// number out of range or a planet without a building list is skipped, so callers need no test of
// their own. Callbacks here change flags or count; removal is done elsewhere by loops running
// downwards.
template <class F>
void each_building_of(int p, F f)
{
    if (!story_planet_ok(p) || !Buildings[p]) return;
    for (int i = 1; i <= BuildingCount[p]; ++i) f(Buildings[p][i], i);
}

void clear_syndicate(int p)
{
    each_building_of(p, [](SurfaceBuilding& b, int) { b.flags &= static_cast<uint8_t>(~eMaffia); });
}

// The player's known planet with more than ten finished buildings, one of kind 7; planets with
// dens (kinds 32 to 35) come first.
int pick_syndicate_planet()
{
    StoryRandomPicker picker{0};
    int chosen = 0;
    bool chosen_has_dens = false;
    const int excluded = st_bSearch(8540, 1);
    // Unfinished buildings do not count at all. A planet without dens is passed over once one with
    // dens is chosen. Planet 8540 is left out. The result is 0 when nothing fits, and story_806
    // then tries again after 90 days.
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || Bolygok[p].pFelderites[player()] < 1 || p == excluded) continue;
        int finished = 0, bars = 0, dens = 0;
        each_building_of(p, [&](SurfaceBuilding& b, int) {
            if (!finished_building(b)) return;
            ++finished;
            bars += b.eTipus == 7;
            dens += den_kind(b.eTipus);
        });
        if (finished <= 10 || !bars || (!dens && chosen_has_dens)) continue;
        if (picker.offer(1)) chosen = p, chosen_has_dens = dens > 0;
    }
    return chosen;
}

// The organisation is gone from the planet; a second round follows a year later, once.
void syndicate_round_over()
{
    // Value 8068 at 0 switches off the daily check, and with id 8060 gone a counter still running
    // from this round finds no planet and does nothing. Value 8067 tells the second round from the
    // first: after the second the story ends.
    set_story_value(8068, 0);
    remove_planet_story_id(8060);
    if (st_vGet(8067)) return end();
    set_story_value(8067, 1);
    start_story_counter(8069, 360);
}

int reward_invention()
{
    // Takes the first undeveloped invention of 117 to 120, then of 113 to 116. When all eight are
    // developed it falls back to 117, so the caller always has a valid number.
    for (int first : {117, 113})
        for (int t = first; t < first + 4; ++t)
            if (Talalmanyok[t].rProjectAllapot[player()] != STATE_DEVELOPED) return t;
    return 117;
}

void story_806(bool setup)
{
    if (setup) {
        set_story_value(8068, 0);
        set_story_value(8067, 0);
        start_story_counter(8069, 10);
    }
    if (counter_stopped(8069)) {
        const int p = pick_syndicate_planet();
        if (!p) {
            start_story_counter(8069, 90);
        } else {
            st_bAddNewAzonosito(p, 8060);
            // All finished buildings of kind 7 and all finished dens are taken at the start. Since
            // the later spread leaves kind 7 out, those built afterwards stay free, and the player
            // can win with them.
            each_building_of(p, [](SurfaceBuilding& b, int) {
                if (finished_building(b) && (b.eTipus == 7 || den_kind(b.eTipus))) b.flags |= eMaffia;
            });
            if (!st_vGet(8067)) {
                post(6820);
                video(8061);
            } else {
                post(8063);
            }
            alias_planet(1, p);
            add_planet_info_string(8060, -1);
            start_story_counter(8060, draw(20, 40));
            set_story_value(8068, 1);
            game_info_text(8061, planet_name(p));
            set_planet_story_mark(-p, 1);
            Bolygok[p].pStoryMark[1] = 0;
        }
    }
    const int p = st_bSearch(8060, 1);
    // Each day there are three results: two active free buildings of kind 7 win and end the whole
    // story, even in the first round; a planet that is no longer the player's ends the round;
    // otherwise nothing happens.
    if (new_day() && st_vGet(8068) && p) {
        if (Bolygok[p].pTulaj == player()) {
            int honest_bars = 0;
            each_building_of(p, [&](SurfaceBuilding& b, int) {
                honest_bars += finished_building(b) && b.eTipus == 7 && (b.flags & eAktiv) && !(b.flags & eMaffia);
            });
            if (honest_bars >= 2) {
                clear_syndicate(p);
                post(8061);
                const int t = reward_invention();
                set_technology_state(t, STATE_DEVELOPED, player());
                set_message_alias_text(1, invention_name(t).c_str());
                raise_planet_morale(p, 20);
                return end();
            }
        } else {
            post(8068);
            remove_story_game_info(8061);
            BolygoInfoRemove(p, -8060, false);
            set_planet_story_mark(-p, 0);
            return syndicate_round_over();
        }
    }
    if (counter_stopped(8060) && p) {
        // Each spread takes up to two more finished buildings, sparing kinds 1 and 7. The second
        // pass sees the flag set by the first, so the same building cannot be taken twice.
        for (int k = 0; k < 2; ++k) {
            StoryRandomPicker picker{5};
            int chosen = 0;
            each_building_of(p, [&](SurfaceBuilding& b, int i) {
                if (finished_building(b) && !(b.flags & eMaffia) && b.eTipus != 1 && b.eTipus != 7 && picker.offer(1))
                    chosen = i;
            });
            if (!chosen) continue;
            Buildings[p][chosen].flags |= eMaffia;
            story_log("Bolygo: %d, epulet: %d ->maffia", p, chosen);
        }
        int taken = 0;
        each_building_of(p, [&](SurfaceBuilding& b, int) { taken += finished_building(b) && (b.flags & eMaffia); });
        // Taken buildings are finished ones, but they are measured against all entries of the
        // planet. 6 of 9 give 66 and another spread follows; 7 of 10 give 70 and the takeover
        // comes after 18 days. With d = 120 the next spread is 120 to 180 days away.
        const int share = BuildingCount[p] ? 100 * taken / BuildingCount[p] : 0;
        if (share < 70) {
            const int d = by_difficulty({120, 80, 40, 20});
            start_story_counter(8060, draw(d, 3 * d / 2));
        } else {
            start_story_counter(8061, 18);
        }
    }
    // The flags are cleared before the planet changes hands. The round is closed in the same call,
    // so the daily check does not take this handover for another loss and post its message as
    // well.
    if (counter_stopped(8061) && p) {
        post(8062);
        alias_planet(1, p);
        clear_syndicate(p);
        SetBolygoTulaj(p, PIRATES, -1);
        set_planet_story_mark(-p, 0);
        BolygoInfoRemove(p, -8060, false);
        remove_story_game_info(8061);
        syndicate_round_over();
    }
}

// ---- 808: the uprising on a planet of another empire ------------------------------------------

bool research_kind(int kind) { return kind >= 14 && kind <= 16; }

// What stands of the planet's buildings: every building's hit points left (research buildings
// count whole), and the research buildings' share of it.
void building_strength(int p, int& total, int& research)
{
    // Called when the battle starts and when it ends, and the two results are compared. Research
    // buildings count whole even when damaged, so only their removal lowers that part; all other
    // buildings count what is left after damage.
    total = research = 0;
    each_building_of(p, [&](SurfaceBuilding& b, int) {
        if (!b.eTipus) return;
        const int hp = BuildingType[b.eTipus].bHitPoints;
        const int left = research_kind(b.eTipus) ? hp : hp - b.eDamage;
        if (research_kind(b.eTipus)) research += hp;
        story_log("Epulet tipus %d, maxhp: %d, hp: %d, damage: %d", b.eTipus, hp, left, b.eDamage);
        total += left;
    });
}

void story_808(bool setup)
{
    // Value 5208 holds the empire of this story and must be set before the start. It is read on
    // each call, so changing it while the story runs would move the relations, the messages and
    // the planet's return to another empire.
    const int e = st_vGet(5208);
    if (setup) {
        int p = st_bSearch(8080, 1);
        if (!p) {
            p = st_bSearch(-e, 0);
            st_bAddNewAzonosito(p, 8080);
        }
        add_planet_info_string(8080, -1);
        set_planet_story_mark(-p, 1);
        start_story_counter(8080, 153);
        start_story_counter(8081, 682);
        add_story_game_info_text(8081, {empire_name(e), planet_name(p)}, 1, -1);
        raise_empire_story_count(e, -1);
        // A unit's place is the negative planet number when it stands on a planet and the fleet
        // number when it is aboard. The planet's own units are cleared here so that the story's
        // units stand alone.
        for (int i = 1; i <= TankokCount; ++i)
            if (Tankok[i].place == -p && Tankok[i].kTerv != ENTRY_FREE)
                TankDelete(-p, Tankok[i].kTerv, Tankok[i].count);
        place_story_units(8080);
    }
    const int p = st_bSearch(8080, 1);
    if (new_day() && p && Bolygok[p].pTulaj != player())
        for (int i = BuildingCount[p]; i >= 1; --i)
            if (den_kind(Buildings[p][i].eTipus)) remove_planet_object(p, i);
    // After 153 days value 8080 makes the battle harder: ten more units are added when it starts.
    if (counter_stopped(8080)) {
        set_story_value(8080, 1);
        if (st_vGet(6400) == 1) start_story_counter(8088, 20);
    }
    GrWar* war = p ? ground_war(p) : nullptr;
    if (ground_battle_started_matches(0, 8080) && p) {
        StoryAdat.StoryBattlePlanet = p;
        StoryAdat.NoWarDeclaration = 1;
        // These kinds are removed before the strength is measured, so their loss is not counted as
        // damage done in the battle.
        for (int i = BuildingCount[p]; i >= 1; --i)
            if (Buildings[p][i].eTipus >= 28 && Buildings[p][i].eTipus <= 31) remove_planet_object(p, i);
        int total = 0, research = 0;
        building_strength(p, total, research);
        set_story_value(8083, total);
        set_story_value(8084, research);
        if (st_vGet(8080)) TankNew(-p, 1, 10);
        // About half of the groups not owned by the player are locked. The lock is lifted for
        // every group when the battle finishes. war is null when no battle object exists, and then
        // the loop does not run.
        for (int slot = 0; war && slot < war->hanytank(); ++slot)
            if (TankGroup* g = war->group(slot); g && g->owner != player() && draw(0, 1) == 1) g->flags |= TG_LOCKED;
    }
    int outcome = 0;
    if (ground_battle_finished_matches(0, 8080) && p) {
        for (int slot = 0; war && slot < war->hanytank(); ++slot)
            if (TankGroup* g = war->group(slot)) {
                g->flags &= ~TG_LOCKED;
                clear_group_move_flags(*g);
            }
        StoryAdat.StoryBattlePlanet = 0;
        remove_story_game_info(8081);
        // The planet goes back to its empire whoever won the battle; the success is judged by the
        // buildings, not by who holds the ground.
        SetBolygoTulaj(p, e, -1);
        int total = 0, research = 0;
        building_strength(p, total, research);
        story_log("Hp degradation: all %d->%d, research c.: %d->%d", st_vGet(8083), total, st_vGet(8084), research);
        // There is an outcome only when no research building stands; otherwise the story goes on
        // until its deadline. The limit is 80 percent of the old total less 1.6 times the old
        // research part. From 1000 in all and 200 of research, 480 left gives outcome 1 and 479
        // gives outcome 2.
        if (research <= 0) outcome = total <= 0 || total < (4 * st_vGet(8083) - 8 * st_vGet(8084)) / 5 ? 2 : 1;
    }
    if (counter_stopped(8081)) {
        add_relation(player(), e, -16);
        if (st_vGet(8089)) {
            post(8083);
            set_message_type(e);
            alias_empire(1, e);
        }
        return end();
    }
    if (outcome == 1) {
        add_relation(player(), e, 25);
        if (relation_below_three(player(), e)) set_pair_state_3(player(), e);
        post(8081);
        set_message_type(e);
        alias_empire(1, e);
        // The thanks are three units on the player's planet nearest to the freed one. Without any
        // own planet the message gets dashes in place of the name and no units are made.
        const int q =
            p ? st_bGetNearest(static_cast<int>(Bolygok[p].px), static_cast<int>(Bolygok[p].py), player()) : 0;
        if (q) {
            alias_planet(2, q);
            TankNew(-q, give_story_design(Bolygok[q].pTulaj, 802, 3), 3);
        } else {
            set_message_alias_text(2, "--");
        }
        set_story_value(8530, 3);
        set_story_value(8082, 1);
    } else if (outcome == 2) {
        add_relation(player(), e, -2);
        post(8082);
        set_message_type(e);
        alias_empire(1, e);
        set_story_value(8530, 2);
        set_story_value(8082, 0);
    }
    if (outcome) {
        // The deadline is stopped with the outcome, because its branch would lower the relation by
        // 16 for a task already done.
        stop_story_counter(8081);
        return end();
    }
    if (counter_stopped(8088)) post(8088);
}

// ---- 820, 821: the hidden pirate base and the traders it hunts ------------------------------------

int own_planets() { return BirodalomHanyBolygo[player()]; }
bool planet_in_radar(int p)
{
    return StoryEventFlags.flags[EV_PLANET_IN_RADAR] && StoryEventFlags.RadarEventPlanet == p;
}

// The base must carry id 8200 before this story starts. It waits until the player has two planets,
// as the traders of story 821 travel between them, and tries every 10 days until then.
void story_820(bool setup)
{
    const int base = st_bSearch(8200, 1);
    ELEM_CHECK(base, 820, "b");
    if (setup) {
        SetBolygoTulaj(base, PIRATES, -1);
        place_story_units(8200);
        place_story_buildings(8200);
        start_story_counter(8201, 1);
    }
    if (counter_stopped(8201)) {
        if (own_planets() >= 2) {
            post(8206);
            start(821);
            add_planet_info_by_id(8200, -8200, -1);
            set_story_value(8209, 0);
        } else {
            start_story_counter(8201, 10);
        }
    }
    // The base is moved near the player only after the message has been seen, and its fleet is
    // made after the move, so that it appears at the new place.
    if (viewed(8206)) {
        reveal_planet_to_all(8200);
        set_planet_report_on_discovery(8200, 1);
        place_planet_near_own_territory(base, 50);
        create_story_fleet(text(8201).c_str(), PIRATES, 8201, 0.06f, 2, base);
        start_story_counter(8209, 420);
    }
    // Whichever comes first reveals the base: the radar or the end of 420 days. Value 8209 keeps
    // the other from doing it again.
    if ((planet_in_radar(base) || counter_stopped(8209)) && !st_vGet(8209)) {
        post(8203);
        alias_planet(1, base);
        add_planet_info_string(8200, -1);
        set_story_value(8209, 1);
    }
    if (ground_battle_finished_matches(0, 8200) && Bolygok[base].pTulaj != PIRATES) {
        post(8205);
        set_message_alias_number(1, 234000);
        pay(player(), 234000);
        end();
    }
}

void move_to(int fleet, int planet) { order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0); }

// A trader (fleet 8207) travels between the player's planets while pirates (8202) hunt it and go
// home as 8203. Value 8219 at 1 means a new trader is due, 8217 is the planet it heads for, 8218
// marks the base as lost, 8201 counts the hunts and 8211 the traders lost.
void story_821(bool setup)
{
    if (setup) {
        start_story_counter(8219, 10);
        set_story_value(8201, 0);
        set_story_value(8211, 0);
        set_story_value(8219, 1);
        set_story_value(8218, 0);
    }
    int trip_start = 0;
    if (counter_stopped(8219)) {
        if (own_planets() < 2) {
            start_story_counter(8219, 10);
        } else {
            start_story_counter(8200, draw(150, 200));
            const int p = st_bSearch(-player(), 0);
            create_story_fleet(text(8206).c_str(), 9, 8207, 0.06f, 2, p);
            add_units_to_story_fleet(8207, 8, 1);
            set_fleet_friendly(8207, 1);
            set_fleet_always_visible(8207);
            // Makes the first trip start further down in this same call, by the same code that
            // sends the trader on after each arrival. The first hunt follows 150 to 200 days after
            // the trader appears.
            trip_start = p;
            set_story_value(8219, 0);
        }
    }
    if (fleet_arrived_at_planet_matches(8207, 0)) {
        // With the base gone the trader is no longer hunted, so its next arrival ends the story.
        if (st_vGet(8218)) {
            delete_story_fleet(8207);
            return end();
        }
        trip_start = StoryEventFlags.ArrivedTarget;
    }
    if (trip_start && own_planets() >= 2) {
        int next = 0;
        // The search is random and may return the planet the trader is at, so it is repeated up to
        // 99 times. If it still fails, 0 is stored and the daily check below picks a target for
        // the idle trader.
        for (int k = 0; k < 99 && !next; ++k) {
            const int q = st_bSearch(-player(), 1);
            if (q != trip_start) next = q;
        }
        if (const int trader = st_fSearch(8207, 1); trader && next) move_to(trader, next);
        set_story_value(8217, next);
    }
    const int base = st_bSearch(8200, 1);
    const bool base_held = base && Bolygok[base].pTulaj == PIRATES;
    if (new_day()) {
        const int trader = st_fSearch(8207, 1);
        // A trader that is missing while none is due was lost some other way than in the battle
        // handled below. A new one comes in 90 days, or the story ends if the base is lost.
        if (!trader && !st_vGet(8219)) {
            if (st_vGet(8218)) return end();
            start_story_counter(8219, 90);
            set_story_value(8219, 1);
        } else if (trader) {
            if (Flottak[trader].fMozgasTipus == 0) {
                if (!st_vGet(8217) && own_planets() >= 2) set_story_value(8217, st_bSearch(-player(), 1));
                if (st_vGet(8217)) move_to(trader, st_vGet(8217));
            }
            const FleetRecord& f = Flottak[trader];
            // For orders to a planet, fCelX holds the planet's number and not a coordinate. If
            // that planet no longer belongs to the player, the trader is turned to another one on
            // the way.
            const int goal = static_cast<int>(f.fCelX);
            if (f.fMozgasTipus == MOVE_GO && f.fCelTipus == TARGET_PLANET && story_planet_ok(goal) &&
                Bolygok[goal].pTulaj != player()) {
                const int q = st_bSearch(-player(), 1);
                if (q) move_to(trader, q);
                set_story_value(8217, q);
            }
        }
        if (!base_held) {
            if (!st_vGet(8218)) set_fleet_wandering(8202);
            set_story_value(8218, 1);
        }
        // Hunters without an order attack again while the trader exists. Otherwise they get id
        // 8203, and the next block sends them home, or deletes them when the base has fallen.
        if (const int pirates = st_fSearch(8202, 1); pirates && Flottak[pirates].fMozgasTipus == 0) {
            if (st_fSearch(8207, 1))
                attack_fleet_with_story_fleet(8202, 8207);
            else
                Flottak[pirates].fAzonosito = 8203;
        }
        if (const int returning = st_fSearch(8203, 1); returning && Flottak[returning].fMozgasTipus == 0) {
            if (base_held)
                move_story_fleet_to_planet(8203, 8200);
            else
                delete_story_fleet(8203);
        }
    }
    if (fleet_arrived_at_planet_matches(8203, 8200)) delete_story_fleet(8203);
    if (counter_stopped(8200) && st_vGet(8201) < 3) {
        if (base_held) {
            create_story_fleet(text(8202).c_str(), PIRATES, 8202, 0.08f, 2, base);
            // Each trader lost since the last hunt adds four units to the usual three, so after
            // two losses there are 11. The count starts again at 0 afterwards. At most three hunts
            // are made.
            add_units_to_story_fleet(8202, 3, 4 * st_vGet(8211) + 3);
            set_story_value(8211, 0);
            add_units_to_story_fleet(8202, 2, 20);
            attack_fleet_with_story_fleet(8202, 8207);
        }
        set_story_value(8201, st_vGet(8201) + 1);
    }
    if (space_war_start_has_story_fleet(8202) && space_war_start_has_story_fleet(8207)) {
        const int trader = st_fSearch(8207, 1);
        ELEM_CHECK(trader, 821, "f0");
        // The player's fleets near the trader join its defence, and the battle flags are set only
        // if at least one did.
        if (join_nearby_player_fleets(trader)) set_battle_flags();
    }
    // If the trader survived, the remaining pirates go home and the next hunt comes after 120
    // days; the message about it is posted once. If not, the player pays 22000 to 30000, and
    // setting value 8219 keeps the daily check from treating the loss a second time.
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(8207)) {
        if (st_fSearch(8207, 1)) {
            if (const int pirates = st_fSearch(8202, 1)) {
                Flottak[pirates].fAzonosito = 8203;
                move_story_fleet_to_planet(8203, 8200);
            }
            start_story_counter(8200, 120);
            if (!st_vGet(8216)) {
                post(8202);
                set_story_value(8216, 1);
            }
        } else {
            post(8201);
            const int amount = 1000 * draw(2, 10) + 20000;
            set_message_alias_number(1, amount);
            start_story_counter(8219, 90);
            set_story_value(8219, 1);
            set_story_value(8211, st_vGet(8211) + 1);
            pay(player(), -amount);
        }
    }
}

// ---- 807: the pirates' offer --------------------------------------------------------------------

constexpr int MERCENARY_DESIGNS[] = {7801, 7811, 7821};

// The ships and fighters of a fleet, counted as the pirates judge an escort.
struct EscortCount {
    int light = 0, heavy = 0, other = 0, fighters = 0;
    // At most six light ships, two heavy ones and 20 fighters pass; a single ship of another hull
    // is enough to be refused.
    bool acceptable() const { return light <= 6 && heavy <= 2 && fighters <= 20 && other == 0; }
};

// The hull is read from the design's base invention. A ship whose design record is missing gets
// hull 0 and falls among the others, so it makes the escort unacceptable.
EscortCount count_escort(int fleet)
{
    EscortCount c;
    const int owner = Flottak[fleet].fTulaj;
    for (int i = 1; i <= ShipCount; ++i) {
        if (ShipList[i].fleet != fleet || ShipList[i].design == ENTRY_FREE) continue;
        const TervTipus* d = design_record(owner, ShipList[i].design);
        const int hull = d ? d->tAlapTalalmany : 0;
        if (hull == 5 || hull == 6)
            ++c.light;
        else if (hull == 7 || hull == 8)
            ++c.heavy;
        else
            ++c.other;
    }
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.place != fleet || u.kTerv == ENTRY_FREE) continue;
        const TervTipus* d = design_record(owner, u.kTerv);
        if (d && d->tVadasz) c.fighters += u.count;
    }
    return c;
}

int mercenary_fleet_807()
{
    for (int design : MERCENARY_DESIGNS)
        if (const int f = find_fleet_with_design(player(), design)) return f;
    return 0;
}

// A story fleet placed beside a random planet of the player heads for that planet.
void fleet_to_players_planet(const char* name, int owner, int32_t id, float speed)
{
    const int f = create_story_fleet(name, owner, id, speed, -st_bSearch(-player(), 0), 0);
    // The planet is taken from the placement record and not searched again, since a second random
    // search could give a different planet from the one the fleet stands at.
    if (f) move_to(f, StoryFleetPlacement.planet);
}

// Two offers come first, 6840 and after 30 days 6841, and a refusal of either ends the story.
// Acceptance brings a meeting place after 360 days and the meeting 360 days later. The fight there
// decides whether message 8074 offers its three choices.
void story_807(bool setup)
{
    if (setup) post(6840);
    if (answered(6840, 4)) start_story_counter(8078, 30);
    if (answered(6840, 5) || answered(6840, 6)) return end();
    if (counter_stopped(8078)) post(6841);
    if (answered(6841, 3)) start_story_counter(8070, 360);
    if (answered(6841, 4)) return end();
    if (counter_stopped(8070)) {
        int p = st_bSearch(8070, 1);
        if (!p) {
            // Without a planet 8070 the meeting place is the planet of nobody nearest to one of
            // the player's planets, drawn at random.
            const int own = st_bSearch(-player(), 0);
            p = st_bGetNearest(static_cast<int>(Bolygok[own].px), static_cast<int>(Bolygok[own].py), 0);
            ELEM_CHECK(p, 807, "b");
            st_bAddNewAzonosito(p, 8070);
        }
        add_planet_info_string(8070, -1);
        post(8070);
        alias_planet(1, p);
        start_story_counter(8071, 360);
        char date[32];
        // The shown date is the same day of the next year, which agrees with the 360 days of
        // counter 8071. If one of the two changes, the other must follow.
        std::snprintf(date, sizeof date, "%d.%2d.%2d", game_year + 1, game_month, game_day);
        add_story_game_info_text(8071, {planet_name(p), date}, 1, -1);
    }
    if (counter_stopped(8071)) {
        remove_story_game_info(8071);
        const int p = st_bSearch(8070, 0);
        const int px = static_cast<int>(Bolygok[p].px), py = static_cast<int>(Bolygok[p].py);
        bool near = false;
        int taken = 0;
        // Looks at all of the player's fleets closer than 20 to the planet. near notes that
        // somebody came, taken the last acceptable fleet found. That separates nobody there (8071)
        // from only unsuitable escorts (8072), and both end the story.
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
            const int dx = static_cast<int>(Flottak[f].fX) - px, dy = static_cast<int>(Flottak[f].fY) - py;
            if (static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy))) >= 20) continue;
            near = true;
            if (count_escort(f).acceptable()) taken = f;
        }
        if (!near || !taken) {
            post(near ? 8072 : 8071);
            return end();
        }
        const int pirates =
            create_story_fleet_at(text(8070).c_str(), PIRATES, 8070, static_cast<int>(Flottak[taken].fX),
                                  static_cast<int>(Flottak[taken].fY), 10);
        if (pirates) order_fleet_move(pirates, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(taken), 0);
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(8070)) {
        const bool pirates_won = space_war_won_by_story_fleet(8070);
        post(pirates_won ? 8079 : 8074);
        delete_story_fleet(8070);
        if (pirates_won) return end();
    }
    // Answers 3 and 4 send a pirate fleet at once and end the story. Answer 5 brings the player a
    // fleet after 60 days instead, and the story stays on for as long as ships of that kind exist.
    bool send_pirates = false;
    if (answered(8074, 3) || answered(8074, 4) || answered(8074, 5)) {
        add_relation(player(), PIRATES, 10);
        add_relation(player(), 9, answered(8074, 4) ? 16 : 12);
        if (answered(8074, 3)) set_story_value(8070, 1);
        if (answered(8074, 5))
            start_story_counter(8074, 60);
        else
            send_pirates = true;
    }
    if (counter_stopped(8074)) {
        fleet_to_players_planet(text(8074).c_str(), player(), 8074, 0.1f);
        // The fleet becomes an ordinary one of the player, so it is later recognised by its ship
        // designs and not by a story id.
        clear_fleet_story_id(8074);
        post(8075);
        start_story_counter(8079, 30);
    }
    if (counter_stopped(8079)) {
        // The story must stay active while the mercenaries live, because the battle bonus below is
        // given by this function. Every 30 days it looks whether any are left.
        if (!mercenary_fleet_807()) return end();
        start_story_counter(8079, 30);
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_STARTING]) {
        const int f = mercenary_fleet_807();
        if (f && space_war_start_has_fleet(f)) StoryAdat.BattleDamageBonus += 10;
    }
    if (send_pirates) {
        // Made with speed 0: the fleet table's default speed.
        fleet_to_players_planet(text(8072).c_str(), PIRATES, 8072, 0);
        set_fleet_always_visible(8072);
        end();
    }
}

// ---- 816, 818: the pirate base of master story 403 --------------------------------------------

constexpr int HUNTERS = 11;

bool space_war_had(int empire, int32_t story_fleet)
{
    if (!StoryEventFlags.flags[EV_SPACE_WAR_ENDED] || !space_war_slot_of_story_fleet(story_fleet)) return false;
    for (int i = 0; i < SpaceWarParticipantCount; ++i)
        if (SpaceWarParticipants[i].birodalom == empire) return true;
    return false;
}

// Story fleets 4030 to 4039 may outlive the base, and story 816 stays open until none of them is
// left.
bool any_fleet_of_403()
{
    for (int32_t id = 4030; id <= 4039; ++id)
        if (st_fSearch(id, 1)) return true;
    return false;
}

void story_816(bool setup)
{
    const int base = st_bSearch(8160, 0);
    if (setup) {
        add_planet_info_string(8160, -1);
        // The base gets the additional id 4031 before story 403 is started, so the id is in place
        // when that story begins.
        st_bAddNewAzonosito(base, 4031);
        place_story_units(8160);
        place_story_buildings(8160);
        start(403);
        game_info_text(8161, planet_name(base));
        set_story_value(8161, 1);
    }
    // This local hides the function of the same name above; inside story_816 the name means the
    // ownership of this one base.
    const bool pirates_hold = base && Bolygok[base].pTulaj == PIRATES;
    // Value 8161 lets the clean-up run once, while the end is tested after each battle: the base
    // can be lost long before the last fleet is.
    if ((StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] || StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) &&
        !pirates_hold) {
        if (st_vGet(8161)) {
            remove_story_game_info(8161);
            BolygoInfoRemove(base, -8160, false);
            set_story_value(8161, 0);
        }
        if (!any_fleet_of_403()) return end();
    }
    if (counter_stopped(8183) && pirates_hold) {
        post(5614);
        start_story_counter(8189, 80);
    }
    if (counter_stopped(8189)) {
        create_story_fleet(text(8185).c_str(), PIRATES, 8185, 0.06f, 2, base);
        set_fleet_wandering(8185);
        set_story_value(8181, 1);
    }
    // The wandering pirates reached the point they chose: whether fought or not, they are gone.
    if (StoryEventFlags.flags[EV_FLEET_ARRIVED] && StoryEventFlags.ArrivedFleetId == 8185 &&
        StoryEventFlags.ArrivedTargetKind == TARGET_POINT)
        return end();
    // Having fought the player, the fleet leads to value 8181 set to 2 after 10 more days. If it
    // reaches its point instead, the story ends above with the value still at 1.
    if (space_war_had(player(), 8185)) {
        post(5615);
        start_story_counter(5619, 10);
    }
    if (counter_stopped(5619)) {
        set_story_value(8181, 2);
        end();
    }
}

// ---- 817: the hunters ------------------------------------------------------------------------------

void story_817(bool setup)
{
    if (setup) {
        create_story_fleet(text(8170).c_str(), HUNTERS, 8170, 0.07f, 3, 0);
        // The target depends on earlier stories. With value 7250 set it is any planet of the
        // player. If story 801 ended with settlers delivered (8001 is 2) it is the refuge 8011,
        // provided the player owns it, and otherwise planet 5030 is attacked.
        if (st_vGet(7250)) {
            attack_planet_with_story_fleet(8170, -player());
        } else if (st_vGet(8001) != 2) {
            post(CAMP == 3 ? 5635 : 5035);
            attack_planet_with_story_fleet(8170, 5030);
        } else {
            attack_planet_with_story_fleet(8170, owned_by(8011, player()) ? 8011 : -player());
        }
        start_story_counter(8179, 20);
        add_story_game_info(8171, 0, 0, 0, 1, -1);
    }
    // Looks after the fleet first after 20 days, then every 10. An idle fleet gets a new planet of
    // the player, and the story ends once the fleet is gone.
    if (counter_stopped(8179)) {
        if (!st_fSearch(8170, 1)) return end();
        if (is_fleet_idle(8170)) attack_planet_with_story_fleet(8170, -player());
        start_story_counter(8179, 10);
    }
    // At the fourth difficulty the hunters keep nothing they take: each day their planets lose all
    // buildings, from the last entry down, and then go to owner 0.
    if (new_day() && Nehezseg == 4)
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (Bolygok[p].pTulaj != HUNTERS) continue;
            for (int i = BuildingCount[p]; i >= 1; --i)
                if (Buildings[p][i].eTipus) remove_planet_object(p, i);
            BolygoElfoglal(p, 0);
        }
}

// A wrapper that sets value 8189, starts story 816 and ends along with it.
void story_818(bool setup)
{
    if (setup) {
        set_story_value(8189, 1);
        start(816);
    }
    if (ended(816)) end();
}

// ---- 857: the price of peace ---------------------------------------------------------------------

constexpr int PRICE_857 = 2000000;

void story_857(bool setup)
{
    if (setup) {
        const int e = strongest_known_empire_except_leader(BRUTAL);
        // Written before the check, so that value 8589 says even after a failed start whether an
        // empire was found. Story 858 requires it to be non-zero.
        set_story_value(8589, e ? 1 : 0);
        ELEM_CHECK(e, 1, "bir");
        set_story_value(8579, e);
        post(8573);
        set_message_type(e);
        set_message_alias_number(1, PRICE_857);
        alias_empire(2, e);
        start_story_counter(8570, 130);
        add_story_diplomacy_special(8571, e, -1);
        game_info_text(8571, empire_name(e));
    }
    const int e = st_vGet(8579);
    if (counter_stopped(8570)) {
        // The reminder is posted only when the money is short; the second wait of 100 days starts
        // in both cases, and the price can still be paid during it.
        if (available_money(player(), 0) < PRICE_857) {
            post(8570);
            alias_empire(1, e);
        }
        start_story_counter(8571, 100);
    }
    if (diplomacy_answer(8571)) {
        pay(player(), -PRICE_857);
        video(8572);
        return end();
    }
    if (counter_stopped(8571)) {
        // From here the state is looked at every three days until something settles it. If the
        // empire is dead, message 8579 comes first and the final one 300 days later.
        if (!alive(e)) {
            post(8579);
            start_story_counter(8572, 300);
            remove_story_game_info(8571);
        } else if (pair_state(e) == 5) {
            video(8574);
            post(8574);
            return end();
        } else {
            start_story_counter(8571, 3);
        }
    }
    // The last known planet of the empire taken: a search that finds none must not end the
    // story before its message.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && StoryEventFlags.GroundFleetOwner == player() &&
        StoryEventFlags.GroundPlanetOwner == e && !st_bSearch(-e, 1)) {
        post(8572);
        video(8572);
        return end();
    }
    if (counter_stopped(8572)) {
        post(8571);
        video(8571);
        end();
    }
}

// ---- 860: food for empire 1 -----------------------------------------------------------------

void story_860(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        raise_empire_story_count(HUMAN, -1);
        post(8600);
        start_story_counter(8600, 80);
        FelfedezBirodalom(HUMAN);
        if (relation_below_three(player(), HUMAN)) set_pair_state_3(player(), HUMAN);
    }
    if (counter_stopped(8600)) {
        ELEM_CHECK(alive(HUMAN), 2, "BirodalomEl[MANKIND]");
        const int* best = find_own_planets_nearest_empire(HUMAN);
        ELEM_CHECK(best, 3, "best");
        // The three planets nearest to empire 1 get the ids 8600 to 8602, so later steps find them
        // again even after other planets have changed hands.
        for (int k = 0; k < 3; ++k) st_bAddNewAzonosito(best[k], 8600 + k);
        post(8601, 100);
        for (int k = 0; k < 3; ++k) alias_planet(k + 1, best[k]);
        set_message_alias_text(4, PlayerNames[player()]);
        alias_empire(5, player());
    }
    if (answered(8601, 5) || expired(8601)) start_story_counter(8602, 300);
    // Answers 6 to 9 are the levels 1 to 4, shown at the planets as information 201 to 204.
    // Planets lost since the message are skipped. The export tally starts at 0, so earlier
    // deliveries are not paid.
    for (int level = 1; level <= 4; ++level) {
        if (!answered(8601, 5 + level)) continue;
        story_log("addi: %d", level);
        start_story_counter(8601, 30);
        for (int k = 0; k < 3; ++k)
            if (owned_by(8600 + k, player())) add_planet_info_by_id(-st_bSearch(8600 + k, 0), 200 + level, -1);
        StoryAdat.FoodExportTally = 0;
        add_story_diplomacy_special(8601, HUMAN, -1);
    }
    if (diplomacy_answer(8601)) {
        stop_story_counter(8601);
        return end();
    }
    if (counter_stopped(8601)) {
        ELEM_CHECK(alive(HUMAN), 5, "BirodalomEl[MANKIND]");
        // The tally counts tenths, and each unit earns 1.2: a tally of 5000 is shown as 500 and
        // pays 600. The fraction is cut off, and the tally is cleared for the next 30 days.
        const int paid = static_cast<int>(StoryAdat.FoodExportTally * 1.2 / 10);
        const int shown = StoryAdat.FoodExportTally / 10;
        pay(player(), paid);
        StoryAdat.FoodExportTally = 0;
        // Value 8600 counts the payments made. Starting from 0, eleven are reported in the log and
        // the twelfth ends the story with a message, after 12 times 30 days.
        if (st_vGet(8600) < 11) {
            add_log_message(format_with_numbers(text(8601), shown, paid).c_str(), 1, 0, 0);
            increment_story_value(8600);
            start_story_counter(8601, 30);
        } else {
            post(8604);
            set_message_alias_number(1, shown);
            set_message_alias_number(2, paid);
            return end();
        }
    }
    if (counter_stopped(8602)) end();
}

// ---- 861: the spy and the choice of sides -----------------------------------------------------


void story_861(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        raise_empire_story_count(HUMAN, -1);
        post(8610);
        enable_story_spy_mission(8611);
        add_story_game_info(8611, 0, 0, 0, 1, -1);
    }
    // For event kind 1 the answer is turned round: it is 1 when the computed chance comes out as
    // 0. Kind 2 uses the result as it is, and a success closes the mission.
    if (spy_asks(1, 8611)) StoryEventFlags.SpyAnswer = compute_story_spy_chance(1, 30, 50, 100, true) == 0 ? 1 : 0;
    if (spy_asks(2, 8611)) {
        const int answer = is_story_spy_mission_enabled(8611) ? compute_story_spy_chance(2, 50, 20, 100, true) : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer) {
            disable_story_spy_mission(8611);
            remove_story_game_info(8611);
            if (st_vGet(8610) == 5)
                start_story_counter(8612, 10);
            else
                post(8611, 200);
        }
    }
    // Taking the 200000 leads straight to the choice of sides after 100 days. The other answers
    // and silence go through message 8612 first, so all ways meet at counter 8611.
    if (answered(8611, 2) || answered(8611, 4)) {
        pay(player(), 200000);
        start_story_counter(8611, 100);
    }
    if (answered(8611, 3) || answered(8611, 5)) start_story_counter(8612, 100);
    if (expired(8611)) start_story_counter(8612, 10);
    if (counter_stopped(8612)) {
        post(8612);
        start_story_counter(8611, 100);
    }
    if (counter_stopped(8611)) {
        ELEM_CHECK(alive(HUMAN), 7, "BirodalomEl[HUMAN]");
        ELEM_CHECK(alive(BRUTAL), 8, "BirodalomEl[BRUTAL]");
        post(8613, 120);
        alias_empire(1, BRUTAL);
    }
    // The side chosen: an ally of the one, at war with the other.
    const bool with_human = answered(8613, 2), with_brutal = answered(8613, 3) || expired(8613);
    if (with_human || with_brutal) {
        const int side = with_human ? HUMAN : BRUTAL;
        set_story_value(8611, with_human ? 1 : 0);
        // A relation that already stands at 4 or more is left alone, since setting state 3 would
        // lower it. War with the other side follows in any case. No answer at all counts as
        // choosing empire 5.
        if (pair_state(side) < 4) set_pair_state_3(player(), side);
        set_pair_war(player(), with_human ? BRUTAL : HUMAN);
        end();
    }
}

// ---- 858: the conquest of empire 5 ----------------------------------------------------------

void story_858(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(BRUTAL), 1, "BirodalomEl[BRUTAL]");
        ELEM_CHECK(st_vGet(8589), 2, "st_vGet(8589)");
        int target = 0;
        // The target is the planet of empire 5 with the fewest people among those the player
        // knows; on equal numbers the first one found stays.
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == BRUTAL && known_by_player(p) &&
                (!target || Bolygok[p].pLakossag < Bolygok[target].pLakossag))
                target = p;
        if (!target) {
            story_error("858: out of Vus'tor");
            end();
            return;
        }
        st_bAddNewAzonosito(target, 8580);
        int second = target;
        // The second planet is drawn until it differs from the target, 50 times at most. If that
        // fails, both ids end up on the same planet and the story goes on.
        for (int draw_count = 0; draw_count < 50 && second == target; ++draw_count) second = st_bSearch(-BRUTAL, 0);
        if (second == target) story_error("858: not enough of Vus'tor");
        st_bAddNewAzonosito(second, 8581);
        post(8580);
        alias_planet(1, target);
        game_info_text(8581, planet_name(target));
        add_planet_info_string(8580, -1);
        create_story_fleet(text(8581).c_str(), BRUTAL, 8581, 0.09f, 2, target);
    }
    if (ground_battle_finished_matches(0, 8580) && StoryEventFlags.GroundFleetOwner == player() &&
        StoryEventFlags.GroundWin && st_vGet(8582) == 0) {
        set_story_value(8582, 1);
        remove_story_game_info(8581);
        BolygoInfoRemove(st_bSearch(8580, 0), -8580, false);
        post(8581);
        video(8581);
        bool offered = false;
        // Every living empire other than the player and empire 5 gets an offer. Values 8591 to
        // 8598 stay at 1 while the offer of empires 1 to 8 is open, and value 8599 keeps the daily
        // check on them going.
        for (int k = 1; k <= 8; ++k) {
            const bool offer = alive(k) && k != player() && k != BRUTAL;
            if (offer) add_story_diplomacy_special(8581, k, -1);
            set_story_value(8590 + k, offer ? 1 : 0);
            offered = offered || offer;
        }
        set_story_value(8599, 1);
        if (offered) add_story_game_info(8582, 0, 0, 0, 1, -1);
        start_story_counter(8580, 30);
    }
    if (counter_stopped(8580)) {
        // Set even if empire 5 has fallen within these 30 days: the daily victory check below
        // waits for this value, so victory is not declared before the messages of the conquest
        // have passed.
        set_story_value(8588, 1);
        if (alive(BRUTAL)) {
            video(8583);
            post(8582);
        }
    }
    if (diplomacy_answer(8581)) {
        const int e = StoryEventFlags.DiplomacyEmpire;
        set_story_value(8590 + e, 0);
        Diplomacy_RemoveSpecial(8581, e);
        if (pair_state(e) < 4) set_pair_state_4(player(), e);
    }
    if (new_day() && st_vGet(8599)) {
        bool any = false, open = false;
        // Dead empires are passed over, so an offer nobody can accept any more does not keep the
        // watch open. The video is shown only if there is still an empire that could have joined.
        for (int k = 1; k <= 8; ++k) {
            if (!alive(k) || k == player() || k == BRUTAL) continue;
            any = true;
            open = open || st_vGet(8590 + k) != 0;
        }
        if (!open) {
            set_story_value(8599, 0);
            remove_story_game_info(8582);
            if (any) video(8582);
        }
    }
    if (new_day() && st_vGet(8588) && !alive(BRUTAL)) {
        post(8589);
        set_story_value(8588, 0);
        start_story_counter(8589, 1);
        set_story_value(4059, 1);
    }
    if (counter_stopped(8589)) {
        end_game_video(true);
        end();
    }
}

// ---- 863: the political victory -------------------------------------------------------------

// The planet of empire 5 nearest to the player's planets becomes the single target.
void give_single_target()
{
    // The target is measured from the middle of the player's planets. Id 8633 and counter 8633
    // belong together: the check in story_863 looks at the planet whenever the counter ends.
    float cx = 0, cy = 0;
    get_empire_planet_centroid(cx, cy, player());
    const int p = st_bGetNearest(static_cast<int>(cx), static_cast<int>(cy), BRUTAL);
    ELEM_CHECK(p, 3, "b");
    st_bAddNewAzonosito(p, 8633);
    mark_target(p);
    post(8633);
    alias_planet(1, p);
    start_story_counter(8633, 20);
    game_info_text(8632, planet_name(p));
}

// Lets a target be checked right after a ground battle instead of up to 20 days later, but only
// while its counter runs. Once the target is gone the counter is not started again, so later
// battles do not repeat the message.
bool battle_while_running(int32_t counter)
{
    return StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && story_counter_days_left(counter) != 0;
}

void story_863(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        set_story_value(8639, 1);
        if (!st_bSearch(-BRUTAL, 1)) {
            story_log("No race brutal, terminating");
            end();
            return;
        }
        // Finds the known planet of empire 1 that lies nearest to the planets of empire 5 and
        // gives it id 8631. If the player knows none, the story ends at once.
        int q = 0, best = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (Bolygok[p].pTulaj != HUMAN || !known_by_player(p)) continue;
            const int d = distance_to_empire_planets(p, BRUTAL);
            if (!q || d < best) q = p, best = d;
        }
        if (!q) {
            story_log("No race 1 (human), terminating");
            end();
            return;
        }
        st_bAddNewAzonosito(q, 8631);
        post(8630);
        start_story_counter(8630, 360);
        char date[40];
        std::snprintf(date, sizeof date, "%d.%2d.%2d", game_year + 1, game_month, game_day_of_month());
        game_info_text(8631, date);
    }
    if (counter_stopped(8630)) {
        remove_story_game_info(8631);
        // More than 500000 is needed, and that sum is taken. The fleet's id is removed right after
        // its making, so no later step here follows it. With less money the story goes by counter
        // 8632 instead.
        if (available_money(player(), 0) > 500000) {
            post(8631);
            start_story_counter(8631, 80);
            pay(player(), -500000.0);
            create_story_fleet(text(8638).c_str(), HUMAN, 8631, 0.09f, 2, 0);
            clear_fleet_story_id(8631);
        } else {
            post(8632);
            start_story_counter(8632, 40);
        }
    }
    if (counter_stopped(8631)) {
        const int n = BirodalomHanyBolygo[BRUTAL];
        if (n >= 3)
            give_single_target();
        else if (n >= 1)
            start_story_counter(8633, 20);
        else
            return end();
    }
    if (counter_stopped(8632)) {
        const int n = BirodalomHanyBolygo[BRUTAL];
        // With six or more planets four become targets at once, with ids 8632 to 8635 and message
        // names 2 to 5. With three to five there is a single target, and with fewer the count is
        // taken again after 20 days.
        if (n >= 6) {
            const int* four = find_empire5_planets_nearest();
            ELEM_CHECK(four, 4, "bb");
            post(8634);
            std::string names;
            for (int k = 0; k < 4; ++k) {
                alias_planet(k + 2, four[k]);
                st_bAddNewAzonosito(four[k], 8632 + k);
                mark_target(four[k]);
                names += (k ? ", " : "") + std::string(planet_name(four[k]));
            }
            game_info_text(8633, names);
            start_story_counter(8634, 20);
        } else if (n >= 3) {
            give_single_target();
        } else {
            start_story_counter(8632, 20);
        }
    }
    if (counter_stopped(8633) || battle_while_running(8633)) {
        if (owned_by(8633, BRUTAL)) {
            start_story_counter(8633, 20);
        } else {
            post(8635);
            remove_story_game_info(8632);
        }
    }
    if (counter_stopped(8634) || battle_while_running(8634)) {
        bool held = false;
        // All four must be lost by empire 5, no matter to whom; one still held keeps the counter
        // going. If the empire itself is dead, message 8635 is left out, as the victory message
        // below takes its place.
        for (int32_t id = 8632; id <= 8635; ++id) held = owned_by(id, BRUTAL) || held;
        if (held) {
            start_story_counter(8634, 20);
        } else if (alive(BRUTAL)) {
            post(8635);
            remove_story_game_info(8633);
        }
    }
    // Value 8639 makes the victory start once. Two more messages' time follows, 10 days and then
    // 2, before the closing video and the end of the game.
    if (new_day() && st_vGet(8639) && !alive(BRUTAL)) {
        post(8636);
        start_story_counter(8636, 10);
        set_story_value(8639, 0);
    }
    if (counter_stopped(8636)) {
        post(8637);
        start_story_counter(8638, 2);
    }
    if (counter_stopped(8638)) {
        play_story_video("politikus_win.bik");
        end_game_video(false);
        end();
    }
}

// ---- 864 to 868: the alliance with empire 5 and the watch over the two empires -----------------

void hand_over_share(double share)
{
    // The same whole number leaves the player and reaches empire 5, with the fraction cut off: of
    // 100001, a share of 0.75 moves 75000.
    const int m = static_cast<int>(available_money(player(), 0) * share);
    pay(player(), -m);
    pay(BRUTAL, m);
}

void story_864(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        set_story_value(8651, 0);
        post(8640);
        start_story_counter(8640, 200);
        set_pair_alliance(player(), BRUTAL);
    }
    // The alliance failed because the relation fell too low. Story 866 then takes over the watch
    // on both empires, and value 8460 keeps this from happening twice.
    if (new_day() && relation_below_three(player(), BRUTAL) && st_vGet(8460) == 0) {
        set_story_value(8460, 1);
        post(8649);
        start(866);
        return end();
    }
    if (counter_stopped(8640)) {
        if (available_money(player(), 0) > 100000) {
            post(8641);
            alias_empire(1, BRUTAL);
        } else {
            start_story_counter(8640, 52);
        }
    }
    // After a payment the counter is not started again, so no further demand follows. A refusal or
    // no answer brings the next one in 100 days, and a player with 100000 or less is left alone
    // for 52.
    if (answered(8641, 2)) hand_over_share(0.75);
    if (answered(8641, 3)) hand_over_share(0.4);
    if (answered(8641, 4) || expired(8641)) start_story_counter(8640, 100);
    if (new_day()) {
        // The fall of empire 1 is tested first and decides if both are dead on the same day. If
        // empire 5 fell, value 8661 is set before story 866 starts, so that it waits only for
        // empire 1.
        if (!alive(HUMAN)) {
            post(8645);
            set_pair_war(player(), BRUTAL);
            return end();
        }
        if (!alive(BRUTAL)) {
            post(8646);
            set_story_value(8661, 1);
            start(866);
            return end();
        }
    }
}

// Empire 1 fell first: the surrender offer is held back for a while, unless it was already made.
void hold_surrender_offer()
{
    if (is_story_active(405, false)) return;
    post(8622);
    // The flag stays up until story 867 clears it after 120 days. The two belong together: without
    // that story nothing here would lift the hold.
    StoryAdat.SurrenderOfferHold = 1;
    start(867);
}

void story_865(bool)
{
    // Waits silently until value 8651 is set; story 864 puts it back to 0 at its start. The fall
    // of empire 5 is tested first, so the offer is not held back when both are gone.
    if (!new_day() || st_vGet(8651) == 0) return;
    if (!alive(BRUTAL)) {
        post(8623);
        return end();
    }
    if (!alive(HUMAN)) {
        hold_surrender_offer();
        end();
    }
}

void story_866(bool)
{
    if (!new_day()) return;
    // Value 8661 at 0 means both empires stand. When empire 5 falls first the story stays active
    // and waits for empire 1; when empire 1 falls first it ends with the held offer.
    if (st_vGet(8661) == 0) {
        if (!alive(BRUTAL)) {
            post(8646);
            set_story_value(8661, 1);
        } else if (!alive(HUMAN)) {
            hold_surrender_offer();
            end();
        }
    } else if (!alive(HUMAN)) {
        post(8647);
        end();
    }
}

void story_867(bool setup)
{
    if (setup) start_story_counter(8671, 120);
    if (counter_stopped(8671)) {
        StoryAdat.SurrenderOfferHold = 0;
        end();
    }
}

void story_868(bool setup)
{
    if (setup) set_story_value(8681, 0);
}

// Each entry ties a story number to the function that runs it, with true on the starting call. A
// new story of this file must be entered here, but the order does not matter, since the joined
// table is sorted.
const StoryBlock blocks[] = {
    {801, story_801}, {802, story_802}, {804, story_804}, {805, story_805}, {806, story_806}, {807, story_807},
    {808, story_808}, {816, story_816}, {817, story_817}, {818, story_818}, {820, story_820}, {821, story_821},
    {857, story_857}, {858, story_858}, {860, story_860}, {861, story_861}, {863, story_863}, {864, story_864},
    {865, story_865}, {866, story_866}, {867, story_867}, {868, story_868},
};

} // namespace

// The element files in one table, in story order (the order the blocks run in).
const StoryBlock* element_story_blocks(int* count)
{
    // Built on the first call and kept for the whole run. The vector is not changed afterwards, so
    // the pointer given out stays valid.
    static const std::vector<StoryBlock> all = [] {
        std::vector<StoryBlock> v(std::begin(blocks), std::end(blocks));
        int more = 0;
        const StoryBlock* rest = more_element_story_blocks(&more);
        v.insert(v.end(), rest, rest + more);
        // more is filled again by this second call, so the first list has to be appended before
        // it.
        rest = third_element_story_blocks(&more);
        v.insert(v.end(), rest, rest + more);
        // The sort is stable: if two entries had the same story number, they would keep the order
        // in which the lists were joined.
        std::stable_sort(v.begin(), v.end(), [](const StoryBlock& a, const StoryBlock& b) { return a.story < b.story; });
        return v;
    }();
    *count = static_cast<int>(all.size());
    return all.data();
}
