// The element stories of the storylines' later stages: empire 13's raids (809, 832), the offers of
// other empires that a spy sees through (810, 824, 850, 852), the forbidden triangle (815), the
// doomed planet and the research window (830, 831), empire 1's attacks (834, 836) and the war
// between empires 1 and 5 over planet 8620 (862).
#include "story/st_elem.h"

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
#include "base/screen_state.h"
#include "base/switches.h"
#include "story/story_modes.h"
#include "story/story_random.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

using namespace elemstory;

namespace {

// Map distances: each coordinate difference truncated first.
float map_point_distance(float x1, float y1, float x2, float y2)
{
    // The truncation makes the measure coarse: from (0, 0) to (3.9, 4.9) the differences become 3
    // and 4 and the result is 5. Points less than one unit apart on both axes measure 0, a case
    // that step_towards_point must catch before it divides.
    const int dx = static_cast<int>(x2 - x1), dy = static_cast<int>(y2 - y1);
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}
// The point `distance` from (x1, y1) towards (x2, y2); a negative distance points away.
void step_towards_point(float& x, float& y, float x1, float y1, float x2, float y2, float distance)
{
    const float d = map_point_distance(x1, y1, x2, y2);
    // A zero distance gives no direction and would divide by zero below, so the result is the
    // start point itself. Because of the truncation this also covers two points that differ by
    // less than one unit on each axis.
    if (d == 0) {
        x = x1, y = y1;
        return;
    }
    // The offset is scaled by distance / d. From (100, 100) towards (130, 140), d is 50: a
    // distance of 25 gives (115, 120), and -50 gives (70, 60) on the far side. Nothing limits the
    // distance to d, so a larger one goes past the second point.
    x = x1 + (x2 - x1) * distance / d;
    y = y1 + (y2 - y1) * distance / d;
}

// The idle spy of the player the story uses: weighted by rank, the last accepted; 0 none.
int pick_idle_spy()
{
    const int e = player();
    // The spy table is indexed by empire, and its rows are used for empires 1 to 8 alone. Outside
    // that range the answer is 0, the same as having no idle spy.
    if (e < 1 || e > 8) return 0;
    StoryRandomPicker picker{5};
    int spy = 0;
    // Slots count from 1, so 0 is free to mean none. The weight is the rank plus one: a spy of
    // rank 0 still has weight 1 and can be offered, while rank 3 has weight 4. Each accepted offer
    // overwrites the one before it.
    for (int s = 1; s <= std::min(spy_slot_count[e], SPY_SLOTS); ++s)
        if (spy_table[e][s].sStatusz == 1 && picker.offer(spy_table[e][s].sRang + 1)) spy = s;
    return spy;
}
// strnlen stops at the size of the array, so a name that fills it without a closing zero is still
// read within bounds.
std::string spy_name(const KemTipus& s) { return std::string(s.sNev, strnlen(s.sNev, sizeof s.sNev)); }
const KemTipus* player_spy(int slot)
{
    const int e = player();
    // Null stands for a player outside 1 to 8 or a slot outside the table, including slot 0, which
    // pick_idle_spy returns when nobody is idle. Callers must test the pointer before they read
    // the spy.
    return e >= 1 && e <= 8 && slot >= 1 && slot <= SPY_SLOTS ? &spy_table[e][slot] : nullptr;
}
// The race of the spy the event is about (1 when the event names none).
int event_spy_race()
{
    const KemTipus* s = player_spy(StoryEventFlags.Spy);
    return s ? s->sFaj : 1;
}
std::string event_spy_name()
{
    const KemTipus* s = player_spy(StoryEventFlags.Spy);
    return s ? spy_name(*s) : std::string();
}
// The player's spy goes on the story mission (the spy subsystem's own command).
void send_spy_on_mission(int spy, int32_t mission)
{
    // The mission's type is derived from its id and sent along with the spy's slot. The callers
    // make sure that the slot is not 0 before they come here, since 0 means that no spy was found.
    Multi_Send(CMD_SPY_MISSION, player(),
               {cmd_field(int32_t{spy}), cmd_field(int32_t{story_spy_mission_type(mission)}), cmd_field(int32_t{0}),
                cmd_field(int32_t{0}), cmd_field(int32_t{0}), cmd_field(int32_t{10})});
}

// A month of food sold: the tally pays 1.2 per 10 and the log shows the tenths.
struct FoodPayment {
    int paid, shown;
};
FoodPayment pay_food_tally()
{
    // Both figures come from the same tally and have to be taken before it is reset, or the month
    // would pay nothing. Each is cut to a whole number: a tally of 105 pays 12 (12.6 cut) and
    // shows 10. The reset makes the next payment cover just the food counted after this one.
    const FoodPayment m{static_cast<int>(StoryAdat.FoodExportTally * 1.2 / 10), StoryAdat.FoodExportTally / 10};
    pay(player(), m.paid);
    StoryAdat.FoodExportTally = 0;
    return m;
}

// ---- 811 and 813: the placeholder and the year of lower market prices ---------------------------

void story_811(bool setup)
{
    // The story functions share this shape: a call with setup true prepares the story and returns,
    // and the later calls with false look at what has happened since and react. Anything that must
    // survive between calls is kept in story counters, story values or StoryAdat.
    if (setup) {
        log_print(5, "811-es story-t megirni!");
        start_story_counter(8110, 30);
        return;
    }
    // The counter is this story's whole course: 30 days after setup it ends, with no other effect
    // on the game.
    if (counter_stopped(8110)) end();
}

void story_813(bool setup)
{
    // The discount is a switch outside this story, so the two calls form a pair: on at setup, off
    // when the 360 days have run out. A new way to end the story early would also have to switch
    // the discount off.
    if (setup) {
        start_story_counter(8131, 360);
        switch_story_price_discount(true);
        return;
    }
    if (counter_stopped(8131)) {
        switch_story_price_discount(false);
        post(8131);
        end();
    }
}

// ---- 814: the pirate planet with the building of type 43 ----------------------------------------

bool has_finished_kind43(int p)
{
    bool found = false;
    // The loop condition also tests the planet's building table, so a planet without one gives
    // false. A building counts when its remaining building time is 0. The loop does not stop at
    // the first hit, because each one is logged.
    for (int b = 1; Buildings[p] && b <= BuildingCount[p]; ++b)
        if (Buildings[p][b].eTipus == 43 && Buildings[p][b].eEpIdo == 0) {
            story_log("Found 43 at %d", b);
            found = true;
        }
    return found;
}

void story_814(bool setup)
{
    // The planet is looked up again on each call and may be 0, which is why the later uses test p
    // first.
    const int p = st_bSearch(8140, 1);
    if (setup) {
        // The campaign start checks the planet; a map without it ends only this story.
        if (!p) {
            story_error("814: map without planet 8140");
            return end();
        }
        SetBolygoTulaj(p, PIRATES, -1);
        // These 720 days are the time limit for taking the planet. Victory stops the counter;
        // otherwise it ends the story whatever state it is in.
        start_story_counter(8140, 720);
        place_story_units(8140);
        place_story_buildings(8140);
        game_info_text(8141, planet_name(p));
        add_planet_info_string(8140, -1);
        return;
    }
    if (counter_stopped(8140)) return end();
    // The countdown of the ground battle is set to 3000 when it starts and put back to -1 when it
    // finishes. ground_war can return null, so both places test it.
    if (p && ground_battle_started_matches(0, 8140))
        if (GrWar* w = ground_war(p)) w->destruction_countdown = 3000;
    if (p && ground_battle_finished_matches(0, 8140)) {
        if (GrWar* w = ground_war(p)) w->destruction_countdown = -1;
        // There are three outcomes. Planet won with the building standing: message 8140 and the
        // time limit is stopped. Building standing but planet not won: message 8142, and the story
        // stays open for another attempt. Building gone: message 8141 and the end, whoever holds
        // the planet.
        const bool lost = Bolygok[p].pTulaj != player(), found = has_finished_kind43(p);
        if (!lost && found) {
            BolygoInfoRemove(p, -8140, false);
            post(8140);
            stop_story_counter(8140);
            remove_story_game_info(8141);
        } else if (found) {
            post(8142);
        } else {
            post(8141);
            return end();
        }
    }
    // Story814Answered is set once answer 2 has been given. When message 8140 comes up with that
    // mark already set, the same number 2 is passed to it as a parameter.
    if (message_event(8140) && StoryAdat.Story814Answered) push_message_parameter(2);
    // The answers trade money against goodwill of empire 9. Answer 2 gives 100 relation points and
    // ends the story; answer 3, or letting the message expire, gives the price discount and 80
    // points; answer 4 gives 500000 at once, 90 points and the monthly payments of counter 8141.
    if (answered(8140, 2)) {
        add_relation(player(), 9, 100);
        StoryAdat.Story814Answered = 1;
        return end();
    }
    if (answered(8140, 3) || expired(8140)) {
        switch_story_price_discount(true);
        add_relation(player(), 9, 80);
    }
    if (answered(8140, 4)) {
        pay(player(), 500000);
        add_relation(player(), 9, 90);
        add_story_game_info(8140, 0, 0, 0, 1, -1);
        start_story_counter(8141, 30);
    }
    if (counter_stopped(8141)) {
        // The payment is a multiple of 100 between 10000 and 20000. The text takes it in its first
        // "%d"; the 0 fills a second one if the text has it. The counter is started again below,
        // so the payment repeats every 30 days.
        const int amount = 100 * draw(100, 200);
        add_log_message(format_with_numbers(text(8140), amount, 0).c_str(), 1, 0, 0);
        pay(player(), amount);
        start_story_counter(8141, 30);
    }
}

// ---- 809: empire 13's fleet drains a planet of the player ------------------------------------------

// A campaign map that lacks one of the story's planets cannot tell the story: the story ends with
// an error that names it; the game goes on.
bool map_has_planets(std::initializer_list<int32_t> ids)
{
    // The search stops at the first planet missing and names it in the error. Callers use this in
    // setup before they change anything on the map, so a story that cannot be told leaves no
    // half-made planets or fleets behind.
    for (int32_t id : ids)
        if (!st_bSearch(id, 1)) {
            story_error("%d: map without planet %d", current_story_number, id);
            return false;
        }
    return true;
}

constexpr int EMPIRE_13 = 13;

void story_809(bool setup)
{
    if (setup) {
        if (!map_has_planets({8091, 8092, 8093})) return end();
        set_up_story_809_planets();
        for (int32_t id : {8091, 8092, 8093}) place_story_buildings(id);
        for (int32_t id : {8091, 8092, 8093}) place_story_units(id);
        add_story_game_info(8091, 0, 0, 0, 1, -1);
        const int b = st_bSearch(8091, 0);
        // The victim is the player's planet nearest to planet 8091. It gets the story id 8099, by
        // which the later calls find it again without keeping its index.
        const int q = st_bGetNearest(static_cast<int>(Bolygok[b].px), static_cast<int>(Bolygok[b].py), player());
        ELEM_CHECK(q, 809, "b");
        st_bAddNewAzonosito(q, 8099);
        float x = 0, y = 0;
        // The raiding fleet is placed 25 units from the victim on the line towards planet 8091.
        // With the victim at (100, 100) and 8091 at (160, 180), d is 100 and the fleet stands at
        // (115, 120).
        step_towards_point(x, y, Bolygok[q].px, Bolygok[q].py, Bolygok[b].px, Bolygok[b].py, 25);
        create_story_fleet_at(text(8091).c_str(), EMPIRE_13, 8091, static_cast<int>(x), static_cast<int>(y), 0.05f);
        add_units_to_story_fleet(8091, 45, 1);
        start_story_counter(8099, 5);
        // Fleet ids and planet ids are separate here and run one apart: fleet 8092 belongs to
        // planet 8091, 8093 to 8092 and 8094 to 8093. Fleet 8091 is the raider created above, not
        // a guard of planet 8091.
        for (int k = 0; k < 3; ++k)
            create_story_fleet(text(8092 + k).c_str(), EMPIRE_13, 8092 + k, 0, 2, st_bSearch(8091 + k, 0));
        return;
    }
    // The drain depends on fleet 8091 still being there. The counter is started again only while
    // it is, so destroying the fleet stops the loss of people for good.
    if (counter_stopped(8099) && st_fSearch(8091, 1)) {
        const int q = st_bSearch(8099, 1);
        if (q && Bolygok[q].pTulaj == player()) {
            // Every 5 days the planet loses 10, 30, 30 or 50 inhabitants for difficulty 1 to 4.
            // Nothing is taken at 1000 or below, so at the highest difficulty 1001 people can fall
            // to 951 but no lower through this step.
            if (Bolygok[q].pLakossag > 1000) Bolygok[q].pLakossag -= by_difficulty({10, 30, 30, 50});
            start_story_counter(8099, 5);
        } else {
            // Once the victim no longer belongs to the player, the counter is not started again
            // and the fleet is set wandering.
            set_fleet_wandering(8091);
        }
    }
    if (space_war_start_has_empire(EMPIRE_13)) StoryAdat.EnemyNoRetreat = 1;
    // The event must be a battle in which fleet 8091 took part and after which it no longer
    // exists; another battle of empire 13 does not count. Story value 8091 lets the chain begin
    // once: 6 days to message 8090, then 30 more to message 8092.
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(8091) && !st_fSearch(8091, 1)) {
        remove_story_game_info(8091);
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
    // Victory is tested only when a ground battle finishes. The story ends when empire 13 holds
    // none of the ids 8091 to 8094; an id that no planet bears counts as not held.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED]) {
        bool held = false;
        for (int32_t id = 8091; id <= 8094; ++id) held = held || owned_by(id, EMPIRE_13);
        if (!held) end();
    }
}

