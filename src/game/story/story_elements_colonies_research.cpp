// Element stories of colonies, research and markets: the placeholder (811), the year of lower
// market prices (813), the research window (831), the colonisation race (840), the cheaper
// invention (841) and the two colonies for the people's spirits (842).
#include "story/story_elements_script.h"

#include "base/screen_state.h"
#include "base/switches.h"
#include "empire/spy.h"
#include "engine3d/3drout.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/detmath.h"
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
#include <string>

namespace elemstory {

// ---- 811 and 813: the placeholder and the year of lower market prices ---------------------------

void story_811(bool setup)
{
    // The story's whole effect is its length: setup starts counter 8110 at 30, and the pass in
    // which that counter stops ends the story.
    if (setup) {
        log_print(5, "811-es story-t megirni!");
        start_story_counter(8110, 30);
        return;
    }
    if (counter_stopped(8110)) end();
}

// The price discount is switched on in setup and off in the pass where counter 8131 stops, 360
// days (one story year) later. The two switches must stay paired, because nothing else in this
// story turns the discount off.
void story_813(bool setup)
{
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

// ---- 831: the research window --------------------------------------------------------------------

constexpr int WINDOW_FIRST = 161, WINDOW_LAST = 171;

// The window's inventions need half the time (true) or their full time again (false); the
// player's research done so far is halved or doubled with them.
void scale_window_inventions(bool halve)
{
    // The research time is one number per invention, without an empire index, while the progress
    // is kept per empire and scaled for the player alone. Scaling both keeps the finished share
    // the same: 40 of 100 becomes 20 of 50. Halving the time alone would turn 40 of 100 into 40 of
    // 50.
    const int e = player();
    for (int t = WINDOW_FIRST; t <= WINDOW_LAST; ++t) {
        InventionRecord& r = Talalmanyok[t];
        r.research_time = halve ? r.research_time / 2 : r.research_time * 2;
        r.rKutatasAktIdo[e] = halve ? r.rKutatasAktIdo[e] / 2 : r.rKutatasAktIdo[e] * 2;
    }
}

// Nothing is timed until the player has viewed message 8310. Then counter 8312 leads to the
// halving after 4 days and counter 8311 measures the window itself. The end of the window does not
// end the story: it undoes the halving and the story waits on until one of the window's inventions
// is developed, which gets message 8313 instead of 8312.
void story_831(bool setup)
{
    if (setup) {
        if (Talalmanyok[162].rProjectAllapot[player()] == STATE_DEVELOPED) return end();
        post(8310);
        return;
    }
    // The window is counted in months of 30 days, so 12 gives 360 and 5 gives 150. It is computed
    // again on each pass after setup, and the messages and the counter both rely on the same
    // value.
    const int months = by_difficulty({12, 10, 7, 5});
    bool restore = false;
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
        // Value 8319 records that the halving is in force. An invention finished in the 4 days
        // before it would otherwise be followed by a doubling of times that had not been halved.
        set_story_value(8319, 1);
    }
    // The number is read before the event is tested, but it is used just when event 13 of the
    // player matches and the invention lies between 161 and 171.
    const int developed = StoryEventFlags.SpecialData[2];
    if (special_event_matches(13, player(), 0, 0) && developed >= WINDOW_FIRST && developed <= WINDOW_LAST) {
        if (is_story_counter_running(8311)) {
            post(8312);
            set_message_alias_text(1, invention_name(developed).c_str());
            restore = true;
        } else {
            post(8313);
        }
        end();
    }
    // The window has closed without a finished invention. Research counts as started when an
    // invention of the window is in progress or has progress stored from earlier work, so a paused
    // one also gets message 8314.
    if (counter_stopped(8311)) {
        bool started = false;
        for (int t = WINDOW_FIRST; t <= WINDOW_LAST; ++t)
            started = started || Talalmanyok[t].rProjectAllapot[player()] == STATE_IN_PROGRESS ||
                      Talalmanyok[t].rKutatasAktIdo[player()] > 0;
        post(started ? 8314 : 8315);
        restore = true;
    }
    // Also after the end above: the halving is undone in the same pass.
    if (restore && st_vGet(8319)) {
        // The flag is cleared together with the doubling, so a later pass that asks for the
        // restore finds 0 and leaves the times alone.
        set_story_value(8319, 0);
        scale_window_inventions(false);
    }
}

// ---- shared by 840 to 842 ------------------------------------------------------------------------

constexpr int OCCUPIER = 17;

bool developed(int invention) { return Talalmanyok[invention].rProjectAllapot[player()] == STATE_DEVELOPED; }

// ---- 840: the colonisation race ----------------------------------------------------------------

constexpr int COLONIES_NEEDED = 5;

// The player's colony ships and the first production lines building them: their build time
// and price halved, or doubled back (the undo of type 11 does the same).
void scale_colony_ships(bool halve)
{
    // A planet's running production keeps its own time in ido[0], apart from the design's build
    // time, so changing the design alone would leave orders already begun at the old length. The
    // search starts at design 40 and compares just the first production line of the player's
    // planets.
    const int e = player();
    if (e < 1 || e > 18 || !Tervek[e]) return;
    for (int d = 40; d <= DesignCount[e]; ++d) {
        TervTipus& t = Tervek[e][d];
        if (!t.tKolonizalo) continue;
        t.tGyartasIdo = halve ? t.tGyartasIdo / 2 : t.tGyartasIdo * 2;
        t.tAr = halve ? t.tAr / 2 : t.tAr * 2;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == e && Bolygok[p].gyartas.terv[0][0] == d)
                Bolygok[p].gyartas.ido[0] = halve ? Bolygok[p].gyartas.ido[0] / 2 : Bolygok[p].gyartas.ido[0] * 2;
    }
}

