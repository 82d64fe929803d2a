// Computer players: the per-empire state, the daily driver with the planet settings and
// money weights, the reference points, designs, production and research. Everything runs
// inside the game tick on every machine alike and draws only from stream 10.
#include "empire/mi.h"

#include "colony/colony.h"
#include "colony/design.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/simulation.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Keeps the lasting state of the computer empires and drives their daily run. run_ai_players
// refreshes centres and main fleets, then takes each living computer empire in turn through home
// planet, planet settings, production, spies, fleets, war, research and money weights.
// maintain_ai_designs fills the design tables that plan_ai_production queues from, so a hull
// without an entry there is not queued. The tables are indexed by empire number, and the serialise
// functions at the end save, load and check them.
int16_t mTerv1[19][25] = {};
// Design number of the second variant per hull class, 0 for none. It is not filled in network
// games or for the hulls that hull_flags picks out.
int16_t mTerv2[19][25] = {};
uint8_t mReserved[19][100] = {};
// Home planet, 0 for none. The other planets' redirect_planet points to it, and an idle main fleet
// falls back on it.
int32_t mFoBolygo[19] = {};
int32_t mFoFlotta[19] = {};
// Exploration grid, used from index 1 to 20, with values 0 to 2 that plan_ai_war sets.
uint8_t mTerkep[19][21][21] = {};
uint8_t mKolonizal[19] = {};
int32_t mElhagyottBolygo[19] = {};
int32_t mAtrakasIdo[19] = {};
int32_t mInvazioIdo[19] = {};
// Counted down in plan_ai_war. At 0, maintain_ai_designs re-equips existing designs instead of
// only recalculating them.
int32_t mTervIdo[19] = {};
AiProductionRow mGyartas[19][11] = {};
int32_t mKozepX[19] = {};
int32_t mKozepY[19] = {};

namespace {

struct RowKind {
    int kind, lo, hi;
};
// Each row gives a kind and a range of hulls. In plan_ai_production rows 1 to 4 are special
// requests, row 6 supplies the ground line, row 8 the first ship slot and row 10 the second; rows
// of kind 3 get no counts.
constexpr RowKind production_rows[11] = {{0, 0, 0},   {1, 5, 5},   {1, 14, 14}, {1, 13, 13}, {1, 18, 18}, {3, 15, 17},
                                         {2, 19, 22}, {3, 23, 23}, {2, 1, 4},   {2, 5, 8},   {2, 5, 11}};

bool owns(int e, int p) { return Bolygok[p].pTulaj == e; }

const TervTipus* design_of(int e, int d) { return design_in_table(e, d) ? &Tervek[e][d] : nullptr; }

// Moves the remaining build time of every planet of e building d by new - old.
void shift_build_times(int e, int d, int old_time, int new_time)
{
    // An old time of 0 marks a design just set up, so nothing is shifted. Otherwise 40 left of 100
    // becomes 70 when the new time is 130, and 0 when it is 50.
    if (old_time <= 0) return;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (!owns(e, p)) continue;
        BolygoGyartasTipus& g = Bolygok[p].gyartas;
        for (int line = 0; line < 2; ++line)
            if (g.terv[line][0] == d) g.ido[line] = std::max(0, g.ido[line] + new_time - old_time);
    }
}

// The old build time is kept before the figures are renewed, then running builds move by the
// difference. Without equip the parts are not checked and only the figures are recalculated.
void refit(int e, int d, int variant, bool equip)
{
    int old_time = Tervek[e][d].tGyartasIdo;
    if (equip) check_design_parts(e, d, variant != 0);
    update_design_stats(e, d, false, true);
    shift_build_times(e, d, old_time, Tervek[e][d].tGyartasIdo);
}

// True for hulls with a special role; maintain_ai_designs gives those no second variant.
bool hull_flags(int j)
{
    const HullClassRecord& h = HullClass[j];
    int type = h.unit_type;
    bool special = type >= 1 && type <= INVENTIONS && Talalmanyok[type].design_flag;
    return h.colony || h.terraformer || h.fighter || h.space_base || h.mobile_space_base || special;
}