// ---- 810: a partner's laboratories, or war -------------------------------------------------------

std::string player_name_of(int e)
{
    return e >= 0 && e <= MAX_EMPIRES ? std::string(PlayerNames[e], strnlen(PlayerNames[e], sizeof PlayerNames[e]))
                                      : std::string();
}

void story_810(bool setup)
{
    if (setup) {
        // A value already in 8109 decides which empire makes the offer; otherwise a random
        // peaceful one is picked and stored there. The later calls read the same value, so it must
        // not change while the story runs.
        int e = st_vGet(8109);
        if (e == 0) {
            e = pick_random_peaceful_empire(5, 0);
            set_story_value(8109, e);
        }
        // No empire to make the offer: nothing to tell.
        ELEM_CHECK(e, 810, "bir");
        if (!BirodalomIsmeri[player()][e]) FelfedezBirodalom(e);
        // The post comes first, and the type and alias calls after it complete the message just
        // posted. The other stories keep this order too, so a second post must not be slipped in
        // between.
        post(6601);
        set_message_type(e);
        alias_empire(1, e);
        set_message_alias_text(2, player_name_of(player()).c_str());
        alias_empire(3, player());
        raise_empire_story_count(e, -1);
        return;
    }
    const int e = st_vGet(8109);
    // Messages 6601 and 6800 carry the same offer and the same answers. Accepting makes the empire
    // the laboratory partner and starts two clocks: 6011, the check on relations every 50 days,
    // and 6602, the end of the term after 360 days.
    if (answered(6601, 2) || answered(6800, 2)) {
        game_info_text(8101, empire_name(e));
        set_story_value(8100, 1);
        StoryAdat.LabPartnerEmpire = e;
        start_story_counter(6011, 50);
        start_story_counter(6602, 360);
    }
    if (answered(6601, 3) || answered(6800, 3) || expired(6601) || expired(6800)) {
        set_story_value(8101, 1);
        return end();
    }
    // The counter's end is read once and kept, because two branches below need it. The first sets
    // value 6700 from 1 to 0, so the second then runs in the same call as well, and the relation
    // is tested even when message 6701 has just been posted.
    const bool month = counter_stopped(6011);
    if (month && st_vGet(6700) == 1) {
        post(6701, 100);
        set_message_type(player());
        start_story_counter(6011, 50);
        set_story_value(6701, 1);
        set_story_value(6700, 0);
    }
    if (answered(6701, 2)) start_story_counter(6701, 100);
    if (month && st_vGet(6700) == 0) {
        // A relation below three breaks the partnership. Value 6701 tells whether message 6701 had
        // been shown before: if so, the break is told by 6711 and recorded in 8102, otherwise by
        // 6011. LabPartnerEmpire is cleared either way, so the laboratories stop with the story.
        if (relation_below_three(player(), e)) {
            if (st_vGet(6701)) {
                post(6711);
                set_story_value(8102, 1);
            } else {
                post(6011);
            }
            set_message_type(e);
            alias_empire(1, e);
            set_story_value(8100, 0);
            StoryAdat.LabPartnerEmpire = 0;
            return end();
        }
        start_story_counter(6011, 50);
    }
    if (new_day()) ELEM_CHECK(alive(e), 810, "BirodalomEl[st_vGet(8109)]");
    if (counter_stopped(6602)) {
        // The partner is copied first because the message needs it and LabPartnerEmpire is cleared
        // a few lines below. The story does not end here: it waits until message 6602 or 6802 is
        // answered or expires.
        const int partner = StoryAdat.LabPartnerEmpire;
        post(6602);
        set_message_type(partner);
        alias_empire(1, partner);
        set_story_value(8100, 0);
        StoryAdat.LabPartnerEmpire = 0;
        remove_story_game_info(8101);
    }
    for (int id : {6602, 6802}) {
        if (answered(id, 2) || answered(id, 3)) return end();
        if (expired(id)) {
            post(6603);
            set_message_type(e);
            return end();
        }
    }
    // This is the last part of a chain. Answer 2 to message 6701 starts 100 days, then 6702 or
    // 6703 comes with equal chance; answer 2 to that one starts 10 more days, after which message
    // 6709 and war with the partner end the story.
    if (counter_stopped(6701)) {
        post(draw(1, 2) == 1 ? 6702 : 6703, 60);
        alias_empire(1, e);
        set_message_type(player());
    }
    if (answered(6702, 2) || answered(6703, 2)) start_story_counter(6705, 10);
    if (counter_stopped(6705)) {
        post(6709);
        set_message_type(e);
        set_pair_war(player(), e);
        set_story_value(8102, 1);
        end();
    }
}

// ---- 815: the forbidden triangle -----------------------------------------------------------------

constexpr int TRIANGLE_EMPIRE = 12;
constexpr int INVENTION_177 = 177;

bool inside_triangle(const FleetRecord& f)
{
    const StoryAdatRecord& a = StoryAdat;
    return point_in_triangle_2d(a.TriangleX[0], a.TriangleY[0], a.TriangleX[1], a.TriangleY[1], a.TriangleX[2],
                                a.TriangleY[2], f.fX, f.fY);
}

