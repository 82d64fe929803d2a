// Element stories of the war between empire 1 and empire 5 and its end: the price of peace
// (857), the conquest of empire 5 (858), food for empire 1 (860), the spy and the choice of
// sides (861), the war over planet 8620 (862), the political victory (863) and the alliance with
// empire 5 with the watch over the two empires (864 to 868).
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

// ---- 857: the price of peace ---------------------------------------------------------------------

constexpr int PRICE_857 = 2000000;

// Empire e can be settled with in several ways: the player pays through diplomacy, the pair
// reaches state 5, the last known planet of e is taken, or e dies by other means and 300 days
// pass.
void story_857(bool setup)
{
    if (setup) {
        const int e = strongest_known_empire_except_leader(BRUTAL);
        // Written before the check on purpose of order, so the value is also stored when no empire
        // was found; story_858 refuses to start while it is 0.
        set_story_value(8589, e ? 1 : 0);
        ELEM_CHECK(e, 1, "bir");
        // The empire is stored because later calls know nothing of the local choice made in the
        // setup.
        set_story_value(8579, e);
        post(8573);
        set_message_type(e);
        set_message_alias_number(1, PRICE_857);
        alias_empire(2, e);
        start_story_counter(8570, 130);
        add_story_diplomacy_special(8571, e, -1);
        game_info_text(8571, empire_name(e));
    }
    const int e = st_vGet(8579);
    if (counter_stopped(8570)) {
        // Message 8570 goes out just when the player cannot pay the price yet; the next 100 days
        // run in both cases.
        if (available_money(player(), 0) < PRICE_857) {
            post(8570);
            alias_empire(1, e);
        }
        start_story_counter(8571, 100);
    }
    if (diplomacy_answer(8571)) {
        // A negative amount takes money from the player, a positive one gives it.
        pay(player(), -PRICE_857);
        video(8572);
        return end();
    }
    if (counter_stopped(8571)) {
        if (!alive(e)) {
            post(8579);
            start_story_counter(8572, 300);
            remove_story_game_info(8571);
        } else if (pair_state(e) == 5) {
            video(8574);
            post(8574);
            return end();
        } else {
            // Neither dead nor in state 5: the same test is made again every 3 days.
            start_story_counter(8571, 3);
        }
    }
    // The last known planet of the empire taken: a search that finds none must not end the
    // story before its message.
    if (StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && StoryEventFlags.GroundFleetOwner == player() &&
        StoryEventFlags.GroundPlanetOwner == e && !st_bSearch(-e, 1)) {
        post(8572);
        video(8572);
        return end();
    }
    if (counter_stopped(8572)) {
        post(8571);
        video(8571);
        end();
    }
}

// ---- 860: food for empire 1 -----------------------------------------------------------------

