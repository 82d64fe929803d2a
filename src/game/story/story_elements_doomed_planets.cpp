// Element stories of doomed planets: the evacuation of planet 8010 before it is destroyed
// (801), the player's planet that a deadline will transform (802) and the doomed planet of
// empire 16 (830).
#include "story/story_elements_script.h"

#include "base/routines.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "engine3d/3drout.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/messages.h"
#include "net/multipl.h"
#include "spacebattle/spacewar.h"
#include "story/story_modes.h"
#include "story/story_random.h"
#include "story/story_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace elemstory {

// ---- 801: the evacuation of planet 8010 ------------------------------------------------------

// The transport designs of the player: empty carries settlers to load, loaded carries them.
int make_transport_design(int text_id, bool empty, int32_t story_id)
{
    // Both a zero slot and a missing record return 0. story_801 tests Story801EmptyTransport for
    // that 0 before it lets a fleet load settlers.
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
    // The fields below are written after the stats are computed, so their values are the ones that
    // remain, whatever the call derives from the parts set above.
    update_design_stats(player(), slot, false, true);
    d->tMaxTank = empty ? 1 : 0;
    d->tKolonizalo = 0;
    d->tStoryId = story_id;
    return slot;
}

// A ship changes its design in place; its fleet's totals follow.
void switch_ship_design(int entry, int design)
{
    // The totals are taken off under the old design and added under the new one, so the assignment
    // has to stay between the two calls.
    ShipEntry& s = ShipList[entry];
    update_fleet_totals(s.fleet, s.design, -1);
    s.design = static_cast<int16_t>(design);
    update_fleet_totals(s.fleet, s.design, 1);
}

// Numbers outside 1 to ShipCount count as free, and this is tested first, so ShipList is not read
// with a bad index. A cleared story value of 0 therefore also reads as free.
bool ship_entry_free(int entry) { return entry < 1 || entry > ShipCount || ShipList[entry].design == ENTRY_FREE; }

// The transports whose ship entries were freed (lost in battle, scrapped) are no longer waited for.
void forget_lost_transports()
{
    // Values 8017 and 8018 hold the ship entry numbers of the first and second load; 0 means that
    // nobody is on the way with that load.
    for (int v : {8017, 8018})
        if (st_vGet(v) && ship_entry_free(st_vGet(v))) set_story_value(v, 0);
}

// Planet 8010 goes; the loaded settlers are what is left of it.
void destroy_evacuated_planet(int video_id)
{
    // The number 8010 is at once a planet identifier, a text, a message and a design text; the
    // function called decides which one is meant. In campaign 1 the video is left out.
    destroy_planet(st_bSearch(8010, 0));
    remove_story_game_info(8011);
    add_story_game_info(8012, 0, 0, 0, 1, -1);
    if (CAMP != 1) video(video_id);
}

// Planet number 0 means not found and gives false before Bolygok is read.
bool planet_8011_unclaimed(int p) { return p && Bolygok[p].pTulaj == 16; }

