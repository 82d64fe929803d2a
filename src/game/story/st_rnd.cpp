// The random stories: short episodes the campaign's master story drops into a single-player
// game. One function per story; the block table at the end keeps their fixed order.
#include "story/story.h"
#include "story/story_modes.h"
#include "story/story_random.h"
#include "story/story_world.h"

#include "audio/mpeg.h"
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// ---- the shared conventions --------------------------------------------------------------------

int player() { return story_empire(); }
// It does not return, so the code after a passed RND_CHECK may rely on the condition, for example
// on a planet number not being 0.
[[noreturn]] void check_failed(int line, const char* text) { story_check_failed("st_rnd", line, text); }
// The do-while makes the check one statement, so it can stand under an if without braces, as in
// hunt_124. The line argument is a fixed number handed to the report, not the line of the call.
#define RND_CHECK(cond, line, text)                                                                                    \
    do {                                                                                                               \
        if (!(cond)) check_failed(line, text);                                                                         \
    } while (0)
// Both bounds can come up: draw(0, 6) covers seven names and draw(1, 100) < 60 holds in 59 cases
// of 100. The draws are logged, so adding, dropping or reordering one changes the results of those
// after it.
int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(5, lo, hi); }
int camp3(int message, int in_campaign_3) { return CAMP == 3 ? in_campaign_3 : message; }

// The aliases belong to the message posted last, so a story posts first and sets names and numbers
// afterwards.
void post(int id, int limit = 0)
{
    post_message(id, limit);
    story_log("Post message %d", id);
}
// Planet numbers start at 1. A failed search gives 0, which yields an empty name here instead of
// an index outside the planets.
const char* planet_name(int p) { return p >= 1 && p <= HanyBolygo ? Bolygok[p].pNev : ""; }
void alias_planet(int n, int p) { set_message_alias_text(n, planet_name(p)); }
void alias_empire(int n, int e) { set_message_alias_text(n, e >= 0 && e <= 18 ? empire_names[e].c_str() : ""); }
// The string is returned by value, so text(id).c_str() may be used inside one call expression, but
// the pointer must not be kept beyond it.
std::string text(int id) { return get_string_by_id(5, id); }
void video(int id) { play_story_video(get_string_by_id(6, id).c_str()); }

// One event field holds the stopped counter, so within a call the tests for two different counters
// cannot both hold.
bool counter_stopped(int32_t id)
{
    return StoryEventFlags.flags[EV_COUNTER_STOPPED] && StoryEventFlags.StoppedCounter == id;
}
bool new_day() { return StoryEventFlags.flags[EV_NEW_DAY] != 0; }
// Answers and expiries share MessageId. The event flag decides which of the two happened, and so a
// test for the id alone is not enough.
bool answered(int id, int answer)
{
    return StoryEventFlags.flags[EV_MESSAGE_SELECTED] && StoryEventFlags.MessageId == id &&
           StoryEventFlags.MessageAnswer == answer;
}
bool expired(int id) { return StoryEventFlags.flags[EV_MESSAGE_EXPIRED] && StoryEventFlags.MessageId == id; }
bool special(int type) { return StoryEventFlags.flags[EV_SPECIAL] && StoryEventFlags.SpecialType == type; }
// These words have a meaning only together with the event's type, so test special(type) first.
int special_data(int n) { return StoryEventFlags.SpecialData[n]; }

// Ending does not leave the story function: the lines after it still run. Branches that must stop
// there return as well, and story 108 uses this to release its trader after the end.
void end() { end_story(current_story_number, true); }
// Used where a story finds at its start that it has no subject, such as no hostile empire or no
// suitable design.
void end_without_record() { end_story(current_story_number, false); }

// A random planet of the player: inside a block, none ends the story.
int own_planet() { return st_bSearch(-player(), 0); }
// The range is tested first, so the 0 of a failed search may be passed in and counts as not owned.
bool owned_by_player(int p) { return p >= 1 && p <= HanyBolygo && Bolygok[p].pTulaj == player(); }

// The buildings of the planet, in slot order.
template <class F>
void each_building(int p, F f)
{
    // Slots run from 1 to BuildingCount, and a planet without a building table has none to visit.
    // The callback gets a reference, so its changes stay; a slot may have type 0, which callers
    // that care must skip.
    if (p < 1 || p > HanyBolygo || !Buildings[p]) return;
    for (int i = 1; i <= BuildingCount[p]; ++i) f(Buildings[p][i]);
}

// A uniform choice among candidates offered in order (the last accepted wins).
struct UniformPick {
    // One picker must live through the whole round of offers, since the chance of a candidate
    // depends on how many came before. choice stays 0 if nothing was offered, and callers test for
    // that.
    StoryRandomPicker picker{5};
    int choice = 0;
    void offer(int candidate)
    {
        if (picker.offer(1)) choice = candidate;
    }
};

// ---- 101, 102: trader convoys --------------------------------------------------------------

void money(int amount) { CHANGE_MONEY_LOGGED(player(), -1, static_cast<double>(amount)); }
// Declared ahead because the convoy stories use it before its definition further down.
void relation(int e, int n);

// The player's fleets close to the convoy join the battle that is starting, on its side.
void join_escorts(int32_t convoy, int line)
{
    // A missing convoy fails the check under the caller's line number, which tells stories 101,
    // 102 and 131 apart in the report.
    const int f = st_fSearch(convoy, 0);
    RND_CHECK(f, line, "f0");
    // The two battle rules are set only when a fleet of the player joined; otherwise the battle
    // keeps its ordinary ones.
    if (join_nearby_player_fleets(f)) StoryAdat.NoWarDeclaration = StoryAdat.EnemyNoRetreat = 1;
}

// The trader fleet stops being the story's and flies on as an ordinary fleet of the traders.
void release_trader(int32_t id, int planet, bool blinking)
{
    // A convoy that was destroyed is no error here: mode 1 finds nothing and the function leaves.
    const int f = st_fSearch(id, 1);
    if (!f) return;
    if (blinking) set_fleet_blinking(id, 0);
    // The calls by story id must come before the id is replaced below; afterwards they would no
    // longer find this fleet.
    set_fleet_friendly(id, 0);
    FleetRecord& r = Flottak[f];
    // The fresh id takes the fleet out of its story. Story 118 recognises released traders by ids
    // from 10000 to 11000.
    r.fAzonosito = static_cast<int16_t>(next_empire9_story_fleet_id());
    r.display_flags &= static_cast<uint8_t>(~(fNeveLatszik | fMindigLathato));
    r.fAbszolutSebesseg = 0;
    r.flags &= static_cast<uint8_t>(~fHidden);
    order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
}

bool war_ended_with(int32_t id)
{
    // True for a fleet that fought, whether or not it survived. The callers ask st_fSearch(id, 1)
    // to learn whether it is still there.
    return StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(id);
}
bool arrived_anywhere(int32_t id) { return fleet_arrived_at_planet_matches(id, 0); }

void story_101(bool setup)
{
    if (setup) {
        RND_CHECK(BirodalomHanyBolygo[player()] < 15, 57, "BirodalomHanyBolygo[EN]<15");
        // Planet 1011, one of the player's, is where the convoy first calls; 1012, at a distance
        // of 100 to 200, is its goal. Both marks are read back in later calls.
        st_bAddNewAzonosito(own_planet(), 1011);
        st_bAddNewAzonosito(pick_planet_between_distances(100, 200), 1012);
        post(1011, 20);
        alias_empire(1, player());
        alias_planet(2, st_bSearch(1011, 0));
    }
    if (answered(1011, 2)) start_story_counter(1019, 60);
    if (counter_stopped(1019)) {
        // The planet goes into the upper half of the last argument: planet 12 is passed as 12 *
        // 65536 = 786432.
        create_story_fleet(text(1011).c_str(), 9, 1011, 0.04f, 1, st_bSearch(1011, 0) * 65536);
        set_fleet_friendly(1011, 1);
        move_story_fleet_to_planet(1011, 1011);
    }
    if (answered(1011, 3) || expired(1011)) return end();
    if (fleet_arrived_at_planet_matches(1011, 1011)) {
        post(1019);
        alias_planet(1, st_bSearch(1012, 0));
        move_story_fleet_to_planet(1011, 1012);
        // The pirates start 15 days after the convoy leaves the first planet, so they meet it on
        // its way.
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
        // The pirates may still be chasing, so they are removed before the convoy is let go.
        delete_story_fleet(1012);
        release_trader(1011, own_planet(), false);
        return end();
    }
    if (counter_stopped(1011)) {
        create_story_fleet(text(1012).c_str(), 10, 1012, 0.05f, -st_bSearch(1012, 0), 0);
        attack_fleet_with_story_fleet(1012, 1011);
    }
    if (space_war_start_has_story_fleet(1011) && space_war_start_has_story_fleet(1012)) join_escorts(1011, 217);
    if (war_ended_with(1011)) {
        // A surviving convoy needs a new order to its goal. If it was lost, the pirates are sent
        // to planet 1012; when that order finds no pirate fleet either, nothing is left to wait
        // for and the story ends.
        if (st_fSearch(1011, 1)) {
            move_story_fleet_to_planet(1011, 1012);
        } else {
            post(1016);
            if (!move_story_fleet_to_planet(1012, 1012)) return end();
        }
    }
    if (war_ended_with(1012)) move_story_fleet_to_planet(1012, 1012);
    // Once the pirates reach a planet they vanish, and the story ends with them.
    if (arrived_anywhere(1012)) {
        delete_story_fleet(1012);
        end();
    }
}

