// Element stories of unrest: the criminal organisation in the buildings of one of the player's
// planets (806), the uprising on a planet of another empire (808) and the rebellion on a
// crowded planet of the player (854).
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

// ---- 806: the criminal organisation ------------------------------------------------------------

bool finished_building(const SurfaceBuilding& b) { return b.eTipus != 0 && b.eEpIdo == 0; }
bool den_kind(int kind) { return kind >= 32 && kind <= 35; }

// Slots run from 1 to BuildingCount inclusive. Empty slots (eTipus 0) are passed on too, so each
// callback filters for itself. A planet that fails the check or has no building array gives no
// calls at all, which lets callers count from zero without testing first.
template <class F>
void each_building_of(int p, F f)
{
    if (!story_planet_ok(p) || !Buildings[p]) return;
    for (int i = 1; i <= BuildingCount[p]; ++i) f(Buildings[p][i], i);
}

// Takes the mark off every slot, finished or not. The cast is there because ~ widens the mask to
// int.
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
    // The planet of the rebellion story (854) is left out, just as pick_rebel_planet() leaves out
    // 8060's, so the two stories do not settle on the same planet.
    const int excluded = st_bSearch(8540, 1);
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || Bolygok[p].pFelderites[player()] < 1 || p == excluded) continue;
        int finished = 0, bars = 0, dens = 0;
        each_building_of(p, [&](SurfaceBuilding& b, int) {
            if (!finished_building(b)) return;
            ++finished;
            bars += b.eTipus == 7;
            dens += den_kind(b.eTipus);
        });
        // Eleven finished buildings are the least that pass. Once a planet with dens is held,
        // planets without dens are no longer offered to the picker, while further den planets
        // still are.
        if (finished <= 10 || !bars || (!dens && chosen_has_dens)) continue;
        if (picker.offer(1)) chosen = p, chosen_has_dens = dens > 0;
    }
    return chosen;
}

// The organisation is gone from the planet; a second round follows a year later, once.
void syndicate_round_over()
{
    // Value 8068 tells the daily check that a round is running, and value 8067 that the first
    // round is already behind. Dropping the id 8060 frees it for the planet of the second round.
    // With 8067 already set the story ends here; otherwise the restarted counter 8069 leads back
    // to the pick in story_806().
    set_story_value(8068, 0);
    remove_planet_story_id(8060);
    if (st_vGet(8067)) return end();
    set_story_value(8067, 1);
    start_story_counter(8069, 360);
}

// Looks through 117 to 120 first, then 113 to 116, and returns the first one the player has not
// developed. When all eight are developed it still returns 117, so the caller has a valid number
// for the message.
int reward_invention()
{
    for (int first : {117, 113})
        for (int t = first; t < first + 4; ++t)
            if (Talalmanyok[t].rProjectAllapot[player()] != STATE_DEVELOPED) return t;
    return 117;
}