// The undo records of type 11 of story 840 taken back; true when there was one.
bool clear_colony_ship_undo()
{
    // Setting the type to 0 retires the record. The result tells the caller whether the bonus was
    // still in force, so that the doubling is done once and not on top of an undo already made.
    bool cleared = false;
    for (int i = 0; i < OZONVIZ_SLOTS && i < OzonvizCount; ++i)
        if (Ozonviz[i].type == 11 && Ozonviz[i].story == 840) Ozonviz[i].type = 0, cleared = true;
    return cleared;
}

int known_own_planets()
{
    int n = 0;
    for (int p = 1; p <= HanyBolygo; ++p) n += Bolygok[p].pTulaj == player() && known_by_player(p);
    return n;
}

// The player's known planet with the fewest people (the first of equals).
int smallest_known_own_planet()
{
    int best = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == player() && known_by_player(p) &&
            (!best || Bolygok[p].pLakossag < Bolygok[best].pLakossag))
            best = p;
    return best;
}

// The second round finds a different planet because the first one has changed owner by then and no
// longer counts as the player's. Story 840 calls this with at least three known planets, so one
// remains. The two garrison tables add up to 1, 2, 3 or 4 units per planet, by difficulty.
void occupy_two_planets()
{
    const int d1 = give_story_design(OCCUPIER, 8401, 1), d2 = give_story_design(OCCUPIER, 8402, 1);
    const int a = by_difficulty({1, 2, 2, 2}), b = by_difficulty({0, 0, 1, 2});
    for (int i = 0; i < 2; ++i) {
        const int q = smallest_known_own_planet();
        ELEM_CHECK(q, 4480, "b");
        SetBolygoTulaj(q, OCCUPIER, -1);
        if (a > 0) TankNew(-q, d1, a);
        if (b > 0) TankNew(-q, d2, b);
    }
    set_story_value(8409, 1);
    game_info(8403);
    // The bonus ends here, once: the end of the story finds no undo record left.
    if (clear_colony_ship_undo()) scale_colony_ships(false);
}

