/*
 * Carries an empire's research from start to finished invention. Two records have to agree: the
 * empire's invention in progress and that invention's state for the empire, and the start and stop
 * handlers change them together. The tick update turns laboratory levels and money into progress,
 * and a finished invention is marked developed, which then opens the inventions that depend on it.
 * The save functions read into copies first, so a broken stream does not leave these tables half
 * loaded.
 */
#include "gamestate/research.h"

#include <cstring>

InventionRecord Talalmanyok[INVENTIONS + 1] = {};

std::string invention_name(int n)
{
    if (n < 1 || n > INVENTIONS) return "";
    return std::string(Talalmanyok[n].name, strnlen(Talalmanyok[n].name, sizeof Talalmanyok[n].name));
}

int32_t ResearchAktFejlesztett[19] = {};
uint8_t KutatasSurgos[19] = {};
int32_t LaborSzint[19][4] = {};
uint8_t availability_cheat = 0;

#include "colony/colony.h"
#include "colony/design.h"
#include "colony/research_screen.h"
#include "story/story.h"
#include "empire/mi.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/commands.h"
#include "gamestate/calendar.h"
#include "gamestate/money.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "gamestate/notices.h"
#include "story/story.h"

#include <cstring>
#include <vector>

float research_race_factor(int race)
{
    if (race == 1) return 0.7f;
    if (race == 5) return 1.2f;
    return 1.0f;
}

// Entry 0 is not read, as the guard lets only 1 to 4 through. In update_research the factor
// multiplies a computer player's rate and divides its cost.
float research_difficulty_factor(int difficulty)
{
    static const float factors[5] = {1.0f, 1.0f, 1.6f, 2.5f, 2.5f};
    return difficulty >= 1 && difficulty <= 4 ? factors[difficulty] : 1.0f;
}

namespace {

bool valid_invention(int n) { return n >= 1 && n <= INVENTIONS; }

float race_factor_of(int empire) { return research_race_factor(PlayerFaj[empire]); }

// What research will still need this month is kept back from the other areas.
void book_commitment(int empire, double amount) { empire_money[empire].money_reserved[3] = amount; }

// The local empire's research ended: the screen may queue the next start.
void refresh_research_screen_for(int empire)
{
    if (empire == EN) research_command_pending = 0;
}

void finish_research(int e, int a)
{
    if (e == EN) {
        post_numbered_message(2, Talalmanyok[a].name, 0, 0);
        set_game_speed(1);
        research_command_pending = 0;
        if (current_screen == SCREEN_RESEARCH) research_completion_press = 1;
        if (a == 18) signal_tutorial_event(9);
        if (a == 6) signal_tutorial_event(10);
    }
    invention_developed(e, a);
    // invention_developed clears this too, but it returns early for an invention already
    // developed. Without this line the empire would then finish the same invention again on the
    // next tick.
    ResearchAktFejlesztett[e] = 0;
    raise_story_special_event(13, e, a);
    if (PlayerKi[e] != 1) {
        // Comes after the slot is cleared and availability is updated, so the next choice starts
        // from the new state.
        choose_ai_research(e);
        maintain_ai_designs(e, 0);
    }
}

} // namespace

bool scenario_editing() { return init_scenedit && !multiplayer_game; }

bool labs_allow_research(int e, const InventionRecord& inv)
{
    if (e == EN && scenario_editing()) return true;
    for (int k = 1; k <= 3; ++k)
        if (inv.lab_levels[k] > 0 && LaborSzint[e][k] < inv.lab_levels[k]) return false;
    return true;
}

bool invention_labs_met(int empire, int invention)
{
    // The range check must come first, because labs_allow_research indexes the laboratory table
    // with the empire unchecked.
    if (!empire_in_range(empire) || invention < 1 || invention > INVENTIONS) return false;
    return labs_allow_research(empire, Talalmanyok[invention]);
}

