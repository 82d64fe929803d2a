// Element stories of places the player may not enter: the forbidden triangle of three planets
// (815) and the place nobody may settle, which the player may raid (856).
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

// ---- 815: the forbidden triangle -----------------------------------------------------------------

constexpr int TRIANGLE_EMPIRE = 12;
constexpr int INVENTION_177 = 177;

// Tests the fleet's map position against the corners saved in StoryAdat, not against the planets.
// The corners are filled in by the setup of story 815, so the caller checks TriangleOn first.
bool inside_triangle(const FleetRecord& f)
{
    const StoryAdatRecord& a = StoryAdat;
    return point_in_triangle_2d(a.TriangleX[0], a.TriangleY[0], a.TriangleX[1], a.TriangleY[1], a.TriangleX[2],
                                a.TriangleY[2], f.fX, f.fY);
}

// The same numbers serve here as messages, counters and story values. Value 8158 is 1 while the
// triangle destroys the player's fleets, 8159 is 1 once a loss has started a counter, 8150 records
// that the first loss was reported, and 8152 is 1 while the story waits for the invention to be
// developed.
void story_815(bool setup)
{
    if (setup) {
        // Checked before anything is switched on: a map without the planets leaves no triangle behind.
        if (!map_has_planets({8150, 8151, 8152})) return end();
        add_story_game_info(8151, 0, 0, 0, 1, -1);
        StoryAdat.TriangleOn = 1;
        set_story_value(8158, 1);
        StoryAdat.TriangleSecond = CAMP == 3 ? 1 : 0;
        int b[3];
        for (int k = 0; k < 3; ++k) {
            b[k] = st_bSearch(8150 + k, 1);
            SetBolygoTulaj(b[k], TRIANGLE_EMPIRE, -1);
            // The -1 stays until the invention is developed, when the same field is set to 1 for
            // all three planets.
            Bolygok[b[k]].pFelderites[player()] = -1;
        }
        for (int32_t id : {8150, 8151, 8152}) place_story_units(id);
        // The mean of the three planets is the centre towards which the corners are pulled below.
        const float cx = (Bolygok[b[0]].px + Bolygok[b[1]].px + Bolygok[b[2]].px) / 3;
        const float cy = (Bolygok[b[0]].py + Bolygok[b[1]].py + Bolygok[b[2]].py) / 3;
        // Each corner a fifth of the way in, so the planets themselves stand just outside.
        for (int k = 0; k < 3; ++k) {
            // Example: a planet at x 100 with the centre at 40 gives (800 + 80) / 10 = 88, which
            // is 12 of the 60 units inwards.
            StoryAdat.TriangleX[k] = (8 * Bolygok[b[k]].px + 2 * cx) / 10;
            StoryAdat.TriangleY[k] = (8 * Bolygok[b[k]].py + 2 * cy) / 10;
        }
        return;
    }
    if (new_day() && StoryAdat.TriangleOn && st_vGet(8158))
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player() || !inside_triangle(Flottak[f])) continue;
            // The first fleet lost starts a counter, and value 8159 keeps further losses from
            // starting another one. After message 8151 the value is cleared, so a later loss
            // starts counter 8150 instead. That second branch leaves 8159 at 1, so from then on
            // fleets still vanish but no counter starts.
            if (st_vGet(8159) != 1) {
                start_story_counter(st_vGet(8150) != 1 ? 8151 : 8150, 1);
                set_story_value(8159, 1);
                StoryAdat.TriangleSecond = 1;
            }
            story_log("Fleet %d (%s) deleted due to the triangle", f, Flottak[f].fNev);
            remove_fleet_units(f);
        }
    if (counter_stopped(8151)) {
        post(8151);
        set_story_value(8150, 1);
        set_story_value(8159, 0);
    }
    // The second loss leads here and puts the invention into state 3 for the player. Value 8152
    // then makes the daily check below wait until it is developed.
    if (counter_stopped(8150)) {
        post(8152);
        set_technology_state(INVENTION_177, 3, player());
        set_message_alias_text(1, invention_name(INVENTION_177).c_str());
        story_empty_hook_b(INVENTION_177);
        set_story_value(8152, 1);
        remove_story_game_info(8151);
        add_story_game_info(8152, 0, 0, 0, 1, -1);
    }
    if (new_day() && st_vGet(8152) && Talalmanyok[INVENTION_177].rProjectAllapot[player()] == STATE_DEVELOPED) {
        remove_story_game_info(8152);
        set_story_value(8152, 0);
        post(8153);
        for (int32_t id : {8150, 8151, 8152}) {
            reveal_planet_to_all(id);
            if (const int p = st_bSearch(id, 1)) Bolygok[p].pFelderites[player()] = 1;
        }
        // From here the daily check no longer deletes fleets, although TriangleOn stays set until
        // a corner planet changes hands.
        set_story_value(8158, 0);
        SendSingal(current_story_number, 2);
        if (CAMP != 3) start_story_counter(8159, 30);
    }
    if (counter_stopped(8159)) {
        post(5920);
        pay(player(), 100000);
    }
    // A finished ground battle at one of the corners is needed, but ownership is checked for all
    // three. The story ends as soon as one of them is no longer held by TRIANGLE_EMPIRE, whoever
    // took it.
    bool at_corner = false, all_held = true;
    for (int32_t id : {8150, 8151, 8152}) {
        at_corner = at_corner || ground_battle_finished_matches(0, id);
        all_held = all_held && owned_by(id, TRIANGLE_EMPIRE);
    }
    if (at_corner && !all_held) {
        StoryAdat.TriangleOn = 0;
        end();
    }
}