void story_815(bool setup)
{
    if (setup) {
        // Checked before anything is switched on: a map without the planets leaves no triangle behind.
        if (!map_has_planets({8150, 8151, 8152})) return end();
        add_story_game_info(8151, 0, 0, 0, 1, -1);
        // Fleets are destroyed only while two marks are both set: TriangleOn, and story value 8158
        // on the next line. The development of invention 177 clears the value; the loss of a
        // corner planet clears TriangleOn.
        StoryAdat.TriangleOn = 1;
        set_story_value(8158, 1);
        StoryAdat.TriangleSecond = CAMP == 3 ? 1 : 0;
        int b[3];
        for (int k = 0; k < 3; ++k) {
            b[k] = st_bSearch(8150 + k, 1);
            SetBolygoTulaj(b[k], TRIANGLE_EMPIRE, -1);
            // The value -1 makes the planet unknown to the player, since known_by_player asks for
            // 0 or more. It is set back to 1 when invention 177 has been developed.
            Bolygok[b[k]].pFelderites[player()] = -1;
        }
        for (int32_t id : {8150, 8151, 8152}) place_story_units(id);
        const float cx = (Bolygok[b[0]].px + Bolygok[b[1]].px + Bolygok[b[2]].px) / 3;
        const float cy = (Bolygok[b[0]].py + Bolygok[b[1]].py + Bolygok[b[2]].py) / 3;
        // Each corner a fifth of the way in, so the planets themselves stand just outside.
        for (int k = 0; k < 3; ++k) {
            // Each corner is eight parts planet and two parts centre. A planet at x 100 with the
            // centre at x 50 gives a corner at x 90, so a fleet standing at the planet is outside
            // the deadly area.
            StoryAdat.TriangleX[k] = (8 * Bolygok[b[k]].px + 2 * cx) / 10;
            StoryAdat.TriangleY[k] = (8 * Bolygok[b[k]].py + 2 * cy) / 10;
        }
        return;
    }
    if (new_day() && StoryAdat.TriangleOn && st_vGet(8158))
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player() || !inside_triangle(Flottak[f])) continue;
            // Value 8159 lets one day's losses start one message, however many fleets are lost.
            // Value 8150 picks which: the first loss starts counter 8151, and a loss after that
            // message starts counter 8150. The counters and story values share numbers but are
            // separate.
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
        // Clearing the latch here lets a later loss start the second message. The branch for
        // counter 8150 does not clear it, so losses after that one are no longer announced, though
        // the fleets are still destroyed.
        set_story_value(8159, 0);
    }
    // The second loss opens the way out: the player's state for invention 177 is set to 3, and the
    // story's game info changes from 8151 to 8152. Value 8152 makes the daily test below wait for
    // the development.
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
        // Cleared at once, so that the reward branch runs a single time although the invention
        // stays developed on all later days.
        set_story_value(8152, 0);
        post(8153);
        for (int32_t id : {8150, 8151, 8152}) {
            reveal_planet_to_all(id);
            if (const int p = st_bSearch(id, 1)) Bolygok[p].pFelderites[player()] = 1;
        }
        set_story_value(8158, 0);
        SendSingal(current_story_number, 2);
        // Outside campaign 3 a further message and a payment of 100000 follow after 30 days. The
        // story must still be running by then: if the planets are taken earlier, it ends and this
        // step is not reached.
        if (CAMP != 3) start_story_counter(8159, 30);
    }
    if (counter_stopped(8159)) {
        post(5920);
        pay(player(), 100000);
    }
    bool at_corner = false, all_held = true;
    for (int32_t id : {8150, 8151, 8152}) {
        at_corner = at_corner || ground_battle_finished_matches(0, id);
        all_held = all_held && owned_by(id, TRIANGLE_EMPIRE);
    }
    // The triangle falls when a ground battle has finished at one of the three planets and empire
    // 12 no longer holds all three. Taking a single corner is enough.
    if (at_corner && !all_held) {
        StoryAdat.TriangleOn = 0;
        end();
    }
}

// ---- 832: the three planets of empire 13 ---------------------------------------------------------

// The player's fleet nearest the guard, when there is one.
void guard_attacks_nearest(int f)
{
    // The search gives 0 when the player has no fleet; then no order is given and the guard goes
    // on with what it was doing.
    const int e = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player());
    if (e) order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(e), 0);
}

void guard_planet_832(int f, int p)
{
    if (Bolygok[p].pTulaj == EMPIRE_13) {
        const int e = st_fGetNearest(static_cast<int>(Flottak[f].fX), static_cast<int>(Flottak[f].fY), player());
        // While the planet is held, the guard leaves it only for a fleet of the player within 20
        // units of the guard itself. The distance is measured from the fleet, not from the planet.
        if (e && map_point_distance(Flottak[f].fX, Flottak[f].fY, Flottak[e].fX, Flottak[e].fY) < 20) {
            // Without prey near, the guard moves on average once in 30 days, to a point 5 to 20
            // units from its planet in a random direction. With d = 10 and a = 90 the point is
            // about 10 units away along y and level with the planet along x.
            order_fleet_move(f, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(e), 0);
        } else if (draw(1, 30) == 1) {
            const int d = draw(5, 20), a = draw(1, 360);
            const double rad = a * 3.1415 / 180;
            order_fleet_move(f, MOVE_GO, TARGET_POINT, Bolygok[p].px + static_cast<float>(d * std::cos(rad)),
                             Bolygok[p].py + static_cast<float>(d * std::sin(rad)));
        }
    } else if (Flottak[f].fGroundUnits) {
        // Once the planet is lost, a fleet that still carries ground units tries to take it back.
        // One without any cannot land, so it hunts the player's nearest fleet at whatever
        // distance.
        order_fleet_move(f, MOVE_ATTACK, TARGET_PLANET, static_cast<float>(p), 0);
    } else {
        guard_attacks_nearest(f);
    }
}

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
        // The time limit gets shorter with the difficulty, from 3000 days at 1 to 1900 at 4. When
        // it runs out, message 8321 is posted and the game is lost 3 days later.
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
    // A negative id asks for a planet by its owner, so this is the moment when empire 13 loses its
    // last planet. Its remaining fleets then have 100 days to be hunted down or to win a planet
    // back.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && StoryEventFlags.GroundPlanetOwner == EMPIRE_13 &&
        !st_bSearch(-EMPIRE_13, 1)) {
        start_story_counter(8327, 100);
        check = true;
    }
    // The ownership is tested again because the fleets may have retaken a planet during the 100
    // days; in that case they are left alone. Otherwise the rest are removed, so that a fleet the
    // player cannot find does not keep the story open.
    if (counter_stopped(8327) && !st_bSearch(-EMPIRE_13, 1)) {
        while (const int f = st_fSearch(-EMPIRE_13, 1)) remove_fleet_units(f);
        check = true;
    }
    const bool war_ended = StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(0);
    // Victory needs both, no planet and no fleet. The search through planets and fleets is made
    // only after a finished battle or the clean-up above, not on every call.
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
        const int f = fleet_at_planet(p, 20, false, false, false, false, hint);
        // An index that does not rise means that the search has started over, so the loop ends.
        // Example: with a foreign fleet 4 and the player's fleet 9 at the planet, the first search
        // gives 4, the next starts at 5 and gives 9, which is returned.
        if (!f || f <= last) return 0;
        if (Flottak[f].fTulaj == player()) return f;
        last = f;
        hint = f + 1;
    }
}

void story_834(bool setup)
{
    if (setup) {
        // Without a planet of empire 1 there is nobody to attack, and the story ends quietly. It
        // is not reported as an error, unlike a map that lacks planet 8340.
        if (!st_bSearch(-HUMAN, 1)) return end();
        if (!map_has_planets({8340})) return end();
        const int p = st_bSearch(8340, 1);
        set_planet_story_mark(8340, 1);
        add_planet_info_string(8340, -1);
        Bolygok[p].pRadarRange = 5;
        add_ozonviz(9, p, 834);
        // Each wave has its own counter, all started now, and wave k uses the id 8340 + k for its
        // counter, fleet and name text. The last two waves set out only 5 days apart, at 750 and
        // 755.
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
        // A wave can set out only while empire 1 still has a planet. Losing them all before the
        // next wave is due ends the story at that moment.
        if (!st_bSearch(-HUMAN, 1)) return end();
        create_story_fleet(text(8340 + k).c_str(), HUMAN, 8340 + k, 0.09f, 2, 0);
        move_story_fleet_to_planet(8340 + k, 8340);
        // Value 8349 records that the last wave has been sent. Without it, destroying the first
        // wave would already look like the defeat of all of them, because no fleet of the story
        // would be left.
        if (k == ATTACK_WAVES - 1) set_story_value(8349, 1);
    }
    if (new_day())
        for (int32_t id = 8340; id < 8340 + ATTACK_WAVES; ++id)
            if (st_fSearch(id, 1) && is_fleet_idle(id)) move_story_fleet_to_planet(id, 8340);
    for (int32_t id = 8340; id < 8340 + ATTACK_WAVES; ++id) {
        if (!target || !fleet_arrived_at_planet_matches(id, 8340)) continue;
        // The first attacker to arrive decides the story: the attack has got through. If the
        // player has a fleet near the planet, the attacker is set on it; then message 8341 is
        // posted, story 406 starts and this one ends.
        if (const int mine = players_fleet_near(target))
            order_fleet_move(StoryEventFlags.ArrivedFleet, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(mine), 0);
        post(8341);
        start(406);
        return end();
    }
    if (StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(0) && st_vGet(8349)) {
        bool left = false;
        // The search stops at the first attacker still alive. The story is won only when none of
        // the five ids is found after a space battle and the last wave has already been sent.
        for (int32_t id = 8340; id < 8340 + ATTACK_WAVES && !left; ++id) left = st_fSearch(id, 0) != 0;
        if (!left) {
            post(8342);
            end();
        }
    }
}

// ---- 835 and 837: the rival's last planets, and the victory by the map ---------------------------

constexpr int LANGUAGE_HUN = 4;

// The rival's name on a game info: in Hungarian the race's name (empire 1's with its suffix).
std::string rival_name(int r)
{
    // Other languages use the empire's ordinary name. So does a number outside the table of race
    // names, which keeps the index below within range.
    if (LanguageId != LANGUAGE_HUN || r < 0 || r >= static_cast<int>(std::size(race_names))) return empire_name(r);
    return race_names[r] + (r == 1 ? "i" : "");
}