void story_102(bool setup)
{
    if (setup) {
        RND_CHECK(BirodalomHanyBolygo[player()] < 15, 292, "BirodalomHanyBolygo[EN]<15");
        const int e = pick_random_other_empire(0, 0, 0);
        st_bAddNewAzonosito(own_planet(), 1021);
        // The goal is a planet of another empire, unlike in story 101, where it is chosen by
        // distance.
        const int p = st_bSearch(-e, 0);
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
    if (answered(1021, 3)) return end();
    if (fleet_arrived_at_planet_matches(1021, 1021)) {
        move_story_fleet_to_planet(1021, 1022);
        story_log("102: Moving to %d", st_bSearch(1022, 0));
        // The pirates come only now and then.
        if (draw(1, 100) < 60) start_story_counter(1021, 4);
        post(1029);
        set_fleet_always_visible(1021);
    } else if (fleet_arrived_at_planet_matches(1021, 1022)) {
        // Both fleets are deleted at delivery. This convoy is not released as an ordinary trader,
        // as the one of story 101 is.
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
    if (war_ended_with(1021)) {
        // A convoy that survives the battle goes on to its goal. One that is lost costs 14 points
        // with empire 9, and the pirates are left to wander.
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

// ---- 116, 117: the traders broker peace and trade ------------------------------------------

// relation(e, n): how empire e stands to the player.
void relation(int e, int n) { add_relation(player(), e, n); }

void story_116(bool setup)
{
    if (setup) {
        const int e = pick_random_hostile_empire(5);
        if (!e || Viszony[player()][e].vSzovetsegiAllapot == 2) return end_without_record();
        // The empire is stored because the offer is answered in a later call, where e is read back
        // before any branch uses it.
        set_story_value(1161, e);
        post(1161, 140);
        alias_empire(1, player());
        alias_empire(2, e);
    }
    const int e = st_vGet(1161);
    if (answered(1161, 2)) {
        set_pair_state_3(player(), e);
        relation(9, 3);
        return end();
    }
    // When the two empires have settled the matter by themselves, the open offer is withdrawn so
    // that it cannot be answered any more.
    if (new_day() && !relation_below_three(player(), e)) {
        remove_messages_with_id(1161);
        return end();
    }
    if (answered(1161, 3)) return end();
    if (expired(1161)) {
        relation(9, -2);
        end();
    }
}

void story_117(bool setup)
{
    if (setup) {
        const int e = pick_random_peaceful_empire(5, 0);
        // The offer makes sense only to a known empire without a trade agreement, so all three
        // checks precede the message.
        RND_CHECK(e, 949, "bir");
        RND_CHECK(BirodalomIsmeri[player()][e], 950, "BirodalomIsmeri[EN][bir]");
        RND_CHECK(!Viszony[player()][e].vTradeAgreement, 951, "!Viszony[EN][bir].vTradeAgreement");
        set_story_value(1171, e);
        post(1171, 40);
        alias_empire(1, player());
        alias_empire(2, e);
    }
    const int e = st_vGet(1171);
    // An agreement reached in another way makes the offer pointless; this is looked at before the
    // answers.
    if (new_day() && Viszony[player()][e].vTradeAgreement) {
        remove_messages_with_id(1171);
        return end();
    }
    if (answered(1171, 2)) {
        // The agreement is stored once for each direction, and both entries have to be set
        // together.
        Viszony[player()][e].vTradeAgreement = Viszony[e][player()].vTradeAgreement = 1;
        relation(e, 8);
        relation(9, 3);
        return end();
    }
    if (answered(1171, 3) || expired(1171)) {
        relation(9, -1);
        end();
    }
}

// ---- 118: bounties for released trader fleets ----------------------------------------------

void story_118(bool setup)
{
    if (setup) {
        set_story_value(1181, 0);
        set_story_value(1182, 0);
    }
    if (!StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) return;
    // Battle slots count from 1 and 0 means not present, hence slot - 1 in the participants'
    // array. Empire 9 must have fought, the player must have fought and the player must have won.
    const int slot = space_war_slot_of_empire(9);
    if (!space_war_slot_of_empire(player()) || !slot || last_space_battle_winner != player()) return;
    const int32_t id = SpaceWarParticipants[slot - 1].story_id;
    // That trader belongs to the Tolvane trader story.
    if (is_story_active(302, false) && st_vGet(3021) == id) return;
    // Released traders are recognised by their id, with both bounds included. Other fleets of
    // empire 9 earn no bounty and are not counted.
    if (id < 10000 || id > 11000) return;
    increment_story_value(1181);
    // The fifth such victory brings message 1191 and no bounty. From the sixth on the draw below
    // applies again.
    if (st_vGet(1181) == 5) {
        post(1191);
        return;
    }
    if (draw(1, 3) != 1) return;
    increment_story_value(1182);
    post(1181);
    // One victory in three pays, with 6000, 8000 or 10000.
    const int amount = draw(3, 5) * 2000;
    set_message_alias_number(1, amount);
    CHANGE_MONEY_LOGGED(player(), -1, amount);
}

// ---- 142 to 150: wormholes, morale and epidemics ----------------------------------------------

bool wormhole_used(bool both)
{
    // With both set, the two ends of the same wormhole must be marked; otherwise one marked end is
    // enough. Wormholes are numbered from 1.
    for (int w = 1; w <= WormholeCount; ++w) {
        bool a = Wormholes[w].ends[0].zero != 0, b = Wormholes[w].ends[1].zero != 0;
        if (both ? a && b : a || b) return true;
    }
    return false;
}

void story_142(bool setup)
{
    if (setup) {
        // The story is about the first use, so it has nothing to tell on a map without wormholes
        // or where one has already been used.
        if (WormholeCount == 0 || wormhole_used(false)) return end();
        set_story_value(1421, 0);
    } else if (new_day() && st_vGet(1421) == 0 && wormhole_used(false)) {
        // If both ends are already marked when the daily check notices, the announcement would
        // come too late and the story ends silently. Otherwise it is posted once, which value 1421
        // records.
        if (wormhole_used(true)) return end();
        set_story_value(1421, 1);
        post(camp3(1421, 4421));
    }
    if (special(20) && special_data(1) == player() && special_data(2) == 1) {
        post(1425);
        end();
    }
}

void story_144(bool setup)
{
    if (setup) {
        start_story_counter(1441, 30);
        set_story_value(1441, 0);
    }
    if (counter_stopped(1441)) {
        UniformPick pick;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pHangulat / 10 < 200) pick.offer(p);
        if (pick.choice) {
            post(1441);
            alias_planet(1, pick.choice);
            start_story_counter(1442, 120);
            st_bAddNewAzonosito(pick.choice, 1441);
        } else {
            // No unhappy planet was found: look again in 30 days.
            start_story_counter(1441, 30);
        }
    }
    // The follow-up concerns the planet marked 1441. If the player does not own it, the 120-day
    // counter is stopped and message 1446 will not come.
    if (new_day() && is_story_counter_running(1442) && !owned_by_player(st_bSearch(1441, 1))) stop_story_counter(1442);
    if (counter_stopped(1442)) {
        int p = st_bSearch(1441, 0);
        if (p && Bolygok[p].pHangulat / 10 > 300) {
            post(1446);
            alias_planet(1, p);
        }
    }
    // The events of type 21 and 22 share value 1441, so whichever comes first is reported and the
    // other is then ignored.
    if (special(21) && st_vGet(1441) == 0) {
        post(1444);
        alias_planet(1, special_data(1));
        set_story_value(1441, 1);
    }
    if (special(22) && st_vGet(1441) == 0) {
        int p = special_data(1);
        post(1445);
        alias_planet(1, p);
        alias_empire(2, p >= 1 && p <= HanyBolygo ? Bolygok[p].pTulaj : 0);
        set_story_value(1441, 1);
    }
}

void story_146(bool setup)
{
    if (setup) {
        set_story_value(1469, 0);
        start_story_counter(1469, 10);
    }
    if (counter_stopped(1469)) {
        UniformPick pick;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (owned_by_player(p) && Bolygok[p].pFelderites[player()] > 0 && Bolygok[p].pHangulat < 350) pick.offer(p);
        if (pick.choice) {
            st_bAddNewAzonosito(pick.choice, 1461);
            // The planet is marked now and the message follows 2 days later, when the mark is read
            // back.
            start_story_counter(1461, 2);
        } else if (st_vGet(1469) < 11) {
            // A search without result is repeated after 360 days, up to eleven times. Value 1469
            // counts the repeats, so the twelfth search, 10 + 11 * 360 = 3970 days after the
            // start, is the last one.
            increment_story_value(1469);
            start_story_counter(1469, 360);
        } else {
            return end();
        }
    }
    if (counter_stopped(1461)) {
        post(1461);
        alias_planet(1, st_bSearch(1461, 0));
        start_story_counter(1462, 30);
    }
}

constexpr int EPIDEMIC_INFO = 1491;

void story_149(bool setup)
{
    if (setup) {
        // With seven planets or fewer the story ends at once, so that the epidemic cannot cover
        // everything the player has.
        if (BirodalomHanyBolygo[player()] <= 7) return end();
        int b = own_planet();
        RND_CHECK(b, 3538, "b");
        std::string list;
        // Each round takes the nearest planet to b not yet ill, so up to four neighbours fall ill
        // together. b itself has distance 0 and comes first, unless its surface is 7. A round
        // without a candidate adds nothing.
        for (int round = 0; round < 4; ++round) {
            int best = 0, best_d = 0;
            for (int p = 1; p <= HanyBolygo; ++p) {
                if (!owned_by_player(p) || Bolygok[p].pFelszin == 7 || planet_has_info(p, EPIDEMIC_INFO)) continue;
                int dx = static_cast<int>(Bolygok[p].px) - static_cast<int>(Bolygok[b].px);
                int dy = static_cast<int>(Bolygok[p].py) - static_cast<int>(Bolygok[b].py);
                // The test on best lets the first candidate through; after that only a strictly
                // nearer one replaces it, so ties go to the lower planet number.
                if (best && dx * dx + dy * dy >= best_d) continue;
                best = p, best_d = dx * dx + dy * dy;
            }
            if (!best) continue;
            // This mark makes the next round pass over the planet, and it is also how the recovery
            // below finds the ill ones.
            BolygoInfoAdd(best, EPIDEMIC_INFO, true);
            if (!list.empty()) list += ", ";
            list += Bolygok[best].pNev;
        }
        RND_CHECK(!list.empty(), 3560, "str.GetLength()");
        post(1491);
        set_message_alias_text(1, list.c_str());
        start_story_counter(1491, 150);
    }
    if (counter_stopped(1491)) {
        UniformPick pick;
        int n = 0;
        // The ill planets are counted before one recovers, so n > 1 means that some are left. Four
        // planets recover on days 150, 170, 190 and 210, and the last recovery brings message 1492
        // and the end.
        for (int p = 1; p <= HanyBolygo; ++p)
            if (planet_has_info(p, EPIDEMIC_INFO)) pick.offer(p), ++n;
        if (pick.choice) BolygoInfoRemove(pick.choice, EPIDEMIC_INFO, false);
        if (n > 1) {
            start_story_counter(1491, 20);
        } else {
            post(1492);
            end();
        }
    }
}

// The whole story happens in the call that starts it, so it needs no stored values or counters.
void story_150(bool)
{
    post(1501);
    int p = own_planet();
    st_bAddNewAzonosito(p, 1501);
    // The time is added to what the planet already has, so an earlier infection is prolonged and
    // not replaced.
    Bolygok[p].pVirusIdo = static_cast<int16_t>(Bolygok[p].pVirusIdo + 50);
    mark_planet_virus(p);
    alias_planet(1, p);
    BolygoInfoAdd(p, VIRUS_INFO, false);
    end();
}

// ---- 151: the meteor --------------------------------------------------------------------------

constexpr int METEOR_STRENGTH = 200;

void meteor_order(int m, int p)
{
    // A planet without an owner is only flown to. On arrival story_151 removes the meteor if there
    // is still nobody to strike.
    order_fleet_move(m, Bolygok[p].pTulaj != 0 ? MOVE_ATTACK : MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0);
}

void story_151(bool setup)
{
    if (setup) {
        int p = own_planet();
        st_bAddNewAzonosito(p, 1511);
        int m = create_story_fleet(text(1511).c_str(), 0, 1511, 0.07f, 3, 0);
        PendingAutoAddShip = 0;
        if (m) {
            Flottak[m].display_flags |= fMeteor;
            order_fleet_move(m, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(p), 0);
        }
        // Value 1511 is the strength the meteor has left, and fleets in its way wear it down.
        // Value 1512 is 1 until the approach has been announced.
        set_story_value(1511, METEOR_STRENGTH);
        set_story_value(1512, 1);
    }
    // Announcement, once it comes near the player's planets.
    if (new_day() && st_vGet(1512) != 0 && fleet_distance_to_empire_planets(st_fSearch(1511, 0), player()) < 150) {
        if (CAMP != 1) video(1511);
        set_fleet_always_visible(1511);
        // Clearing the value keeps the announcement to a single time, although the meteor stays
        // near on the days that follow.
        set_story_value(1512, 0);
        post(camp3(1511, 4511));
        alias_planet(1, st_bSearch(1511, 0));
        add_story_game_info(1511, 0, 0, 0, 1, -1);
    }
    if (new_day() && is_fleet_idle(1511)) {
        // The order is built anew from the present owner, because the planet may have been settled
        // or abandoned since the last one.
        int p = st_bSearch(1511, 0);
        if (p) meteor_order(st_fSearch(1511, 0), p);
    }
    if (fleet_arrived_at_planet_matches(1511, 1511)) {
        int p = st_bSearch(1511, 0);
        if (p && Bolygok[p].pTulaj != 0) {
            // The planet has an owner at the moment of arrival, so the flight is turned into an
            // attack.
            order_fleet_move(st_fSearch(1511, 0), MOVE_ATTACK, TARGET_PLANET, static_cast<float>(p), 0);
        } else {
            // Its planet has nobody left to strike: the meteor passes.
            delete_story_fleet(1511);
            return end();
        }
    }
    // A fleet in its way takes the blow first.
    int hit = 0;
    if (special(18) && special_data(2) == 1)
        hit = fleet_at_planet(st_bSearch(1511, 0), 15.0f, true, true, false, false, 0);
    // The event's second word says what was met: 1 is the planet, where a fleet standing close by
    // is looked up, and 2 is a fleet, whose number is in the third word.
    if (special(18) && special_data(2) == 2) hit = special_data(3);
    if (hit) {
        const int s = st_vGet(1511);
        const int w = fleet_in_use(hit) ? Flottak[hit].fAttack : 0;
        int ships = 0, fighters = 0;
        // The strength before the hit is kept in s, because the choice of message compares the
        // fleet's attack with it, while the strength left goes back into the story value for the
        // next hit.
        const int left = meteor_hit_fleet(hit, s, &ships, &fighters);
        set_story_value(1511, left);
        // A fleet weaker than the meteor only wears it down. The message counts from the full
        // strength, over all hits: with 150 left it shows 50 and 50 * 100 / 200 = 25 percent.
        if (w < s) {
            post(camp3(1513, 4513));
            set_message_alias_number(1, METEOR_STRENGTH - left);
            set_message_alias_number(2, (METEOR_STRENGTH - left) * 100 / METEOR_STRENGTH);
        } else if (left > 0) {
            post(camp3(1513, 4513));
        } else {
            if (CAMP == 1) video(1514);
            // The meteor is used up. The impact step below asks again whether its fleet exists.
            remove_fleet_units(st_fSearch(1511, 0));
            story_log("Destoryed.");
            if (ships + fighters > 0) {
                post(camp3(1514, 4514));
                set_message_alias_number(1, ships);
                set_message_alias_number(2, fighters);
            } else {
                post(1512);
            }
            end();
        }
    }
    // Impact: what is left strikes the planet.
    if (special(18) && special_data(2) == 1 && st_fSearch(1511, 1)) {
        const int p = st_bSearch(1511, 0), s = st_vGet(1511);
        // The planet holds if its defence is at least the remaining strength: 120 stops a meteor
        // worn down to 120 but not one of 121.
        const int defence = meteor_planet_defence(p);
        if (owned_by_player(p)) {
            if (defence != 0) {
                if (CAMP != 1) video(1518);
                // With a defence the message tells whether it held; without one it tells whether
                // the meteor came in at full strength or had been weakened on the way.
                post(defence < s ? 1516 : camp3(1515, 4515));
            } else {
                if (CAMP != 1) video(1519);
                post(s == METEOR_STRENGTH ? camp3(1519, 4519) : 1517);
            }
        }
        // The strike happens whoever owns the planet, while the messages above are for the
        // player's own planets.
        if (defence < s) {
            MeteorImpact r = meteor_strike_planet(p, s);
            set_message_alias_number(1, r.destroyed);
            set_message_alias_number(2, r.damaged);
            set_message_alias_number(3, r.population_lost);
        }
        remove_fleet_units(special_data(1));
        end();
    }
}

// ---- 152 to 191: colony events ----------------------------------------------------------------

void story_152(bool)
{
    post(1521);
    int p = own_planet();
    st_bAddNewAzonosito(p, 1521);
    alias_planet(1, p);
    each_building(p, [](SurfaceBuilding& b) {
        // The draw has 101 outcomes and 0 to 39 hit the building, a little under 40 percent. Empty
        // slots are passed over before drawing.
        if (b.eTipus == 0 || draw(0, 100) >= 40) return;
        const int hp = BuildingType[b.eTipus].bHitPoints;
        // Damage is a share of the type's hit points added to what is there: with 200 points and a
        // draw of 50 it grows by 100. A total of 250 would be cut to 199, one point short of the
        // full amount.
        b.eDamage += hp * draw(20, 75) / 100;
        // The quake damages but never destroys.
        if (b.eDamage >= hp) b.eDamage = hp - 1;
    });
    start_planet_earthquake(p);
    end();
}

// The building's output modifier scaled, kept in its byte.
void scale_modifier(SurfaceBuilding& b, int num, int den)
{
    // The product is computed as an int and limited before it goes back into the byte: 150 * 133 /
    // 100 gives 199, while 200 gives 266 and is stored as 255.
    int v = b.eModosito * num / den;
    b.eModosito = static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Stories 153 and 161: once the invention is developed, a planet with a building of the type
// has every such building's output changed; until then the story waits.
struct OutputEvent {
    // The one id serves as counter, planet mark, planet info and, for a drawn factor, story value.
    int32_t id;
    int invention, type, message, message3, num_lo, num_hi; // num_hi 0: the fixed factor 133/100
};

void output_event(const OutputEvent& e, bool setup)
{
    if (setup) start_story_counter(e.id, 10);
    if (!counter_stopped(e.id)) return;
    int p = 0, slot = 0;
    if (Talalmanyok[e.invention].rProjectAllapot[player()] == STATE_DEVELOPED) {
        // One random planet is tried at each attempt. If it has no building of the type, the story
        // waits 60 days and draws another planet.
        p = own_planet();
        slot = pick_random_building_on_planet(p, e.type);
    }
    if (!p || !slot) {
        start_story_counter(e.id, 60);
        return;
    }
    if (e.id == 1611) st_bAddNewAzonosito(p, e.id);
    post(camp3(e.message, e.message3));
    int num = 133, den = 100;
    if (e.num_hi) {
        num = draw(e.num_lo, e.num_hi);
        // The drawn factor is kept under the event's id, since num is lost when the call ends.
        set_story_value(e.id, num);
    }
    alias_planet(1, p);
    // Every building of the type on the planet changes, not just the one that qualified it.
    each_building(p, [&](SurfaceBuilding& b) {
        if (b.eTipus == e.type) scale_modifier(b, num, den);
    });
    BolygoInfoAdd(p, e.id, true);
    if (e.id == 1531) st_bAddNewAzonosito(p, e.id);
    end();
}

// Type 53 drops to 10 to 80 percent of its output: a modifier of 100 with a draw of 40 becomes 40.
void story_153(bool setup) { output_event({1531, 133, 53, 1531, 4531, 10, 80}, setup); }
// Type 54 rises by the fixed factor: a modifier of 100 becomes 133.
void story_161(bool setup) { output_event({1611, 134, 54, 1611, 4611, 0, 0}, setup); }

bool has_building_of(int p, int lo, int hi)
{
    // All slots are visited, and one match in the inclusive range lo to hi is enough. A planet
    // without buildings gives false.
    bool found = false;
    each_building(p, [&](SurfaceBuilding& b) { found |= b.eTipus >= lo && b.eTipus <= hi; });
    return found;
}

void story_155(bool)
{
    const int n = BirodalomHanyBolygo[player()];
    // Outside 6 to 39 planets the story is given up without a record.
    if (n < 6 || n > 39) return end_without_record();
    int p = 0;
    // Up to 30 draws look for a planet whose pGazdagsag is at most 100. If none turns up, the last
    // one drawn is used all the same.
    for (int i = 0; i < 30; ++i) {
        p = own_planet();
        if (Bolygok[p].pGazdagsag <= 100) break;
    }
    if (!planet_has_info(p, 1641)) {
        Bolygok[p].pGazdagsag /= 2;
        // The wording depends on whether the planet has a building of types 19 to 22.
        post(has_building_of(p, 19, 22) ? camp3(1551, 4551) : camp3(1552, 4552));
        st_bAddNewAzonosito(p, 1551);
        alias_planet(1, p);
    }
    end();
}

void story_156(bool)
{
    post(camp3(1561, 4561));
    int p = own_planet();
    st_bAddNewAzonosito(p, 1561);
    each_building(p, [](SurfaceBuilding& b) {
        // A modifier of 0 also stays 0 under later scaling, since scale_modifier multiplies.
        if (b.eTipus == 53) b.eModosito = 0;
    });
    alias_planet(1, p);
    BolygoInfoAdd(p, 1561, true);
    end();
}

void story_163(bool)
{
    int chosen = 0, groups = 0;
    for (int g = 0; g < 12; ++g) {
        for (int k = 1; k <= 16; ++k) {
            // The inventions are looked at in 12 groups of 16: group 2 with k = 5 is number 37,
            // and the last is 11 * 16 + 16 = 192.
            const int t = g * 16 + k;
            if (Talalmanyok[t].rProjectAllapot[player()] != STATE_IN_PROGRESS) continue;
            ++groups;
            // A uniform choice without a list: the second candidate replaces the first with a
            // chance of 1 in 2, the third replaces the one held with 1 in 3. The break then leaves
            // the group, so each group offers at most one invention.
            if (draw(0, groups - 1) == 0) chosen = t;
            break;
        }
    }
    if (!chosen) return end_without_record();
    set_technology_state(chosen, STATE_DEVELOPED, player());
    post(camp3(1631, 4631));
    set_message_alias_text(1, invention_name(chosen).c_str());
    end();
}

void story_164(bool)
{
    int p = own_planet();
    if (!planet_has_info(p, 1551)) {
        st_bAddNewAzonosito(p, 1641);
        // Campaign 3 gives the smaller gain. The mark and the message come only together with it.
        Bolygok[p].pGazdagsag += CAMP == 3 ? 16 : 20;
        post(camp3(1641, 4641));
        alias_planet(1, p);
    }
    end();
}

void story_165(bool setup)
{
    if (setup) {
        start_story_counter(1651, 60);
        const int p = own_planet();
        raise_planet_morale(p, 20);
        st_bAddNewAzonosito(p, 1651);
        // The buildings of types 19 to 22 are switched off once, at the start; this story does not
        // switch them on again when its 60 days are over.
        each_building(p, [](SurfaceBuilding& b) {
            if (b.eTipus >= 19 && b.eTipus <= 22) b.flags &= static_cast<uint8_t>(~eAktiv);
        });
        // Revealed to all, with its info lent until the story ends.
        add_planet_info_string(1651, -1);
        CHANGE_MONEY_LOGGED(player(), -1, 100000.0);
        post(1651);
        video(1651);
        alias_planet(1, p);
    }
    if (counter_stopped(1651)) end();
}

void story_166(bool)
{
    int found = 0;
    // Twenty random planets are tried, and the same one may come up twice, so a planet with the
    // building can be missed. eEpIdo must be 0, which leaves out buildings still under
    // construction.
    for (int i = 0; i < 20 && !found; ++i) {
        const int p = own_planet();
        each_building(p, [&](SurfaceBuilding& b) {
            if (b.eTipus == 13 && b.eEpIdo == 0) found = p;
        });
    }
    if (!found) return end_without_record();
    video(1661);
    post(1661);
    st_bAddNewAzonosito(found, 1661);
    alias_planet(2, found);
    alias_empire(1, player());
    raise_global_morale(5);
    raise_planet_morale(found, 10);
    end();
}

// ---- 170: a technology for sale ------------------------------------------------------------

bool developed(int invention) { return Talalmanyok[invention].rProjectAllapot[player()] > STATE_IN_PROGRESS; }

// Message 1701 is the first offer and 1702 the second, and value 1709 becomes 1 or 2 to tell which
// is open. Invention and price must be stored before the call, as the aliases read them.
void offer_technology(int message)
{
    post(camp3(message, message + 3000), 50);
    set_story_value(1709, message - 1700);
    set_message_alias_text(1, invention_name(st_vGet(1701)).c_str());
    set_message_alias_number(2, st_vGet(1702));
}

void story_170(bool setup)
{
    // Campaign 3's offers answer as the others.
    if (StoryEventFlags.MessageId == 4701 || StoryEventFlags.MessageId == 4702) StoryEventFlags.MessageId -= 3000;
    if (setup) {
        const int t = pick_random_technology(player(), 0);
        if (!t) return end();
        set_story_value(1701, t);
        // The price is half the invention's cost, fixed now, so a later change of the cost does
        // not alter the offer.
        set_story_value(1702, Talalmanyok[t].money_cost / 2);
        offer_technology(1701);
    }
    const int t = st_vGet(1701), price = st_vGet(1702);
    if (new_day() && developed(t)) {
        // The player developed the technology without the offer. Value 1709 picks the message to
        // remove, under the number used in the present campaign.
        if (st_vGet(1709) == 1) remove_messages_with_id(camp3(1701, 4701));
        if (st_vGet(1709) == 2) remove_messages_with_id(camp3(1702, 4702));
    }
    if (answered(1701, 2) || answered(1702, 2)) {
        // The second offer is paid once, with no more than the player has.
        int paid = price;
        // With a price of 5000 and 3200 at hand, 3200 is paid; a debt counts as 0, and then no
        // money moves. The first offer charges the full price.
        if (answered(1702, 2)) paid = std::clamp(static_cast<int>(available_money(player(), 0)), 0, price);
        if (paid > 0) CHANGE_MONEY_LOGGED(player(), -1, -static_cast<double>(paid));
        set_technology_state(t, STATE_DEVELOPED, player());
        return end();
    }
    if (answered(1701, 3)) {
        // After a refusal the second offer comes in 140 days. Value 1709 goes to 0, as no message
        // is open until then.
        start_story_counter(1701, 140);
        set_story_value(1709, 0);
    }
    if (expired(1701) || answered(1702, 4) || expired(1702)) return end();
    if (counter_stopped(1701)) {
        // The technology may have been developed during the 140 days, in which case nothing is
        // left to sell.
        if (developed(t)) return end();
        offer_technology(1702);
    }
}

// ---- 131: research material under escort ----------------------------------------------------

constexpr int BLOCKING_INVENTION = 184;

int planet_distance(int a, int b)
{
    // The square root is cut to a whole number, so pairs that differ by less than one unit can
    // count as equally far apart.
    return static_cast<int>(std::sqrt(static_cast<float>(story_distance2(Bolygok[a].px, Bolygok[a].py, Bolygok[b].px, Bolygok[b].py))));
}

bool has_finished_lab(int p)
{
    bool found = false;
    // Types 14 to 16 count, and only when eEpIdo is 0, that is when they are finished.
    each_building(p, [&](SurfaceBuilding& b) { found |= b.eTipus >= 14 && b.eTipus <= 16 && b.eEpIdo == 0; });
    return found;
}

// The technology waits for the material: the blocking invention takes a free prerequisite
// slot, or the third one, whose prerequisite is kept to be put back.
void block_technology(int t)
{
    // The prerequisites used are slots 1 to 3. With 5, 9 and 12 in them, 12 is saved in value 1318
    // and slot 3 gets the blocking invention. If slot 1 or 2 is free, nothing has to be saved.
    uint8_t* slot = Talalmanyok[t].prerequisites;
    if (slot[1] == 0) {
        slot[1] = BLOCKING_INVENTION;
    } else if (slot[2] == 0) {
        slot[2] = BLOCKING_INVENTION;
    } else {
        set_story_value(1318, slot[3]);
        slot[3] = BLOCKING_INVENTION;
    }
}

void unblock_technology(int t)
{
    uint8_t* slot = Talalmanyok[t].prerequisites;
    for (int i = 1; i <= 3; ++i)
        if (slot[i] == BLOCKING_INVENTION) slot[i] = 0;
    // Slot 3 is empty either because the blocker was just taken out or because it had no
    // prerequisite. In the second case value 1318 is 0 and writing it changes nothing, which is
    // why the value must be cleared before blocking.
    if (slot[3] == 0) slot[3] = static_cast<uint8_t>(st_vGet(1318));
    set_story_value(1318, 0);
}

void story_131(bool setup)
{
    if (setup) {
        if (!developed(57)) return end_without_record();
        int a_best = 0, b_best = 0;
        for (int i = 0; i <= 100; ++i) {
            const int a = own_planet(), b = own_planet();
            // The trip needs two different planets, each with a finished lab.
            if (a == b || !has_finished_lab(a) || !has_finished_lab(b)) continue;
            // Of the 101 random pairs the one furthest apart is kept, which gives the pirates the
            // longest way to strike on. Not every pair is tried.
            if (!a_best || planet_distance(a_best, b_best) < planet_distance(a, b)) a_best = a, b_best = b;
        }
        const int t = get_empire_current_research(player());
        if (!a_best || t < 1 || t > INVENTIONS) return end_without_record();
        game_log("Story 131: Selecting %d and %d", a_best, b_best);
        st_bAddNewAzonosito(a_best, 1311);
        st_bAddNewAzonosito(b_best, 1312);
        add_planet_info_string(1311, -1);
        add_planet_info_string(1312, -1);
        set_story_value(1319, t);
        // The saved prerequisite is cleared before block_technology, which writes it only when all
        // three slots are taken.
        set_story_value(1318, 0);
        block_technology(t);
        set_technology_state(t, 2, player());
        post(1311);
        alias_planet(1, a_best);
        alias_planet(2, b_best);
        set_message_alias_text(3, invention_name(t).c_str());
        start_story_counter(1311, 5);
    }
    const int t = st_vGet(1319);
    if (counter_stopped(1311)) {
        create_story_fleet(text(1311).c_str(), 9, 1311, 0.01f, 2, st_bSearch(1311, 0));
        // The fleet carries the material from 1311 to 1312, while the pirates start at the goal
        // and come towards it.
        move_story_fleet_to_planet(1311, 1312);
        set_fleet_friendly(1311, 1);
        set_fleet_always_visible(1311);
        create_story_fleet(text(1312).c_str(), 10, 1312, 0.06f, 1, st_bSearch(1312, 0) * 65536);
        attack_fleet_with_story_fleet(1312, 1311);
        post(1314);
        alias_planet(1, st_bSearch(1312, 0));
        add_story_game_info_text(1311, {planet_name(st_bSearch(1311, 0)), planet_name(st_bSearch(1312, 0))}, 1, -1);
    }
    if (fleet_arrived_at_planet_matches(1311, 1312)) {
        post(1312);
        video(1312);
        unblock_technology(t);
        // If another research has been started in the meantime, the technology only becomes
        // available; otherwise it is in progress again.
        set_technology_state(t, ResearchAktFejlesztett[player()] != 0 ? STATE_AVAILABLE : STATE_IN_PROGRESS, player());
        set_fleet_wandering(1311);
        // The visibility is cleared through the story id, so this has to precede the removal of
        // the id on the next line.
        clear_fleet_always_visible(1311);
        clear_fleet_story_id(1311);
        set_fleet_wandering(1312);
        return end();
    }
    if (space_war_start_has_story_fleet(1311) && space_war_start_has_story_fleet(1312)) join_escorts(1311, 1834);
    // The material is lost. The technology is freed, but the research time spent on it goes back
    // to 0, so it must be researched from the beginning.
    if (war_ended_with(1311) && !st_fSearch(1311, 1)) {
        post(1313);
        set_fleet_wandering(1312);
        unblock_technology(t);
        set_technology_state(t, STATE_AVAILABLE, player());
        Talalmanyok[t].rKutatasAktIdo[player()] = 0;
        return end();
    }
    // An idle carrier gets its order again each day; without it the technology would stay blocked.
    if (new_day() && st_fSearch(1311, 1) && is_fleet_idle(1311)) move_story_fleet_to_planet(1311, 1312);
}

// A fleet of the player arrived at the story planet.
bool player_fleet_arrived_at(int32_t planet_id)
{
    // The match with fleet 0 accepts any fleet, so the owner has to be checked here. The number is
    // tested against the fleet table before it is used as an index.
    const int f = StoryEventFlags.ArrivedFleet;
    return fleet_arrived_at_planet_matches(0, planet_id) && f >= 1 && f <= FleetCount && Flottak[f].fTulaj == player();
}

bool planet_radar_event(int32_t planet_id)
{
    return StoryEventFlags.flags[EV_PLANET_IN_RADAR] && StoryEventFlags.RadarEventPlanet == st_bSearch(planet_id, 1);
}
bool owned(int32_t planet_id)
{
    // Any owner counts, the player included, and a planet that cannot be found counts as free.
    const int p = st_bSearch(planet_id, 1);
    return p && Bolygok[p].pTulaj != 0;
}

// ---- 134, 137, 139: planets to find ------------------------------------------------------------

void story_134(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        st_bAddNewAzonosito(p, 1341);
        place_story_buildings(1341);
        post(1341);
        alias_planet(1, p);
        add_planet_info_string(1341, -1);
    }
    // Once somebody has settled the planet, the search is over and no message follows. This is
    // tested before the arrival.
    if (new_day() && owned(1341)) return end();
    if (player_fleet_arrived_at(1341)) {
        if (!owned(1341)) post(1342);
        end();
    }
}

void story_137(bool setup)
{
    if (setup) {
        const int p = pick_free_planet_near_distance(0, true);
        if (!p) return end();
        st_bAddNewAzonosito(p, 1371);
        // Each campaign has its own wording, and campaign 1 shares the plain number with
        // everything that is not 2 or 3.
        post(CAMP == 3 ? 4371 : CAMP == 2 ? 5371 : 1371);
        alias_planet(1, p);
        add_planet_info_string(1371, -1);
        set_planet_report_on_discovery(1371, 1);
    }
    if (new_day() && owned(1371)) return end();
    if (planet_radar_event(1371) && owned(1371)) {
        // Seen on the radar with an owner, the planet is no longer to be had. The player is told
        // so unless it is their own.
        if (Bolygok[st_bSearch(1371, 0)].pTulaj != player()) post(1375);
        return end();
    }
    if (player_fleet_arrived_at(1371)) {
        const int t = pick_random_technology(player(), 0);
        // With no technology left to give, the visit ends the story without a message.
        if (t) {
            video(1374);
            set_technology_state(t, STATE_DEVELOPED, player());
            post(1372);
            set_message_alias_text(1, invention_name(t).c_str());
        }
        end();
    }
}

void story_139(bool setup)
{
    if (setup) {
        int best = 0, best_d = 10000;
        for (int p = 1; p <= HanyBolygo; ++p) {
            const BolygoTipus& b = Bolygok[p];
            if (b.pTulaj != 0 || b.pFelderites[player()] < 0 ||
                is_point_in_own_radar_range(static_cast<int>(b.px), static_cast<int>(b.py), 3))
                continue;
            const int d = distance_to_empire_planets(p, player());
            if (d >= best_d) continue;
            best = p, best_d = d;
            story_log("Select %d (%s) tav %d", p, b.pNev, d);
        }
        RND_CHECK(best, 2665, "bolygo");
        const int p = st_bSearch(0, 0);
        st_bAddNewAzonosito(p, 1391);
        place_story_buildings(1391);
        set_planet_report_on_discovery(1391, 1);
    }
    if (planet_radar_event(1391)) {
        // A planet that already has an owner when it is sighted is not handed over.
        if (owned(1391)) return end();
        const int p = st_bSearch(1391, 0);
        post(1391);
        alias_planet(1, p);
        // The sighting itself gives the planet to the player; no fleet has to land.
        SetBolygoTulaj(p, player(), -1);
        return end();
    }
    if ((new_day() || special(10)) && owned(1391)) end();
}

// ---- 129: a technology on the nearest undiscovered story planet ------------------------------

bool researchable(int t)
{
    // Rewards are chosen long before they are given, so stories 128 and 129 ask again at the end.
    // The technology must not be developed yet and each prerequisite in slots 1 to 3 must be; a 0
    // is an empty slot.
    if (t < 1 || t > INVENTIONS) return false;
    const int state = Talalmanyok[t].rProjectAllapot[player()];
    if (state < 1 || state > STATE_AVAILABLE) return false;
    for (int i = 1; i <= 3; ++i) {
        const int need = Talalmanyok[t].prerequisites[i];
        if (need != 0 && Talalmanyok[need].rProjectAllapot[player()] != STATE_DEVELOPED) return false;
    }
    return true;
}

// The planet's position, blurred, in the offer's aliases 2 to 4.
void alias_position(int p)
{
    const int a = draw(0, 99), b = draw(0, 99), c = draw(0, 600), d = draw(0, 99);
    char buf[32];
    // The map runs from -300 to 300, so adding 300 makes the reading positive. With px = -120 and
    // a = 37 the text is 180.37: the blur touches only the decimals.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(Bolygok[p].px) + 300 + a / 100.0);
    set_message_alias_text(2, buf);
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(Bolygok[p].py) + 300 + b / 100.0);
    set_message_alias_text(3, buf);
    // The third reading is drawn from 0 to 600 and does not depend on the planet.
    std::snprintf(buf, sizeof buf, "%.2f", c + d / 100.0);
    set_message_alias_text(4, buf);
}

// ---- 127: a story spy mission -----------------------------------------------------------------

void story_127(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(5, 0, 0);
        // Stored because the mission is judged 60 days after the message was viewed, in another
        // call.
        set_story_value(1271, e);
        post(1271, 161);
        alias_empire(1, e);
    }
    const int e = st_vGet(1271);
    if (StoryEventFlags.flags[EV_MESSAGE_VIEWED] && StoryEventFlags.MessageId == 1271) {
        // The deadline runs from the moment the player reads the message, not from its arrival.
        start_story_counter(1271, 60);
        enable_story_spy_mission(1271);
        add_story_game_info(1271, 0, 0, 0, 1, -1);
    }
    // The story, not the spy system, decides how the mission went.
    if (StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyEventKind == 2 && StoryEventFlags.SpyMissionId == 1271)
        StoryEventFlags.SpyAnswer = 0;
    // Up to the deadline the calls end here. Everything below happens once, in the call where the
    // counter stops.
    if (!counter_stopped(1271)) return;
    disable_story_spy_mission(1271);
    const int mission = story_spy_mission_type(1271);
    RND_CHECK(mission, 1234, "i<MAX_STORY_KEMKULDETES");
    const int me = player();
    if (me < 1 || me > 8) return end();
    KemTipus* spy = nullptr;
    int count = 0;
    for (int i = 1; i <= spy_slot_count[me]; ++i) {
        KemTipus& s = spy_table[me][i];
        // Only spies with status 3 on this very mission count. Each is set back to 1, and the
        // pointer keeps the last one, which is the only one when count is 1.
        if (s.sStatusz != 3 || s.sKuldetes != mission) continue;
        ++count;
        s.sStatusz = 1;
        spy = &s;
    }
    if (count == 0) return end();
    // More than one agent spoils the mission: message 1274 comes and there is no gain.
    if (count > 1) {
        post(1274);
        return end();
    }
    // An agent of rank 1 or lower is lost, which status 0 records. The message takes the agent's
    // sFaj as its type, so it is set after posting.
    if (spy->sRang <= 1) {
        post(1273);
        set_message_type(spy->sFaj);
        spy->sStatusz = 0;
        return end();
    }
    post(1272);
    set_message_type(spy->sFaj);
    spy->sStatusz = 1;
    spy->sXP += draw(800, 1200);
    // The contact is made only if the player did not know the empire yet.
    if (!BirodalomIsmeri[me][e]) {
        get_or_add_contact(e, 1);
        BirodalomIsmeri[me][e] = 1;
    }
    // Three draws among the empire's planets may repeat, so one to three of them are charted. Mode
    // 1 lets an empire without planets pass.
    for (int k = 0; k < 3; ++k)
        if (const int p = st_bSearch(-e, 1)) Bolygok[p].pFelderites[me] = 1;
    // Every technology the empire has developed becomes known for spying, in a table with nine
    // entries per empire: player 2 and empire 5 give index 2 * 9 + 5 = 23. The loop is skipped for
    // empires outside 1 to 8.
    for (int t = 1; t <= INVENTIONS && e >= 1 && e <= 8; ++t)
        if (Talalmanyok[t].rProjectAllapot[e] == STATE_DEVELOPED) Talalmanyok[t].rKemkedeshezIsmeri[me * 9 + e] = 1;
    end();
}

// ---- 128: a technology left on a planet at distance 100 to 150 -------------------------------

void story_128(bool setup)
{
    if (setup) {
        st_bAddNewAzonosito(pick_planet_between_distances(100, 150), 1281);
        const int t = pick_random_technology(player(), 0);
        if (!t) return end();
        set_story_value(1281, t);
        // The offer itself is made when counter 1289 stops. The same counter serves for its
        // repetition.
        start_story_counter(1289, 2);
    }
    if (counter_stopped(1289)) {
        if (Talalmanyok[st_vGet(1281)].rProjectAllapot[player()] > STATE_IN_PROGRESS) return end();
        // The repeated offer is the first one again.
        post(1281, 40);
        const int p = st_bSearch(1281, 0);
        alias_planet(1, p);
        alias_position(p);
        // Value 1282 says that the message is open, value 1283 that the planet has not been
        // reached yet.
        set_story_value(1282, 1);
        set_story_value(1283, 1);
    }
    if (new_day() && st_vGet(1283) != 0 && owned(1281)) {
        // The message is withdrawn only while it is open, that is when the player has not paid
        // yet.
        if (st_vGet(1282) != 0) remove_messages_with_id(1281);
        return end();
    }
    if (answered(1281, 2)) {
        set_story_value(1282, 0);
        // The payment buys the position. The reward depends on the visit, which counts even
        // without it.
        money(-10000);
        add_planet_info_string(1281, -1);
    }
    if (answered(1281, 3) || expired(1281)) return end();
    // The player asks to be reminded: the same offer returns after 90 days, unless the technology
    // has been developed by then.
    if (answered(1281, 4)) start_story_counter(1289, 90);
    if (st_vGet(1283) != 0 && player_fleet_arrived_at(1281)) {
        post(1286);
        start_story_counter(1281, 20);
        // Clearing the value makes the visit count once, and it also stops the daily test for an
        // owner.
        set_story_value(1283, 0);
    }
    if (counter_stopped(1281)) {
        // One expedition in twenty ends here with nothing; the others report and need 15 days
        // more.
        if (draw(1, 20) == 1) {
            post(1283);
            return end();
        }
        post(1282);
        video(1282);
        start_story_counter(1282, 15);
    }
    if (counter_stopped(1282)) {
        const int r = draw(1, 100);
        // Between offer and find the technology may have been developed or lost its footing, so
        // another one takes its place.
        if (!researchable(st_vGet(1281))) set_story_value(1281, pick_random_technology(player(), 0));
        const int t = st_vGet(1281);
        // Draws 1 to 7 give nothing, as does a player for whom no technology is left. Together
        // with the earlier draw, about 95 * 93 / 100 = 88 of 100 visits bring one.
        if (r < 8 || t == 0) {
            post(1284);
        } else {
            post(1285);
            set_technology_state(t, STATE_DEVELOPED, player());
            set_message_alias_text(1, invention_name(t).c_str());
        }
        end();
    }
}

void story_129(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        st_bAddNewAzonosito(p, 1291);
        const int t = pick_random_technology(player(), 0);
        set_story_value(1291, t);
        set_story_value(1298, 0);
        if (!t) return end();
        post(1291, 20);
        alias_planet(1, p);
        alias_position(p);
        // Value 1293 says that the offer is open and 1294 that the planet is still unvisited; 1295
        // becomes 1 when the player is too late and 1298 when the visit has happened.
        set_story_value(1293, 1);
        set_story_value(1294, 1);
        set_story_value(1295, 0);
    }
    if (answered(1291, 2)) {
        money(-3000);
        add_planet_info_string(1291, -1);
        // After buying, the player has 400 days. Counter 1295 only sets value 1295, and the result
        // is judged later.
        start_story_counter(1295, 400);
        set_story_value(1293, 0);
    }
    if (answered(1291, 3) || expired(1291)) return end();
    // A planet settled by anybody before the visit ends the story. After the visit value 1294 is
    // 0, and an owner no longer matters.
    if (new_day() && st_vGet(1294) != 0 && Bolygok[st_bSearch(1291, 0)].pTulaj != 0) {
        if (st_vGet(1293) != 0) remove_messages_with_id(1291);
        return end();
    }
    if (counter_stopped(1295)) set_story_value(1295, 1);
    if (st_vGet(1298) == 0 && player_fleet_arrived_at(1291)) {
        set_story_value(1298, 1);
        // The negative id takes away the info that add_planet_info_string put on the planet for
        // the buyer.
        BolygoInfoRemove(st_bSearch(1291, 0), -1291, false);
        // The reward stays the technology that was offered.
        post(1296);
        start_story_counter(1291, 20);
        set_story_value(1294, 0);
    }
    if (counter_stopped(1291)) {
        // Too late means that the 400 days ran out before these 20 days of search ended, even if
        // the fleet had arrived in time.
        if (st_vGet(1295) == 1) {
            post(1293);
            return end();
        }
        post(1292);
        video(1292);
        start_story_counter(1292, 15);
    }
    if (counter_stopped(1292)) {
        // The message comes in either case and its first alias tells the result: the technology's
        // name, or a fixed text when none is left.
        post(1295);
        if (!researchable(st_vGet(1291))) set_story_value(1291, pick_random_technology(player(), 0));
        const int t = st_vGet(1291);
        if (t != 0) {
            set_technology_state(t, STATE_DEVELOPED, player());
            set_message_alias_text(1, invention_name(t).c_str());
        } else {
            set_message_alias_text(1, text(1291).c_str());
        }
        end();
    }
}

