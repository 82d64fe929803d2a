// Random stories with trader convoys: convoys the player may escort for pay (101, 102) and
// traders chased by pirates (108, 124).
#include "story/story_random_script.h"

namespace randomstory {

// ---- 101, 102: trader convoys --------------------------------------------------------------

// The trader fleet stops being the story's and flies on as an ordinary fleet of the traders.
void release_trader(int32_t id, int planet, bool blinking)
{
    // st_fSearch turns the story id into an index in Flottak, and 0 means that no such fleet
    // exists. A trader lost on the way leaves nothing to release, so nothing is changed then.
    const int f = st_fSearch(id, 1);
    if (!f) return;
    // Both calls find the fleet by its story id, so they have to run before the new number
    // replaces that id below.
    if (blinking) set_fleet_blinking(id, 0);
    set_fleet_friendly(id, 0);
    FleetRecord& r = Flottak[f];
    // Under its new number the fleet no longer matches the story's arrival and battle tests. The
    // index f stays valid, which is why the move order at the end can still use it.
    r.fAzonosito = static_cast<int16_t>(next_empire9_story_fleet_id());
    r.display_flags &= static_cast<uint8_t>(~(fNeveLatszik | fMindigLathato));
    r.fAbszolutSebesseg = 0;
    r.flags &= static_cast<uint8_t>(~fHidden);
    order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
}

// Setup makes the offer and falls through to the event tests; later calls find their place from
// answers, counters, arrivals and battles. Acceptance starts counter 1019, which brings the convoy
// to the player's planet; from there it flies to planet 1012 while counter 1011 brings the
// pirates. The number 1011 names a message, a planet, a fleet and a counter, and the function
// called decides which one is meant.
void story_101(bool setup)
{
    if (setup) {
        RND_CHECK(BirodalomHanyBolygo[player()] < 15, 57, "BirodalomHanyBolygo[EN]<15");
        st_bAddNewAzonosito(own_planet(), 1011);
        st_bAddNewAzonosito(pick_planet_between_distances(100, 200), 1012);
        post(1011, 20);
        alias_empire(1, player());
        alias_planet(2, st_bSearch(1011, 0));
    }
    if (answered(1011, 2)) start_story_counter(1019, 60);
    if (counter_stopped(1019)) {
        // The multiplication puts the planet number above the low 16 bits, which stay zero: planet
        // 3 becomes 196608.
        create_story_fleet(text(1011).c_str(), 9, 1011, 0.04f, 1, st_bSearch(1011, 0) * 65536);
        set_fleet_friendly(1011, 1);
        move_story_fleet_to_planet(1011, 1011);
    }
    if (answered(1011, 3) || expired(1011)) return end();
    // The same fleet makes two legs, so the planet it has reached tells them apart. The first
    // arrival sends it on to planet 1012, and the second settles the pay.
    if (fleet_arrived_at_planet_matches(1011, 1011)) {
        post(1019);
        alias_planet(1, st_bSearch(1012, 0));
        move_story_fleet_to_planet(1011, 1012);
        start_story_counter(1011, 15);
        set_fleet_always_visible(1011);
    } else if (fleet_arrived_at_planet_matches(1011, 1012)) {
        const int f = st_fSearch(1011, 0);
        // Delivered with its escort: paid by how much of the convoy came through.
        if (f && Flottak[f].fShips > 1) {
            post(1012);
            relation(9, 7);
            money(10000);
        } else {
            post(1013);
            relation(9, 3);
            money(3500);
        }
        // The pirates may still be in flight when the convoy arrives, so they are removed before
        // the story ends and stops steering them.
        delete_story_fleet(1012);
        // The last argument is false because this story does not make its trader blink.
        release_trader(1011, own_planet(), false);
        return end();
    }
    if (counter_stopped(1011)) {
        create_story_fleet(text(1012).c_str(), 10, 1012, 0.05f, -st_bSearch(1012, 0), 0);
        attack_fleet_with_story_fleet(1012, 1011);
    }
    if (space_war_start_has_story_fleet(1011) && space_war_start_has_story_fleet(1012)) join_escorts(1011, 217);
    if (war_ended_with(1011)) {
        // A trader that survives the battle gets its order to planet 1012 again. If it is lost,
        // the pirates are sent to that planet and the story stays open until they arrive and are
        // deleted; if that order fails, no arrival would come, so the story ends at once.
        if (st_fSearch(1011, 1)) {
            move_story_fleet_to_planet(1011, 1012);
        } else {
            post(1016);
            if (!move_story_fleet_to_planet(1012, 1012)) return end();
        }
    }
    if (war_ended_with(1012)) move_story_fleet_to_planet(1012, 1012);
    if (arrived_anywhere(1012)) {
        delete_story_fleet(1012);
        end();
    }
}

// This runs like story 101, but the convoy flies to a planet of another empire and the pirates
// depend on a draw. The pay is a fixed 10000 on arrival, and losing the convoy costs 14 points
// with the traders. The trader is deleted at its goal, not released.
void story_102(bool setup)
{
    if (setup) {
        RND_CHECK(BirodalomHanyBolygo[player()] < 15, 292, "BirodalomHanyBolygo[EN]<15");
        const int e = pick_random_other_empire(0, 0, 0);
        st_bAddNewAzonosito(own_planet(), 1021);
        // Quiet: the story's own check names what is missing.
        const int p = st_bSearch(-e, 1);
        // The planet is checked before it is registered, because the move order and the placing of
        // the pirates both look up 1022 later.
        RND_CHECK(p, 297, "b2");
        st_bAddNewAzonosito(p, 1022);
        post(1021, 20);
        alias_empire(1, e);
    }
    if (answered(1021, 2)) start_story_counter(1029, 60);
    if (counter_stopped(1029)) {
        create_story_fleet(text(1021).c_str(), 9, 1021, 0.04f, 1, st_bSearch(1021, 0) * 65536);
        set_fleet_friendly(1021, 1);
        game_log("Story 102: %d %d", StoryFleetPlacement.x, StoryFleetPlacement.y);
        move_story_fleet_to_planet(1021, 1021);
    }
    // A refusal ends the story free of charge. Letting the offer run out is handled at the end of
    // the function and costs 2 points with the traders.
    if (answered(1021, 3)) return end();
    if (fleet_arrived_at_planet_matches(1021, 1021)) {
        move_story_fleet_to_planet(1021, 1022);
        story_log("102: Moving to %d", st_bSearch(1022, 0));
        // The pirates come only now and then.
        if (draw(1, 100) < 60) start_story_counter(1021, 4);
        post(1029);
        set_fleet_always_visible(1021);
    } else if (fleet_arrived_at_planet_matches(1021, 1022)) {
        delete_story_fleet(1021);
        delete_story_fleet(1022);
        post(1022);
        money(10000);
        relation(9, 8);
        return end();
    }
    if (counter_stopped(1021)) {
        create_story_fleet(text(1022).c_str(), 10, 1022, 0.06f, -st_bSearch(1022, 0), 0);
        add_units_to_story_fleet(1022, 3, 4);
        add_units_to_story_fleet(1022, 2, 16);
        attack_fleet_with_story_fleet(1022, 1021);
    }
    if (space_war_start_has_story_fleet(1021) && space_war_start_has_story_fleet(1022)) join_escorts(1021, 370);
    // The convoy flies on if it still exists. Otherwise the pirates are left wandering, since the
    // story ends here and gives them no further orders.
    if (war_ended_with(1021)) {
        if (st_fSearch(1021, 1)) {
            move_story_fleet_to_planet(1021, 1022);
        } else {
            relation(9, -14);
            post(1026);
            set_fleet_wandering(1022);
            return end();
        }
    }
    if (arrived_anywhere(1022)) {
        delete_story_fleet(1022);
        return end();
    }
    if (expired(1021)) {
        relation(9, -2);
        end();
    }
}

// ---- 108, 124: traders chased by pirates ------------------------------------------------------

int truncated_distance2(const FleetRecord& a, float x, float y)
{
    // Each coordinate loses its fraction before the subtraction, so the result can differ from the
    // true distance. For (10.9, 5.5) and (12.1, 5.9) the differences are -2 and 0, which gives 4,
    // where the exact square is 1.6.
    const int dx = static_cast<int>(a.fX) - static_cast<int>(x), dy = static_cast<int>(a.fY) - static_cast<int>(y);
    return dx * dx + dy * dy;
}

// The player's fleet nearest to the point by whole-number differences (the first wins ties).
int nearest_player_fleet(float x, float y, int* distance2)
{
    // A best of 0 means that no fleet was found, and the distance is then 0 as well. Callers have
    // to test the returned index before they trust the distance.
    int best = 0, best_d = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
        const int d = truncated_distance2(Flottak[f], x, y);
        if (!best || d < best_d) best = f, best_d = d;
    }
    *distance2 = best_d;
    return best;
}