// Each ship entry counts as one ship, while a ground entry adds its count.
int units_of_design(int e, int d)
{
    int n = 0;
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        n += s.design == d && fleet_in_use(s.fleet) && Flottak[s.fleet].fTulaj == e;
    }
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv == d && place_owner(Tankok[i].place) == e) n += Tankok[i].count;
    return n;
}

// Counts queue slots, not pieces: a slot with three fighters adds 1. Designs of tTipus 2 are
// looked up in the ground line, others in the ship line.
int queued_of_design(int e, int d)
{
    const TervTipus* t = design_of(e, d);
    if (!t || d <= 0) return 0;
    int line = t->tTipus == 2 ? 1 : 0;
    int n = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (owns(e, p))
            for (int k = 0; k < 4; ++k) n += Bolygok[p].gyartas.terv[line][k] == d;
    return n;
}

void queue_entry(int e, int p, int line, int slot, int design, int count)
{
    BolygoGyartasTipus& g = Bolygok[p].gyartas;
    g.terv[line][slot] = static_cast<int16_t>(design);
    g.mennyiseg[line][slot] = static_cast<uint8_t>(count);
    g.ismetles[line][slot] = 0;
    g.orbitba[line][slot] = 0;
    (void)e;
}

// The star map rebuilds the head model of a line it shows when the computer fills that line.
void refresh_shown_production(int planet, int line)
{
    if (planet != current_planet || !production_panel_open || Bolygok[planet].gyartas.terv[line][0] <= 0) return;
    if (line == 0) {
        if (line_model_present_0) line_model_release_0 = 1;
        line_model_load_0 = 1, line_progress_0 = 0;
    } else {
        if (line_model_present_1) line_model_release_1 = 1;
        line_model_load_1 = 1, line_progress_1 = 0;
    }
}

// The variant's design of a production row: the balance between the two variants decides.
int balanced_choice(const AiProductionRow& r)
{
    // Variant two is taken only while variant one leads in queued plus existing units: 3 against 2
    // gives variant two, 3 against 3 variant one. The result is 0 if there is no first variant.
    if (r.gTerv2 > 0 && r.gGyartasban1 + r.gMeglevo1 > r.gGyartasban2 + r.gMeglevo2) return r.gTerv2;
    return r.gTerv1;
}

} // namespace

bool ai_playable(int e) { return (e >= 1 && e <= 9) || (e >= 12 && e <= 17); }

