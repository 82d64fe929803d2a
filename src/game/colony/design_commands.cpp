// The design commands 51 to 53: finished designs, deleted or sold designs and refits, applied
// at their tick on every machine; and the designer's list of the local empire's designs.
#include "colony/design.h"

#include "empire/trade.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "base/screen_state.h"

#include "base/routines.h"
#include "story/story.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Applies the design commands to the empires' design tables and keeps the designer's own list in
// step with them. A received design is checked and its derived values are recomputed before it is
// stored as a new design, as the successor of an old one, or over the old one after a paid refit.
// Deletions, sales and later refits work on designs already stored and share the price helpers.
// Prices are taken before records or units change, because they rest on the old state. The list
// position and selected design are touched only where the sender is the local empire and the
// designer is idle.
std::vector<int32_t> ListDesigns(1, 0);
int32_t ListCount = 0;
int32_t ListPos = 0;
int32_t SelectedDesign = 0;

namespace {

// Any other mode value in the finished-design command is handled as a new design.
constexpr int MODE_MODIFY = 3;

// Returns nothing, so a handler can log the reason and leave in one statement, as in "return
// drop(...)".
void drop(int type, int empire, const char* why)
{
    game_log("Design command %d of empire %d dropped: %s", type, empire, why);
}

void log_stored(int empire, int design)
{
    const TervTipus& r = Tervek[empire][design];
    char parts[13 * 9] = {};
    size_t at = 0;
    // snprintf returns the length it wanted to write, so after a cut text the offset can pass the
    // end of the buffer. The loop test then stops before the remaining size would wrap around to a
    // huge unsigned number.
    for (int i = 1; i <= DESIGN_SLOTS && at < sizeof parts; ++i)
        at += static_cast<size_t>(
            std::snprintf(parts + at, sizeof parts - at, " %d:%d", r.tPodTalalmany[i], r.tPodDarab[i]));
    game_log("Design %d of empire %d stored: hull %d, \"%.21s\", parts%s", design, empire, r.tAlap, r.tNev, parts);
}

// Only the sender's own machine redraws its list, and not while the player is editing or answering
// a question there.
bool refresh_list_for(int empire) { return empire == EN && designer_idle(); }

void select_in_list(int design)
{
    // The rebuild sets the selection from the old list position, so the wanted design has to be
    // written after it. If the design is not listed, the position becomes 0.
    collect_local_designs();
    SelectedDesign = design;
    ListPos = find_design_in_list(design);
}

// The received record's own fields only: the rest is derived here from its hull and parts.
const char* check_received_design(int empire, TervTipus& r, int race)
{
    // The name has to end inside its field before it may be used as a C string.
    if (!std::memchr(r.tNev, 0, sizeof r.tNev)) return "name not ended";
    // The range test comes first because the hull number indexes HullClass; the hull's unit type
    // is range-checked in the same way before it indexes Talalmanyok.
    if (r.tAlap < 1 || r.tAlap > HULL_CLASSES || HullClass[r.tAlap].unit_kind == 0) return "no such hull";
    int hull_type = HullClass[r.tAlap].unit_type;
    if (hull_type < 1 || hull_type > INVENTIONS || Talalmanyok[hull_type].rProjectAllapot[empire] != STATE_DEVELOPED)
        return "hull not developed";
    // The sender's value is replaced by the race the caller chose, the same one that decides the
    // slot count and the part limits below.
    r.tEredetiTulaj = static_cast<int16_t>(race);
    int slots = count_hull_slots(race, r.tAlap);
    for (int i = 0; i < 13; ++i) {
        int part = r.tPodTalalmany[i], count = r.tPodDarab[i];
        // Entry 0 and the entries beyond the hull's slots must be empty. With 5 slots, entries 1
        // to 5 may hold parts, while 0 and 6 to 12 must be zero in both arrays.
        if (i < 1 || i > slots) {
            if (part != 0 || count != 0) return "part outside the hull's slots";
            continue;
        }
        if (part == 0) {
            if (count != 0) return "count without a part";
            continue;
        }
        if (!slot_allows_equipment(r.tAlap, part, i, STATE_DEVELOPED, empire, race))
            return "part not allowed in its slot";
        if (count < 1 || count > hull_slot_max_count(race, r.tAlap, i)) return "part count outside the slot";
    }
    // Recomputed with its cost on this machine, as on every other.
    TervTipus keep = ScratchDesign;
    // The statistics routine works on the shared ScratchDesign, so the record is swapped in for
    // the call. The former content is put back afterwards, or whatever was being worked on there
    // would be lost.
    ScratchDesign = r;
    update_design_stats(empire, 0, false, true);
    r = ScratchDesign;
    ScratchDesign = keep;
    // Whatever the sender put in these fields is overwritten: an accepted design starts visible,
    // changeable, without a successor, sale data or story number.
    r.tLathato = 1;
    r.tNemLehetModositani = 0;
    r.tEltuntetniHaNincs = 0;
    r.tUpgradeMire = 0;
    r.tKamuDarab = 0;
    r.tKamuKills = 0;
    r.tKamuBeadasiEv = r.tKamuBeadasiHonap = r.tKamuBeadasiNap = 0;
    r.tStoryId = 0;
    return nullptr;
}

bool can_pay(int empire, int64_t price)
{
    // A price of 0 passes without looking at the treasury, so an empire in debt can still make a
    // free change.
    return price == 0 || available_money(empire, 0) >= static_cast<double>(price);
}

// Production lines whose head is the design (or a version upgrading to `now`) keep the work done.
void rescale_production(int empire, int design, int now, float old_cost, float new_cost, bool rename)
{
    const TervTipus* stored = design_record(empire, design);
    if (!stored) return;
    int total = stored->tGyartasIdo;
    // Looks one step along the successor link only, so the caller must have pointed older versions
    // straight at `now` beforehand.
    auto matches = [&](int d) {
        const TervTipus* r = design_record(empire, d);
        return d == design || (d > 0 && r && d <= DesignCount[empire] && r->tUpgradeMire == now);
    };
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        BolygoTipus& b = Bolygok[p];
        if (b.pTulaj != empire) continue;
        for (int line = 0; line < 2; ++line) {
            if (matches(b.gyartas.terv[line][0])) {
                float left = static_cast<float>(b.gyartas.ido[line]);
                // The work done is scaled by old cost over new cost. With a total of 100, 40 left
                // and the cost rising from 50 to 100, the 60 done count as 30 and 70 are left. If
                // the cost falls from 200 to 100, the 60 become 120 and the clamp leaves 0. A new
                // cost of 0 keeps the time as it is.
                float ratio = new_cost != 0.0f ? old_cost / new_cost : 1.0f;
                float t = static_cast<float>(total);
                float v = t - (t - left) * ratio;
                v = std::clamp(v, 0.0f, t);
                b.gyartas.ido[line] = static_cast<int32_t>(v);
            }
            // Only the head's remaining time is rescaled, but all four entries of the line get the
            // new number.
            if (rename)
                for (int k = 0; k < 4; ++k)
                    if (matches(b.gyartas.terv[line][k])) b.gyartas.terv[line][k] = static_cast<int16_t>(now);
        }
    }
}

} // namespace