// Counter 8069 starts a round, 8060 spreads the organisation from building to building, and 8061
// is the last delay before the planet is lost. The player wins with two active bars outside the
// organisation, which ends the story at once. Losing the planet, either way, goes through
// syndicate_round_over() and can bring a second round.
void story_806(bool setup)
{
    if (setup) {
        set_story_value(8068, 0);
        set_story_value(8067, 0);
        start_story_counter(8069, 10);
    }
    if (counter_stopped(8069)) {
        const int p = pick_syndicate_planet();
        // With no fitting planet the round is not given up: the search is repeated after 90 days,
        // as often as needed.
        if (!p) {
            start_story_counter(8069, 90);
        } else {
            st_bAddNewAzonosito(p, 8060);
            // Only bars and dens finished by now are marked. A bar completed later stays unmarked,
            // and that is what the player's way to win rests on.
            each_building_of(p, [](SurfaceBuilding& b, int) {
                if (finished_building(b) && (b.eTipus == 7 || den_kind(b.eTipus))) b.flags |= eMaffia;
            });
            // The film and message 6820 belong to the first round; the second only posts 8063.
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
    // Searched after the start block, so a planet that was given the id in this same call is
    // already used below.
    const int p = st_bSearch(8060, 1);
    if (new_day() && st_vGet(8068) && p) {
        if (Bolygok[p].pTulaj == player()) {
            // Bars must be finished, active and unmarked to count. The spreading step below skips
            // kind 7, so bars built after the start cannot be taken over, and two of them are
            // enough even while the last counter 8061 runs.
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
            // The planet went to another owner by other means: its info, game info and target mark
            // are taken back before the round is closed.
            post(8068);
            remove_story_game_info(8061);
            BolygoInfoRemove(p, -8060, false);
            set_planet_story_mark(-p, 0);
            return syndicate_round_over();
        }
    }
    if (counter_stopped(8060) && p) {
        // Up to two more buildings fall per step. The picker is new for each pass, and the
        // building marked in the first pass no longer qualifies in the second. If nothing
        // qualifies, the pass does nothing.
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
        // The share is in whole percent of all building slots, unfinished ones included. With 20
        // buildings, 13 marked give 65 and the spreading goes on; 14 give 70 and start the last 18
        // days. The test for zero avoids a division by zero.
        const int share = BuildingCount[p] ? 100 * taken / BuildingCount[p] : 0;
        if (share < 70) {
            // The next step comes after d to one and a half d days: 120 to 180 at difficulty 1, 20
            // to 30 at difficulty 4.
            const int d = by_difficulty({120, 80, 40, 20});
            start_story_counter(8060, draw(d, 3 * d / 2));
        } else {
            start_story_counter(8061, 18);
        }
    }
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
    // Damage lowers only the total, and only for ordinary buildings. With 100 hit points and 60
    // damage, an ordinary building adds 40 to the total, while a research building adds 100 to
    // both sums. The research sum therefore falls only when such a building is gone, not when it
    // is merely damaged.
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

// Value 5208 names the empire whose planet is in revolt. Counter 8081 is the deadline of 682 days,
// and counter 8080 makes the defence stronger after 153. The battle's start stores the strength of
// the buildings, its end compares what is left with that, and the result decides the reward.
void story_808(bool setup)
{
    const int e = st_vGet(5208);
    if (setup) {
        // A planet that already carries the id 8080 is kept; otherwise the one found under -e gets
        // it.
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
        // Units on a planet are kept under its negative number, so this removes the garrison
        // before the story's own units are placed.
        for (int i = 1; i <= TankokCount; ++i)
            if (Tankok[i].place == -p && Tankok[i].kTerv != ENTRY_FREE)
                TankDelete(-p, Tankok[i].kTerv, Tankok[i].count);
        place_story_units(8080);
    }
    const int p = st_bSearch(8080, 1);
    // Dens are removed daily until the player owns the planet. The loop counts down so that a
    // removal cannot disturb the indexes still to be visited.
    if (new_day() && p && Bolygok[p].pTulaj != player())
        for (int i = BuildingCount[p]; i >= 1; --i)
            if (den_kind(Buildings[p][i].eTipus)) remove_planet_object(p, i);
    if (counter_stopped(8080)) {
        // From now on a battle here brings ten extra units, added when it starts.
        set_story_value(8080, 1);
        if (st_vGet(6400) == 1) start_story_counter(8088, 20);
    }
    GrWar* war = p ? ground_war(p) : nullptr;
    if (ground_battle_started_matches(0, 8080) && p) {
        StoryAdat.StoryBattlePlanet = p;
        StoryAdat.NoWarDeclaration = 1;
        // Kinds 28 to 31 go before the strength is measured, so they are not part of the stored
        // starting value.
        for (int i = BuildingCount[p]; i >= 1; --i)
            if (Buildings[p][i].eTipus >= 28 && Buildings[p][i].eTipus <= 31) remove_planet_object(p, i);
        int total = 0, research = 0;
        building_strength(p, total, research);
        set_story_value(8083, total);
        set_story_value(8084, research);
        if (st_vGet(8080)) TankNew(-p, 1, 10);
        // Each group not owned by the player is locked when a draw of 0 or 1 gives 1. The locks
        // are lifted again when the battle ends.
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
        // The planet goes back to empire e whoever won the fighting; what counts is the state of
        // the buildings.
        SetBolygoTulaj(p, e, -1);
        int total = 0, research = 0;
        building_strength(p, total, research);
        story_log("Hp degradation: all %d->%d, research c.: %d->%d", st_vGet(8083), total, st_vGet(8084), research);
        // No outcome is set while a research building stands. With all of them gone, 1 means the
        // rest was spared and 2 that too much was destroyed. Starting from a total of 1000 with
        // 200 in research, the limit is (4000 - 1600) / 5 = 480: 480 left gives 1, 479 gives 2.
        if (research <= 0) outcome = total <= 0 || total < (4 * st_vGet(8083) - 8 * st_vGet(8084)) / 5 ? 2 : 1;
    }
    // The deadline is tested before the outcome, so it decides when both fall in the same call.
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
        // The thanks are three units on the player's planet nearest to p. Without such a planet no
        // units are given and the message shows "--" in its place.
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
        stop_story_counter(8081);
        return end();
    }
    if (counter_stopped(8088)) post(8088);
}

// ---- 854: the rebellion on a crowded planet -------------------------------------------------------

constexpr int K6 = 5000, K7 = 7000; // inhabitants kept in order by a hospital, by a police station

// Stricter than finished_building(): the building must also be active. There is no check of p, so
// callers must pass a valid planet number.
int working_buildings(int p, int type)
{
    int n = 0;
    for (int b = 1; Buildings[p] && b <= BuildingCount[p]; ++b) {
        const SurfaceBuilding& s = Buildings[p][b];
        n += s.eTipus == type && s.eEpIdo == 0 && (s.flags & eAktiv);
    }
    return n;
}
// Both kinds must fall short. 12000 inhabitants with two buildings of kind 6 (10000) and one of
// kind 7 (7000) are unruly; a third of kind 6 (15000) alone settles them. With neither kind, one
// inhabitant is enough.
bool unruly(int p)
{
    return Bolygok[p].pLakossag > working_buildings(p, 6) * K6 && Bolygok[p].pLakossag > working_buildings(p, 7) * K7;
}

// The rebels' units are booked to a hidden fleet of empire 10 far out on the map.
int make_holding_fleet_854()
{
    const int f = create_story_fleet("dummy", PIRATES, 8549, 0.06f, 3, 0);
    add_units_to_story_fleet(8549, 3, 1);
    if (f) Flottak[f].flags |= fHidden;
    return f;
}

// The player's own planet that rebels: known, not 8060's, with five or more ground units and too
// few hospitals and police stations; the most units wins.
int pick_rebel_planet()
{
    const int skip = st_bSearch(8060, 1);
    int best = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != player() || Bolygok[p].pFelderites[player()] < 1 || p == skip) continue;
        if (Bolygok[p].pTankCount < 5 || !unruly(p)) continue;
        // On equal unit counts the planet with the lower number stays.
        if (!best || Bolygok[p].pTankCount > Bolygok[best].pTankCount) best = p;
    }
    return best;
}