// For each hull class and variant it uses the recorded design, or adopts or creates one once the
// hull's unit type is developed, and then refits it. Empires played by humans are left alone.
void maintain_ai_designs(int e, int with_colony_ships)
{
    if (!empire_in_range(e) || PlayerKi[e] == 1 || !computer_players_run()) return;
    const bool refit_all = mTervIdo[e] == 0;
    for (int j = 1; j <= HULL_CLASSES; ++j)
        for (int v = 1; v <= 2; ++v) {
            if (v == 2 && multiplayer_game) continue;
            if ((j == 13 || j == 14) && !mKolonizal[e] && !with_colony_ships) continue;
            if (v == 2 && hull_flags(j)) {
                mTerv2[e][j] = 0;
                continue;
            }
            // A number beyond the design count is dropped, which sends the slot through the search
            // below.
            if (mTerv1[e][j] > DesignCount[e]) mTerv1[e][j] = 0;
            if (mTerv2[e][j] > DesignCount[e]) mTerv2[e][j] = 0;
            int16_t& slot = v == 1 ? mTerv1[e][j] : mTerv2[e][j];
            int d = slot;
            bool made = false;
            if (d == 0) {
                int type = HullClass[j].unit_type;
                if (type < 1 || type > INVENTIONS || Talalmanyok[type].rProjectAllapot[e] != STATE_DEVELOPED) continue;
                // When the tables were cleared, as in reset_empire_ai, an existing design of this
                // hull is taken over instead of making a duplicate. Only numbers from 41 up are
                // searched, and the highest match wins.
                if (v == 1 && DesignCount[e] >= 41)
                    for (int k = 41; k <= DesignCount[e]; ++k) {
                        const TervTipus& t = Tervek[e][k];
                        if (t.tTipus >= 0 && t.tLathato && !t.tNemLehetModositani && t.tAlap == j) d = k;
                    }
                if (d == 0) {
                    d = new_design(e, 0);
                    made = true;
                    if (d <= 0) continue;
                }
                // An adopted design is emptied only in a full refit; otherwise it keeps its
                // equipment.
                if (refit_all || made) clear_design(e, d);
                TervTipus& t = Tervek[e][d];
                t.tAlap = j;
                std::memset(t.tNev, 0, sizeof t.tNev);
                // A network game names it after its unit type: the string tables are each
                // machine's own and could differ between them.
                if (multiplayer_game)
                    std::strncpy(t.tNev, Talalmanyok[type].name, 19);
                else
                    default_design_name(e, j, t.tNev, v - 1);
                OT2_ASSERT(j <= HULL_CLASSES); // "al<=MAXHANYALAP"
                slot = static_cast<int16_t>(d);
                // Zero tells refit that there is no earlier build time, so shift_build_times
                // leaves the queues alone.
                t.tGyartasIdo = 0;
            }
            if (d > 0) refit(e, d, v - 1, refit_all || made);
        }
    // A full refit also reaches visible designs from 41 up that neither table names; the named
    // ones belong to the loop above.
    if (refit_all)
        for (int k = 41; k <= DesignCount[e]; ++k) {
            const TervTipus& t = Tervek[e][k];
            if (t.tTipus < 0 || !t.tLathato) continue;
            bool kept = false;
            for (int j = 1; j <= HULL_CLASSES; ++j) kept |= mTerv1[e][j] == k || mTerv2[e][j] == k;
            if (!kept) refit(e, k, 0, true);
        }
    // The refits may have changed ship figures, so the fleets' sums are taken again.
    recount_fleet_totals();
}