void story_860(bool setup)
{
    // Empire 1 asks for food after 80 days. An agreed level marks up to three planets, the exports
    // are tallied, and every 30 days the tally is paid and set back to 0.
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        raise_empire_story_count(HUMAN, -1);
        post(8600);
        start_story_counter(8600, 80);
        FelfedezBirodalom(HUMAN);
        // A relation below three is lifted to state 3; a better one is left as it is.
        if (relation_below_three(player(), HUMAN)) set_pair_state_3(player(), HUMAN);
    }
    if (counter_stopped(8600)) {
        ELEM_CHECK(alive(HUMAN), 2, "BirodalomEl[MANKIND]");
        const int* best = find_own_planets_nearest_empire(HUMAN);
        ELEM_CHECK(best, 3, "best");
        // The three planets take identifiers 8600 to 8602, so later calls can find them and check
        // their owner again.
        for (int k = 0; k < 3; ++k) st_bAddNewAzonosito(best[k], 8600 + k);
        post(8601, 100);
        for (int k = 0; k < 3; ++k) alias_planet(k + 1, best[k]);
        set_message_alias_text(4, PlayerNames[player()]);
        alias_empire(5, player());
    }
    // Declining or letting the message expire ends the story after 300 days through counter 8602.
    if (answered(8601, 5) || expired(8601)) start_story_counter(8602, 300);
    for (int level = 1; level <= 4; ++level) {
        // Answers 6 to 9 stand for levels 1 to 4, since answer 5 is the refusal.
        if (!answered(8601, 5 + level)) continue;
        story_log("addi: %d", level);
        start_story_counter(8601, 30);
        // Planets lost since the message are skipped. The info number carries the level: level 2
        // gives 202.
        for (int k = 0; k < 3; ++k)
            if (owned_by(8600 + k, player())) add_planet_info_by_id(-st_bSearch(8600 + k, 0), 200 + level, -1);
        StoryAdat.FoodExportTally = 0;
        add_story_diplomacy_special(8601, HUMAN, -1);
    }
    if (diplomacy_answer(8601)) {
        stop_story_counter(8601);
        return end();
    }
    if (counter_stopped(8601)) {
        ELEM_CHECK(alive(HUMAN), 5, "BirodalomEl[MANKIND]");
        // The payment comes from the full tally and the shown amount is a tenth of it: a tally of
        // 1000 shows 100 and pays 120. Both drop their fractions.
        const int paid = static_cast<int>(StoryAdat.FoodExportTally * 1.2 / 10);
        const int shown = StoryAdat.FoodExportTally / 10;
        pay(player(), paid);
        StoryAdat.FoodExportTally = 0;
        // Counting from 0, eleven payments are logged and restart the 30 days; the twelfth comes
        // with message 8604 and ends the story. A diplomatic answer to 8601 ends it earlier.
        if (st_vGet(8600) < 11) {
            add_log_message(format_with_numbers(text(8601), shown, paid).c_str(), 1, 0, 0);
            increment_story_value(8600);
            start_story_counter(8601, 30);
        } else {
            post(8604);
            set_message_alias_number(1, shown);
            set_message_alias_number(2, paid);
            return end();
        }
    }
    if (counter_stopped(8602)) end();
}

// ---- 861: the spy and the choice of sides -----------------------------------------------------

void story_861(bool setup)
{
    // A successful spy mission leads to message 8611 and its answers, then to the choice between
    // empires 1 and 5 in message 8613.
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        raise_empire_story_count(HUMAN, -1);
        post(8610);
        enable_story_spy_mission(8611);
        add_story_game_info(8611, 0, 0, 0, 1, -1);
    }
    // The answer is turned round here: a computed result of 0 gives 1, and anything else gives 0.
    if (spy_asks(1, 8611)) StoryEventFlags.SpyAnswer = compute_story_spy_chance(1, 30, 50, 100, true) == 0 ? 1 : 0;
    if (spy_asks(2, 8611)) {
        // Once the mission is disabled the answer is 0, so the steps below run for one success.
        const int answer = is_story_spy_mission_enabled(8611) ? compute_story_spy_chance(2, 50, 20, 100, true) : 0;
        StoryEventFlags.SpyAnswer = answer;
        if (answer) {
            disable_story_spy_mission(8611);
            remove_story_game_info(8611);
            // With value 8610 at 5 the message with its 200 days is skipped and counter 8612 goes
            // on in 10 days, just as when that message expires.
            if (st_vGet(8610) == 5)
                start_story_counter(8612, 10);
            else
                post(8611, 200);
        }
    }
    // Answers 2 and 4 bring the player 200000 and lead to the choice in 100 days. Answers 3 and 5
    // take the longer way through message 8612, which adds 100 days of its own.
    if (answered(8611, 2) || answered(8611, 4)) {
        pay(player(), 200000);
        start_story_counter(8611, 100);
    }
    if (answered(8611, 3) || answered(8611, 5)) start_story_counter(8612, 100);
    if (expired(8611)) start_story_counter(8612, 10);
    if (counter_stopped(8612)) {
        post(8612);
        start_story_counter(8611, 100);
    }
    if (counter_stopped(8611)) {
        // The choice needs two sides, and either may have fallen while the counters ran.
        ELEM_CHECK(alive(HUMAN), 7, "BirodalomEl[HUMAN]");
        ELEM_CHECK(alive(BRUTAL), 8, "BirodalomEl[BRUTAL]");
        post(8613, 120);
        alias_empire(1, BRUTAL);
    }
    // The side chosen: an ally of the one, at war with the other.
    const bool with_human = answered(8613, 2), with_brutal = answered(8613, 3) || expired(8613);
    // Letting message 8613 expire counts as siding with empire 5.
    if (with_human || with_brutal) {
        const int side = with_human ? HUMAN : BRUTAL;
        set_story_value(8611, with_human ? 1 : 0);
        // State 3 is set for a pair below 4; a pair at 4 or above keeps what it has. The war with
        // the other side follows in every case.
        if (pair_state(side) < 4) set_pair_state_3(player(), side);
        set_pair_war(player(), with_human ? BRUTAL : HUMAN);
        end();
    }
}

