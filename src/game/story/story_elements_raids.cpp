// Element stories of raids and attacks on the player: empire 13's fleet that drains a planet
// (809) and its three guarded planets (832), empire 1's five fleets against planet 8340 (834)
// and its attacks on planet 8351 (836), and the rival's last planets with the victory by the
// map (835, 837).
#include "story/story_elements_script.h"

#include "base/screen_state.h"
#include "base/switches.h"
#include "empire/spy.h"
#include "engine3d/3drout.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/messages.h"
#include "net/multipl.h"
#include "story/story_modes.h"
#include "story/story_random.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace elemstory {

// ---- 809: empire 13's fleet drains a planet of the player ------------------------------------------

constexpr int EMPIRE_13 = 13;

// The set-up call lays out planets and fleets, and later calls react to counters and events. The
// number 8091 names a planet, a fleet, a counter, an info entry and a story value at once, and the
// function called decides which is meant.
void story_809(bool setup)
{
    if (setup) {
        if (!map_has_planets({8091, 8092, 8093})) return end();
        set_up_story_809_planets();
        for (int32_t id : {8091, 8092, 8093}) place_story_buildings(id);
        for (int32_t id : {8091, 8092, 8093}) place_story_units(id);
        add_story_game_info(8091, 0, 0, 0, 1, -1);
        const int b = st_bSearch(8091, 0);
        // The victim is the player's planet nearest to planet 8091. It gets story id 8099 here so
        // that later calls can find it again without storing its index.
        const int q = st_bGetNearest(static_cast<int>(Bolygok[b].px), static_cast<int>(Bolygok[b].py), player());
        ELEM_CHECK(q, 809, "b");
        st_bAddNewAzonosito(q, 8099);
        float x = 0, y = 0;
        step_towards_point(x, y, Bolygok[q].px, Bolygok[q].py, Bolygok[b].px, Bolygok[b].py, 25);
        create_story_fleet_at(text(8091).c_str(), EMPIRE_13, 8091, static_cast<int>(x), static_cast<int>(y), 0.05f);
        add_units_to_story_fleet(8091, 45, 1);
        start_story_counter(8099, 5);
        for (int k = 0; k < 3; ++k)
            create_story_fleet(text(8092 + k).c_str(), EMPIRE_13, 8092 + k, 0, 2, st_bSearch(8091 + k, 0));
        return;
    }
    // The drain needs both the elapsed counter and a living fleet 8091. The counter is restarted
    // only while the player still owns the victim, so losing that planet stops the drain and sends
    // the fleet wandering.
    if (counter_stopped(8099) && st_fSearch(8091, 1)) {
        const int q = st_bSearch(8099, 1);
        if (q && Bolygok[q].pTulaj == player()) {
            // The test comes before the subtraction and the largest loss listed is 50, so the
            // drain never takes the population to 950 or below: 1001 can become 951, and then it
            // stays there.
            if (Bolygok[q].pLakossag > 1000) Bolygok[q].pLakossag -= by_difficulty({10, 30, 30, 50});
            start_story_counter(8099, 5);
        } else {
            set_fleet_wandering(8091);
        }
    }
    if (space_war_start_has_empire(EMPIRE_13)) StoryAdat.EnemyNoRetreat = 1;
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(8091) && !st_fSearch(8091, 1)) {
        remove_story_game_info(8091);
        // Story value 8091 is a latch: the chain of counters 8090 and 8091, with their messages,
        // starts once even if this condition holds again.
        if (st_vGet(8091) == 0) {
            start_story_counter(8090, 6);
            set_story_value(8091, 1);
        }
    }
    if (counter_stopped(8090)) {
        post(8090);
        start_story_counter(8091, 30);
    }
    if (counter_stopped(8091)) {
        post(8092);
        add_story_game_info(8092, 0, 0, 0, 1, -1);
    }
    // Ownership is tested only after a ground battle, so destroying the fleet does not finish the
    // story. Ending here also cuts off messages whose counters are still running.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED]) {
        bool held = false;
        for (int32_t id = 8091; id <= 8094; ++id) held = held || owned_by(id, EMPIRE_13);
        if (!held) end();
    }
}

// ---- 832: the three planets of empire 13 ---------------------------------------------------------

// The player's fleet nearest the guard, when there is one.
void guard_attacks_nearest(int f)
{
    // A result of 0 means the player has no fleet to chase, and the guard then keeps whatever
    // order it had.
    const int e = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player());
    if (e) order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(e), 0);
}