// Up to `limit` of the player's units on the planet change sides, whole groups at a time; their
// designs are copied once each to empire 10. True when any group went over.
bool rise_on(int p, int holding)
{
    GrWar* w = ground_war(p);
    if (!w) return false;
    StoryKeyList copies;
    // Five or six units on the planet let one go over, seven or more let two. A group larger than
    // what remains of the limit is passed over, never split.
    const int limit = Bolygok[p].pTankCount < 7 ? 1 : 2;
    int taken = 0;
    bool any = false;
    for (;;) {
        if (taken >= limit) break;
        StoryRandomPicker picker{5};
        int chosen = -1;
        for (int slot = 0; slot < w->hanytank(); ++slot) {
            const TankGroup* g = w->group(slot);
            if (!is_group_active(*w, slot) || g->owner != player() || (g->flags & (TG_TURRET | TG_MINE | TG_COMPANION)))
                continue;
            if (g->mennyi + taken > limit) continue;
            if (picker.offer(1)) chosen = slot;
        }
        if (chosen < 0) break;
        TankGroup& g = *w->group(chosen);
        taken += g.mennyi;
        // Must come before the design is replaced below, since the units are booked out under the
        // player's design number.
        take_units(-p, g.design, g.mennyi);
        set_group_owner(*w, chosen, PIRATES);
        g.side = PIRATES;
        for (int32_t& f : g.fleets) f = holding;
        g.retarget = 1;
        w->decided = 0;
        // Two groups of the same design share one copy through this list. If no new design could
        // be made, copy stays 0 and the group keeps its old design number.
        int copy = story_list_contains(copies, g.design) ? story_list_lookup(copies, g.design) : 0;
        if (!copy) {
            copy = new_design(PIRATES, 0);
            if (const TervTipus* d = design_record(player(), g.design); copy && d) store_design(PIRATES, *d, copy);
            story_list_append(copies, g.design, copy);
        }
        if (copy) g.design = copy;
        any = true;
    }
    return any;
}