// ---- 858: the conquest of empire 5 ----------------------------------------------------------

void story_858(bool setup)
{
    // Needs empire 5 alive and value 8589 from story_857. The story goes from taking one planet,
    // to calling the other empires in, to the fall of empire 5.
    if (setup) {
        ELEM_CHECK(alive(BRUTAL), 1, "BirodalomEl[BRUTAL]");
        ELEM_CHECK(st_vGet(8589), 2, "st_vGet(8589)");
        int target = 0;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == BRUTAL && known_by_player(p) &&
                (!target || Bolygok[p].pLakossag < Bolygok[target].pLakossag))
                target = p;
        if (!target) {
            story_error("858: out of Vus'tor");
            end();
            return;
        }
        st_bAddNewAzonosito(target, 8580);
        int second = target;
        // Up to 50 draws look for a planet other than the target. If empire 5 has just one, the
        // draws run out, the case is logged and both identifiers name the same planet.
        for (int draw_count = 0; draw_count < 50 && second == target; ++draw_count) second = st_bSearch(-BRUTAL, 0);
        if (second == target) story_error("858: not enough of Vus'tor");
        st_bAddNewAzonosito(second, 8581);
        post(8580);
        alias_planet(1, target);
        game_info_text(8581, planet_name(target));
        add_planet_info_string(8580, -1);
        create_story_fleet(text(8581).c_str(), BRUTAL, 8581, 0.09f, 2, target);
    }
    if (ground_battle_finished_matches(0, 8580) && StoryEventFlags.GroundFleetOwner == player() &&
        StoryEventFlags.GroundWin && st_vGet(8582) == 0) {
        set_story_value(8582, 1);
        remove_story_game_info(8581);
        BolygoInfoRemove(st_bSearch(8580, 0), -8580, false);
        post(8581);
        video(8581);
        bool offered = false;
        // Values 8591 to 8598 hold the open offers, one for each empire; 8599 just after them says
        // that offers are being watched.
        for (int k = 1; k <= 8; ++k) {
            const bool offer = alive(k) && k != player() && k != BRUTAL;
            if (offer) add_story_diplomacy_special(8581, k, -1);
            set_story_value(8590 + k, offer ? 1 : 0);
            offered = offered || offer;
        }
        set_story_value(8599, 1);
        if (offered) add_story_game_info(8582, 0, 0, 0, 1, -1);
        start_story_counter(8580, 30);
    }
    if (counter_stopped(8580)) {
        // Set even if empire 5 is already dead, since the daily test further down waits for this
        // value before it declares the victory.
        set_story_value(8588, 1);
        if (alive(BRUTAL)) {
            video(8583);
            post(8582);
        }
    }
    if (diplomacy_answer(8581)) {
        const int e = StoryEventFlags.DiplomacyEmpire;
        set_story_value(8590 + e, 0);
        Diplomacy_RemoveSpecial(8581, e);
        // An empire that accepts is brought up to state 4; a pair already there or higher is not
        // touched.
        if (pair_state(e) < 4) set_pair_state_4(player(), e);
    }
    // Closes the offers once no living empire has one open. If empires 2 and 3 were asked, 2
    // accepts and 3 dies, then nothing is open but one ally lives, so video 8582 plays; with no
    // one left alive it is skipped.
    if (new_day() && st_vGet(8599)) {
        bool any = false, open = false;
        for (int k = 1; k <= 8; ++k) {
            if (!alive(k) || k == player() || k == BRUTAL) continue;
            any = true;
            open = open || st_vGet(8590 + k) != 0;
        }
        if (!open) {
            set_story_value(8599, 0);
            remove_story_game_info(8582);
            if (any) video(8582);
        }
    }
    if (new_day() && st_vGet(8588) && !alive(BRUTAL)) {
        post(8589);
        // Cleared so that the fall of empire 5 is announced once and not on each following day.
        set_story_value(8588, 0);
        start_story_counter(8589, 1);
        set_story_value(4059, 1);
    }
    if (counter_stopped(8589)) {
        end_game_video(true);
        end();
    }
}