// The amount is in thousands: 15 pays 15000 and puts 15 into the message. The alias call names no
// message, so it has to follow the post it belongs to.
void pay_rescue(int message, int amount)
{
    post(message);
    money(amount * 1000);
    set_message_alias_number(1, amount);
}

// There is no offer here: setup creates the trader and its hunters at once. When the pirates catch
// the trader both fleets stand still for a while, which gives the player time to step in, and the
// battle that follows decides the reward.
void story_108(bool setup)
{
    // The release is put off to the end of the pass because it changes the trader's id, which the
    // tests and orders in between still look up as 1081.
    bool released = false;
    if (setup) {
        const int p = own_planet();
        st_bAddNewAzonosito(p, 1081);
        const int t = create_story_fleet(text(1081).c_str(), 9, 1081, 0.03f, 1, p * 65536);
        add_units_to_story_fleet(1081, 8, 3);
        set_fleet_friendly(1081, 1);
        const float ax = Bolygok[p].px + static_cast<float>(draw(-20, 20));
        const float ay = Bolygok[p].py + static_cast<float>(draw(-20, 20));
        if (t) {
            float x = 0, y = 0;
            step_towards(Flottak[t].fX, Flottak[t].fY, ax, ay, 300, x, y);
            order_fleet_move(t, MOVE_GO, TARGET_POINT, x, y);
        }
        // This record is shared and describes the trader just placed. The copy is taken before the
        // pirates are created, so the values used below remain the trader's.
        const StoryFleetPlacementRecord at = StoryFleetPlacement;
        // The pirates start 35 to 55 further out than the trader and within 25 of its angle. A
        // trader at distance 40 and angle 90 gets them at distance 75 to 95 and angle 65 to 115.
        const int r = at.distance + draw(35, 55);
        const int a = at.angle + draw(-25, 25);
        const int home = story_planet_ok(at.planet) ? at.planet : p;
        int x = 0, y = 0;
        story_angle_point(static_cast<int>(Bolygok[home].px), static_cast<int>(Bolygok[home].py), r, a, x, y);
        create_story_fleet_at(text(1082).c_str(), 10, 1082, x, y, 0.05f);
        add_units_to_story_fleet(1082, 3, 2);
        add_units_to_story_fleet(1082, 2, 8);
        attack_fleet_with_story_fleet(1082, 1081);
        post(1081);
        // The flag means that the chase is on. While it is set, the daily test further down sends
        // idle pirates after the trader again; clearing it on the catch keeps them standing until
        // counter 1089 runs out.
        set_story_flag(1081);
        set_fleet_always_visible(1081);
        set_fleet_blinking(1081, 1);
    }
    if (fleet_arrived_at_fleet_matches(1082, 1081)) {
        // The pirates caught the trader: the chase stops, a fleet of the player close by may step in.
        clear_story_flag(1081);
        start_story_counter(1089, 35);
        const int pirates = st_fSearch(1082, 1);
        for (int f : {pirates, st_fSearch(1081, 1)})
            if (f) order_fleet_move(f, MOVE_STAND, TARGET_POINT, 0, 0);
        int d2 = 0;
        const int own = pirates ? nearest_player_fleet(Flottak[pirates].fX, Flottak[pirates].fY, &d2) : 0;
        // The limit is a squared distance: differences of 7 and 0 give 49 and pass, while 5 and 5
        // give 50 and do not. The test of own comes first because the distance is 0 when no fleet
        // was found.
        if (own && d2 < 50) order_fleet_move(own, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(pirates), 0);
    } else if (war_ended_with(1081) && war_ended_with(1082)) {
        released = true;
        // The reward needs both a living trader and the player's part in the battle. At level 3
        // the draw adds 0 to 10 to 12, so 12000 to 22000 is paid. In the other cases the traders
        // take 6 points off.
        if (fleet_exists(1081) && space_war_slot_of_empire(player())) {
            relation(9, 8);
            pay_rescue(1082, draw(0, 10) + 4 * empire_level_by_planets());
        } else {
            set_fleet_wandering(1082);
            relation(9, -6);
        }
        end();
    } else if (war_ended_with(1082) && !fleet_exists(1082) && space_war_slot_of_empire(player())) {
        if (fleet_exists(1081)) {
            relation(9, 12);
            pay_rescue(1083, 5 * empire_level_by_planets() + draw(0, 10));
        } else {
            relation(9, -2);
        }
        released = true;
        end();
    }
    if (new_day() && get_story_flag(1081) && is_fleet_idle(1082)) attack_fleet_with_story_fleet(1082, 1081);
    // Released after the ending reaction of the same pass.
    if (released) release_trader(1081, own_planet(), true);
    if (counter_stopped(1089)) attack_fleet_with_story_fleet(1082, 1081);
    if (arrived_anywhere(1082)) {
        delete_story_fleet(1082);
        relation(9, -2);
        end();
    }
}

