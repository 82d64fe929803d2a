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
#include "info/messages.h"
#include "shell/routines.h"
#include "shell/strtab.h"
#include "shell/vocab.h"
#include "spacebattle/spacewar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

// ---- the shared conventions --------------------------------------------------------------------

int player() { return story_empire(); }
// Marked noreturn, so the code after a failed RND_CHECK does not run and may use the tested value,
// for example as an array index, without testing it again.
[[noreturn]] void check_failed(int line, const char* text) { story_check_failed("st_rnd", line, text); }
// The do/while wrapper makes the macro one statement, so it can stand under an if without braces
// and still needs its semicolon. The line argument is a fixed number written by hand, not
// __LINE__, so moving code about does not change the number that is reported.
#define RND_CHECK(cond, line, text)                                                                                    \
    do {                                                                                                               \
        if (!(cond)) check_failed(line, text);                                                                         \
    } while (0)
// Callers count on both ends being possible: draw(1, 20) == 1 is a chance of one in twenty, and
// draw(0, 0) has to give 0 for the choice in story 163 to accept its first candidate.
int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(5, lo, hi); }
// The id chosen here is the one really posted, so later events and removals carry it too. A story
// that waits for answers to such a message must expect both numbers, as story 170 does by mapping
// 4701 back to 1701.
int camp3(int message, int in_campaign_3) { return CAMP == 3 ? in_campaign_3 : message; }

void post(int id, int limit = 0)
{
    // The alias setters take no message id, so the stories post first and fill in the aliases
    // afterwards. Keep that order, and set the aliases of one message before posting the next.
    post_message(id, limit);
    story_log("Post message %d", id);
}
// A planet search may come back with 0, and planet numbers start at 1, so anything outside 1 to
// HanyBolygo gives an empty name instead of reading outside the table.
const char* planet_name(int p) { return p >= 1 && p <= HanyBolygo ? Bolygok[p].pNev : ""; }
void alias_planet(int n, int p) { set_message_alias_text(n, planet_name(p)); }
// Accepts empire numbers 0 to 18; any other number gives an empty text.
void alias_empire(int n, int e) { set_message_alias_text(n, e >= 0 && e <= 18 ? empire_names[e].c_str() : ""); }
std::string text(int id) { return get_string_by_id(5, id); }
// Texts come from string group 5 and videos from group 6, so the same number can name both: story
// 131 uses 1312 for a fleet name and for a video.
void video(int id) { play_story_video(get_string_by_id(6, id).c_str()); }

bool counter_stopped(int32_t id)
{
    // The stored id counts only while its flag is set, so both are tested together. A counter id
    // is a number space of its own: counter 1011, message 1011, planet 1011 and fleet 1011 are
    // four different things in story 101.
    return StoryEventFlags.flags[EV_COUNTER_STOPPED] && StoryEventFlags.StoppedCounter == id;
}
bool new_day() { return StoryEventFlags.flags[EV_NEW_DAY] != 0; }
bool answered(int id, int answer)
{
    // Answers and expiries share the MessageId field and differ by their flag. The answer numbers
    // have no common meaning: 2 accepts message 1011, while message 1731 is accepted with 4.
    return StoryEventFlags.flags[EV_MESSAGE_SELECTED] && StoryEventFlags.MessageId == id &&
           StoryEventFlags.MessageAnswer == answer;
}
bool expired(int id) { return StoryEventFlags.flags[EV_MESSAGE_EXPIRED] && StoryEventFlags.MessageId == id; }
bool special(int type) { return StoryEventFlags.flags[EV_SPECIAL] && StoryEventFlags.SpecialType == type; }
// What each number holds depends on the type, so test special(type) first. For type 18 the code
// reads a fleet, a phase and a second fleet from 1, 2 and 3; for type 25 it reads a fleet and a
// design slot from 1 and 2.
int special_data(int n) { return StoryEventFlags.SpecialData[n]; }

// An ordinary call that does not leave the story function. Where the later tests must not run
// after the story has ended, the callers write "return end()"; story 183 goes on after it on
// purpose, to take its bonuses back.
void end() { end_story(current_story_number, true); }
// Used when a story finds at its start that its conditions do not hold, such as no technology in
// progress for story 163.
void end_without_record() { end_story(current_story_number, false); }

// A random planet of the player: inside a block, none ends the story.
int own_planet() { return st_bSearch(-player(), 0); }
// The range test lets callers pass the result of a search straight in: 0, for a planet not found,
// counts as not the player's.
bool owned_by_player(int p) { return p >= 1 && p <= HanyBolygo && Bolygok[p].pTulaj == player(); }

// The buildings of the planet, in slot order.
template <class F>
void each_building(int p, F f)
{
    // A planet without a building list is skipped silently. Slots run from 1 to BuildingCount[p]
    // inclusive and are handed over by reference, so the callback can change them. Empty slots are
    // handed over as well; a callback that looks up the type must skip eTipus 0 itself, as story
    // 152 does.
    if (p < 1 || p > HanyBolygo || !Buildings[p]) return;
    for (int i = 1; i <= BuildingCount[p]; ++i) f(Buildings[p][i]);
}