// ---- 183: a research agreement -----------------------------------------------------------------

constexpr int EXCHANGE = 1, KNOWLEDGE = 2; // value 1831: which deal was made

void story_183(bool setup)
{
    if (setup) {
        const int e = pick_random_known_other_empire(5, 0, 0);
        set_story_value(1839, e);
        post(1831, 60);
        set_message_type(e);
        alias_empire(1, e);
        // Value 1838 counts the half-year periods, and value 1837 becomes 1 when the player agrees
        // to pay without being asked.
        set_story_value(1838, 0);
        set_story_value(1837, 0);
    }
    const int e = st_vGet(1839);
    bool done = false;
    if (answered(1831, 4)) {
        money(-4000);
        set_story_value(1831, EXCHANGE);
        // Value 1832 chooses the wording of the renewal: 1 leads to message 1834. After the other
        // deal it leads to message 1832 at the first renewal and to 1834 afterwards.
        set_story_value(1832, 1);
        // These three changes are reversed one by one at the end of the function, so the two
        // places must be kept alike.
        ++StoryAdat.ExtraLabs[1];
        ++StoryAdat.ExtraLabs[2];
        StoryAdat.ResearchBonus += 20;
        start_story_counter(1831, 180);
    }
    if (answered(1831, 7) || answered(1831, 9)) {
        money(-3400);
        // The second kind of deal gives a technology now and raises no lasting bonus, which is why
        // there is nothing to take back later.
        set_story_value(1831, KNOWLEDGE);
        const int t = pick_random_technology(player(), 0);
        if (t) set_technology_state(t, STATE_DEVELOPED, player());
        start_story_counter(1831, 180);
    }
    if (answered(1831, 3) || answered(1831, 6) || answered(1831, 10)) {
        relation(e, 2);
        return end();
    }
    if (expired(1831)) return end();
    if (counter_stopped(1831)) {
        increment_story_value(1838);
        // The counter starts again for the first eight stops, so there are nine periods of 180
        // days, 1620 days in all.
        if (st_vGet(1838) < 9) start_story_counter(1831, 180);
        if (st_vGet(1837) != 0) {
            money(-4000);
        } else if (st_vGet(1832) != 0) {
            post(1834, 60);
            set_message_type(e);
        } else {
            post(1832, 60);
            set_message_type(e);
            set_story_value(1832, 1);
        }
    }
    if (answered(1832, 2) || answered(1832, 4) || answered(1832, 6) || answered(1834, 2) || answered(1834, 4)) {
        money(-4000);
        // The last answer of either message pays now and switches later renewals to automatic
        // payment.
        if (answered(1832, 6) || answered(1834, 4)) set_story_value(1837, 1);
    }
    if (answered(1832, 5) || answered(1834, 3)) {
        // end() lets the function run on, and done carries the decision to the step that takes the
        // bonuses back.
        done = true;
        stop_story_counter(1831);
        end();
    }
    if (expired(1832) || expired(1834)) {
        post(1833);
        set_message_type(e);
        done = true;
        stop_story_counter(1831);
        end();
    }
    // Only the exchange raised the bonuses; it alone takes them back, once.
    if (done && st_vGet(1831) == EXCHANGE) {
        StoryAdat.ResearchBonus -= 20;
        --StoryAdat.ExtraLabs[1];
        --StoryAdat.ExtraLabs[2];
        // The deal is forgotten once its bonuses are gone, so the reversal cannot happen a second
        // time.
        set_story_value(1831, 0);
    }
}