void story_835(bool setup)
{
    // The rival's number comes from story value 8359. This function does not set it, so whoever
    // starts the story must have stored it before.
    const int r = st_vGet(8359);
    if (setup) {
        game_info_text(8351, rival_name(r));
        set_story_value(8351, 0);
        return;
    }
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] || new_day()) {
        int left = 0, last = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            // Planets that the player does not know are left out, so the rival can count as beaten
            // while it still owns undiscovered ones. If one of them is discovered before the count
            // has reached 0, it counts from then on.
            if (Bolygok[p].pTulaj != r || !known_by_player(p)) continue;
            if (get_planet_story_mark(-p)) set_planet_story_mark(-p, 0);
            ++left;
            last = p;
        }
        // The loop has just cleared the mark on the rival's known planets, so setting it here
        // leaves exactly one marked, the last one. Doing this before the loop would wipe the mark
        // again.
        if (left == 1) set_planet_story_mark(-last, 1);
        // Value 8351 makes the victory count once, since the count stays at 0 on the following
        // days. Message 8353 comes 20 days later and ends the story.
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
            // The planet tagged here is the one that story 836 attacks under the id 8351.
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
        // Planets without an owner are left out of both counts, so the share is measured among the
        // settled planets that the player knows.
        if (!Bolygok[p].pTulaj || !known_by_player(p)) continue;
        ++known;
        own += Bolygok[p].pTulaj == player();
    }
    // More than two thirds of the known planets are needed. Of 9 known, 6 are not enough (18
    // against 18) and 7 are (21 against 18). With none known, 0 against 0 also waits. Whole-number
    // products avoid rounding; the test is repeated every 5 days.
    if (own * 3 <= known * 2) {
        start_story_counter(8370, 5);
        return;
    }
    add_log_message(text(8371).c_str(), 1, 1, 0);
    const int f = create_story_fleet(text(8370).c_str(), player(), 8370, 0, -st_bSearch(-player(), 0), 0);
    // Read straight after the fleet is created, because the creation leaves the chosen planet here
    // and another story fleet would replace it. Both the order and the message below need it.
    const int at = StoryFleetPlacement.planet;
    if (f) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(at), 0);
    video(8370);
    post(8370);
    alias_planet(1, at);
    end();
}

// ---- 824: the armed planet of empire E -----------------------------------------------------------

// The planet E arms: its last planet, or the one nearest the player among those with fewer
// buildings than E's average (never story 808's planet).
int choose_armed_planet_824(int e)
{
    // It is 0 when no planet bears the id 8080; planets count from 1, so then none is excluded.
    const int avoid = st_bSearch(8080, 1);
    int sum = 0, n = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == e) sum += BuildingCount[p], ++n;
    // The planet to be avoided still counts in the average. The maximum with 1 prevents a division
    // by zero for an empire without planets.
    const int avg = sum / std::max(n, 1);
    story_log("Atlag bolygo: %d (ossz %d, db %d)", avg, sum, n);
    int q = 0, best = 1000000;
    // This gives the fallback, the empire's last planet in the list. It is kept when no planet
    // lies below the average, as when all have equally many buildings. With 2, 4 and 9 the average
    // is 5, and the first two compete by distance.
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == e && p != avoid) q = p;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != e || p == avoid || BuildingCount[p] >= avg) continue;
        const int d = distance_to_empire_planets(p, player());
        if (d < best) best = d, q = p;
    }
    return q;
}

