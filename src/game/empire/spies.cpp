// The spy service: records, tables, recruitment, reports, costs and the chance, target
// and rating rules that the spy step, the spy commands and the computer players share.
#include "empire/spy.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "gamestate/notices.h"
#include "story/story.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Keeps the agents of the player empires and supplies the rules applied to them. Agents enter
// spy_table through recruit_spy or transfer_spy, both by way of take_free_slot. Against
// spy_missions, check_spy_mission_target and rate_spy_mission judge targets, and the chance and
// cost functions give odds and prices; add_spy_report queues what happened. The mission table has
// to be filled before these rules are used, which a static object sees to at start-up. Both
// serialise functions check loaded data in buffers before they replace the live tables.
KemTipus spy_table[19][SPY_SLOTS + 1] = {};
// Highest slot used so far, not the number of agents: freed slots below it stay in the range, so
// loops over it must test sStatusz. Giving up an agent does not lower it.
int32_t spy_slot_count[9] = {};
// Derived from spy_table by recount_hired_spies and not updated by recruit_spy or transfer_spy
// themselves.
int32_t hired_spy_count[9] = {};
int32_t CsaladtagElrabolvaKi[19] = {};
int32_t CsaladtagElrabolvaKiAltal[19] = {};
KemBeszolasTipus spy_reports[SPY_REPORTS_MAX + 1] = {};
// Valid reports lie at 0 to KemHanyBeszolas - 1, oldest first.
int32_t KemHanyBeszolas = 0;
KemBeszolasTipus last_spy_event = {};
int32_t dkem = 0;

namespace {

// Base record for a recruit: level 1 with every skill at 1, except that race 14 starts with 3 in
// the first skill. recruit_spy copies it before adding level points.
constexpr KemTipus spy_template(int race)
{
    KemTipus k{};
    k.sStatusz = SPY_READY;
    k.sKep = 1;
    k.sFaj = static_cast<uint8_t>(race);
    for (int s = 1; s <= 4; ++s) k.sTudas[s] = 1;
    if (race == 14) k.sTudas[1] = 3;
    k.sRang = 1;
    return k;
}

// Our own code names: single words of at most 15 letters.
// clang-format off
const char* const code_names[37] = {
    "Albatross", "Basilisk", "Cobalt",   "Driftwood", "Ember",   "Falconer", "Glacier",  "Harrier",
    "Ironclad",  "Jackal",   "Kestrel",  "Lantern",   "Mirage",  "Nightjar", "Obsidian", "Pilgrim",
    "Quicksand", "Raven",    "Saffron",  "Tinderbox", "Umbra",   "Vesper",   "Wolfsbane", "Xylophone",
    "Yarrow",    "Zephyr",   "Anvil",    "Bramble",   "Cinder",  "Dusk",     "Echo",     "Flint",
    "Gossamer",  "Hemlock",  "Isotope",  "Juniper",   "Kraken"};

// Fields follow the column order of the table below, and reset_spy_missions copies them one by one
// by name, so a new column has to be added in all three places.
struct MissionRow {
    uint8_t en;
    int t1, t2, xp, days, cost;
    uint8_t lv, min, max, ch, d, s, o;
};
// clang-format on
constexpr MissionRow initial_missions[SPY_MISSIONS + 1] = {
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0},
    {1, 5, 0, 500, 50, 2000, 1, 1, 1, 100, 0, 0, 0},
    {1, 0, 0, 500, 50, 500, 1, 1, 5, 100, 1, 0, 0},
    {1, 1, 0, 500, 50, 500, 1, 1, 5, 100, 1, 0, 0},
    {1, 0, 0, 500, 50, 1000, 1, 1, 10, 80, 1, 0, 0},
    {1, 0, 0, 1000, 100, 5000, 2, 1, 10, 50, 1, 0, 0},
    {1, 1, 2, 1000, 100, 1500, 3, 1, 20, 70, 1, 0, 0},
    {1, 3, 0, 1000, 100, 2000, 3, 1, 20, 70, 1, 0, 0},
    {1, 4, 0, 2000, 100, 5000, 4, 5, 20, 50, 1, 0, 0},
    {1, 1, 0, 2000, 150, 5000, 5, 5, 15, 30, 1, 0, 0},
    {1, 0, 0, 3000, 100, 5000, 6, 5, 20, 50, 1, 0, 0},
    {0, 0, 0, 4000, 150, 5000, 7, 5, 15, 30, 1, 0, 0},
    {1, 0, 0, 10000, 200, 20000, 8, 10, 30, 20, 1, 0, 0},
    {1, 0, 0, 500, 20, 500, 1, 1, 5, 100, 0, 0, 1},
    {0, 0, 0, 1000, 20, 10000, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 5, 2000, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 65, 500, 1, 10, 20, 10, 0, 1, 1},
    {0, 0, 0, 1000, 20, 1000, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 20, 1000, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 20, 1000, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 10, 500, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 20, 1000, 1, 10, 20, 10, 1, 1, 0},
    {0, 0, 0, 1000, 40, 1000, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 20, 1500, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 15, 2000, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 80, 1000, 1, 10, 20, 10, 0, 1, 0},
    {0, 0, 0, 1000, 20, 10000, 1, 10, 20, 10, 0, 1, 0},
};