// ---- 856: the place nobody may settle ------------------------------------------------------------

constexpr int fighter_loss_percent[5] = {0, 92, 80, 70, 50}; // by the fighter's hull class 1..4

// The waiting fleet goes back to the player as an ordinary fleet.
void release_fleet_856(int f)
{
    // The complement is computed as an int, so it is cast back to the width of the mask before it
    // clears the one bit.
    Flottak[f].flags &= static_cast<uint8_t>(~fHidden);
    // Without the story id, st_fSearch(8562) no longer finds this fleet, so whoever needs its
    // index must look it up before the release.
    Flottak[f].fAzonosito = 0;
}

// The fighters of the raid each risk their hull's loss chance; `limit` of them at most go
// (0: all). The fighters lost.
int fighter_raid(int f, int limit)
{
    const int owner = Flottak[f].fTulaj;
    int total = 0, left = limit;
    for (int i = 1; i <= TankokCount; ++i) {
        // A copy, so the design and count used below stay the same while TankDelete works on the
        // table.
        const UnitEntry e = Tankok[i];
        if (e.kTerv == ENTRY_FREE || e.place != f) continue;
        const TervTipus* d = design_record(owner, e.kTerv);
        if (!d || !d->tVadasz) continue;
        // The clamp sends a hull class outside 1 to 4 to the nearest valid entry, so the 0 at
        // index 0 is not reached.
        const int chance = fighter_loss_percent[std::clamp(static_cast<int>(d->tAlap), 1, 4)];
        int n = e.count;
        // The limit is shared by all entries of the fleet and counts fighters that take the risk,
        // not fighters lost. With a limit of 5 and entries of 3 and 4, three go from the first and
        // two from the second; later entries then send none.
        if (limit) {
            n = std::min(n, left);
            left -= n;
        }
        int lost = 0;
        for (int k = 0; k < n; ++k) lost += draw(0, 99) < chance;
        TankDelete(f, e.kTerv, lost);
        total += lost;
    }
    return total;
}

// Up to k of the raid's ships are lost, each at 65 in 100; every ship draws even after k.
int ship_raid(int f)
{
    const int k = draw(5, 10);
    int removed = 0;
    for (int i = 1; i <= ShipCount; ++i) {
        if (ShipList[i].design == ENTRY_FREE || ShipList[i].fleet != f) continue;
        // The draw stands before the test of k on purpose: swapped, the && would skip draws once k
        // ships are gone, and the number of random draws would depend on the losses.
        if (draw(0, 99) < 65 && removed < k) {
            remove_ship_entry(i);
            ++removed;
        }
    }
    return removed;
}

// Surviving fighters bring one of the two designs home.
void reward_856() { give_story_design(player(), draw(0, 1) == 1 ? 8561 : 8562, 3); }

// Each raid begins here. The fleet is found by its tag before the release wipes it, and clearing
// value 8562 lets another fleet start a visit. The returned index stays usable for the losses that
// follow.
int raiding_fleet_856()
{
    const int f = st_fSearch(8562, 0);
    ELEM_CHECK(f, 13, "f");
    release_fleet_856(f);
    set_story_value(8562, 0);
    return f;
}

