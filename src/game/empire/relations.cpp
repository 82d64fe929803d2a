// The relation matrix: how each empire regards each other one, aged once a game day, and the
// daily standings (strength, planets, war situation) that the computer players read.
#include "empire/diplomac.h"

#include "colony/colony.h"
#include "empire/mi.h"
#include "gamestate/detmath.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "gamestate/research.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Scores how each empire regards every other one, as a record per ordered pair: [i][j] is the view
// i holds of j, so the two directions can differ. The daily step, update_empire_strengths, totals
// strengths and planet lists, ends empires that stayed too long without a planet, ages the records
// of living pairs, sums each into vViszony and rates the wars. Later steps read the totals of
// earlier ones, so the order is fixed. Between daily steps declare_war and add_measure alter
// records directly, while relation_state condenses a record into small answer codes through the
// shared flags.
RelationRecord Viszony[19][19] = {};
uint8_t BirodalomIsmeri[19][19] = {};
int32_t BirodalomVisszaSzamlalas[19] = {};
float empire_fleet_strength[19] = {};
int32_t empire_war_situation[19] = {};
int32_t DiplomacyTimer[9][9] = {};
int32_t (&peace_countdown)[19][19] = WarDelay;
// Slots with 0 here (0, 9, 10 and 18) are skipped by end_planetless_empires, so owning no planet
// never ends them.
const uint8_t regular_empire[19] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0};

namespace {

constexpr int MEASURE_MAX = 10000;

// Bounds the empire loops to the tables, whatever ProgramPlayers2 holds; with 0 or less those
// loops do nothing.
int players2() { return std::clamp(ProgramPlayers2, 0, MAX_EMPIRES); }

int16_t clamp_measure(int v) { return static_cast<int16_t>(std::clamp(v, 0, MEASURE_MAX)); }

// Steps a measure without overshooting: 4998 moved towards 5000 by 3 lands on 5000, not 5001, so a
// measure at rest stays there.
void toward(int16_t& m, int target, int step)
{
    if (m < target)
        m = static_cast<int16_t>(std::min<int>(m + step, target));
    else if (m > target)
        m = static_cast<int16_t>(std::max<int>(m - step, target));
}

void decay(int16_t& m, int step) { m = static_cast<int16_t>(std::max(m - step, 0)); }

// Every measure but the trust, held within 0..10000 after the day's changes.
void clamp_record(RelationRecord& r)
{
    for (int16_t* m :
         {&r.vLebukottKemek, &r.vRegiHaboruk, &r.vStoryViszony, &r.vDiplomViszony, &r.vDiplomTulSokszorZavartal,
          &r.vMegbizhatatlan, &r.vGoodwill, &r.vRespect, &r.vPressureA, &r.vPressureB, &r.vPressureC, &r.vPressureD,
          &r.vIncitement, &r.vEroviszony, &r.vSzovetsegiRendszer, &r.vTavolsag, &r.vViszony})
        *m = clamp_measure(*m);
}

bool alive(int e) { return e >= 1 && e <= MAX_EMPIRES && BirodalomEl[e]; }

int state_of(int a, int b) { return Viszony[a][b].vSzovetsegiAllapot; }

// Planets of each empire, for the distance measure.
std::vector<int> planets_of[19];

void sum_strengths(int n)
{
    for (int e = 1; e <= n; ++e) {
        // Strength starts at 1, not 0, because power_relation and age_record divide by it and take
        // a logarithm of the ratio. Exactly 1 later also tells end_planetless_empires that nothing
        // was added.
        BirodalomEro[e] = 1.0f;
        BirodalomHanyBolygo[e] = 0;
        empire_fleet_strength[e] = 0.0f;
    }
    // The lists are rebuilt from scratch; without the clearing, a planet would be listed again
    // each day and stay with former owners.
    for (auto& list : planets_of) list.clear();
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        const BolygoTipus& b = Bolygok[p];
        int e = b.pTulaj;
        if (e < 1 || e > MAX_EMPIRES) continue;
        // One owned planet is enough to refill the countdown, so it runs down just while the
        // empire has none.
        BirodalomVisszaSzamlalas[e] = 100;
        // Both production capacities count at 1 per 200: 3000 and 1000 together add 20. Fortress
        // power and tanks count in full, population at 1 per 2000.
        BirodalomEro[e] +=
            static_cast<float>((static_cast<int64_t>(b.pTermelesKapacitas0) + b.pTermelesKapacitas1) / 200) +
            static_cast<float>(static_cast<int64_t>(PlanetFortressPower[p]) + b.pTankStrength) +
            static_cast<float>(b.pLakossag / 2000);
        BirodalomHanyBolygo[e] += 1;
        planets_of[e].push_back(p);
    }
    for (int f = 1; f <= FleetCount; ++f) {
        const FleetRecord& r = Flottak[f];
        if (r.fTulaj == FLEET_FREE || r.fTulaj < 1 || r.fTulaj > MAX_EMPIRES) continue;
        BirodalomEro[r.fTulaj] += static_cast<float>(r.fAttack) + static_cast<float>(r.fGroundStrength);
        // Attack alone, without ground strength or planets; rate_war_situations compares this
        // total, whereas the power measure uses BirodalomEro.
        empire_fleet_strength[r.fTulaj] += static_cast<float>(r.fAttack);
    }
}

