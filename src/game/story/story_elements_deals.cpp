// Element stories of other empires' offers that a spy can see through: a partner's
// laboratories, or war (810), the armed planet of empire E (824), the food deal with a peaceful
// empire and its treason (850) and the laboratories of a partner empire (852).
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

// The idle spy of the player the story uses: weighted by rank, the last accepted; 0 none.
int pick_idle_spy()
{
    // Idle spies are offered with their rank plus one, so a spy of rank 0 still has a weight of 1.
    // Both the table's used slots and its size limit the loop. The result 0 also stands for a
    // player outside 1 to 8, and callers have to handle it.
    const int e = player();
    if (e < 1 || e > 8) return 0;
    StoryRandomPicker picker{5};
    int spy = 0;
    for (int s = 1; s <= std::min(spy_slot_count[e], SPY_SLOTS); ++s)
        if (spy_table[e][s].sStatusz == 1 && picker.offer(spy_table[e][s].sRang + 1)) spy = s;
    return spy;
}
// The name is a fixed array that may fill its whole width without a closing zero, so the length is
// capped at the array's size.
std::string spy_name(const KemTipus& s) { return std::string(s.sNev, strnlen(s.sNev, sizeof s.sNev)); }
// Slot 0 means no spy, so the result of pick_idle_spy can be passed straight in and gives null
// when nobody was idle. Callers must test the pointer before reading a name or race.
const KemTipus* player_spy(int slot)
{
    const int e = player();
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
    Multi_Send(CMD_SPY_MISSION, player(),
               {cmd_field(int32_t{spy}), cmd_field(int32_t{story_spy_mission_type(mission)}), cmd_field(int32_t{0}),
                cmd_field(int32_t{0}), cmd_field(int32_t{0}), cmd_field(int32_t{10})});
}

// A month of food sold: the tally pays 1.2 per 10 and the log shows the tenths.
struct FoodPayment {
    int paid, shown;
};
// Both numbers are taken before the tally is reset, and both are cut to whole numbers. A tally of
// 1234 pays 148 (from 148.08) and shows 123. The reset makes the next payment cover just the food
// sold since this one.
FoodPayment pay_food_tally()
{
    const FoodPayment m{static_cast<int>(StoryAdat.FoodExportTally * 1.2 / 10), StoryAdat.FoodExportTally / 10};
    pay(player(), m.paid);
    StoryAdat.FoodExportTally = 0;
    return m;
}

// ---- 810: a partner's laboratories, or war -------------------------------------------------------

std::string player_name_of(int e)
{
    return e >= 0 && e <= MAX_EMPIRES ? std::string(PlayerNames[e], strnlen(PlayerNames[e], sizeof PlayerNames[e]))
                                      : std::string();
}