// Both arguments are table indices, not story ids. While empire 13 holds the planet, the guard
// attacks a player's fleet closer than 20, or now and then patrols. Once the planet is lost, a
// guard with ground units attacks it, and one without them hunts fleets.
void guard_planet_832(int f, int p)
{
    if (Bolygok[p].pTulaj == EMPIRE_13) {
        const int e = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player());
        if (e && map_point_distance(Flottak[f].fX, Flottak[f].fY, Flottak[e].fX, Flottak[e].fY) < 20) {
            order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(e), 0);
        } else if (draw(1, 30) == 1) {
            // The patrol point lies 5 to 20 from the planet in a drawn direction. With d = 10 and
            // a = 90 it is about (px, py + 10). Distance is drawn before angle, and swapping the
            // draws would give other points from the same random sequence.
            const int d = draw(5, 20), a = draw(1, 360);
            const double rad = a * 3.1415 / 180;
            order_fleet_move(f, MOVE_GO, TARGET_POINT, Bolygok[p].px + static_cast<float>(d * std::cos(rad)),
                             Bolygok[p].py + static_cast<float>(d * std::sin(rad)));
        }
    } else if (Flottak[f].fGroundUnits) {
        order_fleet_move(f, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(p), 0);
    } else {
        guard_attacks_nearest(f);
    }
}

// The story has two outcomes: it ends when empire 13 has neither planets nor fleets, or the game
// is lost when counter 8321 and then the short counter 8329 run out.
void story_832(bool setup)
{
    if (setup) {
        // Every planet must be on the map: a map without one cannot tell this story.
        for (int32_t id = 8320; id <= 8322; ++id)
            if (!st_bSearch(id, 1)) {
                story_error("832: map without planet %d", id);
                return end();
            }
        for (int32_t id = 8320; id <= 8322; ++id) {
            SetBolygoTulaj(st_bSearch(id, 0), EMPIRE_13, -1);
            add_planet_info_string(id, -1);
        }
        for (int32_t id = 8320; id <= 8322; ++id) {
            place_story_units(id);
            place_story_buildings(id);
        }
        // This is the player's time limit, from 3000 down to 1900 depending on difficulty.
        start_story_counter(8321, by_difficulty({3000, 2600, 2200, 1900}));
        post(8320);
        for (int k = 0; k < 3; ++k)
            create_story_fleet(text(8320 + k).c_str(), EMPIRE_13, 8320 + k, 0.09f, 2, st_bSearch(8320 + k, 0));
        return;
    }
    if (new_day())
        for (int k = 0; k < 3; ++k) {
            const int f = st_fSearch(8320 + k, 1), p = st_bSearch(8320 + k, 0);
            if (f && p) guard_planet_832(f, p);
        }
    if (viewed(8320)) add_story_game_info(8321, 0, 0, 0, 1, -1);
    bool check = false;
    // A negative id searches by owner, so this catches the battle that cost empire 13 its last
    // planet. Its surviving fleets then get a period of 100 to win one back.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && StoryEventFlags.GroundPlanetOwner == EMPIRE_13 &&
        !st_bSearch(-EMPIRE_13, 1)) {
        start_story_counter(8327, 100);
        check = true;
    }
    // Ownership is tested again because a planet may have been retaken during the wait. The loop
    // relies on each removal making the fleet unfindable, otherwise it would not finish.
    if (counter_stopped(8327) && !st_bSearch(-EMPIRE_13, 1)) {
        while (const int f = st_fSearch(-EMPIRE_13, 1)) remove_fleet_units(f);
        check = true;
    }
    const bool war_ended = StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(0);
    // This test stands before the deadline below, so a victory on the same call as the deadline
    // returns first and counts as a victory.
    if ((check || war_ended) && !st_bSearch(-EMPIRE_13, 1) && !st_fSearch(-EMPIRE_13, 1))
        return end();
    if (counter_stopped(8321)) {
        post(8321);
        start_story_counter(8329, 3);
    }
    if (counter_stopped(8329)) story_game_over();
}

// ---- 834: empire 1's five fleets against planet 8340 -----------------------------------------------

constexpr int ATTACK_WAVES = 5;