bool (*designer_busy_hook)() = nullptr;

bool designer_idle() { return current_screen == SCREEN_DESIGN && !(designer_busy_hook && designer_busy_hook()); }

// The designer keeps nothing that a game tick advances.
void designer_frame_noop() {}

int64_t refit_price(int64_t count, int64_t new_cost, int64_t old_total)
{
    // Ten units at 50 each that cost 400 together give 2 * (500 - 400) = 200. Had they cost 600,
    // the result would be negative and becomes 0, so a cheaper design pays nothing back.
    int64_t price = 2 * (count * new_cost - old_total);
    return price < 0 ? 0 : price;
}

int64_t sell_refund(int empire, int fleet, int design)
{
    const TervTipus* sold = design_record(empire, design);
    if (!sold || design < 1) return 0;
    int code = sold->tStoryId;
    // Inside the range the listed numbers are exceptions that can be sold for money: 2310 gives a
    // refund, 2311 gives none.
    bool story_kept =
        code >= 1701 && code <= 2999 && code != 2300 && code != 2301 && code != 2310 && !(code >= 2340 && code <= 2359);
    if (story_kept) return 0;
    // Units that cost 1000 together bring 500, or 100 when tVadasz is set. The tutorial case
    // replaces either divisor, and dividing by 0.5 pays 2000.
    double divisor = sold->tVadasz ? 10.0 : 2.0;
    if (tutorial_running() && sold->tAlap == 5 && sold->tEredetiTulaj == EN) divisor = 0.5;
    return static_cast<int64_t>(std::trunc(static_cast<double>(total_design_unit_cost(empire, fleet, design)) / divisor));
}