// A story text used as a format with two names: only its first two "%s" are filled.
std::string format_with_names(const std::string& format, const std::string& a, const std::string& b)
{
    std::string out;
    const std::string* names[2] = {&a, &b};
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Once both names are used, a further "%s" is copied as it stands, as is any other
        // conversion in the text.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 2) {
            out += *names[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The spy's report of mission 8241, 8242 or 8243 on planet Q.
void post_spy_report_824(int message, int e, int q)
{
    // The three reports share the aliases 1 to 3: empire, planet and spy. A caller can add more
    // right after this call, as the report of mission 8241 does with alias 4.
    post(message);
    set_message_type(event_spy_race());
    alias_empire(1, e);
    alias_planet(2, q);
    set_message_alias_text(3, event_spy_name().c_str());
}

// Whether a spy mission succeeds: the chance while it is enabled, nothing after.
int spy_success_824(int32_t mission)
{
    // A disabled mission answers 0 without a roll, so a second spy cannot repeat one that has
    // succeeded. The result goes both to the spy event, through SpyAnswer, and to the caller.
    const int answer = is_story_spy_mission_enabled(mission) ? compute_story_spy_chance_linear(2, 50, 10, 10, 100, true) : 0;
    StoryEventFlags.SpyAnswer = static_cast<uint8_t>(answer);
    return answer;
}

// Two of the three missions succeeded: the last game info tells of both.
void both_missions_824(int q)
{
    // Called after either mission and does nothing until both have succeeded, so the order in
    // which the spies finish does not matter.
    if (!st_vGet(8242) || !st_vGet(8243)) return;
    remove_story_game_info(8242);
    game_info_text(8243, planet_name(q));
}

// The yearly gift: two cutters, two frigates and a tank at the player's most populous planet.
void send_gift_fleet_824(int e)
{
    // Any planet of the player serves as the start of the comparison. The loop moves on only for a
    // strictly larger population.
    int p = st_bSearch(-player(), 1);
    ELEM_CHECK(p, 824, "b");
    for (int k = 1; k <= HanyBolygo; ++k)
        if (Bolygok[k].pTulaj == player() && Bolygok[k].pLakossag > Bolygok[p].pLakossag) p = k;
    const int f = create_story_fleet(text(8241).c_str(), player(), 0, 0, 2, p);
    if (f) {
        // The gift fleet is created with story id 0, so it cannot be found by an id. The negative
        // number addresses it by its index in the fleet list instead.
        add_units_to_story_fleet(-f, give_story_design(player(), 8241, 3), 2);
        add_units_to_story_fleet(-f, give_story_design(player(), 8242, 3), 2);
        add_units_to_story_fleet(-f, give_story_design(player(), 8243, 3), 1);
    }
    add_log_message(format_with_names(text(8242), empire_name(e), planet_name(p)).c_str(), 1, 0, 0);
}

// The relation is mended to at least peace before the planet goes back.
void make_peace_824(int e)
{
    // The points are added first, and the state is forced only if the relation is still below
    // three. A relation that is already better therefore keeps its state.
    add_relation(player(), e, 25);
    if (relation_below_three(player(), e)) set_pair_state_3(player(), e);
}

void story_824(bool setup)
{
    const int e = st_vGet(5208);
    if (setup) {
        set_story_value(8245, 0);
        ELEM_CHECK(e, 824, "bir");
        ELEM_CHECK(alive(e) && st_bSearch(-e, 1), 824, "BirodalomEl[bir] && st_bSearch(-bir, TEST)");
        add_ozonviz(15, 0, 824);
        // The story begins at peace at least, so that the wars set further down are a consequence
        // of what the player does here.
        if (relation_below_three(player(), e)) set_pair_state_3(player(), e);
        raise_empire_story_count(e, -1);
        const int q = choose_armed_planet_824(e);
        ELEM_CHECK(q, 824, "b");
        st_bAddNewAzonosito(q, 8241);
        add_planet_info_string(8241, -1);
        build_on_planet_checked(q, 43, true, 0, -1, -1);
        TankNew(-q, 1, 11);
        // Value 8082 chooses between two openings, and the choice matters later: refusing message
        // 8241 or letting it expire just ends the story, while doing so with 8242 also brings war
        // with the empire.
        post(st_vGet(8082) ? 8241 : 8242, 100);
        set_message_type(e);
        alias_empire(1, e);
        alias_planet(2, q);
        return;
    }
    const int q = st_bSearch(8241, 1);
    if (expired(8241) || answered(8241, 4)) {
        if (expired(8241)) {
            post(8243);
            alias_empire(1, e);
            set_message_type(e);
        }
        return end();
    }
    if (expired(8242) || answered(8242, 4)) {
        if (expired(8242)) {
            post(8244);
            set_message_type(e);
            alias_empire(1, e);
        }
        set_pair_war(player(), e);
        return end();
    }
    // Accepting opens the first spy mission and starts a limit of 720 days. If no ground battle of
    // the player has finished on the planet by then, the empire declares war.
    if (answered(8241, 3) || answered(8242, 3)) {
        enable_story_spy_mission(8241);
        start_story_counter(8241, 720);
        game_info_text(8241, planet_name(q));
    }
    if (counter_stopped(8241) && st_vGet(8244) == 0) {
        post(8253);
        set_message_type(e);
        alias_empire(1, e);
        alias_planet(2, q);
        set_pair_war(player(), e);
        return end();
    }
    // The spy is caught when its roll fails.
    const auto caught = [] {
        // The roll is turned round: a success gives 0, not caught, and a failure gives 1. In the
        // second kind of question, handled by spy_success_824, a success is passed on as it is.
        StoryEventFlags.SpyAnswer = compute_story_spy_chance(1, 30, 50, 100, true) == 0 ? 1 : 0;
    };
    if (spy_asks(1, 8241)) caught();
    // The first mission's success opens the two others together. Mission 8242 switches off the
    // daily check on fleets near the planet, and 8243 lengthens the countdown of the ground
    // battle.
    if (spy_asks(2, 8241) && spy_success_824(8241)) {
        disable_story_spy_mission(8241);
        post_spy_report_824(8245, e, q);
        set_message_alias_number(4, 8);
        enable_story_spy_mission(8242);
        enable_story_spy_mission(8243);
        set_story_value(8241, 1);
        remove_story_game_info(8241);
        game_info_text(8242, planet_name(q));
    }
    if (spy_asks(1, 8242)) caught();
    if (spy_asks(2, 8242) && spy_success_824(8242)) {
        disable_story_spy_mission(8242);
        video(8245);
        post_spy_report_824(8246, e, q);
        set_story_value(8242, 1);
        both_missions_824(q);
    }
    if (spy_asks(2, 8243) && spy_success_824(8243)) {
        disable_story_spy_mission(8243);
        post_spy_report_824(8247, e, q);
        set_story_value(8243, 1);
        both_missions_824(q);
    }
    if (new_day() && q && st_vGet(8244) == 0 && st_vGet(8242) == 0) {
        // The distances are compared squared, and less than 100 means closer than 10 units:
        // offsets of 6 and 7 give 85 and count as near, 6 and 8 give 100 and do not. The start
        // value only has to be above that limit.
        int nearest = 1000;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
            const int dx = static_cast<int>(Flottak[f].fX - Bolygok[q].px);
            const int dy = static_cast<int>(Flottak[f].fY - Bolygok[q].py);
            nearest = std::min(nearest, dx * dx + dy * dy);
        }
        if (nearest < 100) {
            // A fleet of the player that comes this close before mission 8242 has succeeded costs
            // the planet its owner and ends the story. The message depends on whether the first
            // mission had been carried out.
            SetBolygoTulaj(q, 0, -1);
            post(st_vGet(8241) ? 8249 : 8248);
            alias_empire(1, e);
            alias_planet(2, q);
            return end();
        }
    }
    // Only a landing by the player's own fleet counts, and only until the first such battle has
    // finished, because value 8244 is then 1.
    const bool players_battle = q && StoryEventFlags.GroundFleetOwner == player() && st_vGet(8244) == 0;
    if (players_battle && ground_battle_started_matches(0, 8241)) {
        // The battle gets a countdown of 200, or 3000 when mission 8243 has succeeded, so that
        // mission buys the attacker fifteen times as long.
        if (GrWar* w = ground_war(q)) w->destruction_countdown = st_vGet(8243) == 0 ? 200 : 3000;
        StoryAdat.NoWarDeclaration = 1;
    }
    if (players_battle && ground_battle_finished_matches(0, 8241)) {
        // This ends the time limit's power to declare war, the daily fleet check and the handling
        // of further battles here, all of which ask for 8244 to be 0.
        set_story_value(8244, 1);
        BolygoInfoRemove(q, -8241, false);
        for (int32_t g : {8241, 8242, 8243}) remove_story_game_info(g);
        if (GrWar* w = ground_war(q)) w->destruction_countdown = -1;
        const int owner = Bolygok[q].pTulaj;
        // The planet counts as won when it has an owner other than the empire that armed it. In
        // every other case it is left without an owner, even if the defender held it, and message
        // 8250 is posted.
        if (owner != 0 && owner != e) {
            if (st_vGet(8082)) {
                post(8251);
            } else {
                const int e2 = pick_random_other_empire(e, 0, 0);
                // The second empire is stored because answer 2 to message 8252 comes in a later
                // call and must bring war with this same empire.
                set_story_value(8246, e2);
                post(8252);
                alias_empire(3, e2);
            }
            set_message_type(e);
            alias_empire(1, e);
            alias_planet(2, q);
        } else {
            if (owner == e) SetBolygoTulaj(q, 0, -1);
            post(8250);
            alias_empire(1, e);
            set_message_type(e);
        }
    }
    if (answered(8251, 2)) return end();
    // Answer 2 keeps the planet. Answers 4 and 5 give it back after the relation has been mended,
    // and both start the yearly gifts after 30 days; answer 4 adds the empire's laboratories for
    // 1800 days.
    if (answered(8251, 4) || answered(8251, 5)) {
        make_peace_824(e);
        SetBolygoTulaj(q, e, -1);
        if (answered(8251, 4)) {
            StoryAdat.LabPartnerEmpire = e;
            game_info_text(8244, empire_name(e));
            start_story_counter(8243, 1800);
        }
        start_story_counter(8244, 30);
    }
    // Without value 8082 the choice is harder: keeping the planet means war with two empires.
    // Answer 4 returns it for 1080 days of laboratories, answer 5 returns it for nothing and ends
    // the story.
    if (answered(8252, 2)) {
        set_pair_war(player(), e);
        set_pair_war(player(), st_vGet(8246));
        return end();
    }
    if (answered(8252, 4)) {
        SetBolygoTulaj(q, e, -1);
        StoryAdat.LabPartnerEmpire = e;
        game_info_text(8244, rival_name(e));
        start_story_counter(8243, 1080);
    }
    if (answered(8252, 5)) {
        SetBolygoTulaj(q, e, -1);
        return end();
    }
    if (new_day() && StoryAdat.LabPartnerEmpire) {
        const int partner = StoryAdat.LabPartnerEmpire;
        if (!alive(partner) || relation_below_three(player(), partner)) return end();
    }
    if (counter_stopped(8243)) {
        StoryAdat.LabPartnerEmpire = 0;
        remove_story_game_info(8244);
        if (alive(e)) {
            post(8254);
            set_message_type(e);
            alias_empire(1, e);
        }
        return end();
    }
    if (counter_stopped(8244)) {
        // Value 8245 counts the times this counter has run out. Gifts come at 30, 390, 750 and
        // 1110 days after the answer; at 1470 the count is 4, nothing is sent and the counter is
        // not started again. Death of the empire or a broken peace stops them earlier.
        const int k = st_vGet(8245);
        set_story_value(8245, k + 1);
        if (k < 4 && alive(e) && !relation_below_three(player(), e)) {
            start_story_counter(8244, 360);
            send_gift_fleet_824(e);
        }
    }
}

// ---- 830 and 831: the doomed planet of empire 16, the research window ------------------------------

void story_830(bool setup)
{
    if (setup) {
        if (!map_has_planets({8301, 8302})) return end();
        set_up_story_801_or_830_planets(true);
        post(8309);
        alias_empire(1, player());
        alias_planet(2, st_bSearch(8301, 0));
        // The planet has 900 days left. Nothing in the story stops this counter, so planet 8301 is
        // destroyed even if the player has taken it; taking it changes just the closing message.
        start_story_counter(8301, 900);
        start_story_counter(8302, 15);
        add_planet_info_string(8301, -1);
        set_planet_report_on_discovery(8302, 1);
        place_story_units(8301);
        place_story_units(8302);
        return;
    }
    const int second = st_bSearch(8302, 1);
    // Value 8300 remembers that the second planet has come into radar range. The victory on the
    // first planet reads it to choose what there is still to tell.
    if (StoryEventFlags.flags[EV_PLANET_IN_RADAR] && second && StoryEventFlags.RadarEventPlanet == second) {
        post(8308);
        set_story_value(8300, 1);
    }
    if (counter_stopped(8302)) post(8300);
    if (viewed(8300)) add_story_game_info(8301, 0, 0, 0, 1, -1);
    if (ground_battle_finished_matches(0, 8301) && StoryEventFlags.GroundWin) {
        set_story_value(8301, 1);
        remove_story_game_info(8301);
        // If the second planet has not been seen yet, victory reveals it as the next goal. If it
        // has been seen and empire 16 still holds it, message 8307 sets the same goal; otherwise
        // there is nothing left to take.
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
        post(st_vGet(8301) == 1 ? 8302 : 8303);
        destroy_planet(st_bSearch(8301, 0));
        video(8301);
        end();
    }
}

constexpr int WINDOW_FIRST = 161, WINDOW_LAST = 171;

// The window's inventions need half the time (true) or their full time again (false); the
// player's research done so far is halved or doubled with them.
void scale_window_inventions(bool halve)
{
    const int e = player();
    for (int t = WINDOW_FIRST; t <= WINDOW_LAST; ++t) {
        InventionRecord& r = Talalmanyok[t];
        // The research time is shared by all empires, while only the player's progress is scaled
        // with it. The halving is in whole numbers, so an odd time of 25 becomes 12 and then 24.
        // The two directions must be called in turn; value 8319 keeps track.
        r.research_time = halve ? r.research_time / 2 : r.research_time * 2;
        r.rKutatasAktIdo[e] = halve ? r.rKutatasAktIdo[e] / 2 : r.rKutatasAktIdo[e] * 2;
    }
}

void story_831(bool setup)
{
    if (setup) {
        if (Talalmanyok[162].rProjectAllapot[player()] == STATE_DEVELOPED) return end();
        post(8310);
        return;
    }
    const int months = by_difficulty({12, 10, 7, 5});
    bool restore = false;
    // The clocks start when the message is read, not when it is posted. The window lasts 12, 10, 7
    // or 5 months of 30 days for difficulty 1 to 4, so 360 days at 1, and the halving begins 4
    // days into it.
    if (viewed(8310)) {
        add_story_game_info(8311, 0, 0, 0, 1, -1);
        start_story_counter(8312, 4);
        start_story_counter(8311, months * 30);
    }
    if (counter_stopped(8312)) {
        post(8311);
        set_message_alias_number(1, months + 4);
        set_message_alias_number(2, months);
        scale_window_inventions(true);
        set_story_value(8319, 1);
    }
    const int developed = StoryEventFlags.SpecialData[2];
    // SpecialData[2] means an invention only in this kind of event, so the range is tested after
    // the event has matched. The range covers 161 to 171, both included.
    if (special_event_matches(13, player(), 0, 0) && developed >= WINDOW_FIRST && developed <= WINDOW_LAST) {
        // A running counter means that the invention came within the window. If it has run out,
        // the times have already been restored by its own branch below, and only the later message
        // is posted.
        if (is_story_counter_running(8311)) {
            post(8312);
            set_message_alias_text(1, invention_name(developed).c_str());
            restore = true;
        } else {
            post(8313);
        }
        end();
    }
    if (counter_stopped(8311)) {
        bool started = false;
        // Work under way or any time already spent counts as started, and that decides which of
        // the two closing messages is posted. The story stays open afterwards, waiting for one of
        // the inventions to be developed.
        for (int t = WINDOW_FIRST; t <= WINDOW_LAST; ++t)
            started = started || Talalmanyok[t].rProjectAllapot[player()] == STATE_IN_PROGRESS ||
                      Talalmanyok[t].rKutatasAktIdo[player()] > 0;
        post(started ? 8314 : 8315);
        restore = true;
    }
    // Also after the end above: the halving is undone in the same pass.
    if (restore && st_vGet(8319)) {
        set_story_value(8319, 0);
        scale_window_inventions(false);
    }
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
        // Story 835 may have found no planet to tag, or the tagged one may have been lost since.
        // The old id is removed before the new planet gets it, so that one planet at most bears
        // it.
        if (!owned_by(8351, player())) {
            const int p = find_planet_with_most_buildings(0);
            remove_planet_story_id(8351);
            if (p) st_bAddNewAzonosito(p, 8351);
        }
        // The result is kept and used only after the game info has been set; a failed dispatch
        // then ends the story.
        const bool sent = send_attack_836(8360);
        game_info_text(8361, planet_name(st_bSearch(8351, 1)));
        if (!sent) end();
        return;
    }
    if (ground_battle_finished_matches(0, 8351) && StoryEventFlags.GroundWin) {
        // Taking the ids from the surviving attackers releases them from the daily orders below,
        // which find the fleets by these ids.
        for (int k = 0; k < 5; ++k)
            if (st_fSearch(8360 + k, 1)) clear_fleet_story_id(8360 + k);
        post(8361);
        start_story_counter(8361, 30);
    }
    if (counter_stopped(8361)) {
        post(8362);
        // The order matters. First all eight empires are allied with each other, the player
        // included; then the player's own pairs are overwritten with war. The other way round, the
        // player would end up allied with everyone.
        for (int i = 1; i <= 8; ++i)
            for (int j = 1; j <= 8; ++j)
                if (i != j) set_pair_alliance(i, j);
        for (int j = 1; j <= 8; ++j)
            if (j != player()) set_pair_war(player(), j);
        return end();
    }
    // The attacks follow a chain of counters: the first fleet at setup, the second after 600 days
    // and the third after 1000. If the player has not won a battle at the planet before, the story
    // ends 1000 days after the third.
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
            // A fleet that has lost its ground units can no longer take the planet, so it hunts
            // the player's nearest fleet. One that still has some is sent on to the planet
            // whenever it stands idle.
            if (f && Flottak[f].fGroundUnits < 1)
                guard_attacks_nearest(f);
            else if (f && is_fleet_idle(8360 + k))
                attack_planet_with_story_fleet(8360 + k, 8351);
        }
}