// For each empire the order is rate, cost, payment, booking, completion. Progress is added only
// when the laboratories suffice and the money is there; otherwise the invention stays in progress
// and is tried again on the next tick.
void update_research()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        int a = ResearchAktFejlesztett[e];
        // With nothing in progress the reservation is cleared, else money booked for an earlier
        // invention would stay held back.
        if (a <= 0 || !valid_invention(a)) {
            book_commitment(e, 0);
            continue;
        }
        InventionRecord& inv = Talalmanyok[a];
        // Only laboratory kinds the invention asks for can give a surplus. If it needs level 2 of
        // kind 1 and the empire has 4, the surplus is 2; a high level of a kind it does not need
        // adds nothing.
        int surplus[4] = {};
        for (int k = 1; k <= 3; ++k)
            if (inv.lab_levels[k] > 0 && LaborSzint[e][k] > inv.lab_levels[k])
                surplus[k] = LaborSzint[e][k] - inv.lab_levels[k];
        bool human = PlayerKi[e] == 1;
        bool urgent = KutatasSurgos[e] != 0;
        float ai_factor = research_difficulty_factor(Nehezseg);
        // Each surplus level adds a fifth of the base speed: a total surplus of 2 gives (2 + 5) /
        // 5 = 1.4 times IdoSpeed, and no surplus gives IdoSpeed itself.
        float rate = static_cast<float>(surplus[3] + surplus[2] + surplus[1] + 5) / 5.0f * static_cast<float>(IdoSpeed);
        if (urgent) rate *= 2;
        if (!human) rate *= ai_factor;
        if (e == EN && !multiplayer_game) rate = rate * static_cast<float>(StoryAdat.ResearchBonus + 100) / 100.0f;
        float race = race_factor_of(e);
        float needed = static_cast<float>(inv.research_time) * race;
        float remaining = needed - static_cast<float>(inv.rKutatasAktIdo[e]);
        // The last step is cut to what is missing, so the empire does not pay for progress beyond
        // the end.
        if (rate > remaining) rate = remaining;
        // Progress is stored as a whole number, so a rate below 1 would be cut away and the
        // research would never move.
        if (rate < 1) rate = 1;
        const bool labs_ok = labs_allow_research(e, inv);
        // An invention needing no time is simply finished below; its cost has no share to take.
        if (labs_ok && needed > 0) {
            float money = static_cast<float>(inv.money_cost) * race;
            // Race scales both money and needed, so it cancels here: it changes the total time and
            // price, not the price of one unit of progress. With cost 1000, time 200 and rate 5
            // the tick costs 25, whatever the race.
            float cost = money * rate / needed;
            // The doubled rate has already doubled the cost, so this makes an urgent tick four
            // times as dear and a unit of progress twice as dear.
            if (urgent) cost *= 2;
            // Undoes the factor already contained in rate: a computer player advances faster for
            // the same money per tick, unless the rate was capped above.
            if (!human) cost /= ai_factor;
            // When the money is short nothing is charged and nothing advances; there is no partial
            // step.
            if (cost <= available_money(e, 3)) {
                change_money_logged(e, 3, -cost, "research", 1862);
                inv.rKutatasAktIdo[e] = static_cast<int32_t>(static_cast<float>(inv.rKutatasAktIdo[e]) + rate);
            }
            float days_left = static_cast<float>(31 - game_day);
            // Dividing by IdoSpeed takes the game speed out of the rate again, and the guard
            // prevents a division by zero.
            float b = rate * days_left * 50.0f / static_cast<float>(IdoSpeed > 0 ? IdoSpeed : 1);
            float c = needed - static_cast<float>(inv.rKutatasAktIdo[e]);
            if (urgent) c *= 2;
            // The smaller amount is booked, so an invention that is nearly finished does not hold
            // back money it can no longer use.
            book_commitment(e, money * (b < c ? b : c) / needed);
        } else {
            book_commitment(e, 0);
        }
        // In scenario editing progress is pushed past the goal, so the check below finishes the
        // invention in this same tick, even if the laboratories or the money would not have
        // allowed it.
        if (scenario_editing()) inv.rKutatasAktIdo[e] = static_cast<int32_t>(needed + 10);
        if (needed <= static_cast<float>(inv.rKutatasAktIdo[e]) || inv.rProjectAllapot[e] == STATE_DEVELOPED)
            finish_research(e, a);
    }
}