// Draws come from a shared, logged stream. Adding, dropping or reordering one shifts the later
// results of that stream.
int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(SPY_STREAM, lo, hi); }

// Leaves races 1 to 4, 6 to 8, 13 and 14 out of the 14.
bool recruitable_race(int r) { return r != 5 && !(r >= 9 && r <= 12); }

int race_of(int e) { return e >= 0 && e <= MAX_EMPIRES ? PlayerFaj[e] : 0; }

// Works as a switch on prices: an empire whose race lies outside 1 to SPY_RACES pays nothing.
float race_factor(int e) { return race_of(e) >= 1 && race_of(e) <= SPY_RACES ? 1.0f : 0.0f; }

bool player_empire(int e) { return e >= 1 && e <= MAX_PLAYER_EMPIRES; }

// The first free slot of the empire, growing the count; -1 when twelve are taken.
int take_free_slot(int e)
{
    for (int s = 1; s <= spy_slot_count[e]; ++s)
        if (spy_table[e][s].sStatusz <= 0) return s;
    if (spy_slot_count[e] >= SPY_SLOTS) return -1;
    return ++spy_slot_count[e];
}

bool owns_planet_of(int t, int planet) { return planet >= 1 && planet <= HanyBolygo && Bolygok[planet].pTulaj == t; }

// The index is knower * 9 + owner; sum_relation in relations.cpp sets the same marks between
// friends and allies.
bool knows_invention(int knower, int owner, int invention)
{
    return Talalmanyok[invention].rKemkedeshezIsmeri[knower * 9 + owner] != 0;
}

// The fleet is tested before its owner is read, so a free ship entry never leads to a look-up in
// Flottak.
bool ship_of(int t, int entry)
{
    const ShipEntry& s = ShipList[entry];
    return s.design != ENTRY_FREE && fleet_in_use(s.fleet) && Flottak[s.fleet].fTulaj == t;
}

struct InitialMissionTable {
    InitialMissionTable() { reset_spy_missions(); }
};

} // namespace

// The table holds its first values from the start, so that a state that no new game set up
// still saves a real table.
SpyMissionType spy_missions[SPY_MISSIONS + 1] = {};
// Defined after spy_missions, so the table has been initialised by the time the constructor fills
// it.
static InitialMissionTable initial_mission_table;

const KemTipus spy_race_templates[SPY_RACES + 1] = {
    KemTipus{},       spy_template(1),  spy_template(2),  spy_template(3),  spy_template(4),
    spy_template(5),  spy_template(6),  spy_template(7),  spy_template(8),  spy_template(9),
    spy_template(10), spy_template(11), spy_template(12), spy_template(13), spy_template(14)};
const int32_t spy_level_xp[21] = {500,   1000,  2000,  3500,  5000,  7000,  10000, 13500, 17000, 21000, 25500,
                                  30500, 36000, 42000, 48500, 55500, 63000, 71000, 80000, 90000, 0};
// The three training tables share one index, the training level 1 to 5; entry 0 is a placeholder.
const int32_t spy_training_cost[6] = {0, 1000, 2000, 5000, 10000, 20000};
const int32_t spy_training_xp[6] = {0, 500, 900, 2000, 3600, 6400};
const int32_t spy_training_days[6] = {0, 50, 75, 100, 150, 200};

// Skill points for each level above the first, the same for every race: a level 4 recruit
// distributes 9.
int spy_level_points(int) { return 3; }

int spy_dev_setting() { return multiplayer_game ? 0 : dkem; }

bool spy_tutorial_running() { return tutorial_script_running || tutorial_guided_running; }