// The designer's selection goes with the game: its list position (`DesignTervSorszam`) and the
// design it shows (`AktTervMutato`). The designer picks its design again from the kept position
// when it rebuilds its list, so a design number of no design never reaches it.
bool serialise_designer_selection(int mode)
{
    // Works on copies, so a load that fails or is refused leaves the current selection as it was;
    // both values are checked before either is kept.
    int32_t position = ListPos, design = SelectedDesign;
    if (!serialise_value(position, mode) || !serialise_value(design, mode)) return false;
    if (mode != LOAD_MODE) return true;
    if (position < 0 || position > MAX_DESIGNS) return refuse_stream_value("designer list position", position, 0, MAX_DESIGNS);
    if (design < 0 || design > MAX_DESIGNS) return refuse_stream_value("designer's design", design, 0, MAX_DESIGNS);
    ListPos = position;
    SelectedDesign = design;
    return true;
}

int find_design_in_list(int design)
{
    for (int i = 1; i <= ListCount; ++i)
        if (ListDesigns[static_cast<size_t>(i)] == design) return i;
    return 0;
}

void collect_local_designs()
{
    ListCount = 0;
    // Leaves room for position 0 and every design number, with ten entries to spare: 3 designs
    // give 14 entries. An EN outside the empire range reads the count at index 0 instead of
    // indexing past the table.
    ListDesigns.assign(static_cast<size_t>(std::max(DesignCount[EN > 0 && EN <= MAX_EMPIRES ? EN : 0], 0) + 11), 0);
    if (empire_in_range(EN) && Tervek[EN])
        for (int d = 1; d <= DesignCount[EN]; ++d)
            if (Tervek[EN][d].tTipus >= 0 && Tervek[EN][d].tLathato) ListDesigns[static_cast<size_t>(++ListCount)] = d;
    // Insertion sort by hull class; one class keeps ascending design numbers.
    for (int i = 2; i <= ListCount; ++i) {
        int32_t v = ListDesigns[static_cast<size_t>(i)];
        int j = i - 1;
        // The strict comparison keeps equal hulls in order: designs 1, 2 and 3 with hulls 5, 2 and
        // 5 are listed as 2, 1, 3.
        while (j >= 1 && Tervek[EN][ListDesigns[static_cast<size_t>(j)]].tAlap > Tervek[EN][v].tAlap) {
            ListDesigns[static_cast<size_t>(j + 1)] = ListDesigns[static_cast<size_t>(j)];
            --j;
        }
        ListDesigns[static_cast<size_t>(j + 1)] = v;
    }
    ListDesigns[0] = 0;
    // An empty list must leave here, since clamping between 1 and 0 is undefined.
    if (ListCount == 0) {
        ListPos = 0;
        SelectedDesign = 0;
        return;
    }
    // The position is kept, not the design: position 7 in a list shrunk to 5 becomes 5, and the
    // selection follows it.
    ListPos = std::clamp(ListPos, 1, ListCount);
    SelectedDesign = ListDesigns[static_cast<size_t>(ListPos)];
}

void upgrade_units_to_design(int empire, int fleet, int design)
{
    // Matches direct predecessors only; units already carrying the design need no change.
    auto upgrades = [&](int d) {
        const TervTipus* r = design_record(empire, d);
        return d > 0 && r && r->tUpgradeMire == design;
    };
    for (int i = 1; i <= ShipCount; ++i) {
        ShipEntry& s = ShipList[i];
        if (s.design == ENTRY_FREE || !owns_fleet(empire, s.fleet) || (fleet != 0 && s.fleet != fleet)) continue;
        if (upgrades(s.design)) s.design = static_cast<int16_t>(design);
    }
    for (int i = 1; i <= TankokCount; ++i) {
        UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE || (fleet != 0 && u.place != fleet)) continue;
        // A ground unit's place can be a fleet or a planet, hence owns_place here where ships use
        // owns_fleet.
        bool own = owns_place(empire, u.place);
        if (own && upgrades(u.kTerv)) u.kTerv = static_cast<int16_t>(design);
    }
    if (fleet == 0)
        for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
            if (Bolygok[p].pTulaj != empire) continue;
            for (int k = 1; k <= std::min(Bolygok[p].pSpBaseHany, 10); ++k)
                if (upgrades(Bolygok[p].pSpBase[k])) Bolygok[p].pSpBase[k] = static_cast<int16_t>(design);
        }
    // The design numbers were changed directly in the unit lists, so the fleet totals have to be
    // counted again.
    recount_fleet_totals();
}