void end_planetless_empires(int n)
{
    // The countdown leaves sum_strengths at 100 on the last day with a planet, so an empire that
    // still has forces ends on the hundredth planetless day. One whose strength is exactly 1 has
    // nothing left to retake a planet with and ends on the fifth, when the count reaches 95.
    for (int e = 1; e <= n; ++e) {
        if (!BirodalomEl[e] || BirodalomHanyBolygo[e] != 0 || !regular_empire[e]) continue;
        BirodalomVisszaSzamlalas[e] -= 1;
        int left = BirodalomVisszaSzamlalas[e];
        if (left <= 0 || (BirodalomEro[e] == 1.0f && left <= 95)) empire_defeated(e);
    }
}

// High when j is the stronger. The scale is logarithmic to base 5: equal strengths give 5000, a j
// five times as strong gives about 10000, and an i five times as strong about 0. Larger ratios are
// held at those ends.
int power_relation(int i, int j)
{
    double ratio = static_cast<double>(BirodalomEro[i]) / static_cast<double>(BirodalomEro[j]);
    double c = 5000.0 - std::trunc((-5000.0 / det_log(5.0)) * det_log(ratio));
    return 10000 - static_cast<int>(std::clamp(c, 0.0, 10000.0));
}

// Averages the horizontal plus vertical distance over all planet pairs and scales it so that 600
// becomes 10000; an average of 300 gives 5000. When either empire has no planet the result is 0,
// the same as being very close.
int distance_measure(int i, int j)
{
    double sum = 0.0;
    int64_t pairs = 0;
    for (int p : planets_of[i])
        for (int q : planets_of[j]) {
            int dx = std::abs(static_cast<int>(std::trunc(Bolygok[p].px - Bolygok[q].px)));
            int dy = std::abs(static_cast<int>(std::trunc(Bolygok[p].py - Bolygok[q].py)));
            sum += static_cast<float>(dx + dy);
            ++pairs;
        }
    if (pairs == 0) return 0;
    return static_cast<int>(std::clamp(std::trunc(sum * 10000.0 / static_cast<double>(pairs) / 600.0), -1e9, 1e9));
}

// Shared friends and enemies draw i and j together, opposite ones push them apart. If both rate k
// at 7000, the first term adds 2000 * 2000 / 7000 = 571; if both stand in state 5 with k, the
// second adds 2 * 2 * 250 = 1000, while states 5 and 1 take 1000 away. State 3 counts as neutral
// and adds nothing.
int alliance_system(int i, int j, int n)
{
    int64_t v = 5000;
    for (int k = 1; k <= n; ++k) {
        if (k == i || k == j || !alive(k)) continue;
        v += (static_cast<int64_t>(Viszony[i][k].vViszony) - 5000) *
             (static_cast<int64_t>(Viszony[j][k].vViszony) - 5000) / 7000;
        v += static_cast<int64_t>(state_of(i, k) - 3) * (state_of(j, k) - 3) * 250;
    }
    return static_cast<int>(std::clamp<int64_t>(v, 0, MEASURE_MAX));
}