// Turns empty transports of the arrived fleet into loaded ones, as many as loads remain, and
// closes the evacuation once the second load is taken. story_801 has already checked that the
// fleet is the player's and stands at planet 8010.
void load_settlers(int fleet)
{
    const int p = st_bSearch(8010, 0);
    // Value 8019 counts the loads still to be taken; it starts at 2 in the setup.
    int n = st_vGet(8019);
    bool taken = false;
    for (int i = 1; i <= ShipCount && n > 0; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.fleet != fleet || s.design != StoryAdat.Story801EmptyTransport || i == st_vGet(8017) ||
            i == st_vGet(8018))
            continue;
        // The slot follows from the loads left. With n = 2 the ship goes into 8017 and the planet
        // keeps 6800 people; with n = 1 it goes into 8018 and 300 remain. At n = 0 the loop stops,
        // so further empty transports stay empty.
        set_story_value(8019 - n, i);
        --n;
        Bolygok[p].pLakossag = n > 0 ? 6800 : 300;
        FleetRecord& f = Flottak[fleet];
        // A fleet that already shows a name keeps it; otherwise it gets text 8010, which
        // unload_settlers later looks for in order to take it off again.
        if (!(f.display_flags & fNeveLatszik)) {
            f.display_flags |= fNeveLatszik;
            std::snprintf(f.fNev, sizeof f.fNev, "%s", text(8010).c_str());
        }
        switch_ship_design(i, StoryAdat.Story801LoadedTransport);
        taken = true;
    }
    // With no empty transport in the fleet nothing has changed, so no message is sent and the
    // story values stay as they were.
    if (!taken) return;
    // Value 8001 is 1 after a loading and 2 after an unloading. The deadline in story_801 reads it
    // to choose its outcome.
    set_story_value(8001, 1);
    set_story_value(8019, std::max(n, 0));
    // One load is still waiting: the planet stays until the second is taken or counter 8001 runs
    // out. A transport that has unloaded on a planet of the player becomes empty again, so a
    // single ship can carry both loads in turn.
    if (n > 0) {
        post(8002);
        return;
    }
    const int refuge = st_bSearch(8011, 0);
    post(8008);
    alias_planet(3, refuge);
    add_relation_of_all_empires(10);
    destroy_evacuated_planet(8011);
    // The refuge changes hands while it still belongs to empire 16; if another empire has taken it
    // meanwhile, it is left alone.
    if (planet_8011_unclaimed(refuge)) {
        SetBolygoTulaj(refuge, player(), -1);
        set_planet_friendly(8011, 0);
        BolygoInfoAdd(refuge, 8001, true);
    }
    for (int e = 1; e <= 8; ++e)
        if (e != player()) add_relation(player(), e, 3);
    SendSingal(current_story_number, 2);
    // Without this the deadline would still come and run the destruction of planet 8010 a second
    // time.
    stop_story_counter(8001);
}

// Delivers one load from the arrived fleet. The caller lets through planets of the player and
// planets of nobody, so xfer being false means an empty planet that has to be founded as a colony.
void unload_settlers(int fleet, int p)
{
    const bool xfer = Bolygok[p].pTulaj == player();
    // Both entry numbers are copied before one of the values is cleared below, because the test
    // for a shared fleet still needs the pair.
    const int first = st_vGet(8017), second = st_vGet(8018);
    if (!first && !second) return;
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        // The design alone is not enough: the entry must also be one of the two recorded loads,
        // which tells how many people are aboard.
        if (s.fleet != fleet || s.design != StoryAdat.Story801LoadedTransport || (i != first && i != second)) continue;
        const int amount = i == first ? 8000 : 6800;
        set_story_value(i == first ? 8017 : 8018, 0);
        // While both loads travel in one fleet, it keeps its story name when the first is
        // delivered. Once no other load is aboard, the ordinary name returns, but just if the name
        // is still text 8010, so a name given by the player survives.
        const bool same_fleet = first && second && !ship_entry_free(first) && !ship_entry_free(second) &&
                                ShipList[first].fleet == ShipList[second].fleet;
        FleetRecord& f = Flottak[fleet];
        if (!same_fleet && text(8010) == f.fNev) {
            std::snprintf(f.fNev, sizeof f.fNev, "%s", fleet_word.c_str());
            f.display_flags &= static_cast<uint8_t>(~fNeveLatszik);
        }
        story_log("Fenk pop, xfer=%d", xfer ? 1 : 0);
        // Value 8015 is the planet of the latest delivery that was announced. Another planet of
        // the player gets a message and a planet info; a second load for the same planet skips to
        // the next case, which adds the people and posts nothing.
        if (xfer && st_vGet(8015) != p) {
            story_log("Sajat bolygora");
            // Read before 8015 is overwritten, since a value of 0 is what marks the first
            // delivery.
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
            story_log("ures bolygora");
            post(8005);
            set_story_value(8001, 2);
            // The new colony is recorded here too, so a second load brought to it, now a planet of
            // the player, falls into the quiet case above.
            set_story_value(8015, p);
            give_planet_colony(p, player(), 11);
            // Kind 2 is listed twice on purpose of number: the colony gets two of them where the
            // checked build allows it.
            for (int kind : {2, 2, 5, 6, 52}) build_on_planet_checked(p, kind, false, 0);
            // Founding a colony uses up the ship, whereas the two other cases give it back as an
            // empty transport.
            remove_ship_entry(i);
            // Assigned after the colony is made and not added, so the population is exactly the
            // load: 8000 for the first, 6800 for the second.
            Bolygok[p].pLakossag = amount;
            BolygoInfoAdd(p, 8001, true);
        }
        // One load per call. With both aboard, the second waits for the next arrival event of the
        // fleet.
        break;
    }
    if (!st_vGet(8017) && !st_vGet(8018)) remove_story_game_info(8012);
}