// After two counters the player is offered help at a price, and later a fleet may visit the place.
// Value 8560 is 1 if the player paid, 8562 is 1 while a fleet waits there, and 8563 holds the
// chosen size of a fighter raid.
void story_856(bool setup)
{
    if (setup) {
        // A map without the place: the story cannot be told, and the storyline goes on.
        if (!st_bSearch(8560, 1)) {
            story_error("856: map without planet 8560");
            return end();
        }
        start_story_counter(8560, 130);
        post(8560);
        set_planet_story_mark(8560, 1);
        return;
    }
    const int place = st_bSearch(8560, 1);
    // Whenever this event names the place, its owner is set back to 0, so nobody keeps it. The
    // status line appears only if the event's empire is the player.
    if (StoryEventFlags.flags[EV_SPECIAL] && StoryEventFlags.SpecialType == 10 && place &&
        StoryEventFlags.SpecialData[2] == place) {
        SetBolygoTulaj(place, 0, -1);
        if (StoryEventFlags.SpecialData[1] == player()) push_status_line(text(8560).c_str(), 1);
    }
    if (counter_stopped(8560)) {
        post(8561);
        video(8561);
        start_story_counter(8561, 330);
    }
    if (counter_stopped(8561)) post(8562);
    for (int a : {2, 3, 4}) {
        if (!answered(8562, a)) continue;
        // Answer 4 costs nothing and leaves value 8560 unset, so an arriving fleet later gets
        // message 8567 instead of the choice of raids.
        if (a != 4) {
            pay(player(), a == 2 ? -50000 : -30000);
            set_story_value(8560, 1);
        }
        start_story_counter(8569, 1200);
        add_planet_info_string(8560, -1);
        game_info_text(8561, planet_name(place));
    }
    if (counter_stopped(8569) && alive(BRUTAL)) {
        create_story_fleet(text(8561).c_str(), BRUTAL, 8561, 0.08f, 2, 0);
        const int dy = draw(-10, 10), dx = draw(-10, 10);
        if (const int g = st_fSearch(8561, 0); g && place)
            order_fleet_move(g, MOVE_GO, TARGET_POINT, Bolygok[place].px + static_cast<float>(dx),
                             Bolygok[place].py + static_cast<float>(dy));
        post(8569);
    }
    if (const int g = st_fSearch(8561, 0); g && place) {
        // Searches for the player's fleet closest to the place; on equal distance the lower index
        // wins. Distances are cut to whole units, so 39.7 counts as 39 and is attacked, while 40
        // is not.
        int nearest = 0, best = 1000;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
            const int d = static_cast<int>(
                map_point_distance(Flottak[f].fX, Flottak[f].fY, Bolygok[place].px, Bolygok[place].py));
            if (d < best) best = d, nearest = f;
        }
        if (nearest && best < 40) order_fleet_move(g, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(nearest), 0);
    }
    // Value 8562 must be 0, so one fleet at a time can wait here. It is tagged and hidden until an
    // answer or a raid releases it.
    if (place && fleet_arrived_at_planet_matches(0, 8560) && st_vGet(8562) == 0) {
        const int f = StoryEventFlags.ArrivedFleet;
        if (fleet_in_use(f) && Flottak[f].fTulaj == player()) {
            Flottak[f].fAzonosito = 8562;
            Flottak[f].flags |= fHidden;
            if (st_vGet(8560) != 1)
                post(8567);
            else
                post(Flottak[f].fFighters ? 8563 : 8564);
            set_story_value(8562, 1);
        }
    }
    if (message_event(8563)) {
        if (const int f = st_fSearch(8562, 0)) {
            // Hands over the numbers of the answers that send 5 and 20 fighters when the fleet has
            // fewer than that. With 12 fighters only 6 is passed, with 3 both are.
            if (Flottak[f].fFighters < 5) push_message_parameter(5);
            if (Flottak[f].fFighters < 20) push_message_parameter(6);
        }
    }
    for (int a : {5, 6, 7})
        if (answered(8563, a)) {
            // Answers 5, 6 and 7 become 1, 2 and 3, which the raid below turns into limits of 5,
            // 20 and 0, where 0 means all fighters.
            set_story_value(8563, a - 4);
            start_story_counter(8563, 15);
        }
    if (answered(8563, 3)) start_story_counter(8565, 15);
    if (answered(8563, 4) || answered(8564, 2) || answered(8567, 3)) {
        set_story_value(8562, 0);
        if (const int f = st_fSearch(8562, 0)) release_fleet_856(f);
    }
    if (answered(8564, 3)) start_story_counter(8564, 15);
    if (answered(8567, 2)) {
        if (const int f = st_fSearch(8562, 0)) start_story_counter(Flottak[f].fFighters ? 8565 : 8564, 15);
    }
    if (counter_stopped(8563)) {
        const int f = raiding_fleet_856();
        const int v = st_vGet(8563);
        const int lost = fighter_raid(f, v == 1 ? 5 : v == 2 ? 20 : 0);
        // Success depends on the fighters the fleet has left after the raid, including those that
        // stayed behind. If none are left, message 8559 is sent and the story stays open for
        // another fleet.
        if (Flottak[f].fFighters) {
            video(8566);
            post(8566);
            set_message_alias_number(1, lost);
            reward_856();
            return end();
        }
        post(8559);
    }
    // A raid by ships alone brings no reward and does not end the story; it just costs ships.
    if (counter_stopped(8564)) {
        const int f = raiding_fleet_856();
        const int removed = ship_raid(f);
        post(8565);
        set_message_alias_number(1, removed);
    }
    if (counter_stopped(8565)) {
        const int f = raiding_fleet_856();
        // The ships draw before the fighters. Swapping the two calls would give each group
        // different random numbers.
        const int removed = ship_raid(f);
        const int lost = fighter_raid(f, 0);
        if (Flottak[f].fFighters) {
            video(8566);
            post(8568);
            set_message_alias_number(1, lost);
            set_message_alias_number(2, removed);
            reward_856();
            return end();
        }
        post(8559);
    }
}

} // namespace elemstory