// ---- 863: the political victory -------------------------------------------------------------

// The planet of empire 5 nearest to the player's planets becomes the single target.
void give_single_target()
{
    // The middle point of the player's planets is the reference, so nearest means nearest to that
    // point and not to any single planet.
    float cx = 0, cy = 0;
    get_empire_planet_centroid(cx, cy, player());
    const int p = st_bGetNearest(static_cast<int>(cx), static_cast<int>(cy), BRUTAL);
    ELEM_CHECK(p, 3, "b");
    // Identifier 8633 and counter 8633 belong together: the owner is checked every 20 days or
    // after a ground battle.
    st_bAddNewAzonosito(p, 8633);
    mark_target(p);
    post(8633);
    alias_planet(1, p);
    start_story_counter(8633, 20);
    game_info_text(8632, planet_name(p));
}

// True for a ground battle that ends while the counter still has days left, so the state of the
// targets is checked at once instead of at the end of the 20 days.
bool battle_while_running(int32_t counter)
{
    return StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] && story_counter_days_left(counter) != 0;
}

// After 360 days the player's money decides the way. With more than 500000 a fleet is bought and
// one target follows; otherwise the size of empire 5 sets four targets, one, or another wait. Both
// ways finish when empire 5 dies.
void story_863(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        // Arms the daily watch for the fall of empire 5, which is switched off again once it
        // fires.
        set_story_value(8639, 1);
        if (!st_bSearch(-BRUTAL, 1)) {
            story_log("No race brutal, terminating");
            end();
            return;
        }
        // Looks for the known planet of empire 1 closest to the planets of empire 5; q = 0 marks
        // that none was found yet, so the first candidate is taken at any distance.
        int q = 0, best = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (Bolygok[p].pTulaj != HUMAN || !known_by_player(p)) continue;
            const int d = distance_to_empire_planets(p, BRUTAL);
            if (!q || d < best) q = p, best = d;
        }
        if (!q) {
            story_log("No race 1 (human), terminating");
            end();
            return;
        }
        st_bAddNewAzonosito(q, 8631);
        post(8630);
        start_story_counter(8630, 360);
        char date[40];
        // The date shown lies one year ahead; the event itself comes from the 360 days of counter
        // 8630.
        std::snprintf(date, sizeof date, "%d.%2d.%2d", game_year + 1, game_month, game_day_of_month());
        game_info_text(8631, date);
    }
    if (counter_stopped(8630)) {
        remove_story_game_info(8631);
        // Exactly 500000 is not enough, as the comparison is strict.
        if (available_money(player(), 0) > 500000) {
            post(8631);
            start_story_counter(8631, 80);
            pay(player(), -500000.0);
            create_story_fleet(text(8638).c_str(), HUMAN, 8631, 0.09f, 2, 0);
            // The fleet gives up its story identifier right after it is made, so it is no longer
            // found as fleet 8631.
            clear_fleet_story_id(8631);
        } else {
            post(8632);
            start_story_counter(8632, 40);
        }
    }
    if (counter_stopped(8631)) {
        // With three or more planets a target is named. With one or two just the checking counter
        // starts, without a new target, and with none the story ends.
        const int n = BirodalomHanyBolygo[BRUTAL];
        if (n >= 3)
            give_single_target();
        else if (n >= 1)
            start_story_counter(8633, 20);
        else
            return end();
    }
    if (counter_stopped(8632)) {
        const int n = BirodalomHanyBolygo[BRUTAL];
        // Six or more planets give four targets, three to five give one, and fewer repeat the test
        // in 20 days. If empire 5 dies during the wait, the daily watch below takes over.
        if (n >= 6) {
            const int* four = find_empire5_planets_nearest();
            ELEM_CHECK(four, 4, "bb");
            post(8634);
            std::string names;
            // The targets take identifiers 8632 to 8635 and message places 2 to 5. Identifier 8633
            // is also that of the single target; this counter leads to one of the two ways, so
            // they do not meet.
            for (int k = 0; k < 4; ++k) {
                alias_planet(k + 2, four[k]);
                st_bAddNewAzonosito(four[k], 8632 + k);
                mark_target(four[k]);
                names += (k ? ", " : "") + std::string(planet_name(four[k]));
            }
            game_info_text(8633, names);
            start_story_counter(8634, 20);
        } else if (n >= 3) {
            give_single_target();
        } else {
            start_story_counter(8632, 20);
        }
    }
    if (counter_stopped(8633) || battle_while_running(8633)) {
        // While empire 5 holds the target the 20 days start again; once it is lost, by whatever
        // means, message 8635 closes the goal.
        if (owned_by(8633, BRUTAL)) {
            start_story_counter(8633, 20);
        } else {
            post(8635);
            remove_story_game_info(8632);
        }
    }
    if (counter_stopped(8634) || battle_while_running(8634)) {
        bool held = false;
        // One target still in the hands of empire 5 is enough to keep the goal open; all four have
        // to be lost.
        for (int32_t id = 8632; id <= 8635; ++id) held = owned_by(id, BRUTAL) || held;
        if (held) {
            start_story_counter(8634, 20);
        } else if (alive(BRUTAL)) {
            // A dead empire 5 is left to the daily watch, which posts the ending, so message 8635
            // is not sent as well.
            post(8635);
            remove_story_game_info(8633);
        }
    }
    if (new_day() && st_vGet(8639) && !alive(BRUTAL)) {
        post(8636);
        start_story_counter(8636, 10);
        set_story_value(8639, 0);
    }
    if (counter_stopped(8636)) {
        post(8637);
        start_story_counter(8638, 2);
    }
    if (counter_stopped(8638)) {
        play_story_video("politikus_win.bik");
        end_game_video(false);
        end();
    }
}