void story_169(bool)
{
    post(1691);
    end();
}

void story_174(bool setup)
{
    if (setup) {
        int p = own_planet();
        st_bAddNewAzonosito(p, 1741);
        post(1741);
        raise_planet_morale(p, -4);
        enable_story_spy_mission(1741);
        // The player has 150 days to uncover the plot before the planet breaks away.
        start_story_counter(1744, 150);
    }
    // Lost before the revolt (the revolt itself leaves the planet to nobody and is no loss).
    if (new_day() && is_story_counter_running(1744) && !owned_by_player(st_bSearch(1741, 1))) {
        post(1742);
        return end();
    }
    if (StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyEventKind == 2 && StoryEventFlags.SpyMissionId == 1741) {
        // With the mission closed the chance is 0. Whatever comes out is written back as the
        // mission's answer, and any nonzero value settles the story in the player's favour.
        int answer = is_story_spy_mission_enabled(1741) ? compute_story_spy_chance(4, 50, 20, 100, true) : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer != 0) {
            disable_story_spy_mission(1741);
            post(1744);
            return end();
        }
    }
    if (counter_stopped(1744)) {
        // Owner 0 leaves the planet to nobody. The player then has 90 days to win it back on the
        // ground before message 1746 closes the story.
        SetBolygoTulaj(st_bSearch(1741, 0), 0, -1);
        post(1745);
        start_story_counter(1745, 90);
    }
    if (counter_stopped(1745)) {
        post(1746);
        return end();
    }
    // The landing must be on the planet marked 1741, be won and belong to a fleet of the player;
    // another empire's victory does not count.
    if (ground_battle_finished_matches(0, 1741) && StoryEventFlags.GroundWin &&
        StoryEventFlags.GroundFleetOwner == player()) {
        post(1747);
        end();
    }
}

void story_191(bool)
{
    // Nineteen random planets are tested for surface 1, 2 or 5. The twentieth draw only leaves the
    // loop, and the story then ends without having marked a planet.
    for (int i = 1; i <= 20; ++i) {
        int p = own_planet();
        RND_CHECK(p, 6966, "b");
        if (i == 20) break;
        const int s = Bolygok[p].pFelszin;
        if (s == 1 || s == 2 || s == 5) {
            BolygoInfoAdd(p, 1910, true);
            break;
        }
    }
    end();
}

// ---- 171, 172, 173: a paid service with a deadline ------------------------------------------

constexpr int EXPIRES = -1; // in place of an answer: the message expired

// One pair of the lists below: a message and the answer that triggers the stage, with EXPIRES
// standing for no answer in time.
struct MessageAnswer {
    int message, answer;
};
using Answers = std::vector<MessageAnswer>;
// An empty list is never met, so a stage that a story does not have is left out by giving it no
// pairs.
bool any_of(const Answers& list)
{
    for (const MessageAnswer& a : list)
        if (a.answer == EXPIRES ? expired(a.message) : answered(a.message, a.answer)) return true;
    return false;
}

// The three services differ only in these numbers and lists. Each list holds the answers that lead
// to one stage of service_story: pay in full, ask again later, refuse at the first or second
// offer, or pay what is at hand.
struct Service {
    int32_t story;
    int k; // thousands
    Answers accept, later, refuse_first, refuse_second, pay_what_is_there;
};

// The order matters, since the wrappers below take the rows by index.
const Service services[] = {
    {171, 7, {{1711, 2}, {1712, 2}}, {{1711, 3}}, {{1711, 4}, {1711, EXPIRES}}, {{1712, 3}, {1712, EXPIRES}}, {}},
    {172,
     9,
     {{1721, 2}},
     {{1721, 3}},
     {{1721, EXPIRES}, {1721, 4}},
     {{1722, 3}, {1722, 6}, {1722, EXPIRES}},
     {{1722, 5}}},
    {173, 3, {{1731, 4}, {1732, 2}}, {{1731, 5}}, {{1731, EXPIRES}, {1731, 6}}, {{1732, 3}, {1732, EXPIRES}}, {}},
};

void service_story(const Service& s, bool setup)
{
    // The ids follow from the story number: 171 gives 1711 for the first offer, 1712 for the
    // second and 1713 for the result. 1711 and 1712 are also the counters for the delivery and for
    // the second offer.
    const int n1 = s.story * 10 + 1, n2 = s.story * 10 + 2, n3 = s.story * 10 + 3;
    if (setup) {
        post(n1, 50);
        set_message_alias_number(1, s.k);
    }
    if (any_of(s.accept)) {
        // The price is in thousands, the same number the message shows: 7 means 7000.
        CHANGE_MONEY_LOGGED(player(), -1, -s.k * 1000.0);
        start_story_counter(n1, 15);
    }
    // The player put the offer off, and it returns once after 30 to 90 days.
    if (any_of(s.later)) start_story_counter(n2, draw(30, 90));
    if (any_of(s.refuse_first)) return end();
    if (counter_stopped(n2)) {
        post(n2, 50);
        set_message_alias_number(1, s.k);
    }
    if (any_of(s.refuse_second)) return end();
    if (any_of(s.pay_what_is_there)) {
        // Never more than the player has.
        const int paid = std::clamp(static_cast<int>(available_money(player(), 0)), 0, s.k * 1000);
        if (paid > 0) CHANGE_MONEY_LOGGED(player(), -1, -static_cast<double>(paid));
        start_story_counter(n1, 15);
    }
    // The result comes 15 days after payment, whichever way the money was paid.
    if (counter_stopped(n1)) {
        post(CAMP == 2 ? n3 + 3000 : n3);
        end();
    }
}

void story_171(bool setup) { service_story(services[0], setup); }
void story_172(bool setup) { service_story(services[1], setup); }
void story_173(bool setup) { service_story(services[2], setup); }

// ---- 176 to 184: hired fleets --------------------------------------------------------------------

enum class Bonus { none, hit, damage };

// One row per family of hired fleets. mercenary_story runs all of them and reads the differences
// from here; what does not fit into a row is tested by story number there.
struct Mercenary {
    int32_t story;
    // Family 184 has no hired value and counts as hired at all times, so its later steps depend on
    // finding the fleet.
    int32_t hired, autopay;      // story values; hired 0: the family keeps none
    int invention, attack;       // offer test: invention developed and attack / 3 >= attack
    bool attack_above;           //   ... or strictly above it
    int money_above;             //   ... and more money than this (0: not asked)
    int recheck_lo, recheck_hi;  // 0: the offer is made once
    // offer_limit goes to the offer message, hire_price is paid once and yearly is asked again
    // each 360 days. Families 177 and 184 use fixed sums in their own code instead.
    int offer_limit, hire_price, yearly;
    Bonus bonus;
    // fn_line is the number reported when the takeover of the fleet fails.
    int bonus_amount, fn_line;
};

const Mercenary mercenaries[] = {
    {176, 1761, 1768, 0, 0, false, 0, 0, 0, 60, 3000, 3000, Bonus::damage, 14, 4886},
    {177, 1771, 1778, 7, 321, false, 0, 500, 500, 120, 8500, 8500, Bonus::none, 0, 5082},
    {179, 1791, 1798, 78, 1500, true, 0, 490, 1200, 60, 17000, 17000, Bonus::damage, 13, 5417},
    {181, 1819, 1818, 9, 3000, true, 50000, 570, 570, 60, 25000, 25000, Bonus::hit, 18, 5657},
    {182, 1821, 1828, 10, 2001, false, 0, 590, 590, 60, 28000, 28000, Bonus::hit, 28, 5818},
    {184, 0, 1848, 11, 3001, false, 0, 610, 610, 60, 50000, 50000, Bonus::hit, 20, 6175},
};

// The family's main design has the code story * 10 + 1, so for 176 this looks for code 1761. 0
// means that the player has no fleet with such a ship left.
int mercenary_fleet(const Mercenary& m) { return find_fleet_with_design(player(), m.story * 10 + 1); }

bool offer_test(const Mercenary& m)
{
    if (m.invention == 0) return true;
    // The total is divided by 3 before it is compared. Family 177 asks for at least 321, so a
    // total of 963 is enough; family 179 asks for more than 1500, which takes 4503.
    const int attack = total_own_ship_attack() / 3;
    return Talalmanyok[m.invention].rProjectAllapot[player()] == STATE_DEVELOPED &&
           (m.attack_above ? attack > m.attack : attack >= m.attack) &&
           (m.money_above == 0 || available_money(player(), 0) > m.money_above);
}

// The mercenaries leave: every unit of the family's designs goes into one new fleet of the
// new owner, which carries their name.
int mercenaries_leave(const Mercenary& m, int new_owner)
{
    const int f = take_over_design_units(m.story, new_owner);
    RND_CHECK(f, m.fn_line, "fn");
    const std::string name = text(m.story * 10 + 1);
    std::snprintf(Flottak[f].fNev, sizeof Flottak[f].fNev, "%s", name.c_str());
    // take_over_design_units leaves the fleet the units came from in this global, so it is read
    // right after that call.
    const int from = TakeOverSourceFleet;
    // The old fleet may live on with other ships. If it still carries the mercenaries' name, it
    // gets the general word for a fleet, and its display flag is cleared.
    if (fleet_in_use(from) && name == Flottak[from].fNev) {
        Flottak[from].display_flags &= static_cast<uint8_t>(~fNeveLatszik);
        std::snprintf(Flottak[from].fNev, sizeof Flottak[from].fNev, "%s", fleet_word.c_str());
    }
    return f;
}

// The declined mercenaries take service with another empire, at one of its planets.
void serve_another_empire(const Mercenary& m)
{
    const int e = pick_random_other_empire(0, 0, 0);
    const int32_t id = m.story * 10 + 1;
    // The id lets the fleet be built under the story's number; it is removed at once, so the fleet
    // becomes an ordinary one of its new empire.
    create_story_fleet(text(id).c_str(), e, id, 0, 2, st_bSearch(-e, 0));
    clear_fleet_story_id(id);
}

void hire(const Mercenary& m, int price, int first_year)
{
    const int32_t id = m.story * 10 + 1;
    const int f = create_story_fleet(text(id).c_str(), player(), id, 0, 1, 0);
    const int p = StoryFleetPlacement.planet;
    // Family 184 keeps its story id, while the others are found by their design alone.
    if (m.story != 184) clear_fleet_story_id(id);
    // The order needs both a fleet and a valid planet. The price is charged and the year starts in
    // any case.
    if (f && p >= 1 && p <= HanyBolygo) {
        if (m.story == 184)
            order_fleet_move(f, MOVE_GO, TARGET_POINT, Bolygok[p].px, Bolygok[p].py);
        else
            order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0);
    }
    money(-price);
    if (m.hired) set_story_value(m.hired, 1);
    // The counter with the offer's number now measures the time until the next payment: 360 days,
    // or 720 when two years were bought.
    start_story_counter(id, first_year);
}

// 184's mercenaries, released unpaid, sail for a planet of another empire to serve it.
void serve_elsewhere(int fleet)
{
    // The new id 1842 lets mercenary_184 follow the fleet. Value 1849, the empire it sails to,
    // switches that function on.
    Flottak[fleet].fAzonosito = 1842;
    const int e = pick_random_other_empire(0, 0, 0);
    set_story_value(1849, e);
    const int p = st_bSearch(-e, 0);
    st_bAddNewAzonosito(p, 1841);
    order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0);
}

bool own_design_of_family(int fleet, int slot, int32_t story)
{
    if (!fleet_in_use(fleet)) return false;
    // The design number is looked up in the owner's table, so the fleet must exist first. Dividing
    // by 10 gives the family: both 1811 and 1812 belong to 181.
    const TervTipus* d = design_record(Flottak[fleet].fTulaj, slot);
    return d && d->tStoryId > 0 && d->tStoryId / 10 == story;
}

// 177: the yearly price rises once the mercenaries have fought two battles.
void mercenary_177(const Mercenary& m)
{
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && st_vGet(1771)) {
        const int f = mercenary_fleet(m);
        if (!f) return end();
        if (space_war_slot_of_fleet(f)) {
            // Only battles the mercenaries fought in count. The dearer price is announced at the
            // second one exactly, so later battles do not repeat it.
            increment_story_value(1770);
            if (st_vGet(1770) == 2) {
                post(1774, 100);
                const int left = story_counter_days_left(1771);
                // If the yearly payment is due within 119 days, it is moved to 120, so that it
                // does not come while the question about the new price, posted with a limit of
                // 100, may still be open.
                if (left >= 1 && left <= 119) start_story_counter(1771, 120);
            }
        }
    }
    if (answered(1774, 4)) set_story_value(1778, 1);
    if (answered(1774, 3) || expired(1774)) {
        // mercenaries_leave returns a fleet index, and the minus sign tells set_fleet_wandering
        // so.
        set_fleet_wandering(-mercenaries_leave(m, 10));
        start_story_counter(1772, 10);
        if (expired(1774)) post(1775);
    }
    if (counter_stopped(1772)) {
        post(1776);
        return end();
    }
    if (counter_stopped(1771)) {
        if (!mercenary_fleet(m)) return end();
        // Three cases at the end of the year: before the second battle the old price is asked,
        // with automatic payment 10000 is taken, and otherwise the new price is asked.
        if (st_vGet(1770) < 2) {
            post(1772, 60);
        } else if (st_vGet(1778)) {
            money(-10000);
        } else {
            post(1777);
        }
        start_story_counter(1771, 360);
    }
    if (answered(1772, 2)) money(-8500);
    if (answered(1777, 2) || answered(1777, 4)) {
        money(-10000);
        if (answered(1777, 4)) set_story_value(1778, 1);
    }
    if (answered(1772, 3) || answered(1777, 3) || expired(1772) || expired(1777)) {
        set_fleet_wandering(-mercenaries_leave(m, 10));
        // The yearly counter stops with the fleet's departure, and counter 1772 brings the closing
        // message and the end of the story 15 days later.
        stop_story_counter(1771);
        start_story_counter(1772, 15);
        if (expired(1772) || expired(1777)) post(1775);
    }
}