void reset_spy_missions()
{
    for (int m = 0; m <= SPY_MISSIONS; ++m) {
        const MissionRow& r = initial_missions[m];
        SpyMissionType& t = spy_missions[m];
        t = SpyMissionType{};
        // Row 0 is no mission, but its level of 1 marks the table as filled:
        // serialise_spy_hostages_and_missions takes a loaded 0 there as an empty table. Its
        // mDetectable of 1 lets escape_trials run with mission 0.
        if (m == 0) {
            t.mLevel = t.mMinSkill = t.mMaxSkill = t.mChance = t.mDetectable = 1;
            continue;
        }
        t.mEnabled = r.en;
        t.mTargetKind = r.t1;
        t.mTarget2Kind = r.t2;
        t.mXP = r.xp;
        t.mDays = r.days;
        t.mCost = r.cost;
        t.mLevel = r.lv;
        t.mMinSkill = r.min;
        t.mMaxSkill = r.max;
        t.mChance = r.ch;
        t.mDetectable = r.d;
        t.mStory = r.s;
        t.mOpenEnded = r.o;
    }
}

// Needs races, living empires and player settings in place, because recruiting and the recount
// read them. The counts are cleared before the first recruits arrive, and the hired count is taken
// at the end. Empires of race 5 start without an agent.
void set_up_spies_for_new_game()
{
    reset_spy_missions();
    for (int e = 0; e <= 8; ++e) spy_slot_count[e] = spy_capacity[e] = hired_spy_count[e] = 0;
    for (auto& block : spy_table)
        for (KemTipus& k : block) {
            k.sStatusz = 0;
            k.sUjonnanJelentkezett = 0;
            k.sKinekKettosKem = 0;
            k.sKuldetes = 0;
            k.sSzetoszthato = 0;
        }
    for (int e = 1; e <= MAX_EMPIRES; ++e) CsaladtagElrabolvaKi[e] = CsaladtagElrabolvaKiAltal[e] = 0;
    KemHanyBeszolas = 0;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
        if (PlayerFaj[e] != 5) recruit_spy(e);
    // Story missions are switched off whatever the initial table says.
    for (int m = FIRST_STORY_SPY_MISSION; m <= SPY_MISSIONS; ++m) spy_missions[m].mEnabled = 0;
    recount_hired_spies();
}

// Accepts slot 0 and freed slots too: it guards the index and does not promise a living agent.
bool spy_slot_valid(int empire, int slot)
{
    return player_empire(empire) && slot >= 0 && slot <= spy_slot_count[empire];
}

// Takes a slot, then draws race, name, level, experience and skills in that order. Returns the
// slot, or -1 for an empire outside the player range or a full service, in which case nothing has
// been drawn.
int recruit_spy(int e)
{
    if (!player_empire(e)) return -1;
    int s = take_free_slot(e);
    if (s < 0) return -1;
    int r;
    do r = draw(1, SPY_RACES);
    while (!recruitable_race(r));
    KemTipus& k = spy_table[e][s];
    // The template already sets the status to ready, so the loops below must leave out slot s or
    // the recruit would be compared with itself.
    k = spy_race_templates[r];
    int name;
    // Repeats until no other living agent of the empire bears the name. It ends because 37 names
    // face at most eleven other agents.
    for (;;) {
        name = draw(0, 36);
        bool taken = false;
        for (int j = 1; j <= spy_slot_count[e]; ++j)
            if (j != s && spy_table[e][j].sStatusz > 0 &&
                std::strncmp(spy_table[e][j].sNev, code_names[name], sizeof k.sNev) == 0)
                taken = true;
        if (!taken) break;
    }
    // Clearing first and copying one byte less than the field keeps the name terminated and leaves
    // no remains of a longer one.
    std::memset(k.sNev, 0, sizeof k.sNev);
    std::strncpy(k.sNev, code_names[name], sizeof k.sNev - 1);
    k.sStatusz = SPY_READY;
    k.sFaj = static_cast<uint8_t>(r);
    // The service's best hired agent sets the range, while applicants do not count. With a best
    // level of 5 the draw is 1 to 6, and one time in twenty 2 more are added; with nobody above
    // level 2 it is 1 to 3.
    int best = 2;
    for (int j = 1; j <= spy_slot_count[e]; ++j) {
        const KemTipus& o = spy_table[e][j];
        if (j != s && o.sStatusz > 0 && o.sUjonnanJelentkezett == 0) best = std::max(best, static_cast<int>(o.sRang));
    }
    int level = draw(1, best + 1);
    if (draw(1, 20) == 1) level += 2;
    // An extra 2 levels for the first agent in a single-player game at Nehezseg 1. The slot count
    // is already 1 here, as take_free_slot has raised it.
    if (spy_slot_count[e] <= 1 && !multiplayer_game && Nehezseg == 1 && PlayerKi[e] == 1) level += 2;
    level = std::min(level, 20);
    k.sRang = static_cast<uint8_t>(level);
    k.sXP = draw(spy_level_xp[level - 1], spy_level_xp[level]);
    // An agent of the empire's own race gets 2 more in the fourth skill, before the random points.
    if (r == race_of(e)) k.sTudas[4] = static_cast<uint8_t>(k.sTudas[4] + 2);
    for (int i = 0; i < (level - 1) * spy_level_points(r); ++i) {
        int skill = draw(1, 4);
        if (k.sTudas[skill] < 255) ++k.sTudas[skill];
    }
    return s;
}