// Runs the evacuation: viewing message 5001 opens it, arrivals of the player's fleets load and
// unload settlers, and three counters close it. Counter 8001 is the end of the planet, 8002 the
// end of the transport flights and 8003 a last delay for settlers still in space.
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
        const int days = by_difficulty({1200, 1000, 1000, 600});
        start_story_counter(8001, days);
        // The flights may go on for 200 days after the planet's deadline: with 1200 days for the
        // planet, this counter gets 1400.
        start_story_counter(8002, days + 200);
        add_planet_info_string(8010, -1);
        set_planet_friendly(8010, 1);
        set_planet_friendly(8011, 1);
        StoryAdat.Story801EmptyTransport = make_transport_design(8010, true, 9998);
        StoryAdat.Story801LoadedTransport = make_transport_design(8011, false, 9999);
        // Value 8009 opens planet 8010 for loading; an arrival there before the message was viewed
        // or has expired does nothing.
        set_story_value(8009, 1);
    }
    // An expired message brings the deadline in one day, without the usual preparation time.
    if (expired(5001)) {
        start_story_counter(8001, 1);
        set_story_value(8009, 1);
    }
    const int fleet = StoryEventFlags.ArrivedFleet;
    // The event flag is tested before the fleet number is used, and fleet_in_use before its record
    // is read, because the number has a meaning only for an arrival event.
    const bool own_arrival =
        StoryEventFlags.flags[EV_FLEET_ARRIVED] && fleet_in_use(fleet) && Flottak[fleet].fTulaj == player();
    if (own_arrival && fleet_arrived_at_planet_matches(0, 8010) && st_vGet(8009) && st_vGet(8019) &&
        StoryAdat.Story801EmptyTransport)
        load_settlers(fleet);
    if (own_arrival && fleet_arrived_at_planet_matches(0, 0)) {
        const int p = StoryEventFlags.ArrivedTarget;
        // The planet has to be valid, explored by the player to level 0 or higher, and owned by
        // the player or by nobody. unload_settlers relies on this when it takes a planet that is
        // not the player's for an empty one.
        if (story_planet_ok(p) && Bolygok[p].pFelderites[player()] >= 0 &&
            (Bolygok[p].pTulaj == player() || Bolygok[p].pTulaj == 0))
            unload_settlers(fleet, p);
    }
    // The deadline came before both loads were taken. Value 8001 equal to 1 means that the latest
    // step was a loading, and the player still receives the refuge; with 0 (nothing loaded) or 2
    // (latest step an unloading) the refuge just loses its friendly mark.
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
        // Lost ships are dropped first, or the story would wait 30 more days for settlers that no
        // longer exist.
        forget_lost_transports();
        if (st_vGet(8017) || st_vGet(8018)) {
            post(8010);
            start_story_counter(8003, 30);
        } else {
            return end();
        }
    }
    if (counter_stopped(8003)) {
        forget_lost_transports();
        // Removing the ships leaves values 8017 and 8018 set, and the next test uses that to tell
        // whether settlers were given up. If they arrived or were lost during the 30 days, the
        // story ends without message 8011.
        for (int v : {8017, 8018})
            if (st_vGet(v)) remove_ship_entry(st_vGet(v));
        if (st_vGet(8017) || st_vGet(8018)) post(8011);
        end();
    }
}

// ---- 802: the planet that will change ---------------------------------------------------------

// Campaign 2 tells this story with messages 1000 higher.
int camp2(int message) { return CAMP == 2 ? message + 1000 : message; }
// Both numberings are tested, so an answer is found whichever campaign posted the message: 8020 is
// posted as 9020 in campaign 2.
bool answered_802(int message, int answer) { return answered(message, answer) || answered(message + 1000, answer); }
bool expired_802(int message) { return expired(message) || expired(message + 1000); }

// Tells a defeat in which the player fought from one caused by other empires alone.
bool player_in_space_war()
{
    for (int i = 0; i < SpaceWarParticipantCount; ++i)
        if (SpaceWarParticipants[i].birodalom == player()) return true;
    return false;
}