// 181: a hundred days after the hire the empire that sent them asks after its mercenaries.
void mercenary_181(const Mercenary& m)
{
    const int e = st_vGet(1811);
    if (counter_stopped(1813)) {
        // If the mercenaries have been lost by then, nobody asks for them.
        const int f = mercenary_fleet(m);
        if (f) {
            post(1814, 30);
            set_message_alias_text(1, Flottak[f].fNev);
        }
    }
    // Refusing to return them, or not answering, costs 10 points with their empire, but they stay
    // in service.
    if (answered(1814, 2) || expired(1814)) relation(e, -10);
    if (answered(1814, 3)) {
        // They go back to the empire that sent them, not to the pirates as elsewhere in this
        // family of stories.
        set_fleet_wandering(-mercenaries_leave(m, e));
        stop_story_counter(1811);
        end();
    }
}

// 184 unpaid: the mercenaries go to the pirates and may sail off to serve another empire.
void mercenaries_184_unpaid(const Mercenary& m)
{
    // Dismissed means that the player said no; otherwise the request expired, and only then does
    // message 1843 follow.
    const bool dismissed = answered(1842, 3);
    const int f = mercenaries_leave(m, 10);
    if (!dismissed) post(1843);
    stop_story_counter(1841);
    // Half of the dismissed fleets turn into wandering pirates and the story ends. The other half,
    // and every fleet left without an answer, sails off to serve another empire, and the story
    // goes on until it arrives.
    if (dismissed && draw(1, 2) == 1) {
        set_fleet_wandering(-f);
        return end();
    }
    serve_elsewhere(f);
}

void mercenary_184(const Mercenary& m)
{
    // Until the mercenaries have been released value 1849 is 0 and there is nothing to follow.
    if (st_vGet(1849) == 0) return;
    if (new_day()) {
        // The fleet was destroyed on its way, so no empire gets it.
        if (!st_fSearch(1842, 1)) return end();
        if (is_fleet_idle(1842)) move_story_fleet_to_planet(1842, 1841);
    }
    if (arrived_anywhere(1842)) {
        // On arrival the units pass from the pirates to the empire stored in 1849, again as a new
        // fleet.
        mercenaries_leave(m, st_vGet(1849));
        end();
    }
}

void mercenary_story(const Mercenary& m, bool setup)
{
    // For 176 these are 1761 for the offer, 1762 for the yearly request, 1763 for the farewell and
    // 1769 for the counter that brings the offer.
    const int32_t offer = m.story * 10 + 1, request = m.story * 10 + 2, left_message = m.story * 10 + 3;
    const int32_t offer_counter = m.story * 10 + 9;
    if (setup) {
        if (m.hired) set_story_value(m.hired, 0);
        set_story_value(m.autopay, 0);
        if (m.story == 177) {
            set_story_value(1770, 0);
            add_ozonviz(10, 1772, m.story);
            add_ozonviz(10, 1774, m.story);
            add_ozonviz(10, 1777, m.story);
        } else {
            add_ozonviz(10, request, m.story);
        }
        // Family 176 comes after 1700 to 2200 days, the others on the first day, where the offer
        // test decides whether the player is ready for them.
        start_story_counter(offer_counter, m.story == 176 ? draw(1700, 2200) : 1);
    }
    if (counter_stopped(offer_counter)) {
        if (offer_test(m)) {
            post(offer, m.offer_limit);
            if (m.story == 176 || m.story == 181) {
                const int e = pick_random_other_empire(0, 0, 0);
                if (m.story == 181) set_story_value(1811, e);
                alias_empire(1, e);
            }
        } else if (m.recheck_lo) {
            // A failed test is repeated after a delay from the row. Equal bounds skip the draw, so
            // these families use no random number here.
            start_story_counter(offer_counter,
                                m.recheck_lo == m.recheck_hi ? m.recheck_lo : draw(m.recheck_lo, m.recheck_hi));
        }
    }
    // Hire.
    if (m.story == 184) {
        // Family 184 sells two terms: 100000 for 720 days or 50000 for 360.
        if (answered(offer, 2)) hire(m, 100000, 720);
        if (answered(offer, 3)) hire(m, 50000, 360);
    } else if (answered(offer, 2) || (m.story == 181 && answered(offer, 5))) {
        hire(m, m.hire_price, 360);
        // Counter 1813 brings the question of the sending empire, handled by mercenary_181.
        if (m.story == 181) start_story_counter(1813, 100);
    }
    // Decline.
    if (m.story == 179 || m.story == 184) {
        // Answer 3 to family 179 closes the matter. Answer 4 or silence sends the mercenaries to
        // another empire, for 179 in every case and for 184 in 70 of 100.
        if (answered(offer, 3) && m.story == 179) return end();
        if (answered(offer, 4) || expired(offer)) {
            if (m.story == 179 || draw(0, 99) < 70) serve_another_empire(m);
            return end();
        }
    } else if (m.story == 181) {
        if (answered(offer, 4) || answered(offer, 6) || expired(offer)) return end();
    } else if (answered(offer, 3) || expired(offer)) {
        return end();
    }
    // The battle bonus.
    const bool hired = m.hired ? st_vGet(m.hired) != 0 : m.story == 184;
    if (hired && StoryEventFlags.flags[EV_SPACE_WAR_STARTING]) {
        const int f = mercenary_fleet(m);
        // Families 176 and 179 notice the loss of their fleet here, when the next battle starts.
        // 177, 181 and 182 have checks of their own further on.
        if (!f && (m.story == 176 || m.story == 179)) return end();
        if (f && space_war_start_has_fleet(f)) {
            // The amount is added, so several hired fleets in the same battle add up.
            if (m.bonus == Bonus::hit) StoryAdat.BattleHitBonus += m.bonus_amount;
            if (m.bonus == Bonus::damage) StoryAdat.BattleDamageBonus += m.bonus_amount;
        }
    }
    // A copied design: they leave.
    if (special(25) && own_design_of_family(special_data(1), special_data(2), m.story)) {
        // Units of 181 return to the empire they came from; all others go to the pirates and
        // wander.
        const int f = mercenaries_leave(m, m.story == 181 ? st_vGet(1811) : 10);
        set_fleet_wandering(-f);
        return end();
    }
    // Family 177 leaves here, because its price changes with the battles and it handles the year
    // by itself.
    if (m.story == 177) return mercenary_177(m);
    // A year has passed.
    if (counter_stopped(offer)) {
        // Without a fleet there is nothing to pay for, and the story ends before money is taken.
        if (!mercenary_fleet(m)) return end();
        if (st_vGet(m.autopay))
            money(-m.yearly);
        else
            post(request, 60);
        // The next year starts now, also while the request is still open; a refusal stops the
        // counter again.
        start_story_counter(offer, 360);
    }
    if (answered(request, 2) || answered(request, 4)) {
        money(-m.yearly);
        // Answer 4 pays now and lets the following years be paid without asking.
        if (answered(request, 4)) set_story_value(m.autopay, 1);
    }
    if (answered(request, 3) || expired(request)) {
        // For 184 the story may go on after the farewell, so it takes its own way out.
        if (m.story == 184) return mercenaries_184_unpaid(m);
        const int f = mercenaries_leave(m, m.story == 181 ? st_vGet(1811) : 10);
        set_fleet_wandering(-f);
        if (m.story != 179) stop_story_counter(offer);
        if (expired(request) && m.story != 179) post(left_message);
        return end();
    }
    // The fleet is gone.
    const bool gone = hired && !mercenary_fleet(m);
    if (m.story == 181 && gone && (new_day() || StoryEventFlags.flags[EV_SPACE_WAR_ENDED])) {
        // The fleet is gone, so open questions about it, the yearly request 1812 and the empire's
        // question 1814, are withdrawn.
        remove_story_message(1812);
        remove_story_message(1814);
        return end();
    }
    if (m.story == 182 && gone && new_day()) return end();
    if (m.story == 181) mercenary_181(m);
    if (m.story == 184) mercenary_184(m);
}

// The index must match the row's place in mercenaries: a row inserted there shifts every story
// after it.
void story_176(bool setup) { mercenary_story(mercenaries[0], setup); }
void story_177(bool setup) { mercenary_story(mercenaries[1], setup); }
void story_179(bool setup) { mercenary_story(mercenaries[2], setup); }
void story_181(bool setup) { mercenary_story(mercenaries[3], setup); }
void story_182(bool setup) { mercenary_story(mercenaries[4], setup); }
void story_184(bool setup) { mercenary_story(mercenaries[5], setup); }

// ---- 185, 187 to 189, 192: offers and demands -----------------------------------------------

void story_185(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(0, 0, 0);
        set_story_value(1859, e);
        post(1851, 60);
        alias_empire(1, e);
    }
    const int e = st_vGet(1859);
    if (answered(1851, 2)) {
        money(-1400);
        start_story_counter(1851, 100);
        // E's known planets are charted; of the free known planets, the five nearest to E's.
        constexpr int LIST = 10;
        int dist[LIST], planet[LIST];
        // The ten places start at 10000, compared with squared distances. A free planet more than
        // 100 units from each known planet of e therefore finds no place in the list.
        std::fill(std::begin(dist), std::end(dist), 10000);
        std::fill(std::begin(planet), std::end(planet), 0);
        for (int p = 1; p <= HanyBolygo; ++p) {
            BolygoTipus& b = Bolygok[p];
            if (b.pTulaj == e && b.pFelderites[player()] >= 0) {
                // The empire's known planets are charted in the same pass. The distances below ask
                // only whether a planet is known, so the order in which this happens does not
                // matter.
                b.pFelderites[player()] = 1;
                continue;
            }
            if (b.pTulaj != 0 || b.pFelderites[player()] < 0) continue;
            // If no known planet of e exists, d stays 20000, larger than any entry, and the planet
            // is passed over.
            int d = 20000;
            for (int q = 1; q <= HanyBolygo; ++q)
                if (Bolygok[q].pTulaj == e && Bolygok[q].pFelderites[player()] >= 0)
                    d = std::min(d, story_distance2(b.px, b.py, Bolygok[q].px, Bolygok[q].py));
            // The list is kept sorted by distance. The place is the first entry not smaller than
            // d, so a later planet goes before an equal one.
            int at = 0;
            while (at < LIST && dist[at] < d) ++at;
            if (at == LIST) continue;
            // Shifting runs from the end down, so no entry is overwritten before it has been
            // copied. The last one drops out.
            for (int k = LIST - 1; k > at; --k) dist[k] = dist[k - 1], planet[k] = planet[k - 1];
            dist[at] = d, planet[at] = p;
        }
        // Five of the up to ten collected planets are charted, the nearest first; unused places
        // hold 0 and are skipped.
        for (int k = 0, n = 0; k < LIST && n < 5; ++k)
            if (planet[k]) Bolygok[planet[k]].pFelderites[player()] = 1, ++n;
        // The lab lent with the deal is given back only by answer 3 to the later demand.
        ++StoryAdat.ExtraLabs[0];
    }
    if (answered(1851, 3) || expired(1851)) return end();
    // After 100 days the empire asks for its lab, provided it still exists.
    if (counter_stopped(1851) && BirodalomEl[e]) {
        post(1852, 100);
        alias_empire(1, e);
        set_message_type(e);
    }
    if (answered(1852, 2) || expired(1852)) {
        // Keeping the lab costs 9 points with the empire, and so does not answering.
        relation(e, -9);
        return end();
    }
    if (answered(1852, 3)) {
        --StoryAdat.ExtraLabs[0];
        end();
    }
}

void training_bonus(int sign)
{
    // Sign 1 grants the training and -1 takes it back. As both use the same numbers, the bonuses
    // return to where they were.
    StoryAdat.PermanentDamageBonus += sign * 10;
    StoryAdat.PermanentHitBonus += sign * 15;
    StoryAdat.GroundDamageBonus += sign * 20;
}

void story_187(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(0, 0, 0);
        RND_CHECK(e, 6407, "bir");
        post(1871, 60);
        alias_empire(1, e);
    }
    if (answered(1871, 2)) {
        money(-3500);
        training_bonus(1);
        start_story_counter(1872, 180);
    }
    if (answered(1871, 3) || expired(1871)) return end();
    if (counter_stopped(1872)) {
        // Value 1879 is 1 when the player chose to pay without being asked. The next 180 days
        // start in either case.
        if (st_vGet(1879))
            money(-3500);
        else
            post(1872, 60);
        start_story_counter(1872, 180);
    }
    if (answered(1872, 2) || answered(1872, 4)) {
        money(-3500);
        if (answered(1872, 4)) set_story_value(1879, 1);
    }
    if (answered(1872, 3) || expired(1872)) {
        if (expired(1872)) post(1873);
        // The training ends with the payments. Message 1873 comes only when the player did not
        // answer at all.
        training_bonus(-1);
        end();
    }
}

// 188: the demand comes again after 40 to 100 days, unless the draw lets it drop.
void demand_again(int drop_below)
{
    // The demand is dropped when the draw is below the limit: 4 cases in 10 after an answer, where
    // the limit is 5, and 2 in 10 after silence, where it is 3. Otherwise it returns after 40, 50
    // and so on up to 100 days.
    if (draw(1, 10) < drop_below) return end();
    start_story_counter(1881, draw(4, 10) * 10);
}

void story_188(bool setup)
{
    if (setup) post(1881, 60);
    if (answered(1881, 3) || answered(1881, 6)) {
        money(-20000);
        return end();
    }
    if (answered(1881, 5) || answered(1881, 7)) return demand_again(5);
    if (expired(1881)) return demand_again(3);
    // The second demand is more than twice as high, 45000 instead of 20000.
    if (counter_stopped(1881)) post(1882, 60);
    if (answered(1882, 2) || answered(1882, 6)) {
        money(-45000);
        start_story_counter(1885, 30);
    }
    // The answers set different clocks: 1883 leads to a last demand, 1884 straight to the threat
    // being decided. Silence shortens the wait to 10 days.
    if (answered(1882, 3)) start_story_counter(1883, 20);
    if (answered(1882, 5)) start_story_counter(1884, 30);
    if (expired(1882)) start_story_counter(1884, 10);
    if (counter_stopped(1883)) post(1884, 60);
    if (answered(1884, 2)) {
        money(-45000);
        start_story_counter(1885, 20);
    }
    if (answered(1884, 3)) start_story_counter(1884, 20);
    if (expired(1884)) start_story_counter(1884, 10);
    if (counter_stopped(1884)) {
        // Half of the threats come to nothing and end with message 1886. In the other half the
        // blow follows 25 days later.
        if (draw(1, 10) <= 5) {
            post(1886);
            return end();
        }
        post(1887);
        start_story_counter(1886, 25);
    }
    if (counter_stopped(1885)) {
        post(1885);
        return end();
    }
    if (counter_stopped(1886)) {
        const bool worse = draw(1, 10) <= 5;
        post(worse ? 1889 : 1888);
        // The worse outcome costs 8 points of morale and the milder one 6, on all planets, and
        // each has its own message.
        raise_global_morale(worse ? -8 : -6);
        end();
    }
}

// The player is replaced by the next of the eight empires: 3 becomes 4 and 8 wraps round to 1.
// Other numbers pass unchanged.
int other_than_player(int e) { return e == player() ? e % 8 + 1 : e; }

void story_189(bool setup)
{
    if (setup) {
        post(1891, 60);
        const int a = other_than_player(draw(1, 8));
        set_story_value(1898, a);
        // The two draws are independent, so both may name the same empire, but neither names the
        // player.
        const int b = other_than_player(draw(1, 8));
        set_story_value(1899, b);
        alias_empire(1, a);
        alias_empire(2, player());
    }
    if (StoryEventFlags.flags[EV_MESSAGE_VIEWED] && StoryEventFlags.MessageId == 1891) {
        start_story_counter(1891, 200);
        start_story_counter(1892, 40);
    }
    if (expired(1891)) {
        post(1899);
        start_story_counter(1891, 10);
    }
}

void story_192(bool setup)
{
    if (setup) {
        if (st_vGet(1921) == 0) return end_without_record();
        post(8130);
        start_story_counter(8131, 360);
        // The discount is switched on once here and off once after 360 days. The story must not
        // end in between, or the prices would stay changed.
        switch_story_price_discount(true);
    }
    if (counter_stopped(8131)) {
        switch_story_price_discount(false);
        post(8131);
        end();
    }
}

// ---- 186, 199 ------------------------------------------------------------------------------

void story_186(bool setup)
{
    if (setup) {
        const int e = pick_random_known_other_empire(0, 0, 0);
        post(1861, 60);
        alias_empire(2, e);
        set_story_value(1869, e);
        set_story_value(1868, 0);
    }
    if (answered(1861, 2)) {
        money(-2000);
        start_story_counter(1862, 180);
    }
    if (answered(1861, 3) || expired(1861)) return end();
    if (counter_stopped(1862)) {
        // Six periods at most.
        increment_story_value(1868);
        // The counter starts again after each of the first five stops, so the request comes six
        // times, 180 days apart.
        if (st_vGet(1868) < 6) start_story_counter(1862, 180);
        post(1862, 60);
    }
    if (answered(1862, 2)) money(-2000);
    if (answered(1862, 3)) {
        // Refusing stops the counter as well; it would otherwise run on after the story has ended.
        stop_story_counter(1862);
        return end();
    }
    if (expired(1862)) {
        post(1863);
        end();
    }
}