// Value 8109 holds the partner empire E and value 8100 is 1 while the deal runs. Counter 6011
// checks the relation every 50 days and counter 6602 closes the deal after 360. Value 6700 set to
// 1 brings question 6701, whose acceptance leads through 6702 or 6703 to war. Value 8101 records a
// refusal and 8102 a break after that question, or the war.
void story_810(bool setup)
{
    if (setup) {
        // An empire already stored in 8109 is kept; one is drawn just when the value is 0. The
        // choice is stored because later passes read E from there.
        int e = st_vGet(8109);
        if (e == 0) {
            e = pick_random_peaceful_empire(5, 0);
            set_story_value(8109, e);
        }
        // No empire to make the offer: nothing to tell.
        ELEM_CHECK(e, 810, "bir");
        if (!BirodalomIsmeri[player()][e]) FelfedezBirodalom(e);
        post(6601);
        set_message_type(e);
        alias_empire(1, e);
        set_message_alias_text(2, player_name_of(player()).c_str());
        alias_empire(3, player());
        raise_empire_story_count(e, -1);
        return;
    }
    const int e = st_vGet(8109);
    // Accepting starts both clocks together, so the relation is looked at on days 50, 100 and so
    // on up to 350 before the year closes on day 360.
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
    // The stop is read once and kept, because the next block restarts the counter and the relation
    // check further down still has to know that the period ended.
    const bool month = counter_stopped(6011);
    if (month && st_vGet(6700) == 1) {
        post(6701, 100);
        set_message_type(player());
        start_story_counter(6011, 50);
        set_story_value(6701, 1);
        set_story_value(6700, 0);
    }
    if (answered(6701, 2)) start_story_counter(6701, 100);
    // When question 6701 has just been posted, its block has set 6700 back to 0, so this check
    // runs in the same pass too. A bad relation then already finds value 6701 set and ends the
    // story with message 6711 instead of 6011.
    if (month && st_vGet(6700) == 0) {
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
    // The partner is copied before LabPartnerEmpire is cleared, since the message still needs it.
    // The story stays open after this for the answer to the closing message.
    if (counter_stopped(6602)) {
        const int partner = StoryAdat.LabPartnerEmpire;
        post(6602);
        set_message_type(partner);
        alias_empire(1, partner);
        set_story_value(8100, 0);
        StoryAdat.LabPartnerEmpire = 0;
        remove_story_game_info(8101);
    }
    // Both forms of the closing message end the story, whether answered with 2 or 3 or left to
    // expire. Only the expiry brings a further message, 6603, from E.
    for (int id : {6602, 6802}) {
        if (answered(id, 2) || answered(id, 3)) return end();
        if (expired(id)) {
            post(6603);
            set_message_type(e);
            return end();
        }
    }
    // One of two messages is drawn with equal chance, and answer 2 to either has the same result:
    // war 10 days later, when counter 6705 stops.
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

// ---- 824: the armed planet of empire E -----------------------------------------------------------

// The planet E arms: its last planet, or the one nearest the player among those with fewer
// buildings than E's average (never story 808's planet).
int choose_armed_planet_824(int e)
{
    // The average is a whole number over all of E's planets, the avoided one included. With 10, 7
    // and 4 buildings it is 7, and just the planet with 4 is below it. When all have the same
    // number none is below, and the fallback, the highest-numbered planet not avoided, stands. The
    // result is 0 when E has no planet but the avoided one.
    const int avoid = st_bSearch(8080, 1);
    int sum = 0, n = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == e) sum += BuildingCount[p], ++n;
    const int avg = sum / std::max(n, 1);
    story_log("Atlag bolygo: %d (ossz %d, db %d)", avg, sum, n);
    int q = 0, best = 1000000;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == e && p != avoid) q = p;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != e || p == avoid || BuildingCount[p] >= avg) continue;
        // The comparison is strict, so among planets equally far from the player the
        // lowest-numbered one wins. The first candidate closer than the large starting value
        // replaces the fallback.
        const int d = distance_to_empire_planets(p, player());
        if (d < best) best = d, q = p;
    }
    return q;
}

// A story text used as a format with two names: only its first two "%s" are filled.
std::string format_with_names(const std::string& format, const std::string& a, const std::string& b)
{
    // The text is copied character by character instead of going through printf, so a third "%s"
    // or a lone percent sign comes out unchanged and cannot ask for an argument that was not
    // given.
    std::string out;
    const std::string* names[2] = {&a, &b};
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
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
    // The aliases and the message type belong to the message just posted, so they have to follow
    // the post. Alias 1 is the empire, 2 the planet and 3 the spy's name; message 8245 adds a
    // fourth in the caller.
    post(message);
    set_message_type(event_spy_race());
    alias_empire(1, e);
    alias_planet(2, q);
    set_message_alias_text(3, event_spy_name().c_str());
}

// Whether a spy mission succeeds: the chance while it is enabled, nothing after.
int spy_success_824(int32_t mission)
{
    // The answer goes two ways: into the event for the spy code, and back to the story so that it
    // can react in the same pass. Once a success has disabled the mission, another spy on it gets
    // 0.
    const int answer = is_story_spy_mission_enabled(mission) ? compute_story_spy_chance_linear(2, 50, 10, 10, 100, true) : 0;
    StoryEventFlags.SpyAnswer = static_cast<uint8_t>(answer);
    return answer;
}

// Two of the three missions succeeded: the last game info tells of both.
void both_missions_824(int q)
{
    // It is called after the caller has set its own flag, so the order of the two successes does
    // not matter: the first call returns here and the second swaps the game info.
    if (!st_vGet(8242) || !st_vGet(8243)) return;
    remove_story_game_info(8242);
    game_info_text(8243, planet_name(q));
}

// The yearly gift: two cutters, two frigates and a tank at the player's most populous planet.
void send_gift_fleet_824(int e)
{
    // The search gives a first planet of the player to compare populations against, which is why
    // it must be found before the loop. A strict comparison keeps that planet when others merely
    // equal it.
    int p = st_bSearch(-player(), 1);
    ELEM_CHECK(p, 824, "b");
    for (int k = 1; k <= HanyBolygo; ++k)
        if (Bolygok[k].pTulaj == player() && Bolygok[k].pLakossag > Bolygok[p].pLakossag) p = k;
    const int f = create_story_fleet(text(8241).c_str(), player(), 0, 0, 2, p);
    if (f) {
        add_units_to_story_fleet(-f, give_story_design(player(), 8241, 3), 2);
        add_units_to_story_fleet(-f, give_story_design(player(), 8242, 3), 2);
        add_units_to_story_fleet(-f, give_story_design(player(), 8243, 3), 1);
    }
    add_log_message(format_with_names(text(8242), empire_name(e), planet_name(p)).c_str(), 1, 0, 0);
}