void plan_ai_production(int e)
{
    for (int r = 1; r <= 10; ++r) {
        AiProductionRow& row = mGyartas[e][r];
        row = AiProductionRow{};
        // A later hull overwrites an earlier one, so the highest hull with a design wins: with
        // designs for hulls 1 and 3, row 8 gets the one for hull 3.
        for (int h = production_rows[r].lo; h <= production_rows[r].hi; ++h) {
            if (mTerv1[e][h] > 0) row.gTerv1 = mTerv1[e][h];
            if (mTerv2[e][h] > 0) row.gTerv2 = mTerv2[e][h];
        }
        if (production_rows[r].kind == 3) continue;
        row.gGyartasban1 = queued_of_design(e, row.gTerv1);
        row.gMeglevo1 = row.gTerv1 > 0 ? units_of_design(e, row.gTerv1) : 0;
        row.gGyartasban2 = queued_of_design(e, row.gTerv2);
        row.gMeglevo2 = row.gTerv2 > 0 ? units_of_design(e, row.gTerv2) : 0;
    }
    // The rows were just cleared, so of rows 1 to 4 only this one can ask for anything: one unit,
    // and only while mKolonizal is set.
    mGyartas[e][3].gKivant = mKolonizal[e] ? 1 : 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (!owns(e, p)) continue;
        BolygoTipus& b = Bolygok[p];
        // The home planet redirects nowhere and the others to it; the clamp fits the number into
        // the byte field.
        b.gyartas.redirect_planet = static_cast<uint8_t>(p == mFoBolygo[e] ? 0 : std::clamp(mFoBolygo[e], 0, 255));
        // The counts do not change inside this loop, so planets filled in the same run choose the
        // same variant.
        int second = balanced_choice(mGyartas[e][10]);
        int first = mGyartas[e][8].gTerv1;
        if (b.gyartas.terv[0][0] == 0 && b.pTermelesKapacitas0 > 0) {
            // From war situation 3 on, the home planet serves the special requests only one time
            // in three. The draw is made only when the earlier tests call for it, so their order
            // affects stream 10.
            if (p == mFoBolygo[e] && (empire_war_situation[e] <= 2 || RANDOM_RANGE_LOGGED(10, 1, 3) == 1))
                for (int r = 1; r <= 4; ++r) {
                    const AiProductionRow& row = mGyartas[e][r];
                    if (row.gTerv1 > 0 && row.gKivant > row.gGyartasban1 + row.gMeglevo1)
                        first = row.gTerv1, second = 0;
                }
            game_log("*** MI: Urhajo gyartas 1  ki: %d bolygo: %d terv: %d", e, p, first);
            const TervTipus* f = design_of(e, first);
            // Fighters are queued three at a time. If first is 0, f is null and the build time set
            // below is 0.
            queue_entry(e, p, 0, 0, first, f && f->tVadasz ? 3 : 1);
            game_log("*** MI: Urhajo gyartas 2  ki: %d bolygo: %d terv: %d", e, p, second);
            queue_entry(e, p, 0, 1, second, 1);
            b.gyartas.ido[0] = f ? f->tGyartasIdo : 0;
            b.gyartas.kesz[0] = 0;
            refresh_shown_production(p, 0);
        }
        int ground = balanced_choice(mGyartas[e][6]);
        if (b.gyartas.terv[1][0] == 0 && b.pTankCount < 10 && b.pTermelesKapacitas1 > 0) {
            game_log("*** MI: Tank gyartas      ki: %d bolygo: %d terv: %d", e, p, ground);
            queue_entry(e, p, 1, 0, ground, 1);
            const TervTipus* g = design_of(e, ground);
            b.gyartas.ido[1] = g ? g->tGyartasIdo : 0;
            b.gyartas.kesz[1] = 0;
            refresh_shown_production(p, 1);
        }
    }
    if (game_day != 20) return;
    // The monthly sale of the slowest ships.
    double class_total[17] = {}, total = 0;
    // Gives -1 for entries that are not for sale: free ones, other empires' ships, colony ships,
    // terraformers and bases. For the rest it is the speed in hundredths, rounded and held to 0 to
    // 16: 0.07 gives class 7.
    auto speed_class = [e](int i) -> int {
        const ShipEntry& s = ShipList[i];
        if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj != e) return -1;
        const TervTipus* t = design_of(e, s.design);
        if (!t || t->tKolonizalo || t->tTerraformalo || t->tUrbazis || t->tUrbazisMozgathato) return -1;
        return std::clamp(static_cast<int>(t->tSebesseg * 100 + 0.5f), 0, 16);
    };
    for (int i = 1; i <= ShipCount; ++i) {
        int c = speed_class(i);
        if (c < 0) continue;
        const TervTipus& t = Tervek[e][ShipList[i].design];
        double value = std::trunc(std::sqrt(static_cast<double>(t.tHP) * t.tEro));
        class_total[c] += value;
        total += value;
    }
    int m = 0;
    // The search starts at class 1, so ships of class 0 count in the total but are never sold.
    for (int c = 1; c <= 16 && !m; ++c)
        if (class_total[c] > 0) m = c;
    // The slowest class goes only if it holds less than a tenth of the total value: out of 1000, a
    // class worth 90 is sold and one worth 100 is kept.
    if (!m || !(total * 0.1 > class_total[m])) return;
    for (int i = 1; i <= ShipCount; ++i) {
        if (speed_class(i) != m || Flottak[ShipList[i].fleet].fAzonosito != 0) continue;
        // Paid before the removal, because the amount, the design's build time, is looked up
        // through the entry.
        CHANGE_MONEY_LOGGED(e, 0, design_build_time(e, ShipList[i].design));
        remove_ship_entry(i);
    }
}