void story_199(bool setup)
{
    if (setup) set_story_value(1991, 0);
    if (special_event_matches(24, player(), 0, 0)) {
        if (CAMP != 1) video(1991);
        if (st_vGet(1991) == 3) end();
    }
}

// ---- shared by the stories below ------------------------------------------------------------------

// The point `distance` from (x, y) on the line to (tx, ty) (a negative distance: away from it);
// the line's length comes from the whole-number differences.
void step_towards(float x, float y, float tx, float ty, int distance, float& ox, float& oy)
{
    const int dx = static_cast<int>(tx - x), dy = static_cast<int>(ty - y);
    const double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // The start point is the answer for a line of length 0, which also avoids dividing by it. From
    // (0, 0) to (30, 40) the length is 50, so distance 25 gives (15, 20) and -25 gives (-15, -20).
    ox = x, oy = y;
    if (len <= 0) return;
    ox = static_cast<float>(x + dx * distance / len);
    oy = static_cast<float>(y + dy * distance / len);
}

bool fleet_radar_event(int32_t id)
{
    const int f = st_fSearch(id, 1);
    // f is tested too, so a fleet that no longer exists, searched as 0, cannot match an empty
    // event field.
    return StoryEventFlags.flags[EV_FLEET_IN_RADAR] && f && StoryEventFlags.RadarEventFleet == f;
}
bool fleet_exists(int32_t id) { return st_fSearch(id, 1) != 0; }
void order_to_point(int32_t id, float x, float y)
{
    if (const int f = st_fSearch(id, 1)) order_fleet_move(f, MOVE_GO, TARGET_POINT, x, y);
}
void order_to_planet(int f, int planet)
{
    // Takes a fleet index and lets 0 pass without an order, so the result of a creation can be
    // handed in directly.
    if (f && fleet_in_use(f)) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
}
int truncated_distance2(const FleetRecord& a, float x, float y)
{
    // Each coordinate is cut to a whole number before subtracting: 10.9 and 8.1 are 2 apart.
    const int dx = static_cast<int>(a.fX) - static_cast<int>(x), dy = static_cast<int>(a.fY) - static_cast<int>(y);
    return dx * dx + dy * dy;
}
// The story code of the fleet's ship or unit design (0: an ordinary design).
int32_t design_code(int owner, int design)
{
    // The code is the same whoever owns the design, while the design number is valid only in its
    // owner's table. This lets stories move ships between empires.
    const TervTipus* d = design_record(owner, design);
    return d && d->tStoryId > 0 ? d->tStoryId : 0;
}
bool diplomacy_answer(int32_t special)
{
    return StoryEventFlags.flags[EV_DIPLOMACY_ANSWER] && StoryEventFlags.DiplomacySpecialId == special;
}
// Special event 25 for a design of the story's family (data word 1 the fleet, 2 its design).
bool family_design_ordered(int32_t story) { return special(25) && own_design_of_family(special_data(1), special_data(2), story); }

// ---- 108, 124: traders chased by pirates ------------------------------------------------------

// The player's fleet nearest to the point by whole-number differences (the first wins ties).
int nearest_player_fleet(float x, float y, int* distance2)
{
    // With no fleet of the player both the result and the distance are 0, so the result has to be
    // tested before the distance means anything.
    int best = 0, best_d = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
        const int d = truncated_distance2(Flottak[f], x, y);
        if (!best || d < best_d) best = f, best_d = d;
    }
    *distance2 = best_d;
    return best;
}

// The amount is in thousands: 12 pays 12000 and the message shows 12.
void pay_rescue(int message, int amount)
{
    post(message);
    money(amount * 1000);
    set_message_alias_number(1, amount);
}

void story_108(bool setup)
{
    // The release of the trader is put off to the end, because it changes the id by which the
    // branches below look the fleet up.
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
            // The course leads through a point up to 20 units off the planet and goes 300 units
            // along that line, so the trader passes the planet instead of stopping at it.
            step_towards(Flottak[t].fX, Flottak[t].fY, ax, ay, 300, x, y);
            order_fleet_move(t, MOVE_GO, TARGET_POINT, x, y);
        }
        // The placement is copied, because creating the pirate fleet below may overwrite the
        // global record with its own.
        const StoryFleetPlacementRecord at = StoryFleetPlacement;
        // The pirates start 35 to 55 units further out than the trader and within 25 degrees of
        // its direction, so they come from behind it.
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
        set_story_flag(1081);
        set_fleet_always_visible(1081);
        set_fleet_blinking(1081, 1);
    }
    if (fleet_arrived_at_fleet_matches(1082, 1081)) {
        // The pirates caught the trader: the chase stops, a fleet of the player close by may step in.
        clear_story_flag(1081);
        // The pirates wait 35 days before they attack, which gives the player time to send help.
        start_story_counter(1089, 35);
        const int pirates = st_fSearch(1082, 1);
        for (int f : {pirates, st_fSearch(1081, 1)})
            if (f) order_fleet_move(f, MOVE_STAND, TARGET_POINT, 0, 0);
        int d2 = 0;
        const int own = pirates ? nearest_player_fleet(Flottak[pirates].fX, Flottak[pirates].fY, &d2) : 0;
        // Squared distance below 50 means about 7 units: such a fleet attacks the pirates at once,
        // without an order from the player.
        if (own && d2 < 50) order_fleet_move(own, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(pirates), 0);
    } else if (war_ended_with(1081) && war_ended_with(1082)) {
        released = true;
        if (fleet_exists(1081) && space_war_slot_of_empire(player())) {
            relation(9, 8);
            // The reward grows with the empire's level: level 3 and a draw of 7 give 4 * 3 + 7 =
            // 19 thousand.
            pay_rescue(1082, draw(0, 10) + 4 * empire_level_by_planets());
        } else {
            set_fleet_wandering(1082);
            relation(9, -6);
        }
        end();
    } else if (war_ended_with(1082) && !fleet_exists(1082) && space_war_slot_of_empire(player())) {
        if (fleet_exists(1081)) {
            // The player beat the pirates without the trader in the battle. That is worth more,
            // both in relation and in money: 5 thousand per level instead of 4.
            relation(9, 12);
            pay_rescue(1083, 5 * empire_level_by_planets() + draw(0, 10));
        } else {
            relation(9, -2);
        }
        released = true;
        end();
    }
    // The story flag is set while the chase lasts and cleared when the trader is caught. Until
    // then idle pirates get their order again each day.
    if (new_day() && get_story_flag(1081) && is_fleet_idle(1082)) attack_fleet_with_story_fleet(1082, 1081);
    // Released after the ending reaction of the same pass.
    if (released) release_trader(1081, own_planet(), true);
    if (counter_stopped(1089)) attack_fleet_with_story_fleet(1082, 1081);
    if (arrived_anywhere(1082)) {
        // Pirates that reach a planet have escaped; they vanish and the player loses 2 points with
        // empire 9.
        delete_story_fleet(1082);
        relation(9, -2);
        end();
    }
}

// The pirates go for the player's fleet nearest to them; with none left they wander off.
void hunt_124(bool checked)
{
    const int f = st_fSearch(1241, 1);
    // Directly after the sighting the pirates have to exist, so their absence is an error. In the
    // daily and after-battle calls it is simply the end of the matter.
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

void story_124(bool setup)
{
    bool released = false;
    if (setup) {
        const int e = pick_random_hostile_empire(0);
        // Without a hostile empire nobody can have sent the pirates, and the story gives up before
        // any fleet is made.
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
        // The point moves outwards one unit at a time along the trader's line, at most 99 steps,
        // until it lies outside the player's radar. If all of them are seen, the check below fails
        // and no pirates are created.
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
        // The player has 480 days to find either fleet.
        start_story_counter(1249, 480);
    }
    const int e = st_vGet(1241);
    if (counter_stopped(1249)) {
        clear_fleet_always_visible(1242);
        clear_fleet_always_visible(1241);
        set_fleet_friendly(1242, 0);
        // Nobody found them in time: the pirates go, and the trader is released at the end of this
        // call.
        delete_story_fleet(1241);
        released = true;
        end();
    }
    // If both sightings could hold, the trader's counts, so one message is posted.
    const bool trader_seen = fleet_radar_event(1242), pirates_seen = !trader_seen && fleet_radar_event(1241);
    if (trader_seen || pirates_seen) {
        stop_story_counter(1249);
        // The other fleet stops reporting, as its discovery would bring nothing new.
        set_fleet_report_on_discovery(trader_seen ? 1241 : 1242, 0);
        clear_fleet_always_visible(1242);
        set_fleet_friendly(1242, 0);
        released = true;
        hunt_124(true);
        post(trader_seen ? 1242 : 1243);
        set_message_type(e);
        alias_empire(1, e);
        // From now on the daily check keeps the pirates on the player's nearest fleet, or ends the
        // story when they are gone.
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
        // The trader heads for a planet of the empire behind the attack, or for one of the
        // player's if that empire has none left. The release comes last, since afterwards id 1242
        // no longer finds the fleet.
        int p = st_bSearch(-e, 1);
        if (!p) p = own_planet();
        release_trader(1242, p, true);
    }
}

// ---- 132, 133: planets with buildings, whose position can be bought ---------------------------

// The planet's blurred position as one text in alias 2 (reading, y and x drawn in that order).
void alias_position_line(int p)
{
    // The draws are made in a fixed order, which differs from the order in the text, where a and b
    // belong to the first two numbers and c with d to the third.
    const int c = draw(0, 600), d = draw(0, 99), b = draw(0, 99), a = draw(0, 99);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f, %.2f, %.2f", static_cast<double>(Bolygok[p].px) + 300 + a / 100.0,
                  static_cast<double>(Bolygok[p].py) + 300 + b / 100.0, c + d / 100.0);
    set_message_alias_text(2, buf);
}

void buy_position(int32_t planet_id, int price)
{
    money(-price);
    add_planet_info_string(planet_id, -1);
    // The buyer is told when the planet is discovered, and the info added here marks it until
    // then.
    set_planet_report_on_discovery(planet_id, 1);
}

void story_132(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        RND_CHECK(p, 1901, "b");
        st_bAddNewAzonosito(p, 1321);
        place_story_buildings(1321);
        post(1321, 30);
        alias_planet(1, p);
        alias_position_line(p);
        // Value 1329 is 1 while the offer is unanswered, so that the message is removed only when
        // there is one to remove.
        set_story_value(1329, 1);
    }
    if (answered(1321, 2)) {
        buy_position(1321, 1000);
        set_story_value(1329, 0);
    }
    if (answered(1321, 3) || expired(1321)) return end();
    if (new_day() && owned(1321)) {
        if (st_vGet(1329)) remove_messages_with_id(1321);
        return end();
    }
    if (planet_radar_event(1321) || player_fleet_arrived_at(1321)) {
        // The planet was found by radar or by a fleet. Message 1322 is for a planet still free; in
        // either case the search is over.
        if (!owned(1321)) post(1322);
        end();
    }
}

// A rival's colony fleet turns home and is a story fleet no more.
void rival_goes_home(int32_t fleet)
{
    if (!fleet_exists(fleet)) return;
    // A rival's home planet was marked with the fleet's own id by send_rival, so the same number
    // names both fleet and destination. The id is removed after the order, which needs it.
    move_story_fleet_to_planet(fleet, fleet);
    clear_fleet_story_id(fleet);
}

void send_rival(int e, int32_t id, int cruisers, int tanks)
{
    // The home planet gets the fleet's id first, because both the starting place and a later
    // return are looked up through it.
    st_bAddNewAzonosito(st_bSearch(-e, 0), id);
    create_story_fleet(text(id).c_str(), e, id, 0.05f, -st_bSearch(id, 0), 0);
    add_units_to_story_fleet(id, 4, 1);
    add_units_to_story_fleet(id, 3, cruisers);
    add_tanks_to_story_fleet(id, 1, tanks);
    move_story_fleet_to_planet(id, 1331);
}

void story_133(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        RND_CHECK(p, 1981, "b");
        st_bAddNewAzonosito(p, 1331);
        const int e1 = pick_random_other_empire(0, 0, 0);
        const int e2 = pick_random_other_empire(e1, 0, 0);
        // Two rivals are needed; the second is picked with the first passed along.
        RND_CHECK(e1 && e2, 1987, "bir1 && bir2");
        set_story_value(1331, e1);
        set_story_value(1332, e2);
        post(1331, 30);
        alias_planet(1, p);
        alias_position_line(p);
        place_story_buildings(1331);
        set_story_value(1339, 1);
        set_story_value(1338, 0);
    }
    if (answered(1331, 2)) {
        buy_position(1331, 3000);
        const int d1 = draw(260, 318);
        const int d2 = draw(240, 344);
        // The cheaper answer lets both rivals set out, after 260 to 318 and after 240 to 344 days,
        // so either may be first.
        start_story_counter(1331, d1);
        start_story_counter(1332, d2);
        set_story_value(1339, 0);
    }
    if (answered(1331, 3)) {
        // The dearer answer keeps the rivals at home.
        buy_position(1331, 6000);
        start_story_counter(1339, 20);
        set_story_value(1339, 0);
    }
    if (answered(1331, 4) || expired(1331)) return end();
    if (counter_stopped(1331)) send_rival(st_vGet(1331), 1332, 3, 3);
    if (counter_stopped(1332)) send_rival(st_vGet(1332), 1333, 4, 4);
    const bool second = arrived_anywhere(1333);
    if (second || arrived_anywhere(1332)) {
        // The numbers are shifted by one: fleet 1332 belongs to the empire in value 1331 and fleet
        // 1333 to the one in value 1332. If both have arrived, 1333 is served.
        const int32_t fleet = second ? 1333 : 1332;
        // The rival founds its colony only on a planet still free; otherwise it turns back home.
        if (owned(1331)) {
            move_story_fleet_to_planet(fleet, fleet);
        } else {
            give_planet_colony(st_bSearch(1331, 0), st_vGet(second ? 1332 : 1331), 0);
            delete_story_fleet(fleet);
        }
    }
    if (new_day() && owned(1331)) {
        // With the planet settled, by whomever, rivals still on their way go home and become
        // ordinary fleets before the story ends.
        rival_goes_home(1332);
        rival_goes_home(1333);
        if (st_vGet(1339) == 1) remove_messages_with_id(1331);
        return end();
    }
    if ((planet_radar_event(1331) || player_fleet_arrived_at(1331)) && st_vGet(1338) == 0) {
        const int p = st_bSearch(1331, 0);
        if (!owned(1331))
            post(1332);
        else if (Bolygok[p].pTulaj != player())
            post(1333);
        BolygoInfoRemove(p, -1331, false);
        // The first sight of the planet is reported once, whether it came by radar or by a fleet,
        // and the bought info is taken off it.
        set_story_value(1338, 1);
    }
    // The search is repeated as a condition of its own, so that a planet not found, which is 0,
    // cannot make the event match.
    if (special_event_matches(10, player(), st_bSearch(1331, 1), 0) && st_bSearch(1331, 1)) {
        rival_goes_home(1332);
        rival_goes_home(1333);
        end();
    }
}

// ---- 136: the pirates know of an undiscovered planet ---------------------------------------------

void pirates_leave(int relation_change)
{
    // With 0 the relation is left alone; the pirates wander off in any case. The callers end the
    // story themselves.
    if (relation_change) relation(10, relation_change);
    set_fleet_wandering(1362);
}

void story_136(bool setup)
{
    if (setup) {
        st_bAddNewAzonosito(find_nearest_unknown_story_planet(), 1361);
        const int f = create_story_fleet(text(1362).c_str(), 10, 1362, 0.07f, 1, 0);
        const StoryFleetPlacementRecord at = StoryFleetPlacement;
        st_bAddNewAzonosito(at.planet, 1362);
        if (f && story_planet_ok(at.planet)) {
            float x = 0, y = 0;
            // The pirates wait 25 units from the planet at which they appeared, on the side they
            // came from.
            step_towards(Bolygok[at.planet].px, Bolygok[at.planet].py, static_cast<float>(at.x),
                         static_cast<float>(at.y), 25, x, y);
            order_fleet_move(f, MOVE_GO, TARGET_POINT, x, y);
        }
        set_fleet_report_on_discovery(1362, 1);
        // If the player does not sight them within 600 days, they leave.
        start_story_counter(1364, 600);
    }
    if (counter_stopped(1364)) {
        pirates_leave(0);
        return end();
    }
    if (fleet_radar_event(1362)) {
        stop_story_counter(1364);
        // Value 1360 tells the first sighting, which brings the offer, from a later one, which
        // starts a limit of 30 days.
        if (st_vGet(1360) == 1) {
            start_story_counter(1361, 30);
        } else {
            post(1361, 120);
            alias_planet(1, st_bSearch(1361, 0));
            set_story_value(1360, 1);
        }
    }
    if (answered(1361, 2)) {
        // The pirates lead the way to the planet.
        add_planet_info_string(1361, -1);
        const int dy = draw(-10, 10);
        const int dx = draw(-10, 10);
        const int p = st_bSearch(1361, 0);
        // The pirates stop up to 10 units from the planet in each direction, not at the planet
        // itself.
        order_to_point(1362, Bolygok[p].px + static_cast<float>(dx), Bolygok[p].py + static_cast<float>(dy));
    }
    if (answered(1361, 3)) {
        pirates_leave(0);
        return end();
    }
    if (expired(1361)) {
        pirates_leave(-1);
        return end();
    }
    if (player_fleet_arrived_at(1361)) {
        stop_story_counter(1361);
        // The visit stops the limit of 30 days and starts a search of 14, whose result comes when
        // counter 1362 stops.
        start_story_counter(1362, 14);
        BolygoInfoRemove(st_bSearch(1361, 0), -1361, false);
    }
    if (war_ended_with(1362) && space_war_slot_of_empire(player())) {
        const bool pirates_won = space_war_won_by_story_fleet(1362);
        if (st_vGet(1366) >= 1 && pirates_won) {
            relation(10, -10);
            money(5000);
            post(1366);
        } else if (pirates_won || st_vGet(1366) >= 1) {
            relation(10, -5);
            post(1368);
            set_fleet_wandering(1362);
        } else {
            relation(10, -5);
            post(1369);
        }
        return end();
    }
    if (counter_stopped(1361)) {
        post(1367);
        pirates_leave(0);
        return end();
    }
    if (counter_stopped(1362)) {
        // One search in ten finds nothing. Otherwise the player gets a technology, if one is left,
        // and one of two messages drawn evenly.
        if (draw(1, 10) == 1) {
            post(1363);
            pirates_leave(0);
            return end();
        }
        const int t = pick_random_technology(player(), 0);
        if (t) set_technology_state(t, STATE_DEVELOPED, player());
        post(draw(0, 1) == 1 ? 1362 : 1363);
    }
    if (answered(1362, 2) || answered(1362, 3)) {
        set_story_value(1366, 2);
        pirates_leave(-7);
        return end();
    }
    if (answered(1362, 4)) {
        pirates_leave(9);
        // This flag outlives the story: pirate_hunt reads it, and story 147 then posts its other
        // message.
        set_story_flag(1361);
        return end();
    }
    // The pirates' price for keeping quiet about the gift.
    const struct {
        // Each row is one answer to message 1363, with the change in relation to empire 10 and the
        // money received. After any of them the pirates leave and the story ends.
        int answer, relation, money;
    } deals[] = {{2, -7, 25000}, {5, -10, 30000}, {6, -17, 50000}, {4, 9, 0}};
    for (const auto& d : deals)
        if (answered(1363, d.answer)) {
            relation(10, d.relation);
            if (d.money) money(d.money);
            set_fleet_wandering(1362);
            return end();
        }
}