// ---- 850: the food deal with a peaceful empire and its treason ----------------------------------

void story_850(bool setup)
{
    const int e = st_vGet(8509);
    if (setup) {
        // The value read above may still be that of an earlier run or 0, so setup works with the
        // empire it has just picked and stores it for the later calls.
        const int buyer = pick_random_peaceful_empire(5, 0);
        set_story_value(8509, buyer);
        ELEM_CHECK(buyer, 1, "bir");
        set_story_value(8507, 0);
        if (!BirodalomIsmeri[player()][buyer]) FelfedezBirodalom(buyer);
        raise_empire_story_count(buyer, -1);
        const int* best = find_own_planets_nearest_empire(buyer);
        ELEM_CHECK(best, 2, "best");
        // The two openings differ in what refusal means. Refusing 5310 or letting it expire ends
        // the story; doing so with 5311 starts counter 5311, and after 300 days value 8055 makes
        // the player's troops unreliable in ground battles.
        if (st_vGet(8001) == 2) {
            post(5310, 100);
        } else {
            post(5311, 100);
            set_message_type(buyer);
        }
        alias_empire(4, buyer);
        // The three planets get the ids 8500 to 8502 and the message aliases 1 to 3. Both the game
        // info and later calls refer to them by these ids.
        for (int k = 0; k < 3; ++k) {
            st_bAddNewAzonosito(best[k], 8500 + k);
            alias_planet(k + 1, best[k]);
        }
        return;
    }
    if (answered(5310, 2) || answered(5311, 2)) {
        set_story_value(5310, 1);
        for (int k = 0; k < 3; ++k) add_planet_info_by_id(8500 + k, 200, -1);
        // Food exported before the deal must not be paid for, so the tally starts again from 0
        // together with the first month.
        StoryAdat.FoodExportTally = 0;
        start_story_counter(8110, 30);
    }
    if (answered(5310, 3) || expired(5310)) {
        set_story_value(5310, 0);
        return end();
    }
    if (answered(5311, 3) || expired(5311)) {
        set_story_value(5310, 0);
        start_story_counter(5311, 300);
    }
    if (counter_stopped(8110)) {
        const FoodPayment m = pay_food_tally();
        const int n = st_vGet(8110) + 1;
        set_story_value(8110, n);
        add_log_message(format_with_numbers(text(8501), m.shown, m.paid).c_str(), 1, 0, 0);
        if (n == 84) return end();
        // After twelve payments the counter is not started again: message 8112 asks whether to go
        // on, and answer 2 resets the count to 0 for another twelve. Refusal or silence ends the
        // story.
        if (n == 12) {
            set_story_value(8508, 1);
            post(8112, 100);
            set_message_type(st_vGet(5809));
            set_message_alias_number(3, m.shown);
            set_message_alias_number(4, m.paid);
        } else {
            start_story_counter(8110, 30);
            // Each month before the twelfth has a chance of 1 in 6 that a spy comes forward 13
            // days later. Value 8508 makes this happen once, and reaching the twelfth month closes
            // the chance too.
            if (st_vGet(8508) == 0 && draw(1, 6) == 1) {
                set_story_value(8508, 1);
                start_story_counter(5313, 13);
            }
        }
    }
    if (answered(8112, 2)) {
        set_story_value(8110, 0);
        start_story_counter(8110, 30);
    }
    if (answered(8112, 3) || expired(8112)) return end();
    if (counter_stopped(5313)) {
        const int spy = pick_idle_spy();
        const KemTipus* s = player_spy(spy);
        post(5320, 100);
        // Without an idle spy the message is still posted, with race 1 and a general text for the
        // name. Slot 0 is then stored, and the answer below sends nobody on the mission.
        set_message_type(s ? s->sFaj : 1);
        set_story_value(8502, spy);
        alias_empire(1, e);
        set_message_alias_text(2, s ? spy_name(*s).c_str()
                                    : text(8502).c_str());
        enable_story_spy_mission(8501);
    }
    if (answered(5320, 2) && st_vGet(8502)) send_spy_on_mission(st_vGet(8502), 8501);
    if (spy_asks(1, 8501)) StoryEventFlags.SpyAnswer = 0;
    if (spy_asks(2, 8501)) {
        const int answer = is_story_spy_mission_enabled(8501) ? compute_story_spy_chance(4, 30, 30, 100, true) : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer) {
            const std::string name = event_spy_name();
            // Value 8056 tells whether troops have already refused to fight. If not, the report
            // comes in time: the pending treason and the monthly payments are stopped and the
            // story closes after 140 days. Otherwise message 5322 reports it too late for that.
            if (st_vGet(8056) == 0) {
                post(5321);
                stop_story_counter(5311);
                stop_story_counter(8110);
                start_story_counter(5314, 140);
            } else {
                post(5322, 120);
            }
            set_message_type(event_spy_race());
            alias_empire(1, e);
            set_message_alias_text(2, name.c_str());
            disable_story_spy_mission(8501);
        }
    }
    if (counter_stopped(5311)) set_story_value(8055, 1);
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_STARTED] && st_vGet(8055) == 1) {
        const int p = StoryEventFlags.GroundPlanet;
        // The pointer stays null unless the battle is on a planet of the player, and the loop
        // condition tests it, so battles elsewhere are passed over.
        GrWar* w = p >= 1 && p <= HanyBolygo && Bolygok[p].pTulaj == player() ? ground_war(p) : nullptr;
        bool locked = false;
        for (int slot = 0; w && slot < w->hanytank(); ++slot) {
            const TankGroup* g = w->group(slot);
            if (!g || g->owner != player()) continue;
            // Each group of the player is locked with a chance of one half, drawn separately. If
            // none happens to be locked, nothing is announced, and the next battle draws again.
            if (draw(0, 1) == 1) {
                set_group_locked(*w, slot, true);
                set_story_value(8056, 1);
                locked = true;
            }
        }
        // Value 8507 keeps the announcement to the first battle with locked groups. It comes 2
        // days later and starts the 400 days to the story's end, while later battles still lock
        // groups until then.
        if (locked && st_vGet(8507) == 0) {
            start_story_counter(8507, 2);
            set_story_value(8507, 1);
        }
    }
    if (counter_stopped(8507)) {
        post(5328);
        video(5328);
        start_story_counter(5314, 400);
    }
    if (counter_stopped(5314)) {
        post(5329);
        set_story_value(8055, 0);
        pay(player(), -2000);
        end();
    }
}

// ---- 852: the laboratories of a partner empire ---------------------------------------------------

void story_852(bool setup)
{
    // The partner's number must already be in value 8521 when the story starts; setup only reads
    // it.
    const int e = st_vGet(8521);
    if (setup) {
        start_story_counter(8100, 800);
        StoryAdat.LabPartnerEmpire = e;
        raise_empire_story_count(e, -1);
        start_story_counter(8520, 400);
        return;
    }
    if (new_day() && relation_below_three(player(), e)) {
        post(6011);
        set_message_type(e);
        alias_empire(1, e);
        StoryAdat.LabPartnerEmpire = 0;
        return end();
    }
    if (counter_stopped(8100)) {
        post(6429);
        set_message_type(e);
        alias_empire(1, e);
        StoryAdat.LabPartnerEmpire = 0;
        return end();
    }
    if (counter_stopped(8520)) {
        const int spy = pick_idle_spy();
        if (const KemTipus* s = player_spy(spy); s && spy) {
            set_story_value(8522, spy);
            post(6701, 100);
            set_message_type(s->sFaj);
            set_story_value(8523, s->sFaj);
            alias_empire(1, e);
            set_message_alias_text(2, spy_name(*s).c_str());
        } else {
            // With no idle spy the search is repeated every 20 days. Value 8520 counts the
            // failures, and the tenth stops it: starting from 0, the tries run from day 400 to day
            // 580.
            increment_story_value(8520);
            if (st_vGet(8520) < 10) start_story_counter(8520, 20);
        }
    }
    if (answered(6701, 2) && st_vGet(8522)) {
        enable_story_spy_mission(8521);
        send_spy_on_mission(st_vGet(8522), 8521);
    }
    if (spy_asks(1, 8521)) StoryEventFlags.SpyAnswer = 0;
    if (spy_asks(2, 8521)) {
        // The mission has no roll: it succeeds whenever it is still enabled, and the kind 1
        // question above is answered with 0. Disabling it afterwards makes the report come once.
        const int answer = is_story_spy_mission_enabled(8521) ? 1 : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer) {
            disable_story_spy_mission(8521);
            post(6703, 120);
            alias_empire(1, e);
            set_message_type(event_spy_race());
        }
    }
    if (answered(6703, 2)) {
        // The laboratories are given up at once, but war with the former partner follows 25 days
        // later. The daily check on the relation goes on meanwhile and can end the story before
        // that.
        start_story_counter(6705, 25);
        StoryAdat.LabPartnerEmpire = 0;
    }
    if (counter_stopped(6705)) {
        post(6709);
        alias_empire(1, e);
        set_message_type(e);
        set_pair_war(player(), e);
        end();
    }
}