// The player's planet with more than three buildings, weighted by its building count.
int pick_planet_802()
{
    // A planet already carrying identifier 8020 is kept if the player still owns it, so the draw
    // below is not made again.
    const int kept = st_bSearch(8020, 1);
    if (kept && Bolygok[kept].pTulaj == player()) return kept;
    int chosen = 0, total = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || BuildingCount[p] <= 3) continue;
        total += BuildingCount[p];
        // Weighted choice in one pass. With planets of 4 and 6 buildings, the first is taken for
        // sure (a draw from 1 to 4), then the second replaces it if a draw from 1 to 10 is at most
        // 6. The chances are thus 4 and 6 in 10.
        if (random_range(5, 1, total) <= BuildingCount[p]) chosen = p;
    }
    ELEM_CHECK(chosen, 802, "b");
    st_bAddNewAzonosito(chosen, 8020);
    return chosen;
}

int truncated_distance(int a, int b)
{
    // The differences lose their fractions before they are squared, so the result can be smaller
    // than the true distance: 3.9 and 4.2 become 3 and 4 and give 5, not 5.7. The products are
    // formed in double and cannot overflow an int.
    const int dx = static_cast<int>(Bolygok[a].px - Bolygok[b].px),
              dy = static_cast<int>(Bolygok[a].py - Bolygok[b].py);
    return static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// The fleet's destination: of 100 draws among the known planets of nobody, the farthest from
// planet 8021; closer than 200 (or none at all) and the fleet wanders.
void choose_fleet_802_destination(int from)
{
    // Starting at -1 lets even a planet at distance 0 be accepted as the first candidate.
    int best = 0, best_distance = -1;
    if (st_bSearch(0, 1))
        for (int k = 0; k < 100; ++k) {
            const int p = st_bSearch(0, 1);
            const int d = p ? truncated_distance(p, from) : -1;
            if (p && d > best_distance) best = p, best_distance = d;
        }
    // A best distance of 199 sets the wandering value 8028; 200 gives the planet identifier 8022,
    // the destination.
    if (best && best_distance >= 200)
        st_bAddNewAzonosito(best, 8022);
    else
        set_story_value(8028, 1);
}

void send_fleet_802_on()
{
    // choose_fleet_802_destination must have run before, as it sets either value 8028 or planet
    // 8022. The same order is repeated after a space war that the fleet survives.
    if (st_vGet(8028))
        set_fleet_wandering(8020);
    else
        move_story_fleet_to_planet(8020, 8022);
}

void fleet_802_defeated_or_held(bool ending_reached)
{
    // Value 8022 records that the project of the other empire is dealt with. What follows depends
    // on value 8023: if the home planet has already changed, counter 8029 ends the story in 10
    // days; otherwise counter 8021 opens the research in 21.
    set_story_value(8022, 1);
    if (ending_reached) return;
    start_story_counter(st_vGet(8023) ? 8029 : 8021, st_vGet(8023) ? 10 : 21);
}

// Two lines run side by side. Counter 8020 changes the home planet after 1500 days. Meanwhile a
// spy finds planet 8021, which must be taken within 30 days, or fleet 8020 leaves it and must be
// beaten; either success leads to technology 183, whose development stops counter 8020.
void story_802(bool setup)
{
    if (setup) {
        set_story_value(8020, 0);
        const int p = pick_planet_802();
        add_planet_info_string(8020, -1);
        post(camp2(8020), 120);
        alias_planet(1, p);
        start_story_counter(8020, 1500);
        start_story_counter(8025, 140);
        // A negative number names the planet directly, a positive one is a story identifier, as in
        // story_862.
        set_planet_story_mark(-p, 1);
    }
    const int home = st_bSearch(8020, 1);
    // Worked out once, before the planet may be transformed below, so the later messages go by the
    // owner at the start of this call.
    const bool home_owned = home && Bolygok[home].pTulaj == player();
    // These two are collected and carried out at the bottom, so the other events of the same call
    // are still handled first.
    bool ending = false, design_due = false;
    if (answered_802(8020, 2)) {
        enable_story_spy_mission(8021);
        add_story_game_info(8021, 0, 0, 0, 1, -1);
    }
    if (expired_802(8020)) {
        post(camp2(8021));
        alias_planet(1, home);
        enable_story_spy_mission(8021);
        add_story_game_info(8021, 0, 0, 0, 1, -1);
    }
    if (StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyMissionId == 8021) {
        if (StoryEventFlags.SpyEventKind == 1) StoryEventFlags.SpyAnswer = 0;
        if (StoryEventFlags.SpyEventKind == 2) {
            // A disabled mission answers 0. Success disables it at once, so the planet is not
            // found twice.
            StoryEventFlags.SpyAnswer = static_cast<uint8_t>(
                is_story_spy_mission_enabled(8021) ? compute_story_spy_chance_linear(2, 50, 10, 10, 100, true) : 0);
            if (StoryEventFlags.SpyAnswer) {
                disable_story_spy_mission(8021);
                remove_story_game_info(8021);
                add_story_game_info(8022, 0, 0, 0, 1, -1);
                const int e = st_GetNearestBirDorrimund();
                ELEM_CHECK(e, 802, "bir");
                // The empire is kept because fleet 8020, created up to 30 days later, has to
                // belong to the same one.
                set_story_value(8029, e);
                int target = st_bSearch(8021, 1);
                // An earlier planet 8021 is used again if this empire still owns it; otherwise
                // another of its planets takes the identifier. A negative search argument stands
                // for an empire.
                if (!target || Bolygok[target].pTulaj != e) {
                    target = st_bSearch(-e, 0);
                    st_bAddNewAzonosito(target, 8021);
                }
                // Value 9029 keeps the story open when counter 8026 runs out after the change of
                // the home planet.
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
    // Taking the planet counts while the 30 days still run. Stopping counter 8022 then keeps the
    // fleet from setting out.
    if (ground_battle_finished_matches(0, 8021) && is_story_counter_running(8022) && owned_by(8021, player())) {
        post(camp2(8024));
        alias_planet(1, home);
        BolygoInfoRemove(st_bSearch(8021, 0), -8021, false);
        remove_story_game_info(8022);
        stop_story_counter(8022);
        set_story_value(9029, 1);
        fleet_802_defeated_or_held(false);
    }
    if (counter_stopped(8022)) {
        const int from = st_bSearch(8021, 0);
        set_planet_story_mark(-from, 0);
        choose_fleet_802_destination(from);
        // Remembers that the fleet once existed; the final deadline needs this to tell a fleet
        // that is gone from one that was not yet made.
        set_story_value(8025, 1);
        create_story_fleet(text(8020).c_str(), st_vGet(8029), 8020, 0.05f, -from, 1);
        add_units_to_story_fleet(8020, 3, 3);
        BolygoInfoRemove(from, -8021, false);
        set_fleet_always_visible(8020);
        send_fleet_802_on();
    }
    // The fleet may reach its goal or disappear in another way; both lose the project. A vanished
    // fleet is not deleted again. If the home planet has changed already the story ends, otherwise
    // it waits for counter 8020.
    const bool vanished = special_event_matches(16, 0, 0, 0) && StoryEventFlags.SpecialData[1] == 8020;
    if (fleet_arrived_at_planet_matches(8020, 8022) || vanished) {
        remove_story_game_info(8022);
        if (!vanished) delete_story_fleet(8020);
        set_story_value(8022, 1);
        if (st_vGet(8023)) {
            ending = true;
        } else if (home_owned) {
            post(camp2(8023));
            alias_planet(1, home);
        }
    }
    if (space_war_start_has_story_fleet(8020) && space_war_start_has_empire(player())) set_battle_flags();
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(8020)) {
        if (space_war_lost_by_story_fleet(8020) && player_in_space_war()) {
            story_log("End of spacewar with Z");
            // The fleet may be gone from the search by now, so its number is tested before its
            // units are removed.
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
        design_due = true;
        add_story_game_info(8023, 0, 0, 0, 1, -1);
        set_story_value(8020, 1);
        StoryAdat.ResearchBonus += 25;
        set_technology_state(183, 3, player());
        set_message_alias_text(1, invention_name(183).c_str());
        story_empty_hook_b(183);
    }
    const bool invention_event = special_event_matches(13, player(), 183, 0) || new_day();
    // The daily test also catches a technology whose event was not seen here. Its state stays
    // developed, so without value 8026 this block would run each day and restart counter 8023.
    if (invention_event && Talalmanyok[183].rProjectAllapot[player()] == STATE_DEVELOPED && !st_vGet(8026)) {
        remove_story_game_info(8023);
        start_story_counter(8023, 15);
        // The development cancels the change of the home planet; the cure follows 15 days later.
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
    if (counter_stopped(8020)) {
        remove_story_game_info(8022);
        if (home_owned) raise_global_morale(-15);
        transform_story_planet(home);
        set_planet_story_mark(-home, 0);
        // Tells later events that the change has happened, so a success from now on leads to the
        // late ending instead of the research.
        set_story_value(8023, 1);
        // The fleet made and gone counts as dealt with, as its defeat does.
        const bool fleet_gone = st_vGet(8025) && !st_fSearch(8020, 1);
        // If the project was won, lost or has vanished before the deadline, message 8227 ends the
        // story. Otherwise message 8228 leaves 360 more days, in which the planet or the fleet can
        // still be dealt with.
        const bool first = st_vGet(8022) || fleet_gone;
        const int ending_message = first ? 8227 : 8228;
        if (home_owned) post(camp2(ending_message));
        video(ending_message);
        if (first) {
            ending = true;
        } else {
            SendSingal(current_story_number, 2);
            // The signal went out just above; value 8024 keeps the final block from sending it
            // again.
            set_story_value(8024, 1);
            start_story_counter(8026, 360);
        }
    }
    if (counter_stopped(8025) && home) {
        for (int i = 1; Buildings[home] && i <= BuildingCount[home]; ++i) {
            SurfaceBuilding& b = Buildings[home][i];
            if (b.eTipus == 0 || draw(0, 1) != 1) continue;
            const int hp = BuildingType[b.eTipus].bHitPoints;
            // Damage is capped one below the hit points, so no building falls to the quake: with
            // 10 hit points, 7 damage and a draw of 5 the result is 9, not 12. Buildings with a
            // single hit point are left out because the draw would have no range.
            if (hp > 1) b.eDamage = std::min(b.eDamage + draw(1, hp - 1), hp - 1);
        }
        start_planet_earthquake(home);
    }
    // The extra time ends the story just when the spy has not found the other planet; once value
    // 9029 is set, the fate of that planet or fleet decides.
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

// ---- 830: the doomed planet of empire 16 ---------------------------------------------------------

void story_830(bool setup)
{
    // The story ends before its first message if the map lacks either planet. After a setup the
    // events are left to later calls.
    if (setup) {
        if (!map_has_planets({8301, 8302})) return end();
        set_up_story_801_or_830_planets(true);
        post(8309);
        alias_empire(1, player());
        alias_planet(2, st_bSearch(8301, 0));
        start_story_counter(8301, 900);
        start_story_counter(8302, 15);
        add_planet_info_string(8301, -1);
        set_planet_report_on_discovery(8302, 1);
        place_story_units(8301);
        place_story_units(8302);
        return;
    }
    // A search without result gives 0, which is ruled out below so that it cannot match the radar
    // event.
    const int second = st_bSearch(8302, 1);
    if (StoryEventFlags.flags[EV_PLANET_IN_RADAR] && second && StoryEventFlags.RadarEventPlanet == second) {
        post(8308);
        set_story_value(8300, 1);
    }
    if (counter_stopped(8302)) post(8300);
    if (viewed(8300)) add_story_game_info(8301, 0, 0, 0, 1, -1);
    // What follows the first victory depends on planet 8302. Not yet seen on radar (value 8300 is
    // 0): it is now revealed and becomes the goal. Seen and still of empire 16: it becomes the
    // goal with message 8307. Otherwise message 8306 sets no further goal.
    if (ground_battle_finished_matches(0, 8301) && StoryEventFlags.GroundWin) {
        set_story_value(8301, 1);
        remove_story_game_info(8301);
        if (st_vGet(8300) == 0) {
            post(8301);
            add_planet_info_string(8302, -1);
            set_planet_report_on_discovery(8302, 0);
            add_story_game_info(8302, 0, 0, 0, 1, -1);
        } else if (owned_by(8302, 16)) {
            post(8307);
            add_story_game_info(8302, 0, 0, 0, 1, -1);
        } else {
            post(8306);
        }
    }
    if (ground_battle_finished_matches(0, 8302) && StoryEventFlags.GroundWin) remove_game_info(8302);
    if (counter_stopped(8301)) {
        // Value 8301 tells whether planet 8301 was won in time; it is destroyed in both cases.
        post(st_vGet(8301) == 1 ? 8302 : 8303);
        destroy_planet(st_bSearch(8301, 0));
        video(8301);
        end();
    }
}

} // namespace elemstory