void age_record(int i, int j, int n)
{
    RelationRecord& r = Viszony[i][j];
    // Set first, because vRespect drifts towards today's power measure further down.
    r.vEroviszony = static_cast<int16_t>(power_relation(i, j));
    decay(r.vMegbizhatatlan, 5);
    decay(r.vLebukottKemek, 5);
    decay(r.vDiplomTulSokszorZavartal, 5);

    int old_wars = r.vRegiHaboruk;
    int state = r.vSzovetsegiAllapot;
    if (state == STATE_WAR)
        old_wars -= 8;
    else if (state == STATE_FRIENDSHIP)
        old_wars += 6;
    else if (state == STATE_ALLIANCE)
        old_wars += 8;
    // The limits come after the state's own change and before the pull back to 5000. At war from
    // 5000: 4992 after the change, then 4996, so war costs a net 4 a day. An alliance lifts a
    // lower value to 5000 at once.
    if (state <= STATE_WAR) old_wars = std::min(old_wars, 5000);
    if (state == STATE_ALLIANCE) old_wars = std::max(old_wars, 5000);
    old_wars += old_wars < 5000 ? 4 : old_wars > 5000 ? -4 : 0;
    r.vRegiHaboruk = clamp_measure(old_wars);

    toward(r.vStoryViszony, 5000, 1);
    toward(r.vGoodwill, 5000, 3);
    toward(r.vRespect, r.vEroviszony, 4);
    toward(r.vTrust, 5000, 1);
    for (int16_t* m : {&r.vPressureA, &r.vPressureB, &r.vPressureC, &r.vPressureD, &r.vIncitement}) decay(*m, 5);

    // Ill will weighs more in a strong empire. With goodwill 4000, an i twice as strong has f held
    // at 1.5 and gets 3500; an i half as strong gets 4500. Goodwill of 5000 or more is not scaled.
    // Trust above 5000 adds three tenths of its surplus, so 6000 adds 300.
    double f = std::clamp(static_cast<double>(BirodalomEro[i]) / static_cast<double>(BirodalomEro[j]), 0.5, 1.5);
    double diplom = r.vGoodwill >= 5000 ? r.vGoodwill : std::trunc((r.vGoodwill - 5000) * f + 5000);
    if (r.vTrust > 5000) diplom = std::trunc((r.vTrust - 5000) * 0.3 + diplom);
    r.vDiplomViszony = static_cast<int16_t>(std::clamp(diplom, -32768.0, 32767.0));
    r.vTavolsag = static_cast<int16_t>(std::clamp(distance_measure(i, j), -32768, 32767));
    r.vSzovetsegiRendszer = static_cast<int16_t>(alliance_system(i, j, n));
}

// Weighs the parts that age_record prepared into the overall score. Each part counts as its offset
// from 5000, so a neutral part adds nothing. Distance can only lower the score: nearness below
// 5000 counts against j, remoteness earns nothing. With all else neutral in state 3,
// vMegbizhatatlan at 1000 gives 4500.
void sum_relation(int i, int j)
{
    RelationRecord& r = Viszony[i][j];
    static const int bonus[6] = {0, -2000, -1000, 0, 1000, 2000};
    int state = r.vSzovetsegiAllapot;
    double v = 5000.0 - 0.5 * r.vMegbizhatatlan - r.vLebukottKemek +
               0.5 * ((r.vDiplomViszony - 5000) + std::min(r.vTavolsag - 5000, 0)) + (state <= 5 ? bonus[state] : 0) +
               0.2 * (r.vSzovetsegiRendszer - 5000) + 0.4 * (r.vEroviszony - 5000) + 0.3 * (r.vRegiHaboruk - 5000) +
               (r.vStoryViszony - 5000);
    int overall = static_cast<int>(std::clamp(std::trunc(v), -1e6, 1e6));
    // The treaty state limits the score whatever the parts say: enemies cannot rise above 3000,
    // nor allies sink below 7000.
    if (state == STATE_WAR) overall = std::min(overall, 3000);
    if (state == STATE_TRUCE) overall = std::min(overall, 5000);
    if (state == STATE_FRIENDSHIP) overall = std::max(overall, 4000);
    if (state == STATE_ALLIANCE) overall = std::max(overall, 7000);
    r.vViszony = clamp_measure(overall);
    // Friends and allies learn of each other's developed inventions. The index is 9 * knower +
    // owner, the layout knows_invention in spies.cpp reads, and the limit of 8 keeps it inside
    // that 9 by 9 grid. A mark set here is not taken back when the treaty ends.
    if ((state == STATE_FRIENDSHIP || state == STATE_ALLIANCE) && i <= 8 && j <= 8)
        for (int inv = 1; inv <= INVENTIONS; ++inv)
            if (Talalmanyok[inv].rProjectAllapot[j] == STATE_DEVELOPED)
                Talalmanyok[inv].rKemkedeshezIsmeri[9 * i + j] = 1;
    // Clipping comes last, as the sum above may use a distance beyond 10000.
    clamp_record(r);
}

// Grades from 1 to 5: no war, at war, enemies' combined fleet attack above its own, the same with
// two planets or fewer, and no planet at all. The last replaces the others even in peace.
void rate_war_situations(int n)
{
    for (int e = 1; e <= n; ++e) {
        if (!alive(e)) continue;
        int situation = 1;
        float enemies = 0.0f;
        for (int k = 1; k <= n; ++k)
            if (k != e && alive(k) && state_of(e, k) == STATE_WAR) {
                enemies += empire_fleet_strength[k];
                situation = 2;
            }
        if (situation == 2 && enemies > empire_fleet_strength[e]) situation = 3;
        if (situation == 3 && BirodalomHanyBolygo[e] <= 2) situation = 4;
        if (BirodalomHanyBolygo[e] == 0) situation = 5;
        empire_war_situation[e] = situation;
    }
}