// ---- 854: the rebellion on a crowded planet -------------------------------------------------------

constexpr int K6 = 5000, K7 = 7000; // inhabitants kept in order by a hospital, by a police station

int working_buildings(int p, int type)
{
    int n = 0;
    for (int b = 1; Buildings[p] && b <= BuildingCount[p]; ++b) {
        const SurfaceBuilding& s = Buildings[p][b];
        // A building counts when it has the wanted type, is finished and is switched on, so
        // shutting one down or losing its supply of work can make a planet unruly.
        n += s.eTipus == type && s.eEpIdo == 0 && (s.flags & eAktiv);
    }
    return n;
}
bool unruly(int p)
{
    // Both must fall short. With 12000 people, two hospitals (10000) and one police station (7000)
    // leave the planet unruly; a second police station covers 14000 and is enough by itself,
    // without another hospital.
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
    // Fewer than seven units on the planet lose one, more lose two. The limit is fixed before the
    // first group goes over, so it does not shrink with the count.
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
            // Groups are not split, so one that would pass the limit is skipped. With a limit of
            // 2, a group of two fills it at once, while a single unit leaves room for one more
            // single unit. If nothing fits, the loop ends early.
            if (g->mennyi + taken > limit) continue;
            if (picker.offer(1)) chosen = slot;
        }
        if (chosen < 0) break;
        TankGroup& g = *w->group(chosen);
        taken += g.mennyi;
        // The units are taken from the planet's books while the group still carries the player's
        // design number. After the change below, the number would belong to empire 10 and the
        // wrong entry would be sought.
        take_units(-p, g.design, g.mennyi);
        set_group_owner(*w, chosen, PIRATES);
        g.side = PIRATES;
        for (int32_t& f : g.fleets) f = holding;
        g.retarget = 1;
        w->decided = 0;
        // The list maps each of the player's designs to its copy, so two groups of the same design
        // share one copy. If no copy could be made, the group keeps its old number.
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
        // The first uprising gives its planet the id 8540, and the later ones happen on that same
        // planet. Until then a new candidate is picked each time the counter runs out.
        int p = st_bSearch(8540, 1);
        if (!p) {
            p = pick_rebel_planet();
            if (p) story_log("Best planet: %d tank num: %d", p, Bolygok[p].pTankCount);
        }
        // Value 8540 counts the uprisings. After three, the next time the counter runs out brings
        // message 8543 and the end instead of a fourth.
        if (st_vGet(8540) == 3) {
            post(8543);
            return end();
        }
        start_story_counter(8540, draw(80, 180));
        if (p && Bolygok[p].pTankCount >= 5) {
            // The hidden fleet may be gone since setup, so it is made again when needed: the
            // groups that change sides are booked to it.
            int holding = st_fSearch(8549, 0);
            if (!holding) holding = make_holding_fleet_854();
            if (rise_on(p, holding)) {
                if (!st_bSearch(8540, 1)) st_bAddNewAzonosito(p, 8540);
                add_planet_info_string(8540, -1);
                if (st_vGet(8548) == 0) video(8541);
                set_story_value(8548, 1);
                // The game is paused and the planet's screen requested, so that the player sees
                // the uprising begin. The planet's index is also kept for the loyalty roll further
                // down in this same call.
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
    // Value 8549 holds the planet where troops were last tested for loyalty. Only the end of the
    // battle there takes the banner down and frees the player's locked groups.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && watched && StoryEventFlags.GroundPlanet == watched) {
        StoryAdat.RebellionBanner = 0;
        set_story_value(8549, 0);
        story_log("grwar end ok");
        const int n = st_vGet(8540);
        if (n == 1 || n == 2) {
            post(n == 1 ? 8540 : 8541);
            alias_planet(1, watched);
        }
        if (GrWar* w = ground_war(watched))
            for (int slot = 0; slot < w->hanytank(); ++slot)
                if (TankGroup* g = w->group(slot); g && g->owner == player()) {
                    set_group_locked(*w, slot, false);
                    clear_group_move_flags(*g);
                }
    }
    if (viewed(8540)) game_info_text(8541, planet_name(st_bSearch(8540, 0)));
    const int gp = StoryEventFlags.GroundPlanet;
    // Value 8548 is set by the first uprising. From then on, every ground battle that starts on
    // one of the player's planets tests the loyalty of the troops, not only those on the planet
    // that rebelled.
    const bool battle_at_own = StoryEventFlags.flags[EV_GROUND_BATTLE_STARTED] && gp >= 1 && gp <= HanyBolygo &&
                               Bolygok[gp].pTulaj == player() && st_vGet(8548);
    if (battle_at_own || uprising_planet) {
        const int g = battle_at_own ? gp : uprising_planet;
        set_story_value(8549, g);
        const int b6 = working_buildings(g, 6);
        // The loyalty is a percentage held between 25 and 75. One building of type 6 and 10000
        // people give 400000 / 10001 = 39, so each group is locked with a chance of 61 in 100. The
        // added 1 prevents a division by zero on an empty planet.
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
        // The story ends without a message when the rebellious planet is lost. Otherwise one kind
        // of building in sufficient number is enough: with 9000 people, two working hospitals
        // cover 10000, as two police stations cover 14000.
        if (!p || Bolygok[p].pTulaj != player()) return end();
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

// ---- 856: the place nobody may settle ------------------------------------------------------------

constexpr int fighter_loss_percent[5] = {0, 92, 80, 70, 50}; // by the fighter's hull class 1..4

// The waiting fleet goes back to the player as an ordinary fleet.
void release_fleet_856(int f)
{
    // Both the flag and the story id must go: the flag hides the fleet, and the id would let a
    // later search for 8562 find it again.
    Flottak[f].flags &= static_cast<uint8_t>(~fHidden);
    Flottak[f].fAzonosito = 0;
}

// The fighters of the raid each risk their hull's loss chance; `limit` of them at most go
// (0: all). The fighters lost.
int fighter_raid(int f, int limit)
{
    const int owner = Flottak[f].fTulaj;
    int total = 0, left = limit;
    for (int i = 1; i <= TankokCount; ++i) {
        // The entry is copied because TankDelete below changes the same list; the design and count
        // read here stay valid for the whole turn of the loop.
        const UnitEntry e = Tankok[i];
        if (e.kTerv == ENTRY_FREE || e.place != f) continue;
        const TervTipus* d = design_record(owner, e.kTerv);
        if (!d || !d->tVadasz) continue;
        const int chance = fighter_loss_percent[std::clamp(static_cast<int>(d->tAlap), 1, 4)];
        int n = e.count;
        // The limit is shared by all entries in list order. With a limit of 5 and entries of 3 and
        // 4 fighters, all 3 of the first go and 2 of the second. A limit of 0 skips this and sends
        // everyone.
        if (limit) {
            n = std::min(n, left);
            left -= n;
        }
        int lost = 0;
        // The draw runs from 0 to 99, so a chance of 92 means exactly 92 losing numbers out of
        // 100. Each fighter draws for itself.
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
        if (draw(0, 99) < 65 && removed < k) {
            remove_ship_entry(i);
            ++removed;
        }
    }
    return removed;
}

// Surviving fighters bring one of the two designs home.
void reward_856()
{
    video(8566);
    give_story_design(player(), draw(0, 1) == 1 ? 8561 : 8562, 3);
}

int raiding_fleet_856()
{
    const int f = st_fSearch(8562, 0);
    ELEM_CHECK(f, 13, "f");
    release_fleet_856(f);
    // Clearing the value lets another fleet be held at the place. The caller goes on using the
    // returned index, since the fleet no longer has a story id to find it by.
    set_story_value(8562, 0);
    return f;
}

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
    // Whoever takes the place, it goes straight back to having no owner. The status line is shown
    // only when the player was the one who did it.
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
        // Answers 2 and 3 cost 50000 and 30000 and set value 8560; answer 4 is free and leaves it
        // unset. That value later decides whether an arriving fleet gets a choice of raids or just
        // message 8567. All three start the 1200 days to empire 5's fleet.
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
        int nearest = 0, best = 1000;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
            const int d = static_cast<int>(
                map_point_distance(Flottak[f].fX, Flottak[f].fY, Bolygok[place].px, Bolygok[place].py));
            if (d < best) best = d, nearest = f;
        }
        // Empire 5's fleet is set on the player's fleet nearest to the place, if it is within 40
        // units. The distance is measured from the place, not from the attacker.
        if (nearest && best < 40) order_fleet_move(g, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(nearest), 0);
    }
    // One fleet at a time can be held: value 8562 stays 1 until it raids or is called back.
    // Meanwhile the fleet is hidden and bears the id 8562.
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
            // The parameters 5 and 6 are the numbers of the answers that send 5 and 20 fighters,
            // and they are passed when the fleet has fewer than that. A fleet of 12 passes just
            // the 6.
            if (Flottak[f].fFighters < 5) push_message_parameter(5);
            if (Flottak[f].fFighters < 20) push_message_parameter(6);
        }
    }
    for (int a : {5, 6, 7})
        if (answered(8563, a)) {
            // Answers 5, 6 and 7 are stored as 1, 2 and 3, which the raid 15 days later turns into
            // limits of 5, 20 and none.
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
        // The general order leaves the form of the raid to the fleet: with fighters on board both
        // ships and fighters go in, without them the ships alone.
        if (const int f = st_fSearch(8562, 0)) start_story_counter(Flottak[f].fFighters ? 8565 : 8564, 15);
    }
    if (counter_stopped(8563)) {
        const int f = raiding_fleet_856();
        const int v = st_vGet(8563);
        const int lost = fighter_raid(f, v == 1 ? 5 : v == 2 ? 20 : 0);
        // Success is judged by the fighters still in the fleet, including those a limit kept back.
        // Without any, message 8559 is posted and the story stays open, so another fleet can try.
        if (Flottak[f].fFighters) {
            post(8566);
            set_message_alias_number(1, lost);
            reward_856();
            return end();
        }
        post(8559);
    }
    if (counter_stopped(8564)) {
        const int f = raiding_fleet_856();
        // A raid by ships alone brings losses but no reward, and the story goes on.
        const int removed = ship_raid(f);
        post(8565);
        set_message_alias_number(1, removed);
    }
    if (counter_stopped(8565)) {
        const int f = raiding_fleet_856();
        // The ships' losses are drawn before the fighters', and the fighters left after both
        // decide the outcome.
        const int removed = ship_raid(f);
        const int lost = fighter_raid(f, 0);
        if (Flottak[f].fFighters) {
            post(8568);
            set_message_alias_number(1, lost);
            set_message_alias_number(2, removed);
            reward_856();
            return end();
        }
        post(8559);
    }
}