// The smallest positive preference wins: of 3, 1 and 0 the 1 is taken. A preference of 0 is the
// fallback, lowest invention number first, and a negative one is never chosen. Research already
// running is left alone.
void choose_ai_research(int e)
{
    if (!empire_in_range(e) || PlayerKi[e] == 1 || ResearchAktFejlesztett[e] != 0) return;
    // Races outside 1 to 8 use column 1.
    int column = PlayerFaj[e] >= 1 && PlayerFaj[e] <= 8 ? PlayerFaj[e] : 1;
    int best = 0, best_priority = 0, first_zero = 0;
    for (int i = 1; i <= INVENTIONS; ++i) {
        const InventionRecord& inv = Talalmanyok[i];
        if (inv.rProjectAllapot[e] != STATE_AVAILABLE || !labs_allow_research(e, inv)) continue;
        int p = inv.preference[column];
        if (p > 0 && (best == 0 || p < best_priority)) best = i, best_priority = p;
        if (p == 0 && first_zero == 0) first_zero = i;
    }
    int choice = best ? best : first_zero;
    if (!choice) return;
    ResearchAktFejlesztett[e] = choice;
    Talalmanyok[choice].rProjectAllapot[e] = STATE_IN_PROGRESS;
}

// Runs for living human empires too, as war planning compares main fleets with theirs; only the
// fleet naming is limited to computers. An empire without planets gets 0, 0 as its centre.
void update_ai_reference_points()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        if (!BirodalomEl[e]) continue;
        double sx = 0, sy = 0;
        int n = 0;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (owns(e, p)) sx += Bolygok[p].px, sy += Bolygok[p].py, ++n;
        mKozepX[e] = n ? static_cast<int32_t>(sx / n) : 0;
        mKozepY[e] = n ? static_cast<int32_t>(sy / n) : 0;
        int main_fleet = 0;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f)) continue;
            const FleetRecord& F = Flottak[f];
            if (F.fTulaj != e || F.fAzonosito != 0 || (F.special_flags & (fSpecKolonizalo | fSpecTerraformalo)))
                continue;
            // The highest attack wins; among equals the lower fleet number stays.
            if (!main_fleet || F.fAttack > Flottak[main_fleet].fAttack) main_fleet = f;
        }
        const bool computer = PlayerKi[e] != 1;
        // The former main fleet goes back to an unnamed look.
        if (computer && fleet_in_use(mFoFlotta[e]) && Flottak[mFoFlotta[e]].fTulaj == e)
            Flottak[mFoFlotta[e]].display_flags &= static_cast<uint8_t>(~fNeveLatszik);
        mFoFlotta[e] = main_fleet;
        if (main_fleet) {
            FleetRecord& F = Flottak[main_fleet];
            // The mark belongs to fleets sent to join the main fleet, so a fleet that becomes the
            // main fleet loses it.
            F.special_flags &= ~fSpecAtiranyitott;
            if (computer) {
                const int race = PlayerFaj[e];
                const std::string name =
                    format_game_text(named_fleet_format, {race >= 0 && race < 15 ? race_names[race] : std::string()});
                // The whole field is written: no byte of a former, longer name stays behind it.
                std::memset(F.fNev, 0, sizeof F.fNev);
                // At most one byte less than the field is copied, so a zero from the memset still
                // ends a long name.
                std::memcpy(F.fNev, name.data(), std::min(name.size(), sizeof F.fNev - 1));
                F.display_flags |= fNeveLatszik;
            }
        }
        // Falls by one each run without a floor; plan_ai_war needs it below zero before it can
        // request war on t.
        for (int t = 1; t <= MAX_EMPIRES; ++t)
            if (BirodalomEl[t] && BirodalomIsmeri[e][t]) --peace_countdown[e][t];
    }
}