void refit_units_to_successor(int empire, int fleet, int design)
{
    const TervTipus* d = design_record(empire, design);
    if (!d || d->tUpgradeMire == 0) return;
    int successor = d->tUpgradeMire;
    // A place that names a planet also has its ground battle groups converted, provided the empire
    // owns it.
    if (int planet = place_planet(fleet); planet && owns_planet(empire, planet))
        upgrade_design_groups(planet, empire, design, successor);
    for (int i = 1; i <= ShipCount; ++i) {
        ShipEntry& s = ShipList[i];
        if (s.design != design || !owns_fleet(empire, s.fleet) || (fleet != 0 && s.fleet != fleet)) continue;
        s.design = static_cast<int16_t>(successor);
    }
    for (int i = 1; i <= TankokCount; ++i) {
        UnitEntry& u = Tankok[i];
        if (u.kTerv != design || (fleet != 0 && u.place != fleet)) continue;
        bool own = owns_place(empire, u.place);
        if (own) u.kTerv = static_cast<int16_t>(successor);
    }
    recount_fleet_totals();
}

void design_finished_command()
{
    int e = 0;
    int32_t mode = 0, d = 0;
    TervTipus r = {};
    uint8_t later = 0;
    if (!Multi_Get(CMD_DESIGN_FINISHED, &e, {get_field(mode), get_field(d), get_field(r), get_field(later)})) return;
    game_log("Command arrived: Tervezes vege   ki: %d,hanyasterv: %d,mod: %d,terv: %d,KesobbiHajoAtepites: %d", e, d,
             mode, r.tAlap, later);
    if (!empire_in_range(e) || !Tervek[e]) return drop(CMD_DESIGN_FINISHED, e, "no such empire");
    bool modify = mode == MODE_MODIFY;
    int race = PlayerFaj[e];
    if (modify) {
        if (!design_in_table(e, d) || Tervek[e][d].tTipus <= 0)
            return drop(CMD_DESIGN_FINISHED, e, "not the sender's design");
        if (Tervek[e][d].tNemLehetModositani) return drop(CMD_DESIGN_FINISHED, e, "design may not be changed");
        // A modified design keeps its original race, so its slots are judged by that race and not
        // by the sender's.
        race = Tervek[e][d].tEredetiTulaj;
    }
    // Nothing has been stored or paid yet, so a refused design leaves the game as it was.
    if (const char* why = check_received_design(e, r, race)) return drop(CMD_DESIGN_FINISHED, e, why);

    if (!modify) {
        int n = new_design(e, 0, DESIGN_QUOTA);
        if (n <= 0) return;
        store_design(e, r, n);
        log_stored(e, n);
        if (refresh_list_for(e)) select_in_list(n);
        return;
    }
    // Both costs are read now because the in-place branch overwrites the old record before
    // production is rescaled.
    float old_cost = static_cast<float>(Tervek[e][d].tAr);
    float new_cost = static_cast<float>(r.tAr);
    if (later) {
        int n = new_design(e, 0, DESIGN_QUOTA);
        if (n <= 0) return;
        store_design(e, r, n);
        log_stored(e, n);
        TervTipus& old = Tervek[e][d];
        old.tLathato = 0;
        old.tNemLehetModositani = 1;
        old.tEltuntetniHaNincs = 1;
        old.tUpgradeMire = n;
        // Keeps successor links one step long. If 3 points to 5 and 5 is now replaced by 9, both
        // point to 9 afterwards, which the one-step matching elsewhere relies on.
        for (int k = 1; k <= DesignCount[e]; ++k)
            if (k != d && Tervek[e][k].tTipus >= 0 && Tervek[e][k].tUpgradeMire == d) Tervek[e][k].tUpgradeMire = n;
        if (refresh_list_for(e)) select_in_list(n);
        rescale_production(e, d, n, old_cost, new_cost, true);
        return;
    }
    int64_t count = count_design_units(e, 0, d);
    // Must come before store_design, while the record still describes the units as they were
    // built.
    int64_t price = refit_price(count, r.tAr, total_design_unit_cost(e, 0, d));
    if (!can_pay(e, price)) return;
    CHANGE_MONEY_LOGGED(e, 0, -static_cast<double>(price));
    store_design(e, r, d);
    log_stored(e, d);
    if (refresh_list_for(e)) collect_local_designs();
    // Units of this design keep their number and follow the overwritten record; the call brings in
    // units of older versions that point to it.
    upgrade_units_to_design(e, 0, d);
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) refit_group(p, e, d);
    rescale_production(e, d, d, old_cost, new_cost, false);
}