// ---- 864 to 868: the alliance with empire 5 and the watch over the two empires -----------------

void hand_over_share(double share)
{
    // The fraction is dropped once and the same whole number goes both ways, so nothing is gained
    // or lost: 40 percent of 1001 moves 400.
    const int m = static_cast<int>(available_money(player(), 0) * share);
    pay(player(), -m);
    pay(BRUTAL, m);
}

// The alliance lasts until the relation drops below three or one of the two empires falls. In
// between, empire 5 asks for a share of the player's money.
void story_864(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        // Switches off the watch of story_865, which story_862 had switched on with the same
        // value.
        set_story_value(8651, 0);
        post(8640);
        start_story_counter(8640, 200);
        set_pair_alliance(player(), BRUTAL);
    }
    // Value 8460 lets the break of the alliance be told once; story 866 then goes on watching the
    // two empires.
    if (new_day() && relation_below_three(player(), BRUTAL) && st_vGet(8460) == 0) {
        set_story_value(8460, 1);
        post(8649);
        start(866);
        return end();
    }
    if (counter_stopped(8640)) {
        // With 100000 or less there is no demand; the money is looked at again in 52 days.
        if (available_money(player(), 0) > 100000) {
            post(8641);
            alias_empire(1, BRUTAL);
        } else {
            start_story_counter(8640, 52);
        }
    }
    if (answered(8641, 2)) hand_over_share(0.75);
    if (answered(8641, 3)) hand_over_share(0.4);
    // A refusal or an expired message brings the demand back in 100 days. After a payment no
    // counter is started here, so it is not repeated.
    if (answered(8641, 4) || expired(8641)) start_story_counter(8640, 100);
    if (new_day()) {
        // Empire 1 is tested first: if both fell on the same day, the war with empire 5 is the
        // outcome that counts.
        if (!alive(HUMAN)) {
            post(8645);
            set_pair_war(player(), BRUTAL);
            return end();
        }
        if (!alive(BRUTAL)) {
            post(8646);
            // Tells story_866 that the fall of empire 5 was already announced, so it waits for
            // empire 1 alone.
            set_story_value(8661, 1);
            start(866);
            return end();
        }
    }
}