// Moves the whole record, name and skills included, and makes the agent ready. The free slot is
// sought first, so when the new service is full the old one keeps its agent and the result is -1.
int transfer_spy(int to, int from, int slot)
{
    if (!player_empire(to) || !spy_slot_valid(from, slot)) return -1;
    int s = take_free_slot(to);
    if (s < 0) return -1;
    KemTipus copy = spy_table[from][slot];
    spy_table[from][slot].sStatusz = SPY_FREE;
    spy_table[to][s] = copy;
    spy_table[to][s].sStatusz = SPY_READY;
    return s;
}

void add_spy_report(int what, int agent, int outcome, int success, int status, int mission, int target_empire,
                    int target, int target2, int p1, int p2, int p3, int p4, int p5)
{
    KemBeszolasTipus r{};
    r.MiTortent = static_cast<uint8_t>(what);
    r.Kem = agent;
    r.MitSzolBe = static_cast<uint8_t>(outcome);
    r.Sikeres = static_cast<uint8_t>(success);
    r.Statusz = static_cast<uint8_t>(status);
    r.Kuldetes = mission;
    r.CelBirodalom = target_empire;
    r.Cel = target;
    r.Cel2 = target2;
    r.BeszolasParam1 = p1;
    r.BeszolasParam2 = p2;
    r.BeszolasParam3 = p3;
    r.BeszolasParam4 = p4;
    r.BeszolasParam5 = p5;
    // The event is published before the list changes, so on_spy_event finds it in last_spy_event
    // but not yet in spy_reports.
    last_spy_event = r;
    on_spy_event();
    // A full list loses its oldest report: the rest move down by one and the new report takes the
    // last place.
    if (KemHanyBeszolas >= SPY_REPORTS_MAX) {
        std::memmove(&spy_reports[0], &spy_reports[1], sizeof(KemBeszolasTipus) * (SPY_REPORTS_MAX - 1));
        KemHanyBeszolas = SPY_REPORTS_MAX - 1;
    }
    spy_reports[KemHanyBeszolas++] = r;
    // Events above 6 and reports with outcome 2 are stored without a message. The others use 100 +
    // what, so event 3 posts 103, except that a failed outcome 4 posts 100.
    if (what > 6 || outcome == 2) return;
    post_numbered_message(outcome == 4 && success == 0 ? 100 : 100 + what, "", 1, 0);
}

// Removes the first report of event 2 for this agent and closes the gap, which keeps the others in
// order. Without a match nothing changes.
void drop_applicant_report(int agent)
{
    for (int i = 0; i < KemHanyBeszolas; ++i) {
        if (spy_reports[i].MiTortent != 2 || spy_reports[i].Kem != agent) continue;
        for (int j = i + 1; j < KemHanyBeszolas; ++j) spy_reports[j - 1] = spy_reports[j];
        --KemHanyBeszolas;
        return;
    }
}

namespace {

// Steps 1 to 3 of the success chance: factors, skill ramp, caps.
int base_success_chance(int e, int slot, int m)
{
    const SpyMissionType& t = spy_missions[m];
    float f = race_of(e) == 3 ? 2.0f : 1.0f;
    if (Nehezseg == 1 && !multiplayer_game && PlayerKi[e] == 1) f *= 2.0f;
    int s = spy_table[e][slot].sTudas[1];
    int c;
    // Below the minimum skill there is no chance; at the maximum the full chance applies. Between
    // them it rises evenly: mission 4 has chance 80 over skills 1 to 10, so skill 5 gives 5 / 10 *
    // 80 = 40. The minimum itself already earns one step.
    if (s < t.mMinSkill)
        c = 0;
    else if (s >= t.mMaxSkill)
        c = static_cast<int>(t.mChance * f);
    else {
        double r = static_cast<double>(s - t.mMinSkill + 1) / static_cast<double>(t.mMaxSkill - t.mMinSkill + 1);
        r = std::min(r, 1.0);
        c = static_cast<int>(t.mChance * r * f);
    }
    // The factors may lift the result by at most 10 points above the table. Mission 5 with chance
    // 50 and a doubled factor reaches 100 and is cut to 60. From mission 2 on nothing exceeds 90,
    // so a failure stays possible.
    c = std::min(c, t.mChance + 10);
    if (c > 90 && m >= 2)
        c = 90;
    else if (c > 100)
        c = 100;
    return c;
}

} // namespace