// The pirates go for the player's fleet nearest to them; with none left they wander off.
void hunt_124(bool checked)
{
    // Setting checked turns a missing pirate fleet into a failed check, while the other callers
    // simply get no new orders. With no player fleet left to hunt, this function ends the story
    // itself.
    const int f = st_fSearch(1241, 1);
    if (checked) RND_CHECK(f, 1123, "fg");
    if (!f) return;
    const int own = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player());
    if (own) {
        order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(own), 0);
        return;
    }
    set_fleet_wandering(1241);
    end();
}

// The trader (1242) and the pirates (1241) wait to be discovered, and the first radar report
// starts the hunt for the player's fleets. If neither is found before counter 1249 stops, the
// pirates vanish. In both cases the trader is released on the same pass.
void story_124(bool setup)
{
    bool released = false;
    if (setup) {
        const int e = pick_random_hostile_empire(0);
        if (!e) return end_without_record();
        set_story_value(1241, e);
        const int d = draw(10, 15);
        create_story_fleet(text(1242).c_str(), 9, 1242, 0.03f, 1, 0);
        add_units_to_story_fleet(1242, 8, 2);
        set_fleet_friendly(1242, 1);
        // The pirates wait further out on the trader's line, where the player cannot see them.
        const StoryFleetPlacementRecord at = StoryFleetPlacement;
        int x = 0, y = 0;
        bool hidden = false;
        // The search goes outwards one step at a time and keeps the first point outside the radar
        // range. With d at 12 it tries distances 12 to 110, and if all of them are covered the
        // check below fails.
        for (int step = d; step < d + 99 && !hidden; ++step) {
            story_angle_point(at.x, at.y, step, at.angle, x, y);
            hidden = !is_point_in_own_radar_range(x, y, 3);
        }
        RND_CHECK(hidden, 1085, "cnt");
        create_story_fleet_at(text(1241).c_str(), 10, 1241, x, y, 0.07f);
        add_units_to_story_fleet(1241, 3, 3);
        add_units_to_story_fleet(1241, 2, 5);
        set_fleet_always_visible(1242);
        set_fleet_report_on_discovery(1241, 1);
        set_fleet_report_on_discovery(1242, 1);
        set_fleet_blinking(1242, 1);
        post(1241, 480);
        video(1241);
        start_story_counter(1249, 480);
    }
    // The empire is read back from its story value because the variable of the setup block does
    // not outlive that block or the call.
    const int e = st_vGet(1241);
    if (counter_stopped(1249)) {
        clear_fleet_always_visible(1242);
        clear_fleet_always_visible(1241);
        set_fleet_friendly(1242, 0);
        delete_story_fleet(1241);
        released = true;
        end();
    }
    // If both fleets are reported on the same pass, the trader counts and the pirates' report is
    // passed over, so one message is chosen.
    const bool trader_seen = fleet_radar_event(1242), pirates_seen = !trader_seen && fleet_radar_event(1241);
    if (trader_seen || pirates_seen) {
        stop_story_counter(1249);
        // The report of the fleet not yet seen is switched off, because the hunt has begun and a
        // second discovery should not start it again.
        set_fleet_report_on_discovery(trader_seen ? 1241 : 1242, 0);
        clear_fleet_always_visible(1242);
        set_fleet_friendly(1242, 0);
        released = true;
        hunt_124(true);
        post(trader_seen ? 1242 : 1243);
        set_message_type(e);
        alias_empire(1, e);
        // This value marks the hunt as running. The daily test needs it, so the pirates get no new
        // target before the discovery.
        set_story_value(1249, 1);
    }
    if (new_day() && st_vGet(1249)) {
        if (fleet_exists(1241))
            hunt_124(false);
        else
            end();
    }
    if (space_war_start_has_story_fleet(1241)) StoryAdat.NoWarDeclaration = 1;
    if (war_ended_with(1241)) {
        if (fleet_exists(1241))
            hunt_124(false);
        else
            end();
    }
    if (released) {
        // The released trader heads for a planet of the hostile empire, or for one of the player's
        // when that search returns 0.
        int p = st_bSearch(-e, 1);
        if (!p) p = own_planet();
        release_trader(1242, p, true);
    }
}

} // namespace randomstory