void run_ai_players()
{
    // The fleets' retreat scores read every empire's reach: a game loaded this tick has not
    // computed it yet.
    update_empire_tech_factors();
    update_ai_reference_points();
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        if (!BirodalomEl[e] || PlayerKi[e] == 1 || !ai_playable(e)) continue;
        // Home planet.
        int candidate = 0;
        // Ends with the first own planet that has ship capacity, or with the last own planet if
        // none has.
        for (int p = 1; p <= HanyBolygo; ++p)
            if (owns(e, p) && (candidate == 0 || Bolygok[candidate].pTermelesKapacitas0 == 0)) candidate = p;
        int home = mFoBolygo[e];
        auto measure = [](int p) { return Bolygok[p].pLakossag / 20 + Bolygok[p].pTermelesKapacitas0; };
        // The home moves only if it is lost, has no ship capacity or trails the candidate by more
        // than 250. With 10000 inhabitants and capacity 100 it measures 600 and stays until the
        // candidate passes 850.
        bool keep = home >= 1 && home <= HanyBolygo && owns(e, home) && Bolygok[home].pTermelesKapacitas0 != 0 &&
                    (candidate == 0 || measure(home) + 250 >= measure(candidate));
        if (!keep) mFoBolygo[e] = candidate;
        // Planet classes and their reserved places.
        int per_class[6] = {}, planets = 0, with_ships = 0, with_ground = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (!owns(e, p)) continue;
            int c = planet_production_capacity(p);
            per_class[c <= 74 ? 1 : c <= 99 ? 2 : c <= 124 ? 3 : c <= 149 ? 4 : 5]++;
            ++planets;
            with_ships += Bolygok[p].pTermelesKapacitas0 > 0;
            with_ground += Bolygok[p].pTermelesKapacitas1 > 0;
        }
        int reserve_percent = PlayerFaj[e] >= 1 && PlayerFaj[e] <= 14 ? 50 : 0;
        int quota = planets * reserve_percent / 100, reserved[6] = {};
        for (int c = 1; c <= 5; ++c) {
            // The quota is used up from the weakest class upwards: with 10 planets, 3 of them in
            // class 1 and 4 in class 2, a quota of 5 reserves 3 and 2.
            reserved[c] = std::min(per_class[c], quota);
            quota -= reserved[c];
        }
        const int war = empire_war_situation[e];
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (!owns(e, p)) continue;
            BolygoTipus& b = Bolygok[p];
            int c = planet_production_capacity(p);
            int cls = c <= 74 ? 1 : c <= 99 ? 2 : c <= 124 ? 3 : c <= 149 ? 4 : 5;
            // Reserved places go out in planet order, and a count that falls below zero simply no
            // longer matches. The checks below can replace the list, and the last one that applies
            // wins.
            int list = reserved[cls]-- > 0 ? 3 : (with_ships > 0 && with_ground == 0 ? 6 : 2);
            if (EmpireResearchCentres[e][1] > 18 && EmpireResearchCentres[e][2] > 10 &&
                EmpireResearchCentres[e][3] > 10)
                list = 2;
            b.pPrioritas = war >= 3 ? 2 : 3;
            b.pAdo = PlanetUnrest[p] > 0 ? 0 : 3;
            int v = war >= 2 ? 9 : 6;
            if (p == mFoBolygo[e]) v = std::min(v + 2, 9);
            // 20000 inhabitants with v at 6 call for a defence of 10000 * 6 / 5000 = 12; at 10000
            // inhabitants the demand is zero.
            if (PlanetDefence[p] < (b.pLakossag - 10000) * v / 5000) {
                static const int defence_list[15] = {0, 9, 4, 9, 10, 9, 10, 4, 9, 10, 4, 9, 10, 4, 9};
                list = defence_list[PlayerFaj[e] <= 14 ? PlayerFaj[e] : 0];
                if (list == 0) list = 2;
            }
            if (e <= MAX_PLAYER_EMPIRES && EmpireSpyCentres[e] < 12 && b.pLakossag > 7000 &&
                EmpirePlanetSpyCentres[e][p] == 0 && PlayerFaj[e] != 5)
                list = 7;
            b.pAutoBuild = static_cast<uint8_t>(list);
        }
        // Production uses the home planet chosen above. Several of these calls draw from stream
        // 10, so their order must be the same on each machine.
        plan_ai_production(e);
        if (e <= ProgramPlayers && espionage_allowed) plan_ai_spies(e);
        send_ai_fleet_to_target(e);
        plan_ai_war(e);
        choose_ai_research(e);
        EmpireMoney& m = empire_money[e];
        // One row each for war situation up to 1, for 2, and for 3 or more. A row adds up to 100
        // and fills sliders 1 to 3.
        static const double weights[3][3] = {{40, 30, 30}, {50, 30, 20}, {80, 10, 10}};
        const double* w = weights[war <= 1 ? 0 : war == 2 ? 1 : 2];
        m.money_sliders[0] = 0;
        for (int k = 1; k <= 3; ++k) m.money_sliders[k] = w[k - 1];
        m.money_sliders[4] = m.money_sliders[5] = 10;
    }
    update_money_shares();
}