// The player's fleet the arriving attacker finds within 20 of the planet: the planet search is
// stepped on from each fleet it reports until it finds none, runs back, or finds one.
int players_fleet_near(int p)
{
    int hint = 0, last = 0;
    for (;;) {
        // Suppose foreign fleet 4 and the player's fleet 9 are near. The first search gives 4, the
        // hint becomes 5, and the next search gives 9. A result not above the last one means the
        // search has started over, so the loop gives up.
        const int f = fleet_at_planet(p, 20, false, false, false, false, hint);
        if (!f || f <= last) return 0;
        if (Flottak[f].fTulaj == player()) return f;
        last = f;
        hint = f + 1;
    }
}

void story_834(bool setup)
{
    if (setup) {
        if (!st_bSearch(-HUMAN, 1)) return end();
        if (!map_has_planets({8340})) return end();
        const int p = st_bSearch(8340, 1);
        set_planet_story_mark(8340, 1);
        add_planet_info_string(8340, -1);
        Bolygok[p].pRadarRange = 5;
        add_ozonviz(9, p, 834);
        // The days all count from set-up and are not gaps between waves, so the last two fleets
        // leave only 5 apart.
        const int days[ATTACK_WAVES] = {240, 400, 700, 750, 755};
        for (int k = 0; k < ATTACK_WAVES; ++k) start_story_counter(8340 + k, days[k]);
        post(8340);
        return;
    }
    const int target = st_bSearch(8340, 1);
    if (special_event_matches(10, 0, 0, 0) && target && StoryEventFlags.SpecialData[2] == target) {
        // A map without planet 8560 says so; the attacks go on.
        if (const int other = st_bSearch(8560, 1))
            SetBolygoTulaj(other, 0, -1);
        else
            story_error("834: map without planet 8560");
        if (StoryEventFlags.SpecialData[1] == player()) push_status_line(text(8560).c_str(), 1);
    }
    if (viewed(8340)) add_story_game_info(8341, 0, 0, 0, 1, -1);
    for (int k = 0; k < ATTACK_WAVES; ++k) {
        if (!counter_stopped(8340 + k)) continue;
        // If empire 1 has no planet left when a wave is due, the story ends at once, even with
        // earlier waves still flying.
        if (!st_bSearch(-HUMAN, 1)) return end();
        create_story_fleet(text(8340 + k).c_str(), HUMAN, 8340 + k, 0.09f, 2, 0);
        move_story_fleet_to_planet(8340 + k, 8340);
        // Value 8349 records that the last wave was launched. Without it, beating the first fleet
        // at day 300 would count as victory although the second starts at 400.
        if (k == ATTACK_WAVES - 1) set_story_value(8349, 1);
    }
    if (new_day())
        for (int32_t id = 8340; id < 8340 + ATTACK_WAVES; ++id)
            if (st_fSearch(id, 1) && is_fleet_idle(id)) move_story_fleet_to_planet(id, 8340);
    // One arriving fleet is enough to decide the story: it turns on a player's fleet nearby if
    // there is one, then story 406 starts and this one ends.
    for (int32_t id = 8340; id < 8340 + ATTACK_WAVES; ++id) {
        if (!target || !fleet_arrived_at_planet_matches(id, 8340)) continue;
        if (const int mine = players_fleet_near(target))
            order_fleet_move(StoryEventFlags.ArrivedFleet, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(mine), 0);
        post(8341);
        start(406);
        return end();
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(0) && st_vGet(8349)) {
        bool left = false;
        for (int32_t id = 8340; id < 8340 + ATTACK_WAVES && !left; ++id) left = st_fSearch(id, 0) != 0;
        if (!left) {
            post(8342);
            end();
        }
    }
}

// ---- 835 and 837: the rival's last planets, and the victory by the map ---------------------------

void story_835(bool setup)
{
    const int r = st_vGet(8359);
    if (setup) {
        game_info_text(8351, rival_name(r));
        set_story_value(8351, 0);
        return;
    }
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] || new_day()) {
        int left = 0, last = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            // Planets the player does not know are skipped, so the count can reach 0 while the
            // rival still holds hidden ones.
            if (Bolygok[p].pTulaj != r || !known_by_player(p)) continue;
            // The mark is cleared from each counted planet and set again below on a sole survivor.
            // The minus sign passes a table index where a positive number would be a story id.
            if (get_planet_story_mark(-p)) set_planet_story_mark(-p, 0);
            ++left;
            last = p;
        }
        if (left == 1) set_planet_story_mark(-last, 1);
        // Value 8351 keeps the messages and the counter from being started again on each later day
        // with a count of 0.
        if (left == 0 && st_vGet(8351) == 0) {
            post(8352);
            remove_story_game_info(8351);
            start_story_counter(8351, 20);
            set_story_value(8351, 1);
        }
    }
    if (counter_stopped(8351)) {
        post(8353);
        // No planet of the player with a building: no target for 836 (it picks its own then).
        if (const int p = find_planet_with_most_buildings(0)) {
            st_bAddNewAzonosito(p, 8351);
            alias_planet(1, p);
        }
        end();
    }
}