// Empire 1 fell first: the surrender offer is held back for a while, unless it was already made.
void hold_surrender_offer()
{
    if (is_story_active(405, false)) return;
    post(8622);
    // The hold lasts until story 867, started here, clears it after 120 days.
    StoryAdat.SurrenderOfferHold = 1;
    start(867);
}

void story_865(bool)
{
    // Sleeps until story_862 has set value 8651. If both empires are gone, the fall of empire 5 is
    // the one reported.
    if (!new_day() || st_vGet(8651) == 0) return;
    if (!alive(BRUTAL)) {
        post(8623);
        return end();
    }
    if (!alive(HUMAN)) {
        hold_surrender_offer();
        end();
    }
}

void story_866(bool)
{
    if (!new_day()) return;
    // Value 8661 is the stage of the watch. At 0 either empire may fall first: empire 5 moves it
    // to 1 and the story stays, empire 1 brings the held surrender offer and ends it. At 1 the
    // fall of empire 1 finishes the story.
    if (st_vGet(8661) == 0) {
        if (!alive(BRUTAL)) {
            post(8646);
            set_story_value(8661, 1);
        } else if (!alive(HUMAN)) {
            hold_surrender_offer();
            end();
        }
    } else if (!alive(HUMAN)) {
        post(8647);
        end();
    }
}

void story_867(bool setup)
{
    if (setup) start_story_counter(8671, 120);
    // Ends the hold that hold_surrender_offer set, 120 days after it began.
    if (counter_stopped(8671)) {
        StoryAdat.SurrenderOfferHold = 0;
        end();
    }
}

void story_868(bool setup)
{
    // The whole story is this reset; it has no events of its own.
    if (setup) set_story_value(8681, 0);
}

// ---- 862: the war over planet 8620 --------------------------------------------------------------

// The planet of empire 5 the player knows with the fewest people (the first of equals).
int weakest_known_planet_of(int empire)
{
    // Stays 0 when the player knows no planet of the empire, and the setup of story_862 checks for
    // that.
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
    // Value 8621 is the stage of the war: 0 the guard is at its post, 1 empire 1 is gone, 2 the
    // relief is under way, 3 it has arrived. Setting 2 here keeps the relief from being sent again
    // the next day.
    set_story_value(8621, 2);
    const float gx = guard ? Flottak[guard].fX : 0, gy = guard ? Flottak[guard].fY : 0;
    float x = 0, y = 0;
    // The negative distance steps away from the guard: with the planet at (100, 100) and the guard
    // at (130, 100), the relief appears at (50, 100). Without a guard the point (0, 0) takes its
    // place.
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
        // The limit 1600 is 40 squared, and the comparison is strict: differences of 24 and 32
        // give exactly 1600 and are ignored, 24 and 31 give 1537 and draw the guard out. Each
        // nearer fleet lowers the limit.
        const int d = static_cast<int>(static_cast<float>(dx * dx) + static_cast<float>(dy * dy));
        if (d < best) best = d, nearest = f;
    }
    if (nearest) {
        order_fleet_move(guard, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(nearest), 0);
        return;
    }
    float x = 0, y = 0;
    // The post lies on the line from the planet to wherever the guard now is, so it returns by the
    // shortest way and not to one fixed point.
    step_towards_point(x, y, Bolygok[p].px, Bolygok[p].py, Flottak[guard].fX, Flottak[guard].fY, 30);
    order_fleet_move(guard, MOVE_GO, TARGET_POINT, x, y);
}