// Can be reached without research, so it does not assume that the invention was in progress. The
// early return for a developed invention makes a repeated call harmless: designs are not unlocked
// twice.
void invention_developed(int e, int n)
{
    if (!empire_in_range(e) || !valid_invention(n)) return;
    InventionRecord& inv = Talalmanyok[n];
    if (inv.rProjectAllapot[e] == STATE_DEVELOPED) return;
    // Progress is set to the full time, so an invention gained without research has the same
    // record as a researched one.
    inv.rKutatasAktIdo[e] = static_cast<int32_t>(static_cast<float>(inv.research_time) * race_factor_of(e));
    inv.rProjectAllapot[e] = STATE_DEVELOPED;
    game_log("*** RES: Talalmany kifejlesztve  ki: %d talalmany: %d", e, n);
    if ((inv.design_flag || inv.design_flags) && PlayerKi[e] == 1) {
        unlock_invention_designs(e, n);
        // An idle designer lists the new design and goes on showing the design it showed; one
        // that is editing or asking rebuilds its list when it is done.
        if (e == EN && designer_idle()) {
            const int shown = SelectedDesign;
            collect_local_designs();
            if (const int at = find_design_in_list(shown)) ListPos = at, SelectedDesign = shown;
        }
    }
    // Must follow the change of state above, because the prerequisite checks look for
    // STATE_DEVELOPED.
    update_invention_availability();
    // Frees the slot when the invention was developed by another route while the empire was still
    // researching it.
    if (ResearchAktFejlesztett[e] == n) {
        ResearchAktFejlesztett[e] = 0;
        refresh_research_screen_for(e);
    }
    // Invention 149 brings 170 with it. The recursion ends there, since 170 does not meet this
    // condition.
    if (n == 149) invention_developed(e, 170);
}

// States only move upwards here. One pass is enough in any order, because the checks depend on
// developed inventions and this function develops none.
void update_invention_availability()
{
    int last = ProgramPlayers2 < MAX_EMPIRES ? ProgramPlayers2 : MAX_EMPIRES;
    for (int e = 1; e <= last; ++e) {
        for (int n = 1; n <= INVENTIONS; ++n) {
            InventionRecord& inv = Talalmanyok[n];
            uint8_t& state = inv.rProjectAllapot[e];
            const uint8_t* pre = inv.prerequisites;
            bool waived = inv.rNeededNullazva[e] != 0;
            if (state == STATE_UNAVAILABLE) {
                bool some_developed = false;
                for (int k = 1; k <= 3; ++k)
                    if (pre[k] && valid_invention(pre[k]) && Talalmanyok[pre[k]].rProjectAllapot[e] == STATE_DEVELOPED)
                        some_developed = true;
                // One developed prerequisite is enough for this step. An invention without
                // prerequisites passes too, and the next block makes it available in the same
                // pass.
                if (some_developed || (!pre[1] && !pre[2] && !pre[3]) || waived) state = STATE_PREREQUISITE_SEEN;
            }
            if (state == STATE_PREREQUISITE_SEEN) {
                bool all = true;
                // An empty slot counts as met. With prerequisites 5, 9 and 0, developing 5 alone
                // gives STATE_PREREQUISITE_SEEN, and developing 9 as well gives STATE_AVAILABLE.
                for (int k = 1; k <= 3; ++k)
                    if (!(pre[k] == 0 || waived ||
                          (valid_invention(pre[k]) && Talalmanyok[pre[k]].rProjectAllapot[e] == STATE_DEVELOPED)))
                        all = false;
                if (all) state = STATE_AVAILABLE;
            }
            if (availability_cheat && (state == STATE_UNAVAILABLE || state == STATE_PREREQUISITE_SEEN))
                state = STATE_AVAILABLE;
        }
    }
}

namespace {

void research_stop(int e, int32_t invention)
{
    // The invention may have finished or been replaced between the order and its arrival, so slot
    // and state must both still match.
    if (!valid_invention(invention) || ResearchAktFejlesztett[e] != invention ||
        Talalmanyok[invention].rProjectAllapot[e] != STATE_IN_PROGRESS) {
        game_log("Research stop dropped: empire %d invention %d is not in progress", e, invention);
        return;
    }
    game_log("Command arrived: Fejlesztes stop   %d", e);
    ResearchAktFejlesztett[e] = 0;
    // The progress made so far is not reset, so a later start goes on from there.
    Talalmanyok[invention].rProjectAllapot[e] = STATE_AVAILABLE;
    refresh_research_screen_for(e);
}

void research_start(int e, int32_t invention)
{
    // Checked here on arrival, because the invention's state or the laboratories may have changed
    // since the order was given.
    if (!valid_invention(invention) || Talalmanyok[invention].rProjectAllapot[e] != STATE_AVAILABLE ||
        !labs_allow_research(e, Talalmanyok[invention])) {
        game_log("Research start dropped: empire %d cannot research invention %d", e, invention);
        return;
    }
    game_log("Command arrived: Fejlesztes start   %d", e);
    // The research it replaces goes back to available, so it can be started again later.
    int previous = ResearchAktFejlesztett[e];
    // The slot may hold 0, which is no invention, so the number is tested before it is used as an
    // index.
    if (valid_invention(previous) && Talalmanyok[previous].rProjectAllapot[e] == STATE_IN_PROGRESS)
        Talalmanyok[previous].rProjectAllapot[e] = STATE_AVAILABLE;
    ResearchAktFejlesztett[e] = invention;
    Talalmanyok[invention].rProjectAllapot[e] = STATE_IN_PROGRESS;
    refresh_research_screen_for(e);
}

} // namespace