// ---- 138: shape changers offer to serve as spies --------------------------------------------------

constexpr int SHAPE_CHANGERS = 14;

// A status above 0 is needed, so records of lost agents are not counted.
bool living_shape_changer(const KemTipus& s) { return s.sFaj == SHAPE_CHANGERS && s.sStatusz > 0; }
int shape_changer_count()
{
    const int e = player();
    if (e < 1 || e > 8) return 0;
    int n = 0;
    // The loop is limited by the size of the spy table as well as by the count, and it includes
    // slot 0.
    for (int i = 0; i <= std::min(spy_slot_count[e], SPY_SLOTS); ++i) n += living_shape_changer(spy_table[e][i]);
    return n;
}

// A name that none of the player's living shape changers carries (after 30 draws the last).
const char* shape_changer_name()
{
    static const char* const names[] = {"Quiro", "Tesma", "Shape", "Shift", "Swift", "Changer", "Alter"};
    const int e = player();
    int i = 0;
    // Thirty draws at most, so the loop ends even when all seven names are in use; a name may then
    // occur twice.
    for (int attempt = 0; attempt < 30; ++attempt) {
        i = draw(0, 6);
        bool taken = false;
        for (int s = 0; e >= 1 && e <= 8 && s <= std::min(spy_slot_count[e], SPY_SLOTS); ++s)
            taken = taken || (living_shape_changer(spy_table[e][s]) && std::strcmp(spy_table[e][s].sNev, names[i]) == 0);
        if (!taken) break;
    }
    return names[i];
}

void enlist_shape_changers()
{
    // The aim is two living agents: with one alive, one more comes, limited to the number offered
    // in value 1383. After the first visit value 1384 overrides this with two, whatever the count.
    int k = 2 - std::min(2, shape_changer_count());
    k = std::min(k, static_cast<int>(st_vGet(1383)));
    if (st_vGet(1384)) {
        set_story_value(1384, 0);
        k = 2;
    }
    for (int n = 0; n < k; ++n) {
        // The name is chosen inside the loop, so the second agent sees the name the first one has
        // just received.
        const char* name = shape_changer_name();
        const int s = recruit_spy(player());
        // Without a free place the agent is left out and the loop goes on.
        if (s <= 0) continue;
        // The record starts with zeros and is copied over the whole slot at the end, so nothing of
        // an earlier agent remains in it.
        KemTipus r{};
        r.sStatusz = 1;
        r.sFaj = SHAPE_CHANGERS;
        r.sKep = 4;
        r.sKuldetes = 4;
        r.sCelFaj = 3;
        r.sIdo = 1000;
        const uint8_t skills[5] = {0, 5, 2, 6, 1};
        std::copy(std::begin(skills), std::end(skills), r.sTudas);
        r.sRang = 2;
        std::snprintf(r.sNev, sizeof r.sNev, "%s", name);
        r.sUjonnanJelentkezett = 1;
        // The experience lies between the thresholds around the rank: rank 2 draws from entry 1 to
        // entry 2. This draw uses channel 4, not the stories' channel 5.
        r.sXP = RANDOM_RANGE_LOGGED(4, spy_level_xp[r.sRang - 1], spy_level_xp[r.sRang]);
        spy_table[player()][s] = r;
        DispatchGuard = 1;
        add_spy_report(2, s, 0, 0, 0, 0, 0, 0, 0);
        DispatchGuard = 0;
    }
}

void story_138(bool setup)
{
    if (setup) {
        const int p = find_nearest_unknown_story_planet();
        st_bAddNewAzonosito(p, 1381);
        post(1381);
        alias_planet(1, p);
        add_planet_info_string(1381, -1);
        // Value 1381 is 1 until the first visit and 1382 is 1 while an offer waits for its answer.
        // Value 1384 forces two agents and 1383 holds the number offered.
        set_story_value(1381, 1);
        // The other empires lose what they knew of the planet, so the player is the one who can
        // find it. It is revealed to all when the story ends.
        for (int e = 1; e <= 18; ++e)
            if (e != player()) Bolygok[p].pFelderites[e] = -1;
        set_story_value(1382, 0);
    }
    if (new_day() && owned(1381)) {
        reveal_planet_to_all(1381);
        return end();
    }
    // A visit counts only if no offer is open and the 7-day pause after a refusal of the planet is
    // over. The fleets may come back later for replacements, as the story goes on.
    if (player_fleet_arrived_at(1381) && st_vGet(1382) == 0 && story_counter_days_left(1381) == 0) {
        story_log("Enlisting shape changers");
        bool forced = false;
        if (st_vGet(1381)) {
            // The first visit: the planet takes their name and two always come.
            set_story_value(1381, 0);
            set_story_value(1384, 1);
            const int p = st_bSearch(1381, 0);
            BolygoInfoRemove(p, -1381, false);
            std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "%s", text(1381).c_str());
            forced = true;
            story_log("2 forced");
        }
        const int n = shape_changer_count();
        story_log("Found %d of 'em", n);
        // One living agent gives an offer of one, none gives two, and with two or more the planet
        // has nobody to send, which starts the pause.
        const int k = std::max(0, 2 - n);
        story_log("Enlist %d", k);
        if (k == 2 || forced) {
            post(1382);
            set_story_value(1382, 1);
        } else if (k == 1) {
            post(1383);
            set_story_value(1382, 1);
        } else {
            post(1384);
            start_story_counter(1381, 7);
        }
        set_story_value(1383, k);
    }
    if (answered(1382, 3) || answered(1383, 3)) set_story_value(1382, 0);
    if (answered(1382, 2) || answered(1383, 2)) {
        set_story_value(1382, 0);
        enlist_shape_changers();
    }
}

// ---- 145: the traders sell a seized planet -------------------------------------------------------

void story_145(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(0, 0, 0);
        set_story_value(1459, e);
        const int p = st_bSearch(-e, 0);
        st_bAddNewAzonosito(p, 1451);
        // The planet passes to the traders at once; the player hears of the sale 30 days later.
        SetBolygoTulaj(p, 9, -1);
        start_story_counter(1451, 30);
    }
    const int e = st_vGet(1459);
    const int p = st_bSearch(1451, 1);
    if (counter_stopped(1451)) {
        post(1451);
        alias_planet(1, p);
        alias_empire(2, e);
    }
    // The answers: price, chance in tenths, days until the traders decide.
    const struct {
        // The price is taken when the player answers, whether or not the traders then agree.
        int answer, price, chance, days;
    } offers[] = {{2, 50000, 7, 15}, {3, 10000, 2, 15}, {4, 0, 0, 5}};
    for (const auto& o : offers)
        if (answered(1451, o.answer)) {
            if (o.price) money(-o.price);
            set_story_value(1451, o.chance);
            start_story_counter(1452, o.days);
        }
    if (expired(1451)) start_story_counter(1453, 7);
    if (counter_stopped(1452)) {
        // A chance of 7 wins for draws 1 to 7, so in 7 cases of 10, and a chance of 0 wins in
        // none.
        if (st_vGet(1451) < draw(1, 10)) {
            start_story_counter(1453, 15);
        } else {
            SetBolygoTulaj(p, player(), -1);
            relation(e, -10);
            post(1452);
            alias_planet(1, p);
            alias_empire(2, player());
            return end();
        }
    }
    // The sale failed or nobody answered: the old owner sends a fleet to take the planet back.
    if (counter_stopped(1453)) {
        create_story_fleet(text(1451).c_str(), e, 1451, 0.05f, 2, st_bSearch(-e, 0));
        move_story_fleet_to_planet(1451, 1451);
    }
    if (arrived_anywhere(1451)) {
        // The empire takes its planet back; the story stays.
        SetBolygoTulaj(p, e, -1);
        delete_story_fleet(1451);
    }
    if (war_ended_with(1451)) {
        if (!space_war_won_by_story_fleet(1451)) {
            // Beating that fleet gives the planet to the player after all, but costs 18 points
            // with the empire instead of the 10 of a purchase.
            SetBolygoTulaj(p, player(), -1);
            post(1453);
            relation(e, -18);
        }
        end();
    }
}

// ---- 147, 148: an empire asks for help against the pirates ---------------------------------------

struct PirateHunt {
    // Both stories run through pirate_hunt. All ids derive from id: the second planet is id + 1,
    // and the fleet, counter and diplomacy entry use id itself.
    int32_t story, id;   // id: 1471 or 1481, the base of the story's ids
    int32_t alt_message; // posted instead when story 136's flag is set (0: none)
    int days;
};
const PirateHunt pirate_hunts[] = {{147, 1471, 1479, 25}, {148, 1481, 0, 20}};

bool hunt_answered(const PirateHunt& h, int answer)
{
    // The other message has the same answer numbers, so the callers need not know which of the two
    // was posted.
    return answered(h.id, answer) || (h.alt_message && answered(h.alt_message, answer));
}

void pirate_hunt(const PirateHunt& h, bool setup)
{
    const int32_t value_e = h.story * 10 + 9;
    if (setup) {
        const int e = pick_random_other_empire(0, 0, 0);
        set_story_value(value_e, e);
        const int p1 = st_bSearch(-e, 0);
        st_bAddNewAzonosito(p1, h.id);
        int p2 = p1;
        // A second, different planet is drawn for, up to 100 times. An empire with a single planet
        // cannot give one, and the story ends before anything is posted.
        for (int i = 0; i < 100 && p2 == p1; ++i) p2 = st_bSearch(-e, 0);
        if (p2 == p1) return end();
        st_bAddNewAzonosito(p2, h.id + 1);
        const bool alt = h.alt_message && get_story_flag(1361);
        post(alt ? h.alt_message : h.id);
        int n = 1;
        // Story 147 names the empire twice, which shifts the planets to aliases 3 and 4; in 148
        // they are 2 and 3.
        alias_empire(n++, e);
        if (h.alt_message) alias_empire(n++, e);
        alias_planet(n++, p1);
        alias_planet(n, p2);
    }
    const int e = st_vGet(value_e);
    for (int answer : {2, 3})
        if (hunt_answered(h, answer)) {
            // Value 2 means that the fleet will come, 1 that the story ends when the counter
            // stops. The diplomacy answer below sets 0.
            set_story_value(h.id, answer == 2 ? 2 : 1);
            start_story_counter(h.id, h.days);
            add_story_diplomacy_special(h.id, e, -1);
        }
    if (expired(h.id) || (h.alt_message && expired(h.alt_message))) return end();
    if (counter_stopped(h.id)) {
        const int v = st_vGet(h.id);
        // Below 2 no fleet is sent. In story 147 a value of 0, left by the diplomacy answer, also
        // costs 6 points with empire 10.
        if (v < 2) {
            if (h.story == 147 && v == 0) relation(10, -6);
            return end();
        }
        create_story_fleet(text(h.id).c_str(), e, h.id, 0.05f, 2, st_bSearch(h.id, 0));
        move_story_fleet_to_planet(h.id, h.id + 1);
    }
    if (diplomacy_answer(h.id)) {
        relation(e, 10);
        set_story_value(h.id, 0);
    }
    if (war_ended_with(h.id) && space_war_slot_of_empire(player())) {
        const bool won = space_war_won_by_story_fleet(h.id);
        // The two stories judge the battle differently: 147 ends when the fleet did not win, while
        // 148 pays 100000 for that and punishes the opposite with 15 points.
        if (h.story == 147) {
            if (!won) {
                post(1472);
                end();
            }
        } else if (won) {
            post(1484);
            relation(e, -15);
        } else {
            post(1482);
            money(100000);
            end();
        }
    }
}

void story_147(bool setup) { pirate_hunt(pirate_hunts[0], setup); }
void story_148(bool setup) { pirate_hunt(pirate_hunts[1], setup); }

// ---- 178: the lent fleet ---------------------------------------------------------------------------

bool lent_design(int owner, int design) { return design_code(owner, design) / 10 == 178; }

// Any ship, or ground unit carried in a fleet, of a lent design, whoever holds it.
bool lent_units_exist()
{
    // Each ship is judged by its fleet's owner, because a design number means nothing without its
    // owner's table. Free entries and ships without a live fleet are passed over.
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.design != ENTRY_FREE && fleet_in_use(s.fleet) && lent_design(Flottak[s.fleet].fTulaj, s.design))
            return true;
    }
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        // A place above 0 is a fleet; units on planets are not looked at.
        if (u.kTerv != ENTRY_FREE && u.place > 0 && fleet_in_use(u.place) &&
            lent_design(Flottak[u.place].fTulaj, u.kTerv))
            return true;
    }
    return false;
}

// The lent fleet becomes the player's: its ships and units take the player's copies of their designs.
void hand_over_lent_fleet()
{
    const int f = st_fSearch(1781, 0);
    RND_CHECK(f, 5198, "f");
    const int owner = Flottak[f].fTulaj;
    // The design numbers belong to the old owner's table, so they are translated through the story
    // code before the fleet changes hands. Ordinary designs have code 0 and keep their number.
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == f)
            if (const int32_t code = design_code(owner, ShipList[i].design))
                ShipList[i].design = static_cast<int16_t>(give_story_design(player(), code, 3));
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].place == f)
            if (const int32_t code = design_code(owner, Tankok[i].kTerv))
                Tankok[i].kTerv = static_cast<int16_t>(give_story_design(player(), code, 3));
    Flottak[f].fTulaj = static_cast<decltype(Flottak[f].fTulaj)>(player());
    recount_fleet_totals();
    // The id goes, so from here on the loan is followed by its designs: the ships may be moved
    // into other fleets.
    clear_fleet_story_id(1781);
    // The loan lasts 1000 days, and counter 1782 brings the reminder 100 days before that.
    start_story_counter(1781, 1000);
    start_story_counter(1782, 900);
}

// The loan is over: every fleet of the player gives back the lent ships and units, each fleet
// into a new pirate fleet at its place, with transports for units that do not fit. True when
// anything was taken.
bool take_back_lent_fleet()
{
    bool took_any = false;
    const std::string lent_name = text(1781);
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
        int back = 0;
        auto target = [&] {
            // The pirate fleet is created when the first lent ship or unit is found, so fleets
            // without any stay untouched. Each of the player's fleets gets its own, placed where
            // that fleet is.
            if (!back) {
                back = create_story_fleet(lent_name.c_str(), 10, 0, 0, -1, 0);
                if (back) Flottak[back].fX = Flottak[f].fX, Flottak[back].fY = Flottak[f].fY;
            }
            return back;
        };
        // Units first: a fleet that loses its last ship goes, and its units with it.
        for (int i = 1; i <= TankokCount; ++i) {
            // The entry is copied, because deleting the units changes the list it stands in.
            const UnitEntry u = Tankok[i];
            if (u.kTerv == ENTRY_FREE || u.place != f || !lent_design(player(), u.kTerv) || !target()) continue;
            // The code has to be read before the unit is deleted; it finds the pirates' version of
            // the same design.
            const int32_t code = design_code(player(), u.kTerv);
            TankDelete(f, u.kTerv, u.count);
            TankNew(back, give_story_design(10, code, 3), u.count);
        }
        for (int i = 1; i <= ShipCount; ++i) {
            const ShipEntry s = ShipList[i];
            if (s.design == ENTRY_FREE || s.fleet != f || !lent_design(player(), s.design) || !target()) continue;
            const int32_t code = design_code(player(), s.design);
            remove_ship_entry(i);
            add_ship_entry(back, give_story_design(10, code, 3));
        }
        if (!back) continue;
        took_any = true;
        // The totals must be fresh before the next step compares units with capacity.
        recount_fleet_totals();
        const int transport = give_story_design(10, 1782, 3);
        // One transport is added for each unit too many: 12 units with room for 9 bring three.
        for (int n = Flottak[back].fGroundUnits - Flottak[back].fGroundCapacity; n > 0; --n)
            add_ship_entry(back, transport);
        // A fleet of the player that still bears the lent name gets the general one, and its
        // display flag is cleared.
        if (lent_name == Flottak[f].fNev) {
            Flottak[f].display_flags &= static_cast<uint8_t>(~fNeveLatszik);
            std::snprintf(Flottak[f].fNev, sizeof Flottak[f].fNev, "%s", fleet_word.c_str());
        }
        set_fleet_wandering(-back);
    }
    if (took_any) recount_fleet_totals();
    // The caller pays and thanks only if something really came back, so a loan lost in battle
    // earns nothing.
    return took_any;
}

void offer_178()
{
    set_story_value(1788, 0);
    // The attack is compared after division by 3, so the total has to reach 3003. If a condition
    // fails, the offer is tried again after 530 days.
    if (developed(8) && developed(148) && total_own_ship_attack() / 3 >= 1001)
        post(1781, 60);
    else
        start_story_counter(1789, 530);
}