int spy_base_success_chance(int e, int slot, int m) { return base_success_chance(e, slot, m); }

// Adds what depends on the target to the base chance. Open-ended missions have no moment of
// success and give 0, as do invalid slots and missions. Against race 5 the chance is halved in
// single-player games.
int spy_mission_success_chance(int e, int slot, int m, int t)
{
    if (!spy_slot_valid(e, slot) || m < 1 || m > SPY_MISSIONS) return 0;
    int c = base_success_chance(e, slot, m);
    if (spy_missions[m].mOpenEnded) c = 0;
    if (m == 11 &&
        (t == 0 || (t >= 1 && t <= MAX_EMPIRES && CsaladtagElrabolvaKi[t] != 0) || (!multiplayer_game && t == 5)))
        c = 0;
    if (!multiplayer_game && race_of(t) == 5) c /= 2;
    return c;
}

namespace {

// The escape trials against the target's counter-intelligence, drawing through `draw` (lo, hi)
// and `pick` (weight), so that a game stream or a screen's own generator can run them.
template <class Draw, class Pick>
int escape_trials(int e, int slot, int m, int t, int trials, Draw draw, Pick pick)
{
    if (!spy_slot_valid(e, slot) || m < 0 || m > SPY_MISSIONS || trials < 1) return 0;
    // The early results cost no draws: undetectable missions and targets outside the player
    // empires give certain escape.
    if (!spy_missions[m].mDetectable) return 100;
    if (!player_empire(t)) return 100;
    const KemTipus& k = spy_table[e][slot];
    int escapes = 0;
    for (int n = 0; n < trials; ++n) {
        bool marked[SPY_SLOTS + 1] = {};
        int c = 0;
        // Rebuilt for each trial, because picking an agent clears its mark.
        for (int j = 1; j <= spy_slot_count[t]; ++j)
            if (spy_table[t][j].sStatusz == SPY_ON_MISSION && spy_table[t][j].sKuldetes == SPY_MISSION_COUNTER)
                marked[j] = true, ++c;
        int sum = 0, last = 0;
        for (int i = 1; i <= c; ++i) {
            int total = 0, picked = 0;
            // Every marked agent is offered with weight 1 and the last accepted offer wins, which
            // makes the choice even. Unmarked ones are not offered and use no draw.
            for (int j = 1; j <= spy_slot_count[t]; ++j)
                if (marked[j] && pick(total, 1)) picked = j;
            if (picked) {
                marked[picked] = false;
                --c;
                // Later picks count for less. A first pick with second skill 6 adds 60, a second
                // one with skill 4 adds 4 * 10 / 2 = 20.
                sum += spy_table[t][picked].sTudas[2] * 10 / i;
                last = picked;
            }
        }
        // The agent's roll goes up to 140 per point of its first skill, the defence's up to ten
        // times the sum: skill 5 rolls 0 to 700 against 0 to 600 for a sum of 60.
        int x = draw(0, k.sTudas[1] * 140);
        int y = draw(0, sum * 10);
        // An agent the target already knows keeps a third of its roll; the bonuses below multiply
        // what is left.
        if (k.sIsmerik[t]) x /= 3;
        if (race_of(e) == 3) x = static_cast<int>(x * 1.5);
        if (Nehezseg == 1 && !multiplayer_game && PlayerKi[e] == 1) x = static_cast<int>(x * 1.5);
        // A tie goes to the agent, and without a counter-agent it always escapes.
        if (y <= x || last == 0) ++escapes;
    }
    // Tested after the trials, so an open-ended mission spends its draws like any other and leaves
    // the stream at the same place.
    if (m > 0 && spy_missions[m].mOpenEnded) return 0;
    // A percentage of trials: 7 escapes in 20 give 35, and a single trial can give just 0 or 100.
    return escapes * 100 / trials;
}

} // namespace