// A uniform choice among candidates offered in order (the last accepted wins).
struct UniformPick {
    StoryRandomPicker picker{5};
    // Stays 0 when nothing was offered. Planet numbers start at 1, so callers can test it as
    // "found one".
    int choice = 0;
    void offer(int candidate)
    {
        // Each candidate is offered once with the same weight and nothing needs to be collected
        // first. If 4, 9 and 12 are offered and the picker accepts 4 and 9, the choice ends as 9.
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
    // The caller passes its own line number, so a failed check points to the story that called.
    // The two battle settings change only when at least one player fleet really joined.
    const int f = st_fSearch(convoy, 0);
    RND_CHECK(f, line, "f0");
    if (join_nearby_player_fleets(f)) StoryAdat.NoWarDeclaration = StoryAdat.EnemyNoRetreat = 1;
}

// The trader fleet stops being the story's and flies on as an ordinary fleet of the traders.
void release_trader(int32_t id, int planet, bool blinking)
{
    // Searching with 1 allows a missing fleet and gives 0, so a convoy that is already gone needs
    // no release. Searching with 0 is for fleets the story relies on.
    const int f = st_fSearch(id, 1);
    if (!f) return;
    if (blinking) set_fleet_blinking(id, 0);
    // The calls that take the story id must come before the next lines replace it: once fAzonosito
    // has its new value, the old id no longer leads to this fleet.
    set_fleet_friendly(id, 0);
    FleetRecord& r = Flottak[f];
    // The new id is stored in 16 bits, so it has to stay at or below 32767.
    r.fAzonosito = static_cast<int16_t>(next_empire9_story_fleet_id());
    r.display_flags &= static_cast<uint8_t>(~(fNeveLatszik | fMindigLathato));
    r.fAbszolutSebesseg = 0;
    r.flags &= static_cast<uint8_t>(~fHidden);
    order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
}

bool war_ended_with(int32_t id)
{
    // Tells only that the story fleet had a slot in the battle that has just ended, not that it
    // survived. The callers ask st_fSearch(id, 1) for that.
    return StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(id);
}
// The 0 in place of a planet id matches an arrival at whichever planet it was.
bool arrived_anywhere(int32_t id) { return fleet_arrived_at_planet_matches(id, 0); }

// The convoy's path: the offer, 60 days after acceptance a trader fleet that calls at the player's
// planet (id 1011), then the flight to a second planet (id 1012). Fifteen days into that flight
// pirates (fleet 1012) set out after it. The story ends on refusal, on delivery, or after a lost
// convoy once the pirates arrive somewhere or cannot be sent on.
void story_101(bool setup)
{
    if (setup) {
        RND_CHECK(BirodalomHanyBolygo[player()] < 15, 57, "BirodalomHanyBolygo[EN]<15");
        // The planet is tied to an id and found again with st_bSearch(1011, 0) on later calls. The
        // function runs anew for each event and its locals are lost, so whatever must last goes
        // into such ids, story values or counters.
        st_bAddNewAzonosito(own_planet(), 1011);
        st_bAddNewAzonosito(pick_planet_between_distances(100, 200), 1012);
        post(1011, 20);
        alias_empire(1, player());
        alias_planet(2, st_bSearch(1011, 0));
    }
    if (answered(1011, 2)) start_story_counter(1019, 60);
    if (counter_stopped(1019)) {
        // The planet number goes into the upper 16 bits of the last argument: planet 7 is passed
        // as 458752. Other calls here pass the planet in another form, so the last two arguments
        // have to be changed together.
        create_story_fleet(text(1011).c_str(), 9, 1011, 0.04f, 1, st_bSearch(1011, 0) * 65536);
        set_fleet_friendly(1011, 1);
        move_story_fleet_to_planet(1011, 1011);
    }
    if (answered(1011, 3) || expired(1011)) return end();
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
            // Two or more ships left pay 10000 and 7 points with the traders; a single ship pays
            // 3500 and 3 points.
            post(1012);
            relation(9, 7);
            money(10000);
        } else {
            post(1013);
            relation(9, 3);
            money(3500);
        }
        // Pirates still on their way are removed before the story ends, and the trader is turned
        // into an ordinary fleet that flies to a newly drawn planet of the player.
        delete_story_fleet(1012);
        release_trader(1011, own_planet(), false);
        return end();
    }
    if (counter_stopped(1011)) {
        create_story_fleet(text(1012).c_str(), 10, 1012, 0.05f, -st_bSearch(1012, 0), 0);
        attack_fleet_with_story_fleet(1012, 1011);
    }
    // Both fleets must be in the battle that is starting. A fight of the convoy with somebody else
    // does not bring the player's fleets in.
    if (space_war_start_has_story_fleet(1011) && space_war_start_has_story_fleet(1012)) join_escorts(1011, 217);
    if (war_ended_with(1011)) {
        // A convoy that survived has lost its order in the fight and is sent on to the same
        // planet. If it is gone, the story lives on only to see the pirates off, and ends at once
        // when they cannot be given a move.
        if (st_fSearch(1011, 1)) {
            move_story_fleet_to_planet(1011, 1012);
        } else {
            post(1016);
            if (!move_story_fleet_to_planet(1012, 1012)) return end();
        }
    }
    // Also true after the battle with the convoy, because both fleets were in it, so surviving
    // pirates turn to planet 1012 in either case.
    if (war_ended_with(1012)) move_story_fleet_to_planet(1012, 1012);
    if (arrived_anywhere(1012)) {
        delete_story_fleet(1012);
        end();
    }
}