// Counter 8540 brings the risings, and value 8540 counts them up to three. Value 8549 holds the
// planet whose battle is being watched, and 8548 is set from the first rising on. The daily check
// at the end closes the story once the planet is lost or has enough working buildings of kind 6 or
// 7.
void story_854(bool setup)
{
    if (setup) {
        start_story_counter(8540, 100);
        set_story_value(8540, 0);
        make_holding_fleet_854();
        set_story_value(8549, 0);
        return;
    }
    int uprising_planet = 0;
    if (counter_stopped(8540)) {
        int p = st_bSearch(8540, 1), counted = 0;
        if (!p) {
            p = pick_rebel_planet();
            if (p) counted = Bolygok[p].pTankCount;
        }
        // The planet that rebelled before needs no count: its line shows 0 units counted.
        if (p) story_log("Best planet: %d tank num: %d", p, counted);
        // After three risings the next ring of the counter only posts the closing message and ends
        // the story.
        if (st_vGet(8540) == 3) {
            post(8543);
            return end();
        }
        // Restarted before the attempt, so a rising that fails for lack of units or of a suitable
        // group is tried again later.
        start_story_counter(8540, draw(80, 180));
        if (p && Bolygok[p].pTankCount >= 5) {
            // The rebels' groups refer to this fleet, so it is made anew if it no longer exists.
            int holding = st_fSearch(8549, 0);
            if (!holding) holding = make_holding_fleet_854();
            if (rise_on(p, holding)) {
                if (!st_bSearch(8540, 1)) st_bAddNewAzonosito(p, 8540);
                add_planet_info_string(8540, -1);
                if (st_vGet(8548) == 0) video(8541);
                set_story_value(8548, 1);
                requested_screen = 3;
                requested_planet = p;
                skip_update_planet = p;
                game_paused = 1;
                StoryAdat.RebellionBanner = 1;
                uprising_planet = p;
                increment_story_value(8540);
            }
        }
    }
    const int watched = st_vGet(8549);
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && watched && StoryEventFlags.GroundPlanet == watched) {
        StoryAdat.RebellionBanner = 0;
        set_story_value(8549, 0);
        story_log("grwar end ok");
        // Only the first two risings get a message here; the third is followed by 8543 when the
        // counter next stops.
        const int n = st_vGet(8540);
        if (n == 1 || n == 2) {
            post(n == 1 ? 8540 : 8541);
            alias_planet(1, watched);
        }
        // Lifts the locks set at the start of the battle, so the player can command these groups
        // again.
        if (GrWar* w = ground_war(watched))
            for (int slot = 0; slot < w->hanytank(); ++slot)
                if (TankGroup* g = w->group(slot); g && g->owner == player()) {
                    set_group_locked(*w, slot, false);
                    clear_group_move_flags(*g);
                }
    }
    if (viewed(8540)) game_info_text(8541, planet_name(st_bSearch(8540, 0)));
    const int gp = StoryEventFlags.GroundPlanet;
    // The range test on gp stands before its use as an index. Once there has been a rising,
    // battles on other planets of the player are affected too, not just those on the rebel planet.
    const bool battle_at_own = StoryEventFlags.flags[EV_GROUND_BATTLE_STARTED] && gp >= 1 && gp <= HanyBolygo &&
                               Bolygok[gp].pTulaj == player() && st_vGet(8548);
    if (battle_at_own || uprising_planet) {
        const int g = battle_at_own ? gp : uprising_planet;
        set_story_value(8549, g);
        const int b6 = working_buildings(g, 6);
        // The chance in percent that a group obeys. Two buildings of kind 6 and 12000 inhabitants
        // give 800000 / 12001 = 66, so a draw of 67 or more locks the group. The clamp keeps the
        // value from 25, with no such building, to 75 at best, and the + 1 avoids dividing by
        // zero.
        const int loyalty = std::clamp(b6 * 5000 * 80 / (Bolygok[g].pLakossag + 1), 25, 75);
        story_log("Ground battle on %d (%s) police: %d inhab: %d val:%d", g, planet_name(g), b6, Bolygok[g].pLakossag,
                  loyalty);
        if (cheat_mode) {
            char line[160];
            std::snprintf(line, sizeof line, "Ground battle on %d (%s) police: %d inhab: %d val:%d", g, planet_name(g),
                          b6, Bolygok[g].pLakossag, loyalty);
            push_status_line(line, 7);
        }
        if (GrWar* w = ground_war(g))
            for (int slot = 0; slot < w->hanytank(); ++slot)
                if (const TankGroup* t = w->group(slot); t && t->owner == player() && draw(1, 100) > loyalty)
                    set_group_locked(*w, slot, true);
    }
    if (new_day() && st_vGet(8548)) {
        const int p = st_bSearch(8540, 0);
        if (!p || Bolygok[p].pTulaj != player()) return end();
        // One kind being sufficient is enough to end the story, but the comparison is strict:
        // exactly 10000 inhabitants with two buildings of kind 6 do not end it yet.
        if (Bolygok[p].pLakossag < working_buildings(p, 6) * K6) {
            post(8542);
            alias_planet(1, p);
            return end();
        }
        if (Bolygok[p].pLakossag < working_buildings(p, 7) * K7) {
            post(8545);
            alias_planet(1, p);
            return end();
        }
    }
}

} // namespace elemstory