// ---- 862: the war over planet 8620 --------------------------------------------------------------

// The planet of empire 5 the player knows with the fewest people (the first of equals).
int weakest_known_planet_of(int empire)
{
    int best = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == empire && known_by_player(p) &&
            (!best || Bolygok[p].pLakossag < Bolygok[best].pLakossag))
            best = p;
    return best;
}

// Empire 1 sends its relief from beyond the planet, on the side away from the guard.
void send_relief_862(int guard, int p)
{
    // The value 2 is set first and marks the relief as sent, so it is sent once. It also ends the
    // guard's daily duty at the planet, leaving it to its order to attack the relief.
    set_story_value(8621, 2);
    // When the guard has been destroyed, the corner (0, 0) of the map takes its place for the
    // direction.
    const float gx = guard ? Flottak[guard].fX : 0, gy = guard ? Flottak[guard].fY : 0;
    float x = 0, y = 0;
    // The negative distance puts the fleet 50 units behind the planet. With the planet at (200,
    // 100) and the guard at (230, 140), it appears at (170, 60).
    step_towards_point(x, y, Bolygok[p].px, Bolygok[p].py, gx, gy, -50);
    create_story_fleet_at(text(8623).c_str(), HUMAN, 8623, static_cast<int>(x), static_cast<int>(y), 0.07f);
    set_fleet_friendly(8623, 1);
    add_units_to_story_fleet(8623, 3, 20);
    add_tanks_to_story_fleet(8623, 1, 20);
    move_story_fleet_to_planet(8623, 8620);
    attack_fleet_with_story_fleet(8621, 8623);
}

// The guard attacks the player's fleet nearest to it (squared measure below 1600), or returns
// to its post 30 from the planet on its own side.
void guard_planet_862(int guard, int p)
{
    const int gx = static_cast<int>(Flottak[guard].fX), gy = static_cast<int>(Flottak[guard].fY);
    int nearest = 0, best = 1600;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
        const int dx = gx - static_cast<int>(Flottak[f].fX), dy = gy - static_cast<int>(Flottak[f].fY);
        const int d = static_cast<int>(static_cast<float>(dx * dx) + static_cast<float>(dy * dy));
        if (d < best) best = d, nearest = f;
    }
    if (nearest) {
        order_fleet_move(guard, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(nearest), 0);
        return;
    }
    float x = 0, y = 0;
    // The post lies on the line from the planet to where the guard is now, so after a chase it
    // returns by the short way and does not cross the planet.
    step_towards_point(x, y, Bolygok[p].px, Bolygok[p].py, Flottak[guard].fX, Flottak[guard].fY, 30);
    order_fleet_move(guard, MOVE_GO, TARGET_POINT, x, y);
}

void new_day_862()
{
    // Value 8621 holds the stage of the war: 0 at the start, 1 when empire 1 is gone, 2 with the
    // relief under way, 3 after its arrival. Here empire 1 has neither planets nor fleets left, so
    // the guard is released from the story.
    if (!st_bSearch(-HUMAN, 1) && !st_fSearch(-HUMAN, 0) && st_vGet(8621) == 0) {
        set_story_value(8621, 1);
        clear_fleet_story_id(8621);
        return end();
    }
    if (!st_bSearch(-BRUTAL, 0) && !st_fSearch(-BRUTAL, 0)) return end();
    const int guard = st_fSearch(8621, 0), p = st_bSearch(8620, 0);
    if (!guard && st_vGet(8628)) {
        remove_story_game_info(8621);
        set_story_value(8628, 0);
    }
    // The relief is sent when the guard has been destroyed or drawn more than 100 units from the
    // planet. The player can therefore help empire 1 by fighting the guard or by luring it away.
    if (p && st_vGet(8621) < 1 &&
        (!guard || map_point_distance(Flottak[guard].fX, Flottak[guard].fY, Bolygok[p].px, Bolygok[p].py) > 100))
        send_relief_862(guard, p);
    if (guard && st_vGet(8621) < 2) {
        if (p) guard_planet_862(guard, p);
        return;
    }
    // After the relief has arrived, the guard hunts the player's nearest fleet at any distance,
    // and its destruction ends the story.
    if (st_vGet(8621) == 3) {
        if (!guard) return end();
        const int prey = st_fGetNearest(static_cast<int>(Flottak[guard].fX), static_cast<int>(Flottak[guard].fY),
                                        player());
        if (prey) order_fleet_move(guard, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(prey), 0);
    }
}

void story_862(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        StoryAdat.SpareEmpire1 = StoryAdat.SpareEmpire5 = 0;
        set_pair_war(HUMAN, BRUTAL);
        set_story_value(8651, 1);
        const int p = weakest_known_planet_of(BRUTAL);
        ELEM_CHECK(p, 2, "b");
        st_bAddNewAzonosito(p, 8620);
        add_planet_info_string(8620, -1);
        create_story_fleet(text(8621).c_str(), BRUTAL, 8621, 0.12f, -p, 0); // beside the planet
        add_units_to_story_fleet(8621, give_story_design(BRUTAL, 8621, 3), 50);
        post(8620);
        alias_planet(1, p);
        set_planet_story_mark(8620, 1);
        set_pair_alliance(player(), HUMAN);
        return;
    }
    if (viewed(8620)) {
        game_info_text(8621, planet_name(st_bSearch(8620, 0)));
        set_story_value(8628, 1);
    }
    if (new_day()) {
        new_day_862();
        // end() inside new_day_862 leaves only that helper. This test stops the rest of the call
        // from acting for a story that has just ended.
        if (!is_story_active(862, false)) return;
    }
    // The arrival must be at the planet as the fleet's target. The relief fleet is then used up:
    // it is deleted and the planet passes to empire 1 without a ground battle.
    if (fleet_arrived_at_planet_matches(8623, 8620) && StoryEventFlags.ArrivedTargetKind == TARGET_PLANET) {
        delete_story_fleet(8623);
        set_story_value(8621, 3);
        const int p = st_bSearch(8620, 0);
        if (p) {
            SetBolygoTulaj(p, HUMAN, -1);
            set_planet_story_mark(8620, 0);
            BolygoInfoRemove(p, -8620, false);
        }
        if (const int guard = st_fSearch(8621, 0)) {
            Flottak[guard].fAbszolutSebesseg = 0.09f;
            const int d1 = give_story_design(BRUTAL, 8621, 3), d2 = give_story_design(BRUTAL, 8622, 3);
            // The guard's ships are changed from design 8621 to 8622 directly in the ship list.
            // That bypasses the fleet's stored totals, so they have to be counted again
            // afterwards.
            for (int i = 1; i <= ShipCount; ++i)
                if (ShipList[i].fleet == guard && ShipList[i].design == d1) ShipList[i].design = static_cast<int16_t>(d2);
            recount_fleet_totals();
        }
        post(8621);
        remove_story_game_info(8621);
    }
    if (ground_battle_started_matches(0, 8620)) {
        // A landing on the planet is undone at once by removing the units of the landing fleet.
        // Value 8622 keeps the message about it to the first time.
        remove_fleet_units(StoryEventFlags.GroundFleet);
        if (st_vGet(8622) == 0) {
            set_story_value(8622, 1);
            post(8624);
            alias_planet(1, st_bSearch(8622, 0));
        }
    }
}

// Each entry pairs a story's number with its function, in rising order. A new story function takes
// part only once it is entered here.
const StoryBlock blocks[] = {
    {809, story_809}, {810, story_810}, {811, story_811}, {813, story_813}, {814, story_814}, {815, story_815},
    {824, story_824}, {830, story_830}, {831, story_831}, {832, story_832}, {834, story_834}, {835, story_835},
    {836, story_836}, {837, story_837}, {850, story_850}, {852, story_852}, {854, story_854}, {856, story_856},
    {862, story_862},
};

} // namespace

// The table is static, so the pointer stays valid for the whole run and must not be freed. The
// count is taken from the table's size and needs no change when entries are added.
const StoryBlock* more_element_story_blocks(int* count)
{
    *count = static_cast<int>(std::size(blocks));
    return blocks;
}