void new_day_862()
{
    // Empire 1 has neither planets nor fleets before any relief was sent. The guard loses its
    // story identifier and the story ends.
    if (!st_bSearch(-HUMAN, 1) && !st_fSearch(-HUMAN, 0) && st_vGet(8621) == 0) {
        set_story_value(8621, 1);
        clear_fleet_story_id(8621);
        return end();
    }
    if (!st_bSearch(-BRUTAL, 0) && !st_fSearch(-BRUTAL, 0)) return end();
    const int guard = st_fSearch(8621, 0), p = st_bSearch(8620, 0);
    // Value 8628 says that the game info is being shown, so it is taken down once after the guard
    // is lost.
    if (!guard && st_vGet(8628)) {
        remove_story_game_info(8621);
        set_story_value(8628, 0);
    }
    // The relief comes when the guard is destroyed or has been drawn more than 100 away from the
    // planet. The missing guard is tested first, as its position could not be read.
    if (p && st_vGet(8621) < 1 &&
        (!guard || map_point_distance(Flottak[guard].fX, Flottak[guard].fY, Bolygok[p].px, Bolygok[p].py) > 100))
        send_relief_862(guard, p);
    // Until the relief is sent the guard acts by its daily rule. A relief sent just above has
    // already raised the stage to 2, so the guard gets no such order on that day.
    if (guard && st_vGet(8621) < 2) {
        if (p) guard_planet_862(guard, p);
        return;
    }
    // After the planet has changed hands the guard hunts the player's nearest fleet, with a new
    // order each day, and its destruction ends the story.
    if (st_vGet(8621) == 3) {
        if (!guard) return end();
        const int prey = st_fGetNearest(static_cast<int>(Flottak[guard].fX), static_cast<int>(Flottak[guard].fY),
                                        player());
        if (prey) order_fleet_move(guard, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(prey), 0);
    }
}

// Empires 1 and 5 fight over planet 8620 while the player is allied with empire 1. The daily step
// moves the guard and sends the relief; the relief's arrival hands the planet to empire 1.
void story_862(bool setup)
{
    if (setup) {
        ELEM_CHECK(alive(HUMAN) && alive(BRUTAL), 1, "BirodalomEl[MANKIND] && BirodalomEl[BRUTAL]");
        StoryAdat.SpareEmpire1 = StoryAdat.SpareEmpire5 = 0;
        set_pair_war(HUMAN, BRUTAL);
        // Opens the watch of story_865 over the fall of either empire.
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
        // The daily step may have ended the story; the events below must then not act on it any
        // more.
        if (!is_story_active(862, false)) return;
    }
    if (fleet_arrived_at_planet_matches(8623, 8620) && StoryEventFlags.ArrivedTargetKind == TARGET_PLANET) {
        // The relief fleet is used up by its arrival, and stage 3 sets the guard free to hunt.
        delete_story_fleet(8623);
        set_story_value(8621, 3);
        const int p = st_bSearch(8620, 0);
        if (p) {
            SetBolygoTulaj(p, HUMAN, -1);
            set_planet_story_mark(8620, 0);
            BolygoInfoRemove(p, -8620, false);
        }
        if (const int guard = st_fSearch(8621, 0)) {
            // The guard was created with speed 0.12 and becomes slower here, while its ships are
            // changed from design 8621 to 8622.
            Flottak[guard].fAbszolutSebesseg = 0.09f;
            const int d1 = give_story_design(BRUTAL, 8621, 3), d2 = give_story_design(BRUTAL, 8622, 3);
            for (int i = 1; i <= ShipCount; ++i)
                if (ShipList[i].fleet == guard && ShipList[i].design == d1) ShipList[i].design = static_cast<int16_t>(d2);
            // The designs were changed directly in the ship entries, without the step by step
            // update that switch_ship_design makes, so the totals have to be counted anew.
            recount_fleet_totals();
        }
        post(8621);
        remove_story_game_info(8621);
    }
    if (ground_battle_started_matches(0, 8620)) {
        // Any fleet that starts a ground battle here loses its units, each time it happens; value
        // 8622 limits just the message to the first time.
        remove_fleet_units(StoryEventFlags.GroundFleet);
        if (st_vGet(8622) == 0) {
            set_story_value(8622, 1);
            post(8624);
            alias_planet(1, st_bSearch(8622, 0));
        }
    }
}

} // namespace elemstory