void research_stop_command()
{
    int e = 0;
    int32_t invention = 0;
    if (Multi_Get(CMD_RESEARCH_STOP, &e, {get_field(invention)})) research_stop(e, invention);
}

void research_start_command()
{
    int e = 0;
    int32_t invention = 0;
    if (Multi_Get(CMD_RESEARCH_START, &e, {get_field(invention)})) research_start(e, invention);
}

void research_urgent_command()
{
    int e = 0;
    if (!Multi_Get(CMD_RESEARCH_URGENT, &e)) return;
    game_log("Command arrived: Fejlesztes double money off/on   %d", e);
    // The command carries no wanted value and only flips the flag, so two of them cancel out.
    KutatasSurgos[e] = KutatasSurgos[e] ? 0 : 1;
}

void handle_research_commands()
{
    // A start or stop of the local empire ends the screen's wait even when it is dropped,
    // whether by the sender rule or by its handler: else the screen would wait for ever.
    bool local = untaken_command_of(CMD_RESEARCH_STOP, CMD_RESEARCH_START, EN);
    dispatch_commands(41, 49);
    if (local) research_command_pending = 0;
}

namespace {

// The saved fields of an invention record, in stream order, each with its twin in a second
// record.
template <class F>
void saved_invention_fields(InventionRecord& a, InventionRecord& b, F f)
{
    // This order is the layout of the stream. Moving, adding or dropping a field changes what
    // existing saves mean.
    f(a.rProjectAllapot, b.rProjectAllapot);
    f(a.rKutatasAktIdo, b.rKutatasAktIdo);
    f(a.rNeededNullazva, b.rNeededNullazva);
    f(a.prerequisites, b.prerequisites);
    f(a.lab_levels, b.lab_levels);
    f(a.money_cost, b.money_cost);
    f(a.research_time, b.research_time);
    f(a.rKemkedeshezIsmeri, b.rKemkedeshezIsmeri);
}

} // namespace

// Per invention its research state over the empires and the numbers of its table entry.
bool serialise_inventions(int mode)
{
    // The stream is read into a copy, so a failure halfway leaves the live table as it was. Fields
    // that are not saved, such as the name, keep their live values.
    std::vector<InventionRecord> copy(Talalmanyok, Talalmanyok + INVENTIONS + 1);
    bool ok = true;
    for (int i = 1; i <= INVENTIONS; ++i) {
        InventionRecord& r = copy[static_cast<size_t>(i)];
        // Once a field has failed, ok stays false and the remaining fields are not passed to the
        // stream.
        saved_invention_fields(r, r, [&](auto& field, auto&) { ok = ok && serialise_value(field, mode); });
    }
    if (!ok || mode != LOAD_MODE) return ok;
    for (int i = 1; i <= INVENTIONS; ++i)
        saved_invention_fields(Talalmanyok[i], copy[static_cast<size_t>(i)],
                               [](auto& live, auto& saved) { std::memcpy(&live, &saved, sizeof live); });
    return true;
}

// Urgent research, the invention in progress and the laboratory levels of every empire, with
// the research screen's selection between them.
bool serialise_research(int mode)
{
    static_assert(sizeof LaborSzint == 304);
    StreamCopy urgent(KutatasSurgos);
    StreamCopy current(ResearchAktFejlesztett);
    StreamCopy labs(LaborSzint);
    // The order of these calls is the order in the stream, and the chain stops at the first block
    // that fails.
    if (!urgent.pass(mode) || !current.pass(mode) || !serialise_research_selection(mode) || !labs.pass(mode))
        return false;
    // The three arrays are committed only after every block has been read.
    if (mode == LOAD_MODE) urgent.commit(), current.commit(), labs.commit();
    return true;
}