// Returns the chance to escape, so higher is better for the agent. It draws from the given game
// stream and thereby moves it on.
int spy_detection_chance(int e, int slot, int m, int t, int trials, int stream)
{
    auto draw = [stream](int lo, int hi) { return random_range_logged(stream, lo, hi, __FILE__, __LINE__); };
    auto pick = [stream](int& total, int weight) {
        // A total of 0 marks the first candidate of a new choice, when the weights of the previous
        // one have to be cleared.
        if (total == 0) reset_weighted_pick();
        total += weight;
        return weighted_pick_roll(stream, weight);
    };
    return escape_trials(e, slot, m, t, trials, draw, pick);
}

// The same trials on the caller's own generator, so a screen can show an estimate without moving
// the game streams. Equal seeds and equal state give equal estimates.
int spy_escape_estimate(int e, int slot, int m, int t, int trials, uint32_t& generator)
{
    auto next = [&generator] {
        generator = generator * 214013u + 2531011u;
        return static_cast<int>((generator >> 16) & 0x7fff);
    };
    auto draw = [&next](int lo, int hi) { return lo > hi ? lo : lo + next() % (hi - lo + 1); };
    auto pick = [&next](int& total, int weight) {
        total += weight;
        // Accepts the newest candidate with probability weight / total. The first is always taken,
        // the second replaces it half the time and the third a third of the time, so all end up
        // equally likely.
        return next() % total + 1 <= weight;
    };
    return escape_trials(e, slot, m, t, trials, draw, pick);
}

// Tells whether the mission can be carried out now. The general tests come first and protect the
// cases: missions 3 to 11 index tables by t, which must be a player empire. A cel of 0 leaves the
// choice open, so one suitable object is enough.
bool check_spy_mission_target(int e, int slot, int m, int t, int cel, int cel2)
{
    if (!spy_slot_valid(e, slot) || m < 1 || m > SPY_MISSIONS) return false;
    const SpyMissionType& mt = spy_missions[m];
    bool target_known = t >= 0 && t <= MAX_EMPIRES;
    // Undetectable missions may run without a target empire; the others need a living one.
    if (mt.mDetectable && (!target_known || !BirodalomEl[t])) return false;
    if (mt.mTargetKind == SPY_TARGET_PLANET && cel >= 1 && !owns_planet_of(t, cel)) return false;
    if (!player_empire(t) && m >= 3 && m <= 11) return false;
    switch (m) {
    case 3:
        if (cel != 0) return true;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == t && Bolygok[p].pFelderites[e] == 0) return true;
        return false;
    case 4:
        for (int i = 1; i <= INVENTIONS; ++i)
            if (Talalmanyok[i].rProjectAllapot[t] == STATE_DEVELOPED && !knows_invention(e, t, i)) return true;
        return false;
    case 5: return available_money(t, 0) >= 100;
    case 6: {
        int planet = 0, index = 0;
        // The wishes are loosened step by step: both, then cel alone, then cel2 alone, then none.
        // The first hit ends the search, and the building found is dropped, as just its existence
        // matters.
        return pick_random_building(SPY_STREAM, t, cel, cel2, &planet, &index) ||
               pick_random_building(SPY_STREAM, t, cel, 0, &planet, &index) ||
               pick_random_building(SPY_STREAM, t, 0, cel2, &planet, &index) ||
               pick_random_building(SPY_STREAM, t, 0, 0, &planet, &index);
    }
    case 7:
        for (int i = 1; i <= ShipCount; ++i)
            if (ship_of(t, i)) return true;
        return false;
    case 8:
        if (cel == 0) {
            for (int i = 1; i <= INVENTIONS; ++i)
                if (Talalmanyok[i].rProjectAllapot[t] == STATE_DEVELOPED &&
                    Talalmanyok[i].rProjectAllapot[e] < STATE_DEVELOPED)
                    return true;
            return false;
        }
        return cel >= 1 && cel <= INVENTIONS && Talalmanyok[cel].rProjectAllapot[e] <= 4 &&
               Talalmanyok[cel].rProjectAllapot[t] == STATE_DEVELOPED;
    case 9:
        if (cel != 0) return owns_planet_of(t, cel);
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == t) return true;
        return false;
    case 10:
        // Only agents at home, ready or wounded, can be reached; those on a mission do not count.
        for (int j = 1; j <= spy_slot_count[t]; ++j)
            if (spy_table[t][j].sStatusz == SPY_READY || spy_table[t][j].sStatusz == SPY_WOUNDED) return true;
        return false;
    case 11: return CsaladtagElrabolvaKi[t] == 0 && (multiplayer_game || t != 2);
    default: return true;
    }
}