// Like story 101, but the goal is a planet of another empire, the pirates are not certain, and
// delivery pays 10000 however many ships are left. Losing the convoy costs 14 points with the
// traders and ends the story at once.
void story_102(bool setup)
{
    if (setup) {
        RND_CHECK(BirodalomHanyBolygo[player()] < 15, 292, "BirodalomHanyBolygo[EN]<15");
        const int e = pick_random_other_empire(0, 0, 0);
        st_bAddNewAzonosito(own_planet(), 1021);
        // A negative argument to st_bSearch asks for a planet owned by that empire, a positive one
        // for the planet tied to that story id. The check stops the story here when the empire has
        // no planet.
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
        if (st_fSearch(1021, 1)) {
            move_story_fleet_to_planet(1021, 1022);
        } else {
            // The pirates are not removed after their win: they are set wandering and stay in the
            // game when the story ends.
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
    // Letting the offer run out costs 2 points with the traders, while the plain refusal above
    // costs nothing. The two cases must therefore stay apart.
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
        // No hostile empire, or a relation already in state 2, ends the story before anything is
        // posted, so there is no message to take back.
        if (!e || Viszony[player()][e].vSzovetsegiAllapot == 2) return end_without_record();
        set_story_value(1161, e);
        post(1161, 140);
        alias_empire(1, player());
        alias_empire(2, e);
    }
    // The empire was drawn on the first call only. It is read back on each later one, since a new
    // draw here could name a different empire from the one in the message.
    const int e = st_vGet(1161);
    if (answered(1161, 2)) {
        set_pair_state_3(player(), e);
        relation(9, 3);
        return end();
    }
    // Checked daily while the offer is open. When the relation is no longer below three, there is
    // nothing left to broker, and the message is removed first so that the player cannot answer an
    // offer whose story has ended.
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
        RND_CHECK(e, 949, "bir");
        // The story asks for an empire that the player knows and has no trade agreement with; the
        // checks state this as a condition for starting it.
        RND_CHECK(BirodalomIsmeri[player()][e], 950, "BirodalomIsmeri[EN][bir]");
        RND_CHECK(!Viszony[player()][e].vTradeAgreement, 951, "!Viszony[EN][bir].vTradeAgreement");
        set_story_value(1171, e);
        post(1171, 40);
        alias_empire(1, player());
        alias_empire(2, e);
    }
    const int e = st_vGet(1171);
    // The agreement can also come about by ordinary diplomacy while the offer lies open. The offer
    // is then withdrawn with no change in relations.
    if (new_day() && Viszony[player()][e].vTradeAgreement) {
        remove_messages_with_id(1171);
        return end();
    }
    if (answered(1171, 2)) {
        // The relation table is held once per direction, so both entries must be set together;
        // setting one would leave the two empires with different views of the agreement.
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
    // The story has no end of its own here: after setup it stays active and looks at each finished
    // battle.
    if (!StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) return;
    // Slots count from 1 and 0 means not in the battle, hence the slot - 1 below. Both the player
    // and empire 9 must have taken part, and the player must have won.
    const int slot = space_war_slot_of_empire(9);
    if (!space_war_slot_of_empire(player()) || !slot || last_space_battle_winner != player()) return;
    const int32_t id = SpaceWarParticipants[slot - 1].story_id;
    // That trader belongs to the Tolvane trader story.
    if (is_story_active(302, false) && st_vGet(3021) == id) return;
    // Only fleets numbered 10000 to 11000, both included, bring a bounty; the fleets of running
    // stories have other numbers.
    if (id < 10000 || id > 11000) return;
    // Counts the wins. The fifth brings message 1191 and no bounty; the wins before and after it
    // each have one chance in three.
    increment_story_value(1181);
    if (st_vGet(1181) == 5) {
        post(1191);
        return;
    }
    if (draw(1, 3) != 1) return;
    increment_story_value(1182);
    post(1181);
    // The bounty is 6000, 8000 or 10000. The same number goes into the message and to the player's
    // money.
    const int amount = draw(3, 5) * 2000;
    set_message_alias_number(1, amount);
    CHANGE_MONEY_LOGGED(player(), -1, amount);
}

// ---- 142 to 150: wormholes, morale and epidemics ----------------------------------------------

bool wormhole_used(bool both)
{
    // With both set, a single wormhole must have both ends marked; two wormholes with one marked
    // end each do not count. Without it, one marked end anywhere is enough.
    for (int w = 1; w <= WormholeCount; ++w) {
        bool a = Wormholes[w].ends[0].zero != 0, b = Wormholes[w].ends[1].zero != 0;
        if (both ? a && b : a || b) return true;
    }
    return false;
}

void story_142(bool setup)
{
    if (setup) {
        // The story is about the first use of a wormhole, so a galaxy without any, or one where an
        // end is already marked, ends it at once.
        if (WormholeCount == 0 || wormhole_used(false)) return end();
        set_story_value(1421, 0);
    } else if (new_day() && st_vGet(1421) == 0 && wormhole_used(false)) {
        // The test runs once a day. If a wormhole already has both ends marked when the first use
        // is noticed, the story ends without its message; otherwise value 1421 makes sure that the
        // message comes only once.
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
    // The division drops the last digit: a pHangulat of 1999 gives 199 and qualifies, 2000 does
    // not. With no candidate the counter simply runs another 30 days.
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
            start_story_counter(1441, 30);
        }
    }
    // The search with 1 allows a planet that is no longer found, which counts as not owned.
    // Stopping the counter cancels the later message about this planet, while the story goes on.
    if (new_day() && is_story_counter_running(1442) && !owned_by_player(st_bSearch(1441, 1))) stop_story_counter(1442);
    if (counter_stopped(1442)) {
        int p = st_bSearch(1441, 0);
        // Needs a pHangulat of at least 3010, since 3009 / 10 is 300 and the test asks for more.
        if (p && Bolygok[p].pHangulat / 10 > 300) {
            post(1446);
            alias_planet(1, p);
        }
    }
    // Value 1441 is shared by the events 21 and 22: whichever comes first posts its message, and
    // the other then stays silent.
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
            start_story_counter(1461, 2);
        } else if (st_vGet(1469) < 11) {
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
        if (BirodalomHanyBolygo[player()] <= 7) return end();
        // One planet of the player is the centre, and the epidemic takes up to four of the
        // player's planets nearest to it. The centre has distance 0 and is normally the first of
        // them, unless its surface is type 7 or it already carries the info.
        int b = own_planet();
        RND_CHECK(b, 3538, "b");
        std::string list;
        for (int round = 0; round < 4; ++round) {
            int best = 0, best_d = 0;
            for (int p = 1; p <= HanyBolygo; ++p) {
                if (!owned_by_player(p) || Bolygok[p].pFelszin == 7 || planet_has_info(p, EPIDEMIC_INFO)) continue;
                int dx = static_cast<int>(Bolygok[p].px) - static_cast<int>(Bolygok[b].px);
                int dy = static_cast<int>(Bolygok[p].py) - static_cast<int>(Bolygok[b].py);
                // Squared distances are enough for a comparison. The test of best is needed
                // because best_d starts at 0, and without it the first candidate would never be
                // closer.
                if (best && dx * dx + dy * dy >= best_d) continue;
                best = p, best_d = dx * dx + dy * dy;
            }
            if (!best) continue;
            // The mark is also what makes the next round choose another planet, so it has to be
            // set inside the loop.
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
        // Each time the counter stops, one marked planet drawn at random recovers. n is counted
        // before the removal, so n > 1 means that some are left. Four planets recover at days 150,
        // 170, 190 and 210, and the last one brings the closing message.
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

// The unnamed parameter shows that the story does all its work and ends in one call. The same
// holds for the other stories written this way.
void story_150(bool)
{
    post(1501);
    int p = own_planet();
    st_bAddNewAzonosito(p, 1501);
    // The virus time is added to what the planet already has, so a planet with 20 left goes to 70.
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
    // An owned planet is attacked; one without an owner is only flown to. The arrival is then
    // handled by story_151, which lets the meteor pass.
    order_fleet_move(m, Bolygok[p].pTulaj != 0 ? MOVE_ATTACK : MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0);
}

// Value 1511 holds the strength the meteor has left, 200 at the start, and value 1512 tells
// whether its announcement is still to come. Fleets in its way wear the strength down, and
// whatever remains strikes the planet.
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
        set_story_value(1511, METEOR_STRENGTH);
        set_story_value(1512, 1);
    }
    // Announcement, once it comes near the player's planets.
    if (new_day() && st_vGet(1512) != 0 && fleet_distance_to_empire_planets(st_fSearch(1511, 0), player()) < 150) {
        if (CAMP != 1) video(1511);
        set_fleet_always_visible(1511);
        set_story_value(1512, 0);
        post(camp3(1511, 4511));
        alias_planet(1, st_bSearch(1511, 0));
        add_story_game_info(1511, 0, 0, 0, 1, -1);
    }
    // A meteor that has lost its order gets it again, with attack or move chosen anew, because the
    // planet may have changed hands since.
    if (new_day() && is_fleet_idle(1511)) {
        int p = st_bSearch(1511, 0);
        if (p) meteor_order(st_fSearch(1511, 0), p);
    }
    if (fleet_arrived_at_planet_matches(1511, 1511)) {
        int p = st_bSearch(1511, 0);
        if (p && Bolygok[p].pTulaj != 0) {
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
    if (special(18) && special_data(2) == 2) hit = special_data(3);
    if (hit) {
        const int s = st_vGet(1511);
        // Read before the hit, so it is the attack the fleet had when it met the meteor. A fleet
        // no longer in use counts as 0.
        const int w = fleet_in_use(hit) ? Flottak[hit].fAttack : 0;
        int ships = 0, fighters = 0;
        const int left = meteor_hit_fleet(hit, s, &ships, &fighters);
        set_story_value(1511, left);
        if (w < s) {
            post(camp3(1513, 4513));
            // The numbers tell the loss since the start, not that of this hit alone: with 150 left
            // they are 50 and 25 percent.
            set_message_alias_number(1, METEOR_STRENGTH - left);
            set_message_alias_number(2, (METEOR_STRENGTH - left) * 100 / METEOR_STRENGTH);
        } else if (left > 0) {
            post(camp3(1513, 4513));
        } else {
            if (CAMP == 1) video(1514);
            // The meteor is used up here. The message then depends on losses: with ships or
            // fighters gone, 1514 names both numbers; without any, 1512 is posted.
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
        // The strength is read after the fleet has taken its blow: a meteor stopped down from 200
        // to 80 meets the planet with 80.
        const int p = st_bSearch(1511, 0), s = st_vGet(1511);
        // A defence equal to the strength holds: 80 against 80 does no damage. Only the player
        // gets a message, but the strike hits a planet of any owner.
        const int defence = meteor_planet_defence(p);
        if (owned_by_player(p)) {
            if (defence != 0) {
                if (CAMP != 1) video(1518);
                post(defence < s ? 1516 : camp3(1515, 4515));
            } else {
                if (CAMP != 1) video(1519);
                // An undefended planet has two texts, one for a meteor still at its full 200 and
                // one for a meteor weakened on its way.
                post(s == METEOR_STRENGTH ? camp3(1519, 4519) : 1517);
            }
        }
        if (defence < s) {
            MeteorImpact r = meteor_strike_planet(p, s);
            // These numbers belong to the message posted just above, so the strike has to come
            // after the post.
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
        // Empty slots are skipped before their type is looked up. The draw lets 0 to 39 of 101
        // values through, so about two buildings in five are hit.
        if (b.eTipus == 0 || draw(0, 100) >= 40) return;
        const int hp = BuildingType[b.eTipus].bHitPoints;
        // A building with 200 hit points and a draw of 50 takes 100 damage. This is added to older
        // damage, and the cap below would leave it at 199 at the most.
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
    // Calculated as int and capped, because the field is one byte: 100 at 133/100 becomes 133,
    // while 200 would be 266 and is kept at 255 instead of wrapping round to 10.
    int v = b.eModosito * num / den;
    b.eModosito = static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Stories 153 and 161: once the invention is developed, a planet with a building of the type
// has every such building's output changed; until then the story waits.
struct OutputEvent {
    int32_t id;
    int invention, type, message, message3, num_lo, num_hi; // num_hi 0: the fixed factor 133/100
};

void output_event(const OutputEvent& e, bool setup)
{
    if (setup) start_story_counter(e.id, 10);
    // The planet is drawn anew at each try. If the invention is not developed, or the planet drawn
    // has no building of the type, the counter runs another 60 days and the story stays open
    // without a limit of tries.
    if (!counter_stopped(e.id)) return;
    int p = 0, slot = 0;
    if (Talalmanyok[e.invention].rProjectAllapot[player()] == STATE_DEVELOPED) {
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
    // A range in the table means a drawn percentage, and the value is stored under the story's id.
    // With num_hi at 0, the factor stays 133/100 and no value is stored.
    if (e.num_hi) {
        num = draw(e.num_lo, e.num_hi);
        set_story_value(e.id, num);
    }
    alias_planet(1, p);
    each_building(p, [&](SurfaceBuilding& b) {
        if (b.eTipus == e.type) scale_modifier(b, num, den);
    });
    BolygoInfoAdd(p, e.id, true);
    if (e.id == 1531) st_bAddNewAzonosito(p, e.id);
    end();
}

// Story 153 leaves the buildings of type 53 with 10 to 80 percent of their output; story 161
// raises those of type 54 by a third.
void story_153(bool setup) { output_event({1531, 133, 53, 1531, 4531, 10, 80}, setup); }
void story_161(bool setup) { output_event({1611, 134, 54, 1611, 4611, 0, 0}, setup); }

bool has_building_of(int p, int lo, int hi)
{
    bool found = false;
    each_building(p, [&](SurfaceBuilding& b) { found |= b.eTipus >= lo && b.eTipus <= hi; });
    return found;
}

void story_155(bool)
{
    const int n = BirodalomHanyBolygo[player()];
    // Runs only with 6 to 39 planets.
    if (n < 6 || n > 39) return end_without_record();
    int p = 0;
    // Up to 30 draws look for a planet with a pGazdagsag of 100 or less. If none turns up, the
    // last planet drawn is used, whatever its value.
    for (int i = 0; i < 30; ++i) {
        p = own_planet();
        if (Bolygok[p].pGazdagsag <= 100) break;
    }
    // A planet with info 1641 is left as it is, and the story then ends with no message. Story 164
    // makes the matching test with 1551.
    if (!planet_has_info(p, 1641)) {
        Bolygok[p].pGazdagsag /= 2;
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
        // The technologies lie in twelve groups of 16, so t runs from 1 to 192. The break takes no
        // more than one per group, the first in progress.
        for (int k = 1; k <= 16; ++k) {
            const int t = g * 16 + k;
            if (Talalmanyok[t].rProjectAllapot[player()] != STATE_IN_PROGRESS) continue;
            ++groups;
            // The n-th group found replaces the choice with a chance of 1 in n, which makes all
            // groups equally likely. With three groups the first is kept with 1 x 1/2 x 2/3, one
            // third.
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
        each_building(p, [](SurfaceBuilding& b) {
            // Clears only the eAktiv bit of the buildings of types 19 to 22 and leaves the other
            // flags alone. The cast is needed because ~ works on int.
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
    // Up to 20 draws, and the same planet may come up more than once, so a planet with a building
    // of type 13 can be missed. A building counts only with eEpIdo at 0.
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

void offer_technology(int message)
{
    post(camp3(message, message + 3000), 50);
    // Value 1709 tells which offer is open, 1 or 2, and 0 stands for none. The technology and its
    // price are read from values 1701 and 1702, which must be set before the call.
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
        // The price is half the technology's money cost, fixed now, so the second offer names the
        // same sum.
        set_story_value(1702, Talalmanyok[t].money_cost / 2);
        offer_technology(1701);
    }
    const int t = st_vGet(1701), price = st_vGet(1702);
    if (new_day() && developed(t)) {
        // Removal needs the number really posted, 4701 in campaign 3, whereas the tests for
        // answers below use 1701 because the id has been mapped at the top.
        if (st_vGet(1709) == 1) remove_messages_with_id(camp3(1701, 4701));
        if (st_vGet(1709) == 2) remove_messages_with_id(camp3(1702, 4702));
    }
    if (answered(1701, 2) || answered(1702, 2)) {
        // The second offer is paid once, with no more than the player has.
        int paid = price;
        // With a price of 9000 and 4000 available, the second offer costs 4000; a negative balance
        // costs nothing. The first offer takes the full price.
        if (answered(1702, 2)) paid = std::clamp(static_cast<int>(available_money(player(), 0)), 0, price);
        if (paid > 0) CHANGE_MONEY_LOGGED(player(), -1, -static_cast<double>(paid));
        set_technology_state(t, STATE_DEVELOPED, player());
        return end();
    }
    if (answered(1701, 3)) {
        // Declining the first time brings the second offer after 140 days, unless the technology
        // has been developed by then.
        start_story_counter(1701, 140);
        set_story_value(1709, 0);
    }
    if (expired(1701) || answered(1702, 4) || expired(1702)) return end();
    if (counter_stopped(1701)) {
        if (developed(t)) return end();
        offer_technology(1702);
    }
}

// ---- 131: research material under escort ----------------------------------------------------

constexpr int BLOCKING_INVENTION = 184;

int planet_distance(int a, int b)
{
    return static_cast<int>(std::sqrt(static_cast<float>(story_distance2(Bolygok[a].px, Bolygok[a].py, Bolygok[b].px, Bolygok[b].py))));
}

bool has_finished_lab(int p)
{
    bool found = false;
    each_building(p, [&](SurfaceBuilding& b) { found |= b.eTipus >= 14 && b.eTipus <= 16 && b.eEpIdo == 0; });
    return found;
}

// The technology waits for the material: the blocking invention takes a free prerequisite
// slot, or the third one, whose prerequisite is kept to be put back.
void block_technology(int t)
{
    uint8_t* slot = Talalmanyok[t].prerequisites;
    // Prerequisites sit in entries 1 to 3, and 0 means free. With 12, 30 and 45, the 45 goes into
    // value 1318 and entry 3 becomes 184; with 12 alone, entry 2 is used and nothing is kept.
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
    // Clears the blocking invention wherever it was put, then restores entry 3 from value 1318. If
    // nothing was kept, that value is 0 and the entry stays free.
    for (int i = 1; i <= 3; ++i)
        if (slot[i] == BLOCKING_INVENTION) slot[i] = 0;
    if (slot[3] == 0) slot[3] = static_cast<uint8_t>(st_vGet(1318));
    set_story_value(1318, 0);
}

void story_131(bool setup)
{
    if (setup) {
        if (!developed(57)) return end_without_record();
        int a_best = 0, b_best = 0;
        // Tries 101 random pairs and keeps the two planets farthest apart. Both need a finished
        // building of types 14 to 16, and a pair of one planet with itself is skipped.
        for (int i = 0; i <= 100; ++i) {
            const int a = own_planet(), b = own_planet();
            if (a == b || !has_finished_lab(a) || !has_finished_lab(b)) continue;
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
        // Must be cleared before the block, which may store a prerequisite here; the other way
        // round that prerequisite would be lost.
        set_story_value(1318, 0);
        // From here on, each way out of the story has to call unblock_technology, or the
        // technology keeps its extra prerequisite. Both the delivery and the loss of the convoy
        // do.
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
        // If the player is researching something else by now, the technology only becomes
        // available; with no current research it goes back to being in progress.
        set_technology_state(t, ResearchAktFejlesztett[player()] != 0 ? STATE_AVAILABLE : STATE_IN_PROGRESS, player());
        set_fleet_wandering(1311);
        clear_fleet_always_visible(1311);
        // Comes last for fleet 1311, because the two calls before it still find the fleet by this
        // id.
        clear_fleet_story_id(1311);
        set_fleet_wandering(1312);
        return end();
    }
    if (space_war_start_has_story_fleet(1311) && space_war_start_has_story_fleet(1312)) join_escorts(1311, 1834);
    // The convoy is lost: the technology is freed all the same, but the time already spent on it
    // goes back to 0.
    if (war_ended_with(1311) && !st_fSearch(1311, 1)) {
        post(1313);
        set_fleet_wandering(1312);
        unblock_technology(t);
        set_technology_state(t, STATE_AVAILABLE, player());
        Talalmanyok[t].rKutatasAktIdo[player()] = 0;
        return end();
    }
    // A convoy left idle, for instance after a battle it survived, is sent on again the next day.
    if (new_day() && st_fSearch(1311, 1) && is_fleet_idle(1311)) move_story_fleet_to_planet(1311, 1312);
}

// A fleet of the player arrived at the story planet.
bool player_fleet_arrived_at(int32_t planet_id)
{
    const int f = StoryEventFlags.ArrivedFleet;
    // The 0 matches any fleet, so the owner is tested here. The range test stands before the table
    // access because ArrivedFleet may hold no valid fleet.
    return fleet_arrived_at_planet_matches(0, planet_id) && f >= 1 && f <= FleetCount && Flottak[f].fTulaj == player();
}

bool planet_radar_event(int32_t planet_id)
{
    return StoryEventFlags.flags[EV_PLANET_IN_RADAR] && StoryEventFlags.RadarEventPlanet == st_bSearch(planet_id, 1);
}
bool owned(int32_t planet_id)
{
    const int p = st_bSearch(planet_id, 1);
    // True for any owner, the player included, and false for a planet not found. Use
    // owned_by_player where it matters whose planet it is.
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
    // Somebody has settled the planet, so there is nothing left to find and the story ends without
    // a message.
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
        post(CAMP == 3 ? 4371 : CAMP == 2 ? 5371 : 1371);
        alias_planet(1, p);
        add_planet_info_string(1371, -1);
        set_planet_report_on_discovery(1371, 1);
    }
    if (new_day() && owned(1371)) return end();
    if (planet_radar_event(1371) && owned(1371)) {
        // A planet found in other hands brings a message; one that already belongs to the player
        // ends the story quietly.
        if (Bolygok[st_bSearch(1371, 0)].pTulaj != player()) post(1375);
        return end();
    }
    if (player_fleet_arrived_at(1371)) {
        const int t = pick_random_technology(player(), 0);
        // With no technology left to give, the visit ends the story without video or message.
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
        if (owned(1391)) return end();
        const int p = st_bSearch(1391, 0);
        post(1391);
        alias_planet(1, p);
        // A free planet that comes into radar range joins the player at once. One with an owner
        // only ends the story, as tested above.
        SetBolygoTulaj(p, player(), -1);
        return end();
    }
    if ((new_day() || special(10)) && owned(1391)) end();
}

// ---- 129: a technology on the nearest undiscovered story planet ------------------------------

bool researchable(int t)
{
    if (t < 1 || t > INVENTIONS) return false;
    // Only states from 1 up to available pass, and every prerequisite that is set must be
    // developed. Stories 128 and 129 ask this before handing out the technology chosen earlier.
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
    // The coordinate is shifted by 300 and gets random hundredths: 120 with a draw of 37 is shown
    // as 420.37. The third number is drawn freely from 0.00 to 600.99 and says nothing about the
    // planet.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(Bolygok[p].px) + 300 + a / 100.0);
    set_message_alias_text(2, buf);
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(Bolygok[p].py) + 300 + b / 100.0);
    set_message_alias_text(3, buf);
    std::snprintf(buf, sizeof buf, "%.2f", c + d / 100.0);
    set_message_alias_text(4, buf);
}

// ---- 127: a story spy mission -----------------------------------------------------------------

void story_127(bool setup)
{
    if (setup) {
        const int e = pick_random_other_empire(5, 0, 0);
        set_story_value(1271, e);
        post(1271, 161);
        alias_empire(1, e);
    }
    const int e = st_vGet(1271);
    // The 60 days begin when the player opens the message, not when it arrives, and the spy
    // mission can be chosen from the same moment.
    if (StoryEventFlags.flags[EV_MESSAGE_VIEWED] && StoryEventFlags.MessageId == 1271) {
        start_story_counter(1271, 60);
        enable_story_spy_mission(1271);
        add_story_game_info(1271, 0, 0, 0, 1, -1);
    }
    // The story, not the spy system, decides how the mission went.
    if (StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyEventKind == 2 && StoryEventFlags.SpyMissionId == 1271)
        StoryEventFlags.SpyAnswer = 0;
    if (!counter_stopped(1271)) return;
    disable_story_spy_mission(1271);
    const int mission = story_spy_mission_type(1271);
    RND_CHECK(mission, 1234, "i<MAX_STORY_KEMKULDETES");
    const int me = player();
    // Also guards the spy table below, which is used for empires 1 to 8.
    if (me < 1 || me > 8) return end();
    KemTipus* spy = nullptr;
    int count = 0;
    for (int i = 1; i <= spy_slot_count[me]; ++i) {
        KemTipus& s = spy_table[me][i];
        // Each spy found on the mission is set back to status 1, and the last one is remembered.
        // The mission succeeds with exactly one spy of rank above 1: none ends the story silently,
        // several bring message 1274.
        if (s.sStatusz != 3 || s.sKuldetes != mission) continue;
        ++count;
        s.sStatusz = 1;
        spy = &s;
    }
    if (count == 0) return end();
    if (count > 1) {
        post(1274);
        return end();
    }
    if (spy->sRang <= 1) {
        post(1273);
        set_message_type(spy->sFaj);
        // The spy that failed ends with status 0, in place of the 1 set in the loop.
        spy->sStatusz = 0;
        return end();
    }
    post(1272);
    set_message_type(spy->sFaj);
    spy->sStatusz = 1;
    spy->sXP += draw(800, 1200);
    if (!BirodalomIsmeri[me][e]) {
        get_or_add_contact(e, 1);
        BirodalomIsmeri[me][e] = 1;
    }
    // Three draws, which may hit the same planet, so one to three planets of the empire are
    // charted. The search with 1 allows an empire without planets.
    for (int k = 0; k < 3; ++k)
        if (const int p = st_bSearch(-e, 1)) Bolygok[p].pFelderites[me] = 1;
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
        start_story_counter(1289, 2);
    }
    if (counter_stopped(1289)) {
        if (Talalmanyok[st_vGet(1281)].rProjectAllapot[player()] > STATE_IN_PROGRESS) return end();
        // The repeated offer is the first one again.
        post(1281, 40);
        const int p = st_bSearch(1281, 0);
        alias_planet(1, p);
        alias_position(p);
        // Value 1282 says that the offer is open and 1283 that the planet has not been visited
        // yet. Once the visit has begun, a change of owner no longer ends the story.
        set_story_value(1282, 1);
        set_story_value(1283, 1);
    }
    if (new_day() && st_vGet(1283) != 0 && owned(1281)) {
        if (st_vGet(1282) != 0) remove_messages_with_id(1281);
        return end();
    }
    if (answered(1281, 2)) {
        set_story_value(1282, 0);
        money(-10000);
        add_planet_info_string(1281, -1);
    }
    if (answered(1281, 3) || expired(1281)) return end();
    // The player may put the offer off; after 90 days it is posted again, unless the technology
    // has been developed meanwhile.
    if (answered(1281, 4)) start_story_counter(1289, 90);
    if (st_vGet(1283) != 0 && player_fleet_arrived_at(1281)) {
        post(1286);
        start_story_counter(1281, 20);
        set_story_value(1283, 0);
    }
    if (counter_stopped(1281)) {
        // One chance in twenty of failing here and seven in a hundred at the next step leave about
        // 88 percent for success.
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
        // In the meantime the technology may have been developed or become unfit, so another is
        // drawn. If there is none, t is 0 and the story ends with the failure message.
        if (!researchable(st_vGet(1281))) set_story_value(1281, pick_random_technology(player(), 0));
        const int t = st_vGet(1281);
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
        // Value 1293 says that the offer is open, 1294 that the planet has not been visited, 1295
        // that the time has run out, and 1298 that the visit has been counted.
        set_story_value(1293, 1);
        set_story_value(1294, 1);
        set_story_value(1295, 0);
    }
    if (answered(1291, 2)) {
        money(-3000);
        add_planet_info_string(1291, -1);
        // The 400 days run only once the position has been paid for. Their end does not stop the
        // story; it sets value 1295, which turns a later search of the planet into a failure.
        start_story_counter(1295, 400);
        set_story_value(1293, 0);
    }
    if (answered(1291, 3) || expired(1291)) return end();
    if (new_day() && st_vGet(1294) != 0 && Bolygok[st_bSearch(1291, 0)].pTulaj != 0) {
        if (st_vGet(1293) != 0) remove_messages_with_id(1291);
        return end();
    }
    if (counter_stopped(1295)) set_story_value(1295, 1);
    if (st_vGet(1298) == 0 && player_fleet_arrived_at(1291)) {
        set_story_value(1298, 1);
        BolygoInfoRemove(st_bSearch(1291, 0), -1291, false);
        // The reward stays the technology that was offered.
        post(1296);
        start_story_counter(1291, 20);
        set_story_value(1294, 0);
    }
    if (counter_stopped(1291)) {
        if (st_vGet(1295) == 1) {
            post(1293);
            return end();
        }
        post(1292);
        video(1292);
        start_story_counter(1292, 15);
    }
    if (counter_stopped(1292)) {
        post(1295);
        if (!researchable(st_vGet(1291))) set_story_value(1291, pick_random_technology(player(), 0));
        const int t = st_vGet(1291);
        // Message 1295 always needs its first alias: the technology's name, or text 1291 when
        // there is none to give.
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
        set_story_value(1838, 0);
        set_story_value(1837, 0);
    }
    const int e = st_vGet(1839);
    bool done = false;
    if (answered(1831, 4)) {
        money(-4000);
        set_story_value(1831, EXCHANGE);
        // The exchange starts with value 1832 at 1, so its first renewal is already message 1834.
        // The knowledge deal gets message 1832 first and 1834 afterwards.
        set_story_value(1832, 1);
        ++StoryAdat.ExtraLabs[1];
        ++StoryAdat.ExtraLabs[2];
        StoryAdat.ResearchBonus += 20;
        start_story_counter(1831, 180);
    }
    if (answered(1831, 7) || answered(1831, 9)) {
        money(-3400);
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
        // Counts the periods of 180 days. The counter is started again after the first eight, so
        // with all renewals the ninth and last stop falls on day 1620.
        increment_story_value(1838);
        if (st_vGet(1838) < 9) start_story_counter(1831, 180);
        // Value 1837 means that the player agreed to go on paying without being asked: 4000 is
        // taken and no message is posted.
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
        if (answered(1832, 6) || answered(1834, 4)) set_story_value(1837, 1);
    }
    if (answered(1832, 5) || answered(1834, 3)) {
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
        // Clearing the kind of deal makes sure that the bonuses are subtracted once. The amounts
        // must match those added when the exchange was accepted.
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
        start_story_counter(1744, 150);
    }
    // Lost before the revolt (the revolt itself leaves the planet to nobody and is no loss).
    if (new_day() && is_story_counter_running(1744) && !owned_by_player(st_bSearch(1741, 1))) {
        post(1742);
        return end();
    }
    if (StoryEventFlags.flags[EV_SPY] && StoryEventFlags.SpyEventKind == 2 && StoryEventFlags.SpyMissionId == 1741) {
        // An answer of 0 leaves the mission open for another attempt before the revolt; anything
        // else prevents the revolt and ends the story.
        int answer = is_story_spy_mission_enabled(1741) ? compute_story_spy_chance(4, 50, 20, 100, true) : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer != 0) {
            disable_story_spy_mission(1741);
            post(1744);
            return end();
        }
    }
    if (counter_stopped(1744)) {
        SetBolygoTulaj(st_bSearch(1741, 0), 0, -1);
        post(1745);
        // The player has 90 days to win the planet back in a ground battle; after that message
        // 1746 closes the story.
        start_story_counter(1745, 90);
    }
    if (counter_stopped(1745)) {
        post(1746);
        return end();
    }
    if (ground_battle_finished_matches(0, 1741) && StoryEventFlags.GroundWin &&
        StoryEventFlags.GroundFleetOwner == player()) {
        post(1747);
        end();
    }
}

void story_191(bool)
{
    for (int i = 1; i <= 20; ++i) {
        int p = own_planet();
        RND_CHECK(p, 6966, "b");
        // The twentieth draw leaves before its surface is tested, so nineteen planets at most are
        // looked at. The story ends either way, with or without a marked planet.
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

struct MessageAnswer {
    int message, answer;
};
using Answers = std::vector<MessageAnswer>;
bool any_of(const Answers& list)
{
    // The order of the entries does not matter, and an empty list is never met, which is how
    // stories 171 and 173 leave out the partial payment.
    for (const MessageAnswer& a : list)
        if (a.answer == EXPIRES ? expired(a.message) : answered(a.message, a.answer)) return true;
    return false;
}

struct Service {
    int32_t story;
    // The message shows this number as it is, while the charge is 1000 times as much: 7 stands for
    // 7000.
    int k; // thousands
    Answers accept, later, refuse_first, refuse_second, pay_what_is_there;
};

// The story functions below pick their row by position, so rows must not be reordered or inserted
// in between.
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
    // For story 171 these are 1711, 1712 and 1713. Both n1 and n2 serve as a message and as a
    // counter: n1 counts the days to the result, n2 those to the repeated offer.
    const int n1 = s.story * 10 + 1, n2 = s.story * 10 + 2, n3 = s.story * 10 + 3;
    if (setup) {
        post(n1, 50);
        set_message_alias_number(1, s.k);
    }
    if (any_of(s.accept)) {
        CHANGE_MONEY_LOGGED(player(), -1, -s.k * 1000.0);
        start_story_counter(n1, 15);
    }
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
    if (counter_stopped(n1)) {
        // Campaign 2 has its own closing message, 4713 instead of 1713.
        post(CAMP == 2 ? n3 + 3000 : n3);
        end();
    }
}

void story_171(bool setup) { service_story(services[0], setup); }
void story_172(bool setup) { service_story(services[1], setup); }
void story_173(bool setup) { service_story(services[2], setup); }

// ---- 176 to 184: hired fleets --------------------------------------------------------------------

enum class Bonus { none, hit, damage };

// One row describes one family of mercenaries; mercenary_story runs them all and branches on the
// story number where a family differs. The story number times ten gives the ids of its offer,
// messages, counters and design.
struct Mercenary {
    int32_t story;
    int32_t hired, autopay;      // story values; hired 0: the family keeps none
    int invention, attack;       // offer test: invention developed and attack / 3 >= attack
    bool attack_above;           //   ... or strictly above it
    int money_above;             //   ... and more money than this (0: not asked)
    int recheck_lo, recheck_hi;  // 0: the offer is made once
    int offer_limit, hire_price, yearly;
    Bonus bonus;
    int bonus_amount, fn_line;
};

// Read for 181: offered once invention 9 is developed, a third of the attack is above 3000 and the
// money above 50000, otherwise asked again after 570 days. Hiring costs 25000, as does each year,
// and battles get 18 on hits. Rows are used by position.
const Mercenary mercenaries[] = {
    {176, 1761, 1768, 0, 0, false, 0, 0, 0, 60, 3000, 3000, Bonus::damage, 14, 4886},
    {177, 1771, 1778, 7, 321, false, 0, 500, 500, 120, 8500, 8500, Bonus::none, 0, 5082},
    {179, 1791, 1798, 78, 1500, true, 0, 490, 1200, 60, 17000, 17000, Bonus::damage, 13, 5417},
    {181, 1819, 1818, 9, 3000, true, 50000, 570, 570, 60, 25000, 25000, Bonus::hit, 18, 5657},
    {182, 1821, 1828, 10, 2001, false, 0, 590, 590, 60, 28000, 28000, Bonus::hit, 28, 5818},
    {184, 0, 1848, 11, 3001, false, 0, 610, 610, 60, 50000, 50000, Bonus::hit, 20, 6175},
};

// Looks for the mercenaries by their design, since hire() clears the story id of most of these
// fleets. A result of 0 means that the player has none left.
int mercenary_fleet(const Mercenary& m) { return find_fleet_with_design(player(), m.story * 10 + 1); }

bool offer_test(const Mercenary& m)
{
    if (m.invention == 0) return true;
    // The division drops the remainder: for 177, which needs 321, a total attack of 963 just
    // passes and 962 gives 320 and fails. Family 176 has no invention and is offered without a
    // test.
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
    // The name is cut to the length of the field. The new fleet's number is returned, and callers
    // pass it as -f to set_fleet_wandering, where a positive number stands for a story id.
    std::snprintf(Flottak[f].fNev, sizeof Flottak[f].fNev, "%s", name.c_str());
    const int from = TakeOverSourceFleet;
    // If other ships keep the old fleet alive under the mercenaries' name, it gets the general
    // fleet word and its name is no longer shown. A fleet that the player has renamed is left
    // alone.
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
    create_story_fleet(text(id).c_str(), e, id, 0, 2, st_bSearch(-e, 0));
    // Without the story id it is an ordinary fleet of that empire, and the story can end.
    clear_fleet_story_id(id);
}

void hire(const Mercenary& m, int price, int first_year)
{
    const int32_t id = m.story * 10 + 1;
    const int f = create_story_fleet(text(id).c_str(), player(), id, 0, 1, 0);
    // Holds the place of the fleet created just before, so it has to be read before another fleet
    // is created.
    const int p = StoryFleetPlacement.planet;
    // Family 184 keeps its id.
    if (m.story != 184) clear_fleet_story_id(id);
    if (f && p >= 1 && p <= HanyBolygo) {
        if (m.story == 184)
            order_fleet_move(f, MOVE_GO, TARGET_POINT, Bolygok[p].px, Bolygok[p].py);
        else
            order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(p), 0);
    }
    money(-price);
    if (m.hired) set_story_value(m.hired, 1);
    // The counter has the number of the offer, and its end asks for the next payment. For 184,
    // 100000 buys 720 days and 50000 buys 360.
    start_story_counter(id, first_year);
}

// 184's mercenaries, released unpaid, sail for a planet of another empire to serve it.
void serve_elsewhere(int fleet)
{
    // The new id lets mercenary_184 follow the fleet. Value 1849 holds the empire it will serve
    // and, being nonzero, also tells that the journey is under way.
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
    const TervTipus* d = design_record(Flottak[fleet].fTulaj, slot);
    // The last digit is dropped: a design with story id 1771 belongs to family 177. Designs
    // without a story id do not match.
    return d && d->tStoryId > 0 && d->tStoryId / 10 == story;
}

// 177: the yearly price rises once the mercenaries have fought two battles.
void mercenary_177(const Mercenary& m)
{
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && st_vGet(1771)) {
        const int f = mercenary_fleet(m);
        if (!f) return end();
        if (space_war_slot_of_fleet(f)) {
            increment_story_value(1770);
            // Equality makes the message come once, at the second battle, although the counting
            // goes on.
            if (st_vGet(1770) == 2) {
                post(1774, 100);
                const int left = story_counter_days_left(1771);
                // Message 1774 stays open for 100 days. A yearly payment due sooner is moved to
                // 120 days, so that it does not arrive while the new price is still being decided;
                // a counter that is not running is left alone.
                if (left >= 1 && left <= 119) start_story_counter(1771, 120);
            }
        }
    }
    if (answered(1774, 4)) set_story_value(1778, 1);
    if (answered(1774, 3) || expired(1774)) {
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
        // Before the second battle the year costs 8500, on request. Afterwards it costs 10000,
        // taken directly if the player agreed to automatic payment and asked for otherwise.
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
        // Without this the next year would still ask for money for a fleet that has left. Counter
        // 1772 then brings the closing message after 15 days.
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
        const int f = mercenary_fleet(m);
        if (f) {
            post(1814, 30);
            set_message_alias_text(1, Flottak[f].fNev);
        }
    }
    // Keeping the mercenaries costs 10 points with the empire that sent them, and the story goes
    // on; giving them back ends it.
    if (answered(1814, 2) || expired(1814)) relation(e, -10);
    if (answered(1814, 3)) {
        set_fleet_wandering(-mercenaries_leave(m, e));
        stop_story_counter(1811);
        end();
    }
}

// 184 unpaid: the mercenaries go to the pirates and may sail off to serve another empire.
void mercenaries_184_unpaid(const Mercenary& m)
{
    const bool dismissed = answered(1842, 3);
    const int f = mercenaries_leave(m, 10);
    if (!dismissed) post(1843);
    stop_story_counter(1841);
    // Read before anything is posted: a dismissal by the player leaves an even chance that the
    // fleet just wanders off, while an unanswered request posts message 1843 and always sends it
    // to another empire.
    if (dismissed && draw(1, 2) == 1) {
        set_fleet_wandering(-f);
        return end();
    }
    serve_elsewhere(f);
}

void mercenary_184(const Mercenary& m)
{
    // Zero until serve_elsewhere has chosen an empire, so a family still in the player's service
    // passes through untouched.
    if (st_vGet(1849) == 0) return;
    if (new_day()) {
        if (!st_fSearch(1842, 1)) return end();
        if (is_fleet_idle(1842)) move_story_fleet_to_planet(1842, 1841);
    }
    if (arrived_anywhere(1842)) {
        // On arrival the whole family is handed to the empire chosen earlier, and not to the owner
        // the planet may have by then.
        mercenaries_leave(m, st_vGet(1849));
        end();
    }
}

void mercenary_story(const Mercenary& m, bool setup)
{
    // For 181 these are 1811, 1812 and 1813, with the offer counter at 1819. Values have the same
    // numbers for other things: value 1811 is the empire that sent the mercenaries and 1819 tells
    // whether they were hired.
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
            // Only families with a recheck time ask again; for the others a failed test means that
            // no offer is made.
            start_story_counter(offer_counter,
                                m.recheck_lo == m.recheck_hi ? m.recheck_lo : draw(m.recheck_lo, m.recheck_hi));
        }
    }
    // Hire.
    if (m.story == 184) {
        if (answered(offer, 2)) hire(m, 100000, 720);
        if (answered(offer, 3)) hire(m, 50000, 360);
    } else if (answered(offer, 2) || (m.story == 181 && answered(offer, 5))) {
        hire(m, m.hire_price, 360);
        if (m.story == 181) start_story_counter(1813, 100);
    }
    // Decline.
    if (m.story == 179 || m.story == 184) {
        // Answer 3 refuses the offer of 179 but is the cheaper hire for 184, so the story number
        // must be tested.
        if (answered(offer, 3) && m.story == 179) return end();
        if (answered(offer, 4) || expired(offer)) {
            // Turned down, family 179 always joins another empire, and 184 does so in 70 of 100
            // cases.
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
        // Families 176 and 179 have no daily check for a lost fleet further down; this is one of
        // the places where they notice it.
        if (!f && (m.story == 176 || m.story == 179)) return end();
        // The bonus is given only if the mercenaries themselves are in the battle that is
        // starting.
        if (f && space_war_start_has_fleet(f)) {
            if (m.bonus == Bonus::hit) StoryAdat.BattleHitBonus += m.bonus_amount;
            if (m.bonus == Bonus::damage) StoryAdat.BattleDamageBonus += m.bonus_amount;
        }
    }
    // A copied design: they leave.
    if (special(25) && own_design_of_family(special_data(1), special_data(2), m.story)) {
        // Copying one of their designs makes them leave at once: 181 goes back to the empire that
        // sent it, the others go to empire 10.
        const int f = mercenaries_leave(m, m.story == 181 ? st_vGet(1811) : 10);
        set_fleet_wandering(-f);
        return end();
    }
    // Family 177 has its own prices and messages, so it must branch off before the common yearly
    // payment.
    if (m.story == 177) return mercenary_177(m);
    // A year has passed.
    if (counter_stopped(offer)) {
        if (!mercenary_fleet(m)) return end();
        if (st_vGet(m.autopay))
            money(-m.yearly);
        else
            post(request, 60);
        start_story_counter(offer, 360);
    }
    if (answered(request, 2) || answered(request, 4)) {
        money(-m.yearly);
        if (answered(request, 4)) set_story_value(m.autopay, 1);
    }
    if (answered(request, 3) || expired(request)) {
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
        // Both messages ask about mercenaries who no longer exist, so they are withdrawn before
        // the story ends.
        remove_story_message(1812);
        remove_story_message(1814);
        return end();
    }
    if (m.story == 182 && gone && new_day()) return end();
    if (m.story == 181) mercenary_181(m);
    if (m.story == 184) mercenary_184(m);
}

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
        std::fill(std::begin(dist), std::end(dist), 10000);
        std::fill(std::begin(planet), std::end(planet), 0);
        for (int p = 1; p <= HanyBolygo; ++p) {
            BolygoTipus& b = Bolygok[p];
            if (b.pTulaj == e && b.pFelderites[player()] >= 0) {
                b.pFelderites[player()] = 1;
                continue;
            }
            if (b.pTulaj != 0 || b.pFelderites[player()] < 0) continue;
            // Distances are squared here. The list starts filled with 10000, so only planets
            // within 100 of a known planet of the empire can enter; if the empire has no known
            // planet, 20000 keeps all of them out.
            int d = 20000;
            for (int q = 1; q <= HanyBolygo; ++q)
                if (Bolygok[q].pTulaj == e && Bolygok[q].pFelderites[player()] >= 0)
                    d = std::min(d, story_distance2(b.px, b.py, Bolygok[q].px, Bolygok[q].py));
            int at = 0;
            while (at < LIST && dist[at] < d) ++at;
            if (at == LIST) continue;
            // Keeps the list sorted by moving the farther entries down and dropping the last. With
            // 400 and 2500 listed, a 900 goes into second place and 2500 into third.
            for (int k = LIST - 1; k > at; --k) dist[k] = dist[k - 1], planet[k] = planet[k - 1];
            dist[at] = d, planet[at] = p;
        }
        for (int k = 0, n = 0; k < LIST && n < 5; ++k)
            if (planet[k]) Bolygok[planet[k]].pFelderites[player()] = 1, ++n;
        // The extra lab is taken back only by answer 3 to message 1852. Keeping it, or not
        // answering, costs 9 points with the empire.
        ++StoryAdat.ExtraLabs[0];
    }
    if (answered(1851, 3) || expired(1851)) return end();
    // If the empire no longer exists, the message is not sent and the lab stays.
    if (counter_stopped(1851) && BirodalomEl[e]) {
        post(1852, 100);
        alias_empire(1, e);
        set_message_type(e);
    }
    if (answered(1852, 2) || expired(1852)) {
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
    // Called with 1 on hiring and -1 on leaving, so that the same amounts are added and removed.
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
        // After the hire this is the only way out of the story, which is why the bonus is taken
        // back here and nowhere else.
        training_bonus(-1);
        end();
    }
}

// 188: the demand comes again after 40 to 100 days, unless the draw lets it drop.
void demand_again(int drop_below)
{
    // A limit of 5 lets the matter drop in four cases of ten, and a limit of 3, for an ignored
    // demand, in two.
    if (draw(1, 10) < drop_below) return end();
    start_story_counter(1881, draw(4, 10) * 10);
}

void story_188(bool setup)
{
    // The demand rises from 20000 to 45000 when it is repeated. Refusing or ignoring that leads by
    // way of counters 1883 and 1884 to an even draw: either nothing happens, or 25 days later
    // morale falls everywhere by 6 or 8.
    if (setup) post(1881, 60);
    if (answered(1881, 3) || answered(1881, 6)) {
        money(-20000);
        return end();
    }
    if (answered(1881, 5) || answered(1881, 7)) return demand_again(5);
    if (expired(1881)) return demand_again(3);
    if (counter_stopped(1881)) post(1882, 60);
    if (answered(1882, 2) || answered(1882, 6)) {
        money(-45000);
        start_story_counter(1885, 30);
    }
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
        raise_global_morale(worse ? -8 : -6);
        end();
    }
}

// Moves the player's own number on to the next, with 8 going back to 1. For player 3 the draws 3
// and 4 both give 4, so that empire is twice as likely as another.
int other_than_player(int e) { return e == player() ? e % 8 + 1 : e; }

void story_189(bool setup)
{
    if (setup) {
        post(1891, 60);
        const int a = other_than_player(draw(1, 8));
        set_story_value(1898, a);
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
        // Value 1921 has to be set before the story starts, or it ends without leaving a record.
        if (st_vGet(1921) == 0) return end_without_record();
        post(8130);
        start_story_counter(8131, 360);
        switch_story_price_discount(true);
    }
    if (counter_stopped(8131)) {
        // The discount lasts 360 days and has to be switched off before the story ends, since no
        // other branch here does it.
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
        // The first five stops start the counter again and the sixth does not, so the renewal is
        // asked for at most six times, the last on day 1080.
        if (st_vGet(1868) < 6) start_story_counter(1862, 180);
        post(1862, 60);
    }
    if (answered(1862, 2)) money(-2000);
    if (answered(1862, 3)) {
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

// ---- the file's blocks, in their fixed order ---------------------------------------------------

const StoryBlock blocks[] = {
    {101, story_101}, {102, story_102}, {116, story_116}, {117, story_117}, {118, story_118}, {127, story_127}, {128, story_128}, {129, story_129}, {131, story_131}, {134, story_134}, {137, story_137}, {139, story_139}, {142, story_142},
    {144, story_144}, {146, story_146}, {149, story_149}, {150, story_150}, {151, story_151}, {152, story_152},
    {153, story_153}, {155, story_155}, {156, story_156}, {161, story_161}, {163, story_163}, {164, story_164},
    {165, story_165}, {166, story_166}, {169, story_169}, {170, story_170}, {171, story_171}, {172, story_172},
    {173, story_173}, {174, story_174}, {176, story_176}, {177, story_177}, {179, story_179}, {181, story_181}, {182, story_182}, {183, story_183}, {184, story_184}, {185, story_185}, {186, story_186}, {187, story_187}, {188, story_188}, {189, story_189}, {191, story_191}, {192, story_192}, {199, story_199},
};

} // namespace

// The caller gets a pointer to the constant table and must not free it. count has to point to an
// int, as it is written without a test.
const StoryBlock* random_story_blocks(int* count)
{
    *count = static_cast<int>(std::size(blocks));
    return blocks;
}