void story_178(bool setup)
{
    bool done = false;
    if (setup || counter_stopped(1789)) offer_178();
    if (answered(1781, 6)) {
        money(-20000);
        const int f = create_story_fleet(text(1781).c_str(), 10, 1781, 0, 1, 0);
        order_to_planet(f, StoryFleetPlacement.planet);
        // Value 1789 is 1 while the fleet flies to the player, still owned by empire 10, and value
        // 1788 is 1 once it has been handed over.
        set_story_value(1789, 1);
    }
    if (answered(1781, 3) || answered(1781, 5) || answered(1781, 7) || expired(1781)) end();
    // Both states are read once here, so a handover further down does not make the battle checks
    // of the same call apply to it.
    const bool on_its_way = st_vGet(1789) != 0, players = st_vGet(1788) != 0;
    if (new_day() && on_its_way) {
        if (!fleet_exists(1781))
            end();
        else if (is_fleet_idle(1781))
            order_to_planet(st_fSearch(1781, 1), own_planet());
    }
    if (on_its_way && war_ended_with(1781)) {
        // Attacked before the handover, the fleet breaks the deal: what is left of it wanders off
        // and the story ends.
        if (fleet_exists(1781)) set_fleet_wandering(1781);
        end();
    }
    if (players && StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) {
        const int f = find_fleet_with_design(player(), 1781);
        if (!f) {
            end();
        } else if (space_war_slot_of_fleet(f)) {
            post(1782);
            // done makes the step at the end collect the lent ships, although the story has
            // already been ended here.
            done = true;
            end();
        }
    }
    if (players && StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED]) {
        const int f = find_fleet_with_design(player(), 1781);
        if (f && StoryEventFlags.GroundFleet == f) {
            // A landing by the lent fleet ends the loan as well, with its own message.
            post(1785);
            done = true;
        }
        end();
    }
    if (on_its_way && arrived_anywhere(1781)) {
        set_story_value(1789, 0);
        set_story_value(1788, 1);
        hand_over_lent_fleet();
    }
    if (counter_stopped(1782)) {
        if (lent_units_exist())
            post(1784);
        else
            end();
    }
    if (family_design_ordered(178)) {
        done = true;
        end();
    }
    const bool loan_over = counter_stopped(1781);
    // Collecting is tried only when the loan has a reason to end, since the call itself takes the
    // ships. The message and the 10000 belong to a loan that ran its full time.
    if ((done || loan_over) && take_back_lent_fleet() && loan_over) {
        post(1783);
        money(10000);
        end();
    }
}

// ---- 180: an improved copy of the best design -----------------------------------------------------

void story_180(bool setup)
{
    if (setup) {
        int best = 0, best_strength = 0;
        for (int i = 1; i <= ShipCount; ++i) {
            const ShipEntry& s = ShipList[i];
            if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj != player()) continue;
            const TervTipus* d = design_record(player(), s.design);
            // Only ordinary ship designs that the player has in use are compared; the strict test
            // keeps the first of equally strong ones.
            if (d && d->tTipus == 1 && d->tStoryId == 0 && d->tEro > best_strength) best = s.design, best_strength = d->tEro;
        }
        if (!best) return end_without_record();
        post(1801, 60);
        set_message_alias_text(1, design_record(player(), best)->tNev);
        set_story_value(1801, 0);
        // The design is stored now, because the answer comes later and the player's fleets may
        // have changed by then.
        set_story_value(1802, best);
    }
    if (answered(1801, 2) || answered(1801, 4)) {
        const int from = st_vGet(1802);
        // Without the story design in the data the copy would overwrite an ordinary design.
        const int s = give_story_design(player(), 1801, 0);
        if (s > 0) copy_design(player(), from, s);
        if (TervTipus* d = s > 0 ? design_record(player(), s) : nullptr) {
            // These fields are set after the copy, which would otherwise carry over those of the
            // ordinary design.
            d->tStoryId = 1801;
            d->tLathato = 0;
            d->tNemLehetModositani = 1;
            std::snprintf(d->tNev, sizeof d->tNev, "%s", text(1801).c_str());
        }
        for (int i = 1; s > 0 && i <= ShipCount; ++i) {
            const ShipEntry e = ShipList[i];
            if (e.design != from || !fleet_in_use(e.fleet) || Flottak[e.fleet].fTulaj != player()) continue;
            // The fleet's totals lose the old design and gain the new one around the exchange. The
            // break limits the improvement to a single ship.
            update_fleet_totals(e.fleet, from, -1);
            ShipList[i].design = static_cast<int16_t>(s);
            update_fleet_totals(e.fleet, s, 1);
            break;
        }
        set_story_value(1801, 1);
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_STARTING] && st_vGet(1801)) {
        const int f = find_fleet_with_design(player(), 1801);
        // The improved ship is gone, which is noticed when the next battle starts.
        if (!f) return end();
        if (space_war_start_has_fleet(f)) StoryAdat.BattleHitBonus += 30;
    }
    if (family_design_ordered(180)) {
        // Copying it makes the design an ordinary one.
        const int s = give_story_design(player(), 1801, 0);
        if (TervTipus* d = s > 0 ? design_record(player(), s) : nullptr) {
            std::snprintf(d->tNev, sizeof d->tNev, "%s", invention_name(d->tAlapTalalmany).c_str());
            // Without the story code the design is no longer found by this story, so the hit bonus
            // ends, while the ships built to it stay.
            d->tStoryId = 0;
            d->tLathato = 1;
            d->tNemLehetModositani = 0;
        }
        return end();
    }
    if (answered(1801, 5) || expired(1801)) end();
}

// ---- 190: the passing fleet ---------------------------------------------------------------------

// The far end of the passing fleet's way, clipped to the square -300..300 around the map's centre.
void clip_to_map(float px, float py, float& tx, float& ty)
{
    // eps keeps the division away from zero for a line parallel to a border. Each side is cut in
    // turn with the point as it stands: from (0, 0) to (400, 100) the right border gives x = 300
    // and y close to 75.
    constexpr double eps = 0.0001;
    double x = tx, y = ty;
    if (x < -300) y = py + (-px - 300) / (x - px + eps) * (y - py), x = -300;
    if (x > 300) y = py + (300 - px) / (x - px + eps) * (y - py), x = 300;
    if (y < -300) x = px + (-py - 300) / (y - py + eps) * (x - px), y = -300;
    if (y > 300) x = px + (300 - py) / (y - py + eps) * (x - px), y = 300;
    tx = static_cast<float>(x), ty = static_cast<float>(y);
}

void story_190(bool setup)
{
    if (setup) {
        const int e = pick_random_known_other_empire(5, 0, 0);
        set_story_value(1909, e);
        const int h = own_planet();
        float cx = 0, cy = 0;
        get_empire_planet_centroid(cx, cy, player());
        const int p = st_bGetNearest(static_cast<int>(cx), static_cast<int>(cy), e);
        RND_CHECK(p, 6789, "best");
        const int px = static_cast<int>(Bolygok[p].px), py = static_cast<int>(Bolygok[p].py);
        // The fleet has to appear unseen; if the player's radar covers the planet, the story is
        // given up.
        if (is_point_in_own_radar_range(px, py, 3)) return end_without_record();
        create_story_fleet_at(text(1901).c_str(), 10, 1901, px, py, 0.08f);
        set_fleet_report_on_discovery(1901, 1);
        float tx = 0, ty = 0;
        // The negative distance goes from the player's planet h away from p, so the fleet starts
        // at p, passes h and flies on towards the edge of the map.
        step_towards(Bolygok[h].px, Bolygok[h].py, Bolygok[p].px, Bolygok[p].py, -1000, tx, ty);
        clip_to_map(Bolygok[p].px, Bolygok[p].py, tx, ty);
        // The scatter comes after clipping, so the goal may lie up to 20 units beyond the square.
        tx += static_cast<float>(draw(-20, 20));
        ty += static_cast<float>(draw(-20, 20));
        // The goal is stored, in whole numbers, so that the fleet can resume its course after a
        // battle.
        set_story_value(1902, static_cast<int>(tx));
        set_story_value(1903, static_cast<int>(ty));
        order_to_point(1901, tx, ty);
        set_fleet_disappearing(1901);
        post(1901);
        video(1901);
        set_message_type(e);
        alias_empire(1, e);
    }
    const int e = st_vGet(1909);
    if (fleet_radar_event(1901)) post(1909);
    if (special(16) && special_data(1) == 1901) {
        // Value 1901 is 1 after a battle with the player; message 1908 is for a fleet that got
        // away without one.
        if (st_vGet(1901) == 0) {
            post(1908);
            set_message_type(e);
        }
        return end();
    }
    if (space_war_start_has_story_fleet(1901) && space_war_start_has_empire(player())) {
        // The traders' escort joins on the player's side.
        const int escort = create_story_fleet(text(1902).c_str(), 9, 1902, 0.06f, 4, st_fSearch(1901, 1));
        if (escort) add_fleet_to_space_war(escort);
        StoryBattleAlly[9] = 1;
        StoryAdat.NoWarDeclaration = StoryAdat.EnemyNoRetreat = StoryAdat.PlayerNoRetreat = 1;
    }
    if (war_ended_with(1901) && space_war_slot_of_empire(player())) {
        const bool passing = fleet_exists(1901), escort = fleet_exists(1902);
        // Four outcomes: with both fleets alive the passing one flies on; alone it wanders and the
        // story ends; if the escort alone survives, the traders make their offer after 5 days;
        // with neither left, message 1903 closes the story.
        if (passing && escort) {
            order_to_point(1901, static_cast<float>(st_vGet(1902)), static_cast<float>(st_vGet(1903)));
            delete_story_fleet(1902);
        } else if (passing) {
            set_fleet_wandering(1901);
            end();
        } else if (escort) {
            start_story_counter(1901, 5);
            delete_story_fleet(1902);
        } else {
            start_story_counter(1903, 5);
        }
        set_story_value(1901, 1);
    }
    if (counter_stopped(1903)) {
        post(1903);
        return end();
    }
    if (counter_stopped(1901)) {
        post(1902, 70);
        if (CAMP != 1) video(1902);
        alias_empire(1, e);
    }
    if (answered(1902, 2)) start_story_counter(1902, 10);
    if (answered(1902, 3)) start_story_counter(1904, 20);
    if (counter_stopped(1902)) {
        // Half of the time the reward is 30000; otherwise it is 5000 and a technology, if one is
        // left. Both bring 15 points with the empire.
        if (draw(0, 1) == 1) {
            post(1904);
            set_message_type(e);
            alias_empire(1, e);
            money(30000);
        } else {
            post(1905);
            set_message_type(e);
            alias_empire(1, e);
            money(5000);
            if (const int t = pick_random_technology(player(), 0)) set_technology_state(t, STATE_DEVELOPED, player());
        }
        relation(e, 15);
        return end();
    }
    if (counter_stopped(1904)) {
        post(1906);
        set_message_type(e);
        alias_empire(2, e);
        // The other answer costs 8 points with the empire and brings nothing.
        relation(e, -8);
        end();
    }
}

// ---- 242: special ship offers ---------------------------------------------------------------------

struct SpecialShip {
    // The value under this code is 0 before the offer, 1 from the offer on and 2 when the ship is
    // finished with.
    int32_t code; // the design's story code, also the row's story value and upkeep counter
    int level, damage, second, hit, price, threshold;
};
// The story value 2422 stores an index into this table, so the order of the rows must not change
// while a game is running.
const SpecialShip special_ships[] = {
    {2431, 2, 10, 0, 0, 4, 150},    {2432, 2, 5, 8, 0, 5, 100},     {2433, 3, 12, 0, 18, 11, 500},
    {2434, 3, 0, 15, 20, 13, 560},  {2435, 3, 12, 10, 0, 17, 560},  {2436, 5, 15, 0, 22, 26, 1480},
    {2437, 5, 0, 18, 20, 29, 1760}, {2438, 5, 17, 15, 0, 39, 1950}, {2439, 7, 22, 24, 0, 100, 2330},
};

// Levels from 3 on need invention level + 3, and levels up to 4 drop out once level + 7 is
// developed: level 3 needs 6 and ends with 10, level 5 needs 8 and has no end. The attack must be
// above the threshold.
bool special_ship_eligible(const SpecialShip& r, int attack)
{
    return st_vGet(r.code) == 0 && (r.level < 3 || developed(r.level + 3)) &&
           (r.level > 4 || !developed(r.level + 7)) && r.threshold < attack;
}

// "Damage: +10%, Hit: +18%": each percentage that is not 0.
std::string special_ship_bonuses(const SpecialShip& r)
{
    std::string out;
    const int percents[3] = {r.damage, r.second, r.hit};
    for (int k = 0; k < 3; ++k) {
        if (!percents[k]) continue;
        if (!out.empty()) out += ", ";
        out += text(2421 + k) + ": +" + std::to_string(percents[k]) + "%";
    }
    return out;
}

void offer_special_ship()
{
    const int attack = total_own_ship_attack() / 3;
    StoryRandomPicker picker{5};
    int row = -1;
    // Every eligible ship has the same chance, and the last accepted one wins. -1 means that there
    // was none.
    for (int i = 0; i < static_cast<int>(std::size(special_ships)); ++i)
        if (special_ship_eligible(special_ships[i], attack) && picker.offer(1)) row = i;
    if (row >= 0) {
        const SpecialShip& r = special_ships[row];
        increment_story_value(2421);
        set_story_value(2422, row);
        // The row is marked when it is offered, not when it is bought, so a refused ship does not
        // come again.
        set_story_value(r.code, 1);
        post(2421, 120);
        const TervTipus* d = design_record(player(), give_story_design(player(), r.code, 3));
        set_message_alias_text(1, d ? d->tNev : "");
        set_message_alias_text(2, ("1 " + invention_name(d ? d->tAlapTalalmany : 0)).c_str());
        set_message_alias_number(3, r.price);
        set_message_alias_text(4, special_ship_bonuses(r).c_str());
    }
    // Offers actually made are counted, so an empty round does not use one up. After the fourth no
    // new round is started.
    if (st_vGet(2421) < 4) start_story_counter(2421, draw(2520, 3600));
}

void story_242(bool setup)
{
    if (setup) start_story_counter(2421, draw(1800, 2880));
    if (counter_stopped(2421)) offer_special_ship();
    if (answered(2421, 2)) {
        const int row = st_vGet(2422);
        // The stored row is checked against the table before it is used as an index.
        if (row >= 0 && row < static_cast<int>(std::size(special_ships))) {
            const SpecialShip& r = special_ships[row];
            // The price in the table is in thousands, and the same sum is due again each year as
            // upkeep.
            money(-r.price * 1000);
            const int s = give_story_design(player(), r.code, 3);
            const TervTipus* d = design_record(player(), s);
            const int f = create_story_fleet(d ? d->tNev : "", player(), 0, 0, 1, 0);
            if (f) add_ship_entry(f, s);
            order_to_planet(f, StoryFleetPlacement.planet);
            start_story_counter(r.code, 360);
        }
    }
    for (const SpecialShip& r : special_ships) {
        if (st_vGet(r.code) != 1) continue;
        // The yearly upkeep, while the ship is still the player's.
        if (counter_stopped(r.code)) {
            // The upkeep continues as long as any fleet of the player has the ship. Once it is
            // lost, the row is closed with 2 and nothing more is paid.
            if (find_fleet_with_design(player(), r.code)) {
                money(-r.price * 1000);
                start_story_counter(r.code, 360);
            } else {
                set_story_value(r.code, 2);
            }
        }
        if (StoryEventFlags.flags[EV_SPACE_WAR_STARTING]) {
            // The bonuses count only in battles the ship itself takes part in, and several such
            // ships add up.
            const int f = find_fleet_with_design(player(), r.code);
            if (f && space_war_start_has_fleet(f)) {
                StoryAdat.BattleDamageBonus += r.damage;
                StoryAdat.BattleHitBonus += r.hit;
            }
        }
    }
    if (special(25) && fleet_in_use(special_data(1))) {
        // The code is looked up through the owner of the fleet named in the event, then compared
        // with every row, since the event may concern an ordinary design.
        const int32_t code = design_code(Flottak[special_data(1)].fTulaj, special_data(2));
        for (const SpecialShip& r : special_ships) {
            if (r.code != code) continue;
            const int s = give_story_design(player(), code, 3);
            // Copying the design costs the player the original: each ship of it in the player's
            // fleets is removed and the row is closed.
            for (int i = 1; i <= ShipCount; ++i)
                if (ShipList[i].design == s && fleet_in_use(ShipList[i].fleet) &&
                    Flottak[ShipList[i].fleet].fTulaj == player())
                    remove_ship_entry(i);
            set_story_value(r.code, 2);
        }
    }
}

// ---- the file's blocks, in their fixed order ---------------------------------------------------

const StoryBlock blocks[] = {
    {101, story_101}, {102, story_102}, {108, story_108}, {116, story_116}, {117, story_117}, {118, story_118}, {124, story_124}, {127, story_127}, {128, story_128}, {129, story_129}, {131, story_131}, {132, story_132}, {133, story_133}, {134, story_134}, {136, story_136}, {137, story_137}, {138, story_138}, {139, story_139}, {142, story_142},
    {144, story_144}, {145, story_145}, {146, story_146}, {147, story_147}, {148, story_148}, {149, story_149}, {150, story_150}, {151, story_151}, {152, story_152},
    {153, story_153}, {155, story_155}, {156, story_156}, {161, story_161}, {163, story_163}, {164, story_164},
    {165, story_165}, {166, story_166}, {169, story_169}, {170, story_170}, {171, story_171}, {172, story_172},
    {173, story_173}, {174, story_174}, {176, story_176}, {177, story_177}, {178, story_178}, {179, story_179}, {180, story_180}, {181, story_181}, {182, story_182}, {183, story_183}, {184, story_184}, {185, story_185}, {186, story_186}, {187, story_187}, {188, story_188}, {189, story_189}, {190, story_190}, {191, story_191}, {192, story_192}, {199, story_199}, {242, story_242},
};

} // namespace

// The caller receives a pointer to the static table and its length. The pointer stays valid, and
// count must not be null.
const StoryBlock* random_story_blocks(int* count)
{
    *count = static_cast<int>(std::size(blocks));
    return blocks;
}