void init_computer_players()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        mKolonizal[e] = 0;
        std::memset(mTerkep[e], 0, sizeof mTerkep[e]);
        // Each empire starts alive; those without planets are switched off near the end, apart
        // from the two exceptions there.
        BirodalomEl[e] = 1;
        std::memset(mTerv1[e], 0, sizeof mTerv1[e]);
        std::memset(mTerv2[e], 0, sizeof mTerv2[e]);
        BirodalomVisszaSzamlalas[e] = 100;
        mFoFlotta[e] = mFoBolygo[e] = 0;
        empire_war_situation[e] = 1;
        // mTervIdo must be 0 before the design call on the next line, so that it equips the
        // designs in full.
        mElhagyottBolygo[e] = mAtrakasIdo[e] = mInvazioIdo[e] = mTervIdo[e] = mKozepX[e] = mKozepY[e] = 0;
        if (ai_playable(e)) maintain_ai_designs(e, 1);
    }
    reset_relations();
    update_empire_strengths();
    // The traders and the rebels stay alive without planets.
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        if (BirodalomHanyBolygo[e] == 0 && e != EMPIRE_TRADERS && e != EMPIRE_REBELS) BirodalomEl[e] = 0;
    for (auto& rows : mGyartas)
        for (int r = 1; r <= 10; ++r) rows[r] = AiProductionRow{};
}

void reset_empire_ai(int e)
{
    if (!empire_in_range(e) || !BirodalomEl[e] || PlayerKi[e] == 1) return;
    mKolonizal[e] = 0;
    mFoFlotta[e] = 0;
    std::memset(mTerv1[e], 0, sizeof mTerv1[e]);
    std::memset(mTerv2[e], 0, sizeof mTerv2[e]);
    mFoBolygo[e] = 0;
    empire_war_situation[e] = 1;
    mElhagyottBolygo[e] = mAtrakasIdo[e] = mInvazioIdo[e] = 0;
    // A timer above 0 keeps the call below from a full refit, which follows once plan_ai_war has
    // counted it down. mTerkep is not cleared here, so explored cells stay marked.
    mTervIdo[e] = 720;
    mKozepX[e] = mKozepY[e] = 0;
    if (ai_playable(e)) maintain_ai_designs(e, 1);
}

namespace {

// Moves an array through a local copy, so a failed read leaves the live one as it was. The copying
// is bytewise, hence the demand for a trivially copyable T.
template <class T, size_t N>
bool pass(T (&live)[N], int mode)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T copy[N];
    if (mode != LOAD_MODE) std::memcpy(copy, live, sizeof copy);
    if (!serialise_block(copy, static_cast<int>(sizeof copy), mode)) return false;
    if (mode == LOAD_MODE) std::memcpy(live, copy, sizeof copy);
    return true;
}

} // namespace