// Proposes a target or level for the computer or a default choice; the meaning of the number
// depends on the mission, and 0 says there is none.
int rate_spy_mission(int e, int, int m, int t)
{
    switch (m) {
    case 1: {
        // The dearest training that one month's income covers: 6000 allows level 3 at 5000. Level
        // 1 is proposed even when it cannot be paid.
        int best = 1;
        for (int level = 1; level <= 5; ++level)
            if (spy_training_cost[level] <= EmpireMonthGdp[e]) best = level;
        return best;
    }
    case 6: {
        static const int inventions[6] = {0, 97, 98, 99, 102, 104};
        // Uses up one draw, so asking twice may give two answers.
        return inventions[draw(1, 5)];
    }
    case 7: {
        int best = 0;
        if (!empire_in_range(t)) return 0;
        for (int i = 1; i <= ShipCount; ++i)
            if (ship_of(t, i) && design_in_table(t, ShipList[i].design))
                best = std::max(best, static_cast<int>(Tervek[t][ShipList[i].design].tAlapTalalmany));
        return best;
    }
    case 8: {
        if (!player_empire(t)) return 0;
        // Races without a preference column of their own use column 1.
        int column = race_of(e) >= 1 && race_of(e) <= 8 ? race_of(e) : 1;
        int best = 0, best_value = 0;
        for (int i = 1; i <= INVENTIONS; ++i) {
            if (Talalmanyok[i].rProjectAllapot[t] != STATE_DEVELOPED ||
                Talalmanyok[i].rProjectAllapot[e] >= STATE_DEVELOPED)
                continue;
            int v = Talalmanyok[i].preference[column];
            // The lowest preference value wins, and on a tie the lower invention number stays.
            if (best == 0 || v < best_value) best = i, best_value = v;
        }
        return best;
    }
    case 9: {
        int best = 0;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == t && (best == 0 || Bolygok[p].pLakossag > Bolygok[best].pLakossag)) best = p;
        return best;
    }
    default: return 0;
    }
}

// Training is priced by level instead of by the mission table, and a level outside 1 to 5 costs 0.
int spy_mission_cost(int e, int m, int level)
{
    if (m < 1 || m > SPY_MISSIONS) return 0;
    int cost = spy_missions[m].mCost;
    if (m == SPY_MISSION_TRAINING) cost = level >= 1 && level <= 5 ? spy_training_cost[level] : 0;
    return static_cast<int>(cost * race_factor(e));
}

// 3000 for each level, so a level 4 agent costs 12000; agents of race 14 are free.
int spy_hire_cost(int e, int slot)
{
    if (!spy_slot_valid(e, slot)) return 0;
    const KemTipus& k = spy_table[e][slot];
    if (k.sFaj == 14) return 0;
    return static_cast<int>(k.sRang * race_factor(e) * 3000.0f);
}

// Counts living agents who are no longer applicants. Has to run after such changes; empires that
// are dead or of race 5 keep their former number.
void recount_hired_spies()
{
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        if (!BirodalomEl[e] || PlayerFaj[e] == 5) continue;
        int n = 0;
        for (int s = 1; s <= spy_slot_count[e]; ++s)
            n += spy_table[e][s].sStatusz > 0 && spy_table[e][s].sUjonnanJelentkezett == 0;
        hired_spy_count[e] = n;
    }
}

// Bounds the values that serve as table indexes, so that a loaded agent cannot lead outside them.
// A free record passes whatever its other fields hold.
bool spy_record_valid(const KemTipus& k)
{
    if (k.sStatusz < SPY_FREE || k.sStatusz > SPY_MISSING) return false;
    if (k.sStatusz == SPY_FREE) return true;
    return k.sFaj >= 1 && k.sFaj <= SPY_RACES && k.sKuldetes >= 0 && k.sKuldetes <= SPY_MISSIONS &&
           k.sCelFaj <= MAX_PLAYER_EMPIRES && k.sKinekKettosKem <= MAX_PLAYER_EMPIRES && k.sRang >= 1 &&
           k.sRang <= 20 && k.sXP >= 0 && k.sSzetoszthato >= 0;
}