// Story values and counters are numbered apart: counter 8400 is the deadline, value 8400 the
// colonies founded. Value 8401 becomes 1 once the race is decided, won or lost, and stops the
// counting. Value 8409 follows the occupation: 1 while the occupier holds planets, 2 once they are
// free again.
void story_840(bool setup)
{
    const int years = by_difficulty({4, 3, 2, 2});
    if (setup) {
        start_story_counter(8400, years * 360);
        set_story_value(8400, 0);
        game_info_text(8401, std::to_string(COLONIES_NEEDED));
        start_story_counter(8407, 30);
        post(8400);
        set_message_alias_number(1, years);
    }
    // The bonus starts 30 days into the race. The undo record is added right with it, since
    // occupy_two_planets doubles the values back just when it finds that record.
    if (counter_stopped(8407)) {
        scale_colony_ships(true);
        add_ozonviz(11, 0, 840);
        post(8402);
    }
    // Game info 8401 shows the full goal and is replaced by 8402 at the first colony, which then
    // shows what is left: after two colonies it says 3. The fifth removes it and ends the story
    // through counter 8401.
    if (st_vGet(8401) == 0 && colony_founded_by_player()) {
        increment_story_value(8400);
        const int n = st_vGet(8400);
        remove_story_game_info(n == 1 ? 8401 : 8402);
        if (n < COLONIES_NEEDED) game_info_text(8402, std::to_string(COLONIES_NEEDED - n));
        if (n == COLONIES_NEEDED) {
            start_story_counter(8401, 1);
            set_story_value(8401, 1);
        }
    }
    if (counter_stopped(8401)) return end();
    bool occupy = false;
    // The deadline has passed. Counter 8401 is stopped and value 8401 set, so that a late colony
    // can no longer win. With fewer than three known planets the occupation is skipped and 406
    // starts at once.
    if (counter_stopped(8400)) {
        stop_story_counter(8400);
        stop_story_counter(8401);
        set_story_value(8401, 1);
        if (known_own_planets() >= 3) {
            post(8403);
            start_story_counter(8402, 30);
            start_story_counter(8409, 900);
            occupy = true;
            remove_game_info(st_vGet(8400) != 0 ? 8402 : 8401);
        } else {
            post(8409);
            start(406);
        }
    }
    if (occupy) occupy_two_planets();
    if (counter_stopped(8409)) {
        post(8409);
        start(406);
        return end();
    }
    if (counter_stopped(8402)) post(8404);
    const bool landing_won = StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && StoryEventFlags.GroundWin;
    // A negative number makes the search look for a planet by owner, so this asks whether the
    // occupier holds none at all. It is tested after a won landing and once a day, and value 2
    // keeps the reward from being given twice.
    if ((landing_won || new_day()) && st_vGet(8409) == 1 && !st_bSearch(-OCCUPIER, 1)) {
        set_story_value(8409, 2);
        post(8405);
        start_story_counter(8408, 20);
        const int f = create_story_fleet(text(8401).c_str(), player(), 0, 0.06f, -st_bSearch(-player(), 0), 0);
        if (f) {
            fill_story_fleet_from_templates(f, 8401);
            order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(StoryFleetPlacement.planet), 0);
        }
        remove_story_game_info(8403);
    }
    if (counter_stopped(8408)) {
        post(8408);
        end();
    }
}

// ---- 841: the cheaper invention --------------------------------------------------------------

constexpr int CHEAPER_INVENTION = 6;

// An invention developed before the story gets the message but no change. Otherwise the player's
// progress is halved along with the time, so 60 of 100 becomes 30 of 50 and the share done is
// kept.
void story_841(bool setup)
{
    if (setup) {
        post(8410);
        if (developed(CHEAPER_INVENTION)) return end();
        // For good and for every empire: nothing doubles it back.
        InventionRecord& r = Talalmanyok[CHEAPER_INVENTION];
        r.research_time /= 2;
        r.money_cost /= 2;
        r.rKutatasAktIdo[player()] /= 2;
        game_info_text(8411, invention_name(CHEAPER_INVENTION));
    }
    if (new_day() && developed(CHEAPER_INVENTION)) {
        post(8412);
        end();
    }
}

// ---- 842: two colonies for the people's spirits --------------------------------------------

void story_842(bool setup)
{
    // Value 8429 is 1 while the story waits for the player to own a colony ship and 0 once the
    // deadline, counter 8429, is running. Setup does not return, so a player who has such a ship
    // can start the count in the same pass.
    if (setup) set_story_value(8429, 1);
    if (new_day() && st_vGet(8429) != 0 && empire_has_colony_ship(player())) {
        post(8420);
        start_story_counter(8429, by_difficulty({1080, 900, 540, 540}));
        set_story_value(8420, 0);
        set_story_value(8429, 0);
        game_info(8421);
    }
    // Colonies founded during the wait do not count. The first one swaps game info 8421 for 8422;
    // the second removes 8422, raises morale by 20 and ends the story before the deadline matters.
    if (colony_founded_by_player() && st_vGet(8429) == 0) {
        increment_story_value(8420);
        const int n = st_vGet(8420);
        remove_story_game_info(n == 1 ? 8421 : 8422);
        if (n == 2) {
            post(8421);
            raise_global_morale(20);
            return end();
        }
        game_info(8422);
    }
    if (counter_stopped(8429)) {
        post(8429);
        end();
    }
}

} // namespace elemstory