bool serialise_computer_players(int mode)
{
    // Read whole, then checked: design numbers and planets must lie in their tables.
    int16_t t1[19][25], t2[19][25];
    // When saving, these copies carry the live values out; when loading, they are overwritten and
    // go live only after the checks below.
    std::memcpy(t1, mTerv1, sizeof t1);
    std::memcpy(t2, mTerv2, sizeof t2);
    if (!serialise_block(t1, sizeof t1, mode) || !serialise_block(t2, sizeof t2, mode) || !pass(mReserved, mode))
        return false;
    int32_t home[19], main_fleet[19];
    std::memcpy(home, mFoBolygo, sizeof home);
    std::memcpy(main_fleet, mFoFlotta, sizeof main_fleet);
    if (!serialise_block(home, sizeof home, mode) || !serialise_block(main_fleet, sizeof main_fleet, mode))
        return false;
    uint8_t grid[19][21][21];
    std::memcpy(grid, mTerkep, sizeof grid);
    if (!serialise_block(grid, sizeof grid, mode)) return false;
    // Entry 0 is stored once alone and again within the whole array; on loading, the single byte
    // is read and dropped. Leaving it out would shift the blocks behind it.
    uint8_t colonise0 = mKolonizal[0];
    if (!serialise_block(&colonise0, 1, mode) || !pass(mKolonizal, mode)) return false;
    if (mode != LOAD_MODE) return true;
    for (int e = 0; e <= MAX_EMPIRES; ++e) {
        // Only negative numbers are refused here; maintain_ai_designs drops those above the design
        // count.
        for (int j = 0; j < 25; ++j)
            if (t1[e][j] < 0 || t2[e][j] < 0) {
                fail_stream("computer design of empire %d outside its table", e);
                return false;
            }
        if (home[e] < 0 || home[e] > MAX_PLANETS || main_fleet[e] < 0 || main_fleet[e] > MAX_FLEETS) {
            fail_stream("computer home planet or main fleet of empire %d outside its table", e);
            return false;
        }
        // Cells above 2 are lowered instead of failing the load, since the exploration code works
        // with 0 to 2.
        for (auto& row : grid[e])
            for (uint8_t& cell : row) cell = std::min<uint8_t>(cell, 2);
    }
    std::memcpy(mTerv1, t1, sizeof t1);
    std::memcpy(mTerv2, t2, sizeof t2);
    std::memcpy(mFoBolygo, home, sizeof home);
    std::memcpy(mFoFlotta, main_fleet, sizeof main_fleet);
    std::memcpy(mTerkep, grid, sizeof grid);
    return true;
}

// The version decides which blocks exist: mTervIdo from 103 on, the production rows and centres
// from 97 on. For older data those arrays keep the values they have.
bool serialise_computer_player_timers(int mode, int version)
{
    if (!pass(mAtrakasIdo, mode) || !pass(mInvazioIdo, mode)) return false;
    if (version >= 103 && !pass(mTervIdo, mode)) return false;
    if (version < 97) return true;
    // Pins the stored size at 19 * 11 rows of 36 bytes; a changed AiProductionRow would otherwise
    // shift the data behind it.
    static_assert(sizeof mGyartas == 7524);
    return pass(mGyartas, mode) && pass(mKozepX, mode) && pass(mKozepY, mode);
}

bool serialise_abandoned_colony_targets(int mode, int version)
{
    // Files older than this block know of no abandoned target: every empire may try any
    // planet again.
    if (version < ABANDONED_TARGETS_VERSION) {
        if (mode == LOAD_MODE) std::memset(mElhagyottBolygo, 0, sizeof mElhagyottBolygo);
        return true;
    }
    int32_t copy[19];
    std::memcpy(copy, mElhagyottBolygo, sizeof copy);
    if (!serialise_block(copy, sizeof copy, mode)) return false;
    if (mode != LOAD_MODE) return true;
    // 0 is allowed and stands for no target. The live array is replaced only after each entry has
    // passed.
    for (int e = 0; e <= MAX_EMPIRES; ++e)
        if (copy[e] < 0 || copy[e] > MAX_PLANETS) {
            fail_stream("abandoned colony target of empire %d outside the planet table", e);
            return false;
        }
    std::memcpy(mElhagyottBolygo, copy, sizeof copy);
    return true;
}