void story_837(bool setup)
{
    if (setup) {
        start_story_counter(8370, 5);
        return;
    }
    if (!counter_stopped(8370)) return;
    int known = 0, own = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (!Bolygok[p].pTulaj || !known_by_player(p)) continue;
        ++known;
        own += Bolygok[p].pTulaj == player();
    }
    // The player needs more than two thirds of the known owned planets. With 9 known, 6 give 18
    // against 18 and the check repeats after 5, while 7 give 21 and win. Zero known planets also
    // just wait.
    if (own * 3 <= known * 2) {
        start_story_counter(8370, 5);
        return;
    }
    add_log_message(text(8371).c_str(), 1, 1, 0);
    const int f = create_story_fleet(text(8370).c_str(), player(), 8370, 0, -st_bSearch(-player(), 0), 0);
    // The planet chosen for the new fleet is read right after its creation, before another
    // placement could replace it.
    const int at = StoryFleetPlacement.planet;
    if (f) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(at), 0);
    video(8370);
    post(8370);
    alias_planet(1, at);
    end();
}

// ---- 836: empire 1's attacks on planet 8351 ------------------------------------------------------

// Empire 1 sends fleet `id` against planet 8351; false when it has no planet to send it from.
bool send_attack_836(int32_t id)
{
    if (!st_bSearch(-HUMAN, 1)) return false;
    create_story_fleet(text(id).c_str(), HUMAN, id, 0.09f, 2, 0);
    attack_planet_with_story_fleet(id, 8351);
    return true;
}

void story_836(bool setup)
{
    if (setup) {
        start_story_counter(8360, 600);
        if (!owned_by(8351, player())) {
            const int p = find_planet_with_most_buildings(0);
            // The old id is removed first so that 8351 does not stay on a planet the player does
            // not own. If the player has no suitable planet, no new one receives it.
            remove_planet_story_id(8351);
            if (p) st_bAddNewAzonosito(p, 8351);
        }
        const bool sent = send_attack_836(8360);
        game_info_text(8361, planet_name(st_bSearch(8351, 1)));
        if (!sent) end();
        return;
    }
    if (ground_battle_finished_matches(0, 8351) && StoryEventFlags.GroundWin) {
        // Without their story ids the fleets are no longer found by the daily orders below, so
        // they stop being driven against the planet.
        for (int k = 0; k < 5; ++k)
            if (st_fSearch(8360 + k, 1)) clear_fleet_story_id(8360 + k);
        post(8361);
        start_story_counter(8361, 30);
    }
    if (counter_stopped(8361)) {
        post(8362);
        // The first loop allies the player with everyone too, so the war loop must follow it. For
        // player 3, the pair 3 and 5 is allied first and then set to war.
        for (int i = 1; i <= 8; ++i)
            for (int j = 1; j <= 8; ++j)
                if (i != j) set_pair_alliance(i, j);
        for (int j = 1; j <= 8; ++j)
            if (j != player()) set_pair_war(player(), j);
        return end();
    }
    // The counters form a chain of 600, 400 and 1000, so attacks start at 0, 600 and 1000 and the
    // story closes at 2000 unless something ends it sooner.
    if (counter_stopped(8360)) {
        start_story_counter(8363, 400);
        if (!send_attack_836(8361)) return end();
    }
    if (counter_stopped(8363)) {
        start_story_counter(8364, 1000);
        if (!send_attack_836(8362)) return end();
    }
    if (counter_stopped(8364)) return end();
    if (new_day())
        for (int k = 0; k < 5; ++k) {
            const int f = st_fSearch(8360 + k, 1);
            // A fleet without ground units cannot take the planet, so it is redirected at the
            // player's fleets even when it is not idle. The others are ordered again only once
            // idle.
            if (f && Flottak[f].fGroundUnits < 1)
                guard_attacks_nearest(f);
            else if (f && is_fleet_idle(8360 + k))
                attack_planet_with_story_fleet(8360 + k, 8351);
        }
}

} // namespace elemstory