void design_deleted_command()
{
    int e = 0;
    int32_t d = 0, mode = 0, f = 0;
    if (!Multi_Get(CMD_DESIGN_DELETED, &e, {get_field(d), get_field(mode), get_field(f)})) return;
    game_log("Command arrived: Terv torlese   ki: %d,hanyasterv: %d,mod: %d,flotta: %d", e, d, mode, f);
    if (!design_in_table(e, d) || Tervek[e][d].tTipus < 0)
        return drop(CMD_DESIGN_DELETED, e, "not the sender's design");
    // A fleet, or minus a planet whose stationed units are sold.
    if (f != 0 && !owns_place(e, f)) return drop(CMD_DESIGN_DELETED, e, "not the sender's fleet or planet");
    if (mode == 2) {
        int count = count_design_units(e, f, d);
        bool tutorial_case = tutorial_running() && Tervek[e][d].tAlap == 5;
        // Count and refund are taken before delete_design runs below. Modes other than 2 delete
        // without paying.
        int64_t refund = sell_refund(e, f, d);
        if (count >= 1) {
            CHANGE_MONEY_LOGGED(e, 0, static_cast<double>(refund));
            if (!tutorial_case) {
                TervTipus& r = Tervek[e][d];
                // The number sold and today's date go into the record before it is offered, and
                // the offer is made before the design is deleted.
                r.tKamuDarab = count;
                r.tKamuKills = 0;
                r.tKamuBeadasiEv = game_year;
                r.tKamuBeadasiHonap = game_month;
                r.tKamuBeadasiNap = game_day;
                r.tEltuntetniHaNincs = 1;
                offer_second_hand(r);
                raise_story_special_event(23, e, d, count, 0, 0, 0, 0);
            }
        }
    }
    if (f == 0) {
        delete_design(e, d, 0, true);
        if (refresh_list_for(e)) {
            if (SelectedDesign == d) {
                // Deleting the last of 5 entries moves the selection to position 4. Deleting the
                // second keeps position 2, where the rebuilt list has the former third design.
                if (ListPos >= ListCount) ListPos -= 1;
                SelectedDesign = ListPos >= 1 && ListPos <= ListCount ? ListDesigns[static_cast<size_t>(ListPos)] : 0;
            }
            collect_local_designs();
        }
    } else {
        delete_design(e, d, f, true);
    }
}

void design_refit_command()
{
    int e = 0;
    int32_t d = 0, f = 0;
    if (!Multi_Get(CMD_DESIGN_REFIT, &e, {get_field(d), get_field(f)})) return;
    if (!design_in_table(e, d) || Tervek[e][d].tTipus < 0) return drop(CMD_DESIGN_REFIT, e, "not the sender's design");
    if (f != 0 && !owns_place(e, f)) return drop(CMD_DESIGN_REFIT, e, "not the sender's place");
    int s = Tervek[e][d].tUpgradeMire;
    // Without a successor in the table there is nothing to refit to, and the command ends without
    // a log line or a charge.
    if (!design_in_table(e, s)) return;
    int64_t count = count_design_units(e, f, d);
    int64_t price = refit_price(count, Tervek[e][s].tAr, total_design_unit_cost(e, f, d));
    if (!can_pay(e, price)) return;
    CHANGE_MONEY_LOGGED(e, 0, -static_cast<double>(price));
    refit_units_to_successor(e, f, d);
    // The star map shows the fleet's units anew.
    star_map_panels.fleet_panel_refresh = true;
}

void handle_design_commands()
{
    dispatch_commands(CMD_DESIGN_FINISHED, 59);
    // A sale or scrapping may have emptied the selected fleet away.
    check_local_selection();
}