// Writes or reads the report count, the reports, the slot counts and the agents, in that fixed
// order. A load fills buffers and replaces the live tables after the last check, so a failed one
// leaves them as they were. hired_spy_count is not restored here.
bool serialise_spy_agents(int mode)
{
    const bool load = mode == LOAD_MODE;
    int32_t count = KemHanyBeszolas;
    if (!serialise_block(&count, 4, mode)) return false;
    if (count < 0 || count > SPY_REPORTS_MAX) {
        fail_stream("spy report count %d outside 0..%d", count, SPY_REPORTS_MAX);
        return false;
    }
    static KemBeszolasTipus reports[SPY_REPORTS_MAX + 1];
    if (!load) {
        // Past the count (the extra record included) only zeros go out.
        std::memset(reports, 0, sizeof reports);
        std::memcpy(reports, spy_reports, static_cast<size_t>(count) * sizeof(KemBeszolasTipus));
    }
    // One record more than the count is part of the format; with a full list this just fills the
    // buffer.
    if (!serialise_block(reports, (count + 1) * static_cast<int>(sizeof(KemBeszolasTipus)), mode)) return false;

    int32_t counts[9];
    if (!load) std::memcpy(counts, spy_slot_count, sizeof counts);
    if (!serialise_block(counts, sizeof counts, mode)) return false;
    // Has to precede the agent blocks, whose sizes follow from these counts. Entry 0 is not
    // checked and is therefore set to 0 before it is taken over.
    for (int e = 1; e <= 8; ++e)
        if (counts[e] < 0 || counts[e] > SPY_SLOTS) {
            fail_stream("spy count %d of empire %d outside 0..%d", counts[e], e, SPY_SLOTS);
            return false;
        }
    static KemTipus agents[9][SPY_SLOTS + 1];
    if (!load) std::memcpy(agents, spy_table, sizeof agents);
    for (int e = 1; e <= 8; ++e) {
        // Slot 0 is stored along with the counted slots, hence the + 1, and must pass the same
        // check on loading.
        if (!serialise_block(agents[e], (counts[e] + 1) * static_cast<int>(sizeof(KemTipus)), mode)) return false;
        for (int s = 0; load && s <= counts[e]; ++s)
            if (!spy_record_valid(agents[e][s])) {
                fail_stream("spy %d of empire %d holds values outside its tables", s, e);
                return false;
            }
    }
    if (!load) return true;
    // Reports are for the screen only; their numbers are checked where they are shown.
    std::memset(spy_reports, 0, sizeof spy_reports);
    std::memcpy(spy_reports, reports, static_cast<size_t>(count) * sizeof(KemBeszolasTipus));
    KemHanyBeszolas = count;
    counts[0] = 0;
    std::memcpy(spy_slot_count, counts, sizeof counts);
    for (int e = 1; e <= 8; ++e) {
        // Slots beyond the loaded count are cleared, so no agent of the previous game reappears
        // when the count grows.
        std::memset(spy_table[e], 0, sizeof spy_table[e]);
        std::memcpy(spy_table[e], agents[e], static_cast<size_t>(counts[e] + 1) * sizeof(KemTipus));
    }
    return true;
}

// Stores the first nine entries of each hostage table and the whole mission table, validating all
// of it before anything live is changed.
bool serialise_spy_hostages_and_missions(int mode)
{
    const bool load = mode == LOAD_MODE;
    int32_t kind[9], holder[9];
    SpyMissionType missions[SPY_MISSIONS + 1];
    if (!load) {
        std::memcpy(kind, CsaladtagElrabolvaKi, sizeof kind);
        std::memcpy(holder, CsaladtagElrabolvaKiAltal, sizeof holder);
        std::memcpy(missions, spy_missions, sizeof missions);
    }
    if (!serialise_block(kind, sizeof kind, mode) || !serialise_block(holder, sizeof holder, mode) ||
        !serialise_block(missions, sizeof missions, mode))
        return false;
    if (load) {
        for (int e = 0; e <= 8; ++e)
            if (kind[e] < 0 || kind[e] > 5 || holder[e] < 0 || holder[e] > MAX_EMPIRES) {
                fail_stream("hostage of empire %d outside its tables", e);
                return false;
            }
        // A maximum skill not below the minimum keeps the divisor in base_success_chance at 1 or
        // more.
        for (const SpyMissionType& m : missions)
            if (m.mTargetKind < 0 || m.mTargetKind > 5 || m.mTarget2Kind < 0 || m.mTarget2Kind > 5 || m.mDays < 0 ||
                m.mDays > 100000 || m.mCost < 0 || m.mXP < 0 || m.mMaxSkill < m.mMinSkill) {
                fail_stream("spy mission table holds values outside its ranges");
                return false;
            }
        std::memcpy(CsaladtagElrabolvaKi, kind, sizeof kind);
        std::memcpy(CsaladtagElrabolvaKiAltal, holder, sizeof holder);
        std::memcpy(spy_missions, missions, sizeof missions);
        // A file written before espionage kept its table holds zeros only (row 0 is never 0).
        if (spy_missions[0].mLevel == 0) reset_spy_missions();
    }
    // Kidnapping stays switched off after every save and load.
    spy_missions[11].mEnabled = 0;
    return true;
}