// Flags of the last read_relation_flags.
struct RelationFlags {
    bool ally = false, hostile = false, spies = false, disliked = false, unreliable = false;
    int power_class = 1;
} flags;

int draw_two() { return RANDOM_RANGE_LOGGED(9, 1, 2); }

// Code 2 means no reason found yet, and while it stands the checks follow one another without a
// draw. Once a reason is held, draws decide whether a later check is skipped, and a later reason
// that applies replaces the earlier one. With just hostile and spies set, code becomes 5, then a
// single draw returns it on 1 or goes on to 3 on 2.
int refused_reason()
{
    // The steps of the refusal lookup; each draw may skip ahead.
    int code = 2;
    int step = 2;
    if (flags.disliked) {
        code = 4;
        if (draw_two() != 2) step = 3;
    }
    if (step == 2) {
        if (flags.power_class == 0) {
            code = 1;
            step = 3;
        } else {
            step = code == 2 ? 4 : 3;
        }
    }
    if (step == 3) step = draw_two() != 2 ? 5 : 4;
    if (step == 4) {
        if (flags.unreliable) {
            code = 0;
            step = 6;
        } else {
            step = 5;
        }
    }
    if (step == 5) step = code == 2 ? 7 : 6;
    if (step == 6) step = draw_two() != 2 ? 8 : 7;
    if (step == 7) {
        if (flags.hostile) {
            code = 5;
            step = 9;
        } else {
            step = 8;
        }
    }
    if (step == 8) step = code == 2 ? 10 : 9;
    if (step == 9) {
        if (draw_two() != 2) return code;
        step = 10;
    }
    if (step == 10 && flags.spies) code = 3;
    return code;
}

} // namespace

// Adds in 64 bits and stops at the limits of int16_t, so 30000 plus 10000 gives 32767 rather than
// a negative number. The result may lie outside 0 to 10000 until the daily step clips it.
void add_measure(int16_t& measure, int64_t delta)
{
    measure = static_cast<int16_t>(std::clamp<int64_t>(measure + delta, INT16_MIN, INT16_MAX));
}

// Measures not listed, such as exposed spies, pressures and distance, start at 0, where they mean
// nothing has happened. Contacts and WarDelay are left as they are.
void reset_relations()
{
    for (auto& row : Viszony)
        for (RelationRecord& r : row) {
            r = RelationRecord{};
            for (int16_t* m : {&r.vViszony, &r.vRegiHaboruk, &r.vStoryViszony, &r.vDiplomViszony, &r.vGoodwill,
                               &r.vRespect, &r.vTrust, &r.vEroviszony, &r.vSzovetsegiRendszer})
                *m = RELATION_NEUTRAL;
            r.vSzovetsegiAllapot = STATE_PEACE;
        }
    for (auto& row : DiplomacyTimer)
        for (int32_t& t : row) t = 0;
}

void reset_empire_standings()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        BirodalomVisszaSzamlalas[e] = 100;
        empire_war_situation[e] = 1;
    }
}