// The relation is mended to at least peace before the planet goes back.
void make_peace_824(int e)
{
    // Adding 25 may not be enough after a bad war, so the state is then set directly. A relation
    // already at three or better just keeps the gain.
    add_relation(player(), e, 25);
    if (relation_below_three(player(), e)) set_pair_state_3(player(), e);
}

// E comes from value 5208 and the armed planet is found again on each pass by identifier 8241.
// Values 8241 to 8243 mark the missions that succeeded, 8244 that the ground battle is over, 8245
// counts the gift rounds and 8246 holds the second empire of message 8252. The answer to 8251 or
// 8252 decides what becomes of the planet.
void story_824(bool setup)
{
    const int e = st_vGet(5208);
    if (setup) {
        set_story_value(8245, 0);
        ELEM_CHECK(e, 824, "bir");
        ELEM_CHECK(alive(e) && st_bSearch(-e, 1), 824, "BirodalomEl[bir] && st_bSearch(-bir, TEST)");
        add_ozonviz(15, 0, 824);
        // The story opens from at least peace, so the wars it declares below are a result of the
        // player's choice or delay.
        if (relation_below_three(player(), e)) set_pair_state_3(player(), e);
        raise_empire_story_count(e, -1);
        const int q = choose_armed_planet_824(e);
        ELEM_CHECK(q, 824, "b");
        st_bAddNewAzonosito(q, 8241);
        add_planet_info_string(8241, -1);
        build_on_planet_checked(q, 43, true, 0, -1, -1);
        TankNew(-q, 1, 11);
        // Value 8082 picks the form of the demand, and it matters later: turning down 8241 just
        // ends the story, while turning down 8242, or letting it expire, means war with E. The
        // same value chooses between 8251 and 8252 after the battle.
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
    // Accepting gives the player 720 days, two story years, and opens the first spy mission. If
    // the battle is not over by then, the next block has E declare war.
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
        // The roll is turned round: for question 1 an answer of 1 means the spy is caught, so a
        // failed chance has to give 1. Question 2 asks for success and takes its answer unchanged.
        StoryEventFlags.SpyAnswer = compute_story_spy_chance(1, 30, 50, 100, true) == 0 ? 1 : 0;
    };
    if (spy_asks(1, 8241)) caught();
    // The first mission is a gate: its success opens missions 8242 and 8243, which can then be
    // done in either order. It also changes the message posted if a fleet comes too close later.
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
    // Success here sets value 8242, which switches off the daily fleet check below. From then on
    // the player's ships can approach the planet without its being lost.
    if (spy_asks(2, 8242) && spy_success_824(8242)) {
        disable_story_spy_mission(8242);
        video(8245);
        post_spy_report_824(8246, e, q);
        set_story_value(8242, 1);
        both_missions_824(q);
    }
    // Value 8243 raises the countdown of the ground battle from 200 to 3000, so this mission buys
    // time for the landing.
    if (spy_asks(2, 8243) && spy_success_824(8243)) {
        disable_story_spy_mission(8243);
        post_spy_report_824(8247, e, q);
        set_story_value(8243, 1);
        both_missions_824(q);
    }
    // Squared distances are compared, so the limit is 10 map units: differences of 6 and 7 give 85
    // and trigger it, 6 and 8 give exactly 100 and do not. The planet is then left without an
    // owner and the story ends. Starting from 1000 means that a player without fleets triggers
    // nothing.
    if (new_day() && q && st_vGet(8244) == 0 && st_vGet(8242) == 0) {
        int nearest = 1000;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != player()) continue;
            const int dx = static_cast<int>(Flottak[f].fX - Bolygok[q].px);
            const int dy = static_cast<int>(Flottak[f].fY - Bolygok[q].py);
            nearest = std::min(nearest, dx * dx + dy * dy);
        }
        if (nearest < 100) {
            SetBolygoTulaj(q, 0, -1);
            post(st_vGet(8241) ? 8249 : 8248);
            alias_empire(1, e);
            alias_planet(2, q);
            return end();
        }
    }
    // Value 8244 is still 0 just until the first battle ends, so both battle steps below happen
    // for one battle. The planet number is tested first because the identifier may no longer find
    // one.
    const bool players_battle = q && StoryEventFlags.GroundFleetOwner == player() && st_vGet(8244) == 0;
    if (players_battle && ground_battle_started_matches(0, 8241)) {
        if (GrWar* w = ground_war(q)) w->destruction_countdown = st_vGet(8243) == 0 ? 200 : 3000;
        StoryAdat.NoWarDeclaration = 1;
    }
    if (players_battle && ground_battle_finished_matches(0, 8241)) {
        // The result is read from the planet's owner. If it is neither E nor nobody, the planet
        // was taken and the player is asked what to do with it. If E still holds it, it is made
        // ownerless and message 8250 follows.
        set_story_value(8244, 1);
        BolygoInfoRemove(q, -8241, false);
        for (int32_t g : {8241, 8242, 8243}) remove_story_game_info(g);
        if (GrWar* w = ground_war(q)) w->destruction_countdown = -1;
        const int owner = Bolygok[q].pTulaj;
        if (owner != 0 && owner != e) {
            if (st_vGet(8082)) {
                post(8251);
            } else {
                // The second empire is stored because a later pass needs it: answer 2 to message
                // 8252 brings war with both E and this one.
                const int e2 = pick_random_other_empire(e, 0, 0);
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
    // Both answers mend the relation first and then hand the planet back, and both start the gifts
    // 30 days later. Answer 4 also makes E the laboratory partner for 1800 days, five story years.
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
    if (answered(8252, 2)) {
        set_pair_war(player(), e);
        set_pair_war(player(), st_vGet(8246));
        return end();
    }
    // The planet goes back without the peace step or the gifts, and the laboratories last 1080
    // days, three story years. Answer 5 returns the planet and nothing more.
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
    // While a partnership runs, the partner's death or a relation below three ends the story on
    // the next day.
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
    // The round number is read before it is raised, so rounds 0 to 3 send a gift: four fleets, on
    // days 30, 390, 750 and 1110 after the answer. The fifth stop finds 4 and starts no further
    // round. A dead E or a broken peace ends the series earlier.
    if (counter_stopped(8244)) {
        const int k = st_vGet(8245);
        set_story_value(8245, k + 1);
        if (k < 4 && alive(e) && !relation_below_three(player(), e)) {
            start_story_counter(8244, 360);
            send_gift_fleet_824(e);
        }
    }
}

// ---- 850: the food deal with a peaceful empire and its treason ----------------------------------

void story_850(bool setup)
{
    // E is read before setup stores the buyer, so setup works with its own variable and later
    // passes with this one. Accepting the offer starts monthly payments on counter 8110. Refusing
    // 5311 starts counter 5311, after which the player's own tank groups may refuse to fight.
    // Value 8055 marks that danger, 8056 that it has happened, and counter 5314 closes both
    // courses.
    const int e = st_vGet(8509);
    if (setup) {
        const int buyer = pick_random_peaceful_empire(5, 0);
        set_story_value(8509, buyer);
        ELEM_CHECK(buyer, 1, "bir");
        set_story_value(8507, 0);
        if (!BirodalomIsmeri[player()][buyer]) FelfedezBirodalom(buyer);
        raise_empire_story_count(buyer, -1);
        const int* best = find_own_planets_nearest_empire(buyer);
        ELEM_CHECK(best, 2, "best");
        // The two forms of the offer differ when refused: 5310 then ends the story, while 5311
        // leads to the treason 300 days later.
        if (st_vGet(8001) == 2) {
            post(5310, 100);
        } else {
            post(5311, 100);
            set_message_type(buyer);
        }
        alias_empire(4, buyer);
        // The three planets get identifiers 8500 to 8502, by which the accepted offer later puts
        // an info on each. Their names also fill aliases 1 to 3, which is why the buyer is alias
        // 4.
        for (int k = 0; k < 3; ++k) {
            st_bAddNewAzonosito(best[k], 8500 + k);
            alias_planet(k + 1, best[k]);
        }
        return;
    }
    // The tally is cleared before the first month starts, so food exported before the deal is not
    // paid for.
    if (answered(5310, 2) || answered(5311, 2)) {
        set_story_value(5310, 1);
        for (int k = 0; k < 3; ++k) add_planet_info_by_id(8500 + k, 200, -1);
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
        // After twelve payments the counter is not restarted: the deal rests until message 8112 is
        // answered. Answer 2 sets the count back to 0 and starts another year, while answer 3 or
        // no answer ends the story.
        if (n == 12) {
            set_story_value(8508, 1);
            post(8112, 100);
            set_message_type(st_vGet(5809));
            set_message_alias_number(3, m.shown);
            set_message_alias_number(4, m.paid);
        } else {
            start_story_counter(8110, 30);
            // In the other months there is one chance in six that a spy's warning follows 13 days
            // later. Value 8508 lets this happen once, and the twelfth month sets it too, so a
            // renewed year brings no warning.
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
    // With no idle spy the message still goes out, with race 1 and text 8502 in place of the name.
    // Value 8502 is then 0, which keeps the accepted answer from sending anyone.
    if (counter_stopped(5313)) {
        const int spy = pick_idle_spy();
        const KemTipus* s = player_spy(spy);
        post(5320, 100);
        set_message_type(s ? s->sFaj : 1);
        set_story_value(8502, spy);
        alias_empire(1, e);
        set_message_alias_text(2, s ? spy_name(*s).c_str()
                                    : text(8502).c_str());
        enable_story_spy_mission(8501);
    }
    if (answered(5320, 2) && st_vGet(8502)) send_spy_on_mission(st_vGet(8502), 8501);
    // Question 1, whether the spy is caught, is answered with 0 here, so this mission carries no
    // such risk. Its success still depends on the roll below.
    if (spy_asks(1, 8501)) StoryEventFlags.SpyAnswer = 0;
    if (spy_asks(2, 8501)) {
        const int answer = is_story_spy_mission_enabled(8501) ? compute_story_spy_chance(4, 30, 30, 100, true) : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer) {
            const std::string name = event_spy_name();
            // Value 8056 tells whether tanks have already refused to fight. If not, the spy is in
            // time: stopping counter 5311 keeps the treason from being armed, stopping 8110 ends
            // the payments, and the story closes in 140 days. If they have, message 5322 is posted
            // and the counters are left alone.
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
    // Just battles on the player's own planets count; for others the pointer stays null and the
    // loop does not run. Each of the player's groups there is locked with a chance of one half, so
    // a battle may also pass without a refusal.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_STARTED] && st_vGet(8055) == 1) {
        const int p = StoryEventFlags.GroundPlanet;
        GrWar* w = p >= 1 && p <= HanyBolygo && Bolygok[p].pTulaj == player() ? ground_war(p) : nullptr;
        bool locked = false;
        for (int slot = 0; w && slot < w->hanytank(); ++slot) {
            const TankGroup* g = w->group(slot);
            if (!g || g->owner != player()) continue;
            if (draw(0, 1) == 1) {
                set_group_locked(*w, slot, true);
                set_story_value(8056, 1);
                locked = true;
            }
        }
        // The first battle with a locked group starts the message two days later. Value 8507 stays
        // set, so later battles lock more groups but do not repeat the message or restart the
        // final counter.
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
    // Both courses meet here: 140 days after a timely report, or 400 after the refusal was
    // announced. Clearing 8055 stops further locking, and the negative payment takes 2000 from the
    // player.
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
    // The partner is taken from value 8521, which must be set before the story starts. The
    // laboratories are open for 800 days, and halfway, at 400, a spy may propose turning on the
    // partner. Messages 6701, 6703 and 6709 and counter 6705 are the same numbers that story 810
    // uses.
    const int e = st_vGet(8521);
    if (setup) {
        start_story_counter(8100, 800);
        StoryAdat.LabPartnerEmpire = e;
        raise_empire_story_count(e, -1);
        start_story_counter(8520, 400);
        return;
    }
    // The relation is checked daily, and a break closes the laboratories at once. The partner has
    // to be cleared on each way out, or the player would keep it after the story.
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
            // Nobody was idle, so the search is repeated after 20 days. Counted from 0, value 8520
            // allows ten tries, on days 400 to 580, and then the proposal is dropped while the
            // laboratories run on.
            increment_story_value(8520);
            if (st_vGet(8520) < 10) start_story_counter(8520, 20);
        }
    }
    // The mission is enabled before the spy is sent, because the success below is granted just
    // while it is enabled. Value 8522 holds the spy chosen when the message was posted.
    if (answered(6701, 2) && st_vGet(8522)) {
        enable_story_spy_mission(8521);
        send_spy_on_mission(st_vGet(8522), 8521);
    }
    if (spy_asks(1, 8521)) StoryEventFlags.SpyAnswer = 0;
    // There is no roll: an enabled mission succeeds, and disabling it makes that happen once.
    if (spy_asks(2, 8521)) {
        const int answer = is_story_spy_mission_enabled(8521) ? 1 : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer) {
            disable_story_spy_mission(8521);
            post(6703, 120);
            alias_empire(1, e);
            set_message_type(event_spy_race());
        }
    }
    // The laboratories are given up as soon as the player agrees, and the war with E follows 25
    // days later, when counter 6705 stops.
    if (answered(6703, 2)) {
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

} // namespace elemstory