void update_empire_strengths()
{
    int n = players2();
    sum_strengths(n);
    end_planetless_empires(n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            if (i != j && alive(i) && alive(j)) age_record(i, j, n);
    // A second pass, since alliance_system reads other pairs' vViszony: summing within the first
    // would mix today's scores with yesterday's, and the result would depend on the order of
    // empires.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            if (i != j && alive(i) && alive(j)) sum_relation(i, j);
    rate_war_situations(n);
}

void declare_war(int a, int b, int declared, int spared)
{
    if (!empire_in_range(a) || !empire_in_range(b) || a == b) return;
    if (a == EMPIRE_TRADERS || a == EMPIRE_REBELS || b == EMPIRE_TRADERS || b == EMPIRE_REBELS) return;
    if (Viszony[a][b].vSzovetsegiAllapot == STATE_WAR) return;
    // Contact is set before the loop, which passes over empires that do not know a; the victim
    // would otherwise miss its own penalty.
    BirodalomIsmeri[a][b] = BirodalomIsmeri[b][a] = 1;
    static const int column_of_state[6] = {3, 3, 3, 2, 1, 0};
    // Read before the state becomes war, as the broken treaty selects the column. An undeclared
    // attack on a state 4 partner takes column 1: the victim's distrust rises by 6000 and that of
    // others by 4000. If declared, it is 5000 and 0.
    int old_state = Viszony[a][b].vSzovetsegiAllapot;
    int d = old_state <= 5 ? column_of_state[old_state] : 3;
    static const int victim_penalty[2][4] = {{10000, 6000, 4000, 3000}, {8000, 5000, 3000, 1500}};
    static const int others_penalty[2][4] = {{6000, 4000, 3000, 2000}, {0, 0, 0, 0}};
    int declared_row = declared ? 1 : 0;
    Viszony[b][a].vGoodwill = std::min<int16_t>(Viszony[b][a].vGoodwill, 2000);
    for (int k = 1; k <= MAX_EMPIRES; ++k) {
        int with_victim = Viszony[b][k].vSzovetsegiAllapot;
        // Those at war or in truce with the victim do not mind the attack, and spared escapes the
        // penalty entirely.
        if (with_victim == STATE_WAR || with_victim == STATE_TRUCE || !BirodalomIsmeri[k][a] || k == a || k == spared)
            continue;
        RelationRecord& view = Viszony[k][a];
        add_measure(view.vMegbizhatatlan, k == b ? victim_penalty[declared_row][d] : others_penalty[declared_row][d]);
        if (with_victim == STATE_ALLIANCE) view.vGoodwill = static_cast<int16_t>(std::max(view.vGoodwill - 5000, 0));
        if (with_victim == STATE_FRIENDSHIP) view.vGoodwill = static_cast<int16_t>(std::max(view.vGoodwill - 2000, 0));
    }
    Viszony[a][b].vSzovetsegiAllapot = Viszony[b][a].vSzovetsegiAllapot = STATE_WAR;
    Viszony[a][b].vTradeAgreement = Viszony[b][a].vTradeAgreement = 0;
    game_log("declare_war(%d, %d, %d, %d)", a, b, declared, spared);
    bool local_knows = empire_in_range(EN) && (BirodalomIsmeri[EN][a] || BirodalomIsmeri[EN][b]);
    if ((local_knows || cheat_mode) && a <= 8 && b <= 8)
        post_numbered_message2(6, empire_names[a].c_str(), empire_names[b].c_str(), 1, 0);
    if (a == EN) get_or_add_contact(b, 1);
    if (b == EN) get_or_add_contact(a, 1);
}

void read_relation_flags(int a, int b)
{
    if (!empire_in_range(a) || !empire_in_range(b)) {
        flags = RelationFlags{};
        return;
    }
    const RelationRecord& r = Viszony[a][b];
    flags.ally = r.vSzovetsegiAllapot == STATE_ALLIANCE;
    flags.hostile = r.vSzovetsegiAllapot == STATE_WAR || r.vSzovetsegiAllapot == STATE_TRUCE;
    // The value is high when b is stronger, so 0 means a is clearly ahead and 2 that b is. The
    // margin of 800 matches a strength ratio of about 1.3.
    flags.power_class = r.vEroviszony < 4200 ? 0 : r.vEroviszony > 5800 ? 2 : 1;
    flags.spies = r.vLebukottKemek > 600;
    flags.disliked = r.vViszony < 3000;
    flags.unreliable = r.vMegbizhatatlan > 1000;
}

// Mode 2 takes a's view of b, other modes b's view of a, as the answer then comes from b. In mode
// 2, kinds other than 0 and 6 give 0 for an ally, 1 to 3 by power class, or 4 to 6 when hostile.
int relation_state(int a, int b, int mode, int kind, int agreed)
{
    if (mode == 2) {
        read_relation_flags(a, b);
        if (kind == 0 || kind == 6) return flags.ally ? 1 : flags.power_class;
        if (flags.ally) return 0;
        return (flags.hostile ? 4 : 1) + flags.power_class;
    }
    read_relation_flags(b, a);
    if (kind == 6) return flags.power_class;
    if (agreed == 1) return flags.ally ? 1 : flags.power_class == 2 ? 0 : 2;
    // The draws are logged, but the shared stream is left where it was.
    int32_t saved = RandomStreams[9];
    int code = refused_reason();
    RandomStreams[9] = saved;
    return code;
}

bool serialise_relations(int mode)
{
    // The matrix is saved as it lies in memory, 361 records of 38 bytes; a new or resized field
    // would change the saved layout.
    static_assert(sizeof Viszony == 13718);
    return serialise_values(mode, Viszony);
}

bool serialise_diplomacy_timers(int mode)
{
    static_assert(sizeof DiplomacyTimer == 324);
    return serialise_values(mode, DiplomacyTimer);
}
