/*
 * Keeps two flat lists, one entry per ship and one per stack of carried units, and the running
 * totals of fleets, planets and empires derived from them. Adding, moving or removing changes the
 * entry first and then passes the signed difference to update_fleet_totals for ships or
 * add_fighters_to_planet for units, so the totals follow without a recount. recount_fleet_totals
 * rebuilds them from the lists alone. Both lists start at index 1 and mark freed entries with
 * ENTRY_FREE instead of closing the gap, so an index keeps its meaning until its entry is freed.
 */
#include "gamestate/commands.h"
#include "gamestate/units.h"

#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/growable.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "base/routines.h"
#include "gamestate/save.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

ShipEntry* ShipList = nullptr;
int ShipCount = 0;
int ShipCapacity = 0;

UnitEntry Tankok[MAX_UNIT_ENTRIES + 1] = {};
int TankokCount = 0;

namespace {

// Set while TankAtpakol moves units: the view hears of the move once, not of each step.
bool view_notices_held = false;

// No free ship entry lies above this number: adding a ship scans down from here, so a list
// without gaps (a scenario's or a new game's) takes each ship in constant time.
int ship_free_bound = 0;

// Silent for planets and while TankAtpakol holds notices back; the hook itself may be unset.
void mark_fleet_changed(int place)
{
    if (place <= 0 || view_notices_held) return;
    if (fleet_view_hooks.fleet_changed) fleet_view_hooks.fleet_changed(place);
}

// Design numbers are looked up in the table of the place's current owner, so one number can mean
// another design once the owner changes. The result is null when that table lacks the number, and
// callers must check it.
const TervTipus* place_design(int place, int design)
{
    int owner = place_owner(place);
    return design_in_table(owner, design) ? design_record(owner, design) : nullptr;
}

// Each unit is worth the square root of attack times hit points, and the sum is cut to a whole
// number after every call. Batching therefore matters: with a product of 2, three units added at
// once to 0 give 4 (from 4.24), but added one by one they give 1, 2, 3.
int ground_strength_after(int32_t total, const TervTipus& d, int n)
{
    int32_t product = d.tEro * d.tHP;
    return static_cast<int>(total + std::sqrt(static_cast<double>(product)) * n);
}

// Scans upwards while add_units_to_entry scans downwards: should a place have two entries of one
// design, units leave the lower and join the higher.
int lowest_entry(int place, int design)
{
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].kTerv == design && Tankok[i].place == place) return i;
    return 0;
}

// Takes at most what the entry holds; returns the number taken. A count larger than the
// entry (a command may carry any number) is cut instead of ending the program.
int take_units_clamped(int place, int design, int count)
{
    int i = lowest_entry(place, design);
    if (i == 0 || count <= 0) return 0;
    UnitEntry& u = Tankok[i];
    if (count > u.count) {
        game_log("Error: Not enough tanks!!! place %d design %d: %d asked, %d there", place, design, count, u.count);
        count = u.count;
    }
    u.count -= count;
    // An emptied entry is freed at once, so the next new stack can reuse it. From here on only the
    // local count still tells how many units went.
    if (u.count <= 0) {
        u = UnitEntry{};
        u.kTerv = ENTRY_FREE;
    }
    // The count has been cut by now, so the totals lose exactly what the entry lost.
    add_fighters_to_planet(place, design, -count);
    mark_fleet_changed(place);
    return count;
}

// On a planet the ground groups must shrink along with the entry: one unit is removed from them
// for each unit really taken, not for each one asked for.
int delete_units_logged(int place, int design, int count)
{
    game_log("TankDelete  Flotta:%d, HanyasTerv:%d, Mennyit:%d", place, design, count);
    int taken = take_units_clamped(place, design, count);
    if (place < 0) {
        int planet = -place;
        int owner = place_owner(place);
        for (int k = 0; k < taken; ++k) {
            game_log("TankDelete  pTulaj:%d", owner);
            remove_tank_on_planet(design, planet, owner);
        }
    }
    return taken;
}

// Place 0 is neither fleet nor planet and fails, since place_planet gives 0 for it.
bool valid_place(int place) { return place > 0 ? fleet_in_use(place) : place_planet(place) != 0; }

} // namespace

// Pointer and capacity are cleared before grow_table so that it starts from an empty list. The
// zeroed unit entries do not carry ENTRY_FREE; it is the count of 0 that keeps them out of the
// scans.
void reset_unit_tables()
{
    std::free(ShipList);
    ShipList = nullptr;
    ShipCapacity = 0;
    ShipCount = 0;
    ship_free_bound = 0;
    grow_table(ShipList, ShipCapacity, SHIP_GROWTH);
    std::memset(Tankok, 0, sizeof Tankok);
    TankokCount = 0;
}

// For example -5 gives 5 if planet 5 is in the table, while 0, a fleet number or a number beyond
// the table gives 0.
int place_planet(int32_t place)
{
    // Bounded before the negation: -INT32_MIN overflows.
    if (place >= 0 || place < -PLANET_TABLE_SIZE) return 0;
    return planet_in_table(-place) ? -place : 0;
}

int place_owner(int32_t place)
{
    if (place > 0) return fleet_in_use(place) ? Flottak[place].fTulaj : 0;
    int planet = place_planet(place);
    return planet ? Bolygok[planet].pTulaj : 0;
}

// Adds up all matching entries, whereas taking units touches only the lowest one.
int units_at_place(int place, int design)
{
    int n = 0;
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].kTerv == design && Tankok[i].place == place)
            n += Tankok[i].count;
    return n;
}

// Adds delta ships of the design, or takes them off when negative. The design is read through the
// fleet's owner, so the fleet must still be in use with the same owner as when the ships were
// counted; otherwise nothing, or another design's figures, would be subtracted.
void update_fleet_totals(int fleet, int design, int delta)
{
    if (fleet < 0 || !fleet_in_use(fleet)) return;
    FleetRecord& f = Flottak[fleet];
    const TervTipus* d = place_design(fleet, design);
    if (!d) return;
    f.fGroundCapacity += d->tMaxTank * delta;
    f.fShips += delta;
    f.fAttack += d->tEro * delta;
    f.fHitPoints += d->tHP * delta;
    // Colony ships and terraformers are counted twice, in the fleet and in its owner's free total,
    // and both move by the same delta.
    if (d->tKolonizalo) {
        f.fColonyShips = static_cast<int16_t>(f.fColonyShips + delta);
        bump_empire_counter(FreeColonyShips, f.fTulaj, delta);
    }
    if (d->tTerraformalo) {
        f.fTerraformers = static_cast<int16_t>(f.fTerraformers + delta);
        bump_empire_counter(FreeTerraformers, f.fTulaj, delta);
    }
    if (design == 28) {
        if (delta > 0)
            f.display_flags |= fSpecWormholeDeploy;
        else if (delta < 0)
            f.display_flags &= static_cast<uint8_t>(~fSpecWormholeDeploy);
    }
}

// Takes the highest free entry at or below the bound, else appends. With entries 1 to 5 in use
// except 2 and 4, and the bound at 4, three calls give 4, 2 and then 6.
int add_ship_entry(int fleet, int design)
{
    if (fleet < 1) return 0;
    // The first ship creates the list; this also empties the carried units.
    if (!ShipList) reset_unit_tables();
    int slot = 0;
    for (int i = ship_free_bound < ShipCount ? ship_free_bound : ShipCount; i >= 1; --i) {
        if (ShipList[i].design == ENTRY_FREE) {
            slot = i;
            break;
        }
    }
    // Everything from the slot up to the old bound has just been seen in use, so the next search
    // may start below it. After a search without success the bound is 0 and later calls append at
    // once.
    ship_free_bound = slot > 0 ? slot - 1 : 0;
    if (slot == 0) {
        if (ShipCount >= MAX_SHIPS) {
            game_log("Ship of design %d not added to fleet %d: all %d ship entries in use", design, fleet, MAX_SHIPS);
            return 0;
        }
        // Grown by half its size: a list grown by a fixed step is copied whole every hundred
        // ships, which a scenario of many ships pays quadratically.
        if (ShipCount >= ShipCapacity)
            grow_table(ShipList, ShipCapacity, ShipCapacity + std::max(SHIP_GROWTH, ShipCapacity / 2));
        slot = ++ShipCount;
    }
    ShipList[slot] = ShipEntry{static_cast<int16_t>(fleet), static_cast<int16_t>(design), 0, 0};
    update_fleet_totals(fleet, design, 1);
    mark_fleet_changed(fleet);
    return slot;
}

// Moves the bound to the end, so the next add_ship_entry searches the whole list once and sets it
// anew.
void forget_free_ship_entries() { ship_free_bound = ShipCount; }

// The ship leaves the old fleet's totals before it joins the new one's, each through its own
// owner's designs, so the empire counters also follow a change of owner. Surplus ground units and
// an emptied old fleet are not dealt with here, unlike in remove_ship_entry.
void move_ship_entry(int index, int fleet)
{
    if (index < 1 || index > ShipCount || ShipList[index].design == ENTRY_FREE) return;
    ShipEntry& s = ShipList[index];
    int old = s.fleet;
    s.fleet = static_cast<int16_t>(fleet);
    update_fleet_totals(old, s.design, -1);
    update_fleet_totals(fleet, s.design, 1);
    if (fleet_view_hooks.ship_moved) fleet_view_hooks.ship_moved(old, fleet);
}

// Frees the entry, then settles what the loss means for the fleet: units that no longer fit are
// dropped, and a fleet left without ships may be dissolved.
void remove_ship_entry(int index)
{
    if (index < 1 || index > ShipCount || ShipList[index].design == ENTRY_FREE) return;
    ShipEntry& s = ShipList[index];
    int fleet = s.fleet;
    int design = s.design;
    s.design = ENTRY_FREE;
    s.battle_value = 0;
    // Raising the bound keeps its promise that no free entry lies above it.
    if (index > ship_free_bound) ship_free_bound = index;
    update_fleet_totals(fleet, design, -1);
    if (!fleet_in_use(fleet)) return;
    FleetRecord& f = Flottak[fleet];
    // The capacity has already fallen with the ship. With 12 units and room for 9 the excess is 3:
    // a first entry holding 2 is emptied and the next one gives 1.
    int excess = f.fGroundUnits - f.fGroundCapacity;
    for (int i = 1; i <= TankokCount && excess > 0; ++i) {
        UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE || u.place != fleet) continue;
        const TervTipus* d = place_design(fleet, u.kTerv);
        // Fighters take up no ground capacity, so dropping them would not help.
        if (d && d->tVadasz) continue;
        int take = u.count < excess ? u.count : excess;
        game_log("TankDelete  Flotta:%d, HanyasTerv:%d, Mennyit:%d", fleet, u.kTerv, take);
        excess -= take_units_clamped(fleet, u.kTerv, take);
    }
    mark_fleet_changed(fleet);
    // Fighters count in fShips, so a fleet of fighters alone stays. Wormholes and meteors exist
    // without ships, and a removal already under way must not be started again from within.
    if (f.fShips > 0 || (f.display_flags & (fWormhole | fMeteor)) || fleet_removal_under_way(fleet)) return;
    int owner = f.fTulaj;
    // The local empire's fleet goes by a command instead of directly, and not while the view holds
    // it open. Other empires whose PlayerKi is 1 get nothing done here; the rest are removed at
    // once. The test for owners above 18 comes first so that PlayerKi is not indexed with them.
    if (owner == EN) {
        if (!(fleet_view_hooks.fleet_held_open && fleet_view_hooks.fleet_held_open(fleet))) {
            int32_t number = fleet;
            Multi_Send(CMD_DELETE_EMPTY_FLEET, EN, {cmd_field(number)});
        }
    } else if (owner > 18 || PlayerKi[owner] != 1) {
        remove_fleet_units(fleet);
    }
}

// Creates units at a place. Designs with tTipus below 2 are refused on planets, and a count of 0
// or less changes nothing.
void TankNew(int place, int design, int count)
{
    game_log("TankNew  Flotta:%d, HanyasTerv:%d, Mennyit:%d", place, design, count);
    const TervTipus* d = place_design(place, design);
    if (!d || (place <= 0 && d->tTipus < 2)) return;
    game_log("Registered number of %s is %d", source_file_name(__FILE__).c_str(), __LINE__);
    if (count <= 0 || !valid_place(place)) return;
    add_units_to_entry(place, design, count);
    if (place < 0) {
        int planet = -place;
        // Groups are added one unit at a time and arranged once at the end, after all of them
        // exist.
        for (int k = 0; k < count; ++k) add_group_on_planet(design, planet);
        game_log("TankNew  pTulaj:%d", Bolygok[planet].pTulaj);
        RearrangeTankGroups(planet, Bolygok[planet].pTulaj);
    }
}

void TankDelete(int place, int design, int count) { delete_units_logged(place, design, count); }

// Moves units by deleting and creating them. All refusals come before the first change, so a
// refused move leaves both places as they were.
void TankAtpakol(int from, int to, int design, int count)
{
    game_log("TankAtpakol  Flotta:%d, FlottaHova:%d, HanyasTerv:%d, Mennyit:%d", from, to, design, count);
    // Units that cannot arrive are not taken away: a planet takes no fighters, and a full list
    // takes no new entry.
    const TervTipus* d = place_design(from, design);
    if (!valid_place(to) || !d || (to < 0 && d->tTipus < 2)) {
        game_log("TankAtpakol refused: place %d cannot take design %d", to, design);
        return;
    }
    bool has_entry = false;
    bool has_free = TankokCount < MAX_UNIT_ENTRIES;
    for (int i = 1; i <= TankokCount; ++i) {
        if (Tankok[i].kTerv == ENTRY_FREE)
            has_free = true;
        else if (Tankok[i].place == to && Tankok[i].kTerv == design)
            has_entry = true;
    }
    // A full list still works when the whole stock leaves, because the source entry is freed and
    // then reused. Moving 8 of 8 passes; moving 5 of 8 would need one entry more and is refused.
    if (!has_entry && !has_free && units_at_place(from, design) > count) {
        game_log("TankAtpakol refused: unit list full");
        return;
    }
    view_notices_held = true;
    int moved = delete_units_logged(from, design, count);
    if (from < 0) {
        int owner = place_owner(from);
        game_log("TankAtpakol  pTulaj:%d", owner);
        RearrangeTankGroups(-from, owner);
    }
    // Only the number really taken arrives, so an order for 10 out of 6 units moves 6 and creates
    // none.
    TankNew(to, design, moved);
    view_notices_held = false;
    if (fleet_view_hooks.units_moved) fleet_view_hooks.units_moved(from, to);
}

// Joins the existing entry of this place and design, else takes a free one, else appends. Returns
// the entry's number, or 0 when the list is full or the design is ENTRY_FREE, in which case no
// totals change.
int add_units_to_entry(int place, int design, int count)
{
    if (design == ENTRY_FREE) return 0;
    int slot = 0;
    for (int i = TankokCount; i >= 1 && slot == 0; --i)
        if (Tankok[i].kTerv == design && Tankok[i].place == place) slot = i;
    // Noted before the search for a free entry, which sets slot as well; a reused entry must be
    // overwritten, not added to.
    bool fresh = slot == 0;
    for (int i = TankokCount; i >= 1 && slot == 0; --i)
        if (Tankok[i].kTerv == ENTRY_FREE) slot = i;
    if (slot == 0) {
        if (TankokCount >= MAX_UNIT_ENTRIES) return 0;
        slot = ++TankokCount;
    }
    UnitEntry& u = Tankok[slot];
    if (fresh)
        u = UnitEntry{static_cast<int16_t>(place), static_cast<int16_t>(design), count};
    else
        u.count += count;
    add_fighters_to_planet(place, design, count);
    mark_fleet_changed(place);
    return slot;
}

void take_units(int place, int design, int count) { take_units_clamped(place, design, count); }

void add_fighters_to_planet(int place, int design, int n)
{
    const TervTipus* d = place_design(place, design);
    if (!d) return;
    // Ground units count towards strength only and add nothing to the fleet's ships, attack or hit
    // points.
    if (d->tTipus == 2) {
        if (place > 0) {
            FleetRecord& f = Flottak[place];
            f.fGroundUnits += n;
            f.fGroundStrength = ground_strength_after(f.fGroundStrength, *d, n);
        } else {
            BolygoTipus& p = Bolygok[-place];
            p.pTankCount += n;
            p.pTankStrength = ground_strength_after(p.pTankStrength, *d, n);
        }
        return;
    }
    if (place <= 0) {
        // Fighters are only ever carried by fleets; a bad entry is left out of the totals.
        game_log("Error: Fighters on planet!!! (add) planet %d design %d", -place, design);
        return;
    }
    FleetRecord& f = Flottak[place];
    // Fighters enter the overall figures and the fighters' own share alike: 3 fighters of attack 4
    // add 12 to both fAttack and fFighterAttack.
    f.fShips += n;
    f.fFighters += n;
    f.fAttack += d->tEro * n;
    f.fFighterAttack += d->tEro * n;
    f.fHitPoints += d->tHP * n;
    f.fFighterHitPoints += d->tHP * n;
}

// The order matters: clear all totals, free entries of fleets past FleetCount, add up what is
// left, then correct the free counts.
void recount_fleet_totals()
{
    for (int i = 1; i <= FleetCount; ++i) {
        FleetRecord& f = Flottak[i];
        if (f.fTulaj == FLEET_FREE) continue;
        clear_fleet_totals(f);
        f.fColonyShips = f.fTerraformers = 0;
    }
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        Bolygok[p].pTankCount = Bolygok[p].pTankStrength = Bolygok[p].reserved_96 = 0;
    for (int e = 1; e <= 18; ++e) FreeColonyShips[e] = FreeTerraformers[e] = 0;
    // These entries name fleets that do not exist. The unit list gets the same check below;
    // planets have negative places and pass it.
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet > FleetCount) {
            ShipList[i].design = ENTRY_FREE;
            if (i > ship_free_bound) ship_free_bound = i;
        }
    for (int i = 1; i <= TankokCount; ++i) {
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].place > FleetCount) {
            Tankok[i] = UnitEntry{};
            Tankok[i].kTerv = ENTRY_FREE;
        }
    }
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design != ENTRY_FREE) update_fleet_totals(ShipList[i].fleet, ShipList[i].design, 1);
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE) add_fighters_to_planet(Tankok[i].place, Tankok[i].kTerv, Tankok[i].count);
    // A colonisation or terraforming under way keeps its flag, and the ship it took stays
    // out of the free count, so that a later cancel gives back exactly that one.
    for (int i = 1; i <= FleetCount; ++i) {
        const FleetRecord& f = Flottak[i];
        if (f.fTulaj == FLEET_FREE) continue;
        // The pass above counted every colony ship as free. A fleet with 3 of them and a
        // colonisation under way keeps 3 in its own count but gives its owner only 2.
        if ((f.special_flags & fSpecKolonizalo) && f.fColonyShips > 0)
            bump_empire_counter(FreeColonyShips, f.fTulaj, -1);
        if ((f.special_flags & fSpecTerraformalo) && f.fTerraformers > 0)
            bump_empire_counter(FreeTerraformers, f.fTulaj, -1);
    }
}

// The ship list (regrown to its count and spare entries in both directions), the carried
// units, and the empires' free colony ships and terraformers.
bool serialise_units(int mode)
{
    int32_t ships = ShipCount;
    if (!serialise_count(ships, MAX_SHIPS, sizeof(ShipEntry), 1, "ship", mode)) return false;
    std::vector<ShipEntry> ship_records(static_cast<size_t>(ships) + 1);
    // The copy below reads entry 0 and all ships, so the list must have room for them even if it
    // was never filled.
    if (mode != LOAD_MODE) {
        grow_table(ShipList, ShipCapacity, ships + SHIP_GROWTH);
        std::memcpy(ship_records.data(), ShipList, ship_records.size() * sizeof(ShipEntry));
    }
    if (!serialise_block(ship_records.data(), (ships + 1) * static_cast<int>(sizeof(ShipEntry)), mode)) return false;

    int32_t units = TankokCount;
    if (!serialise_count(units, MAX_UNIT_ENTRIES, sizeof(UnitEntry), 1, "unit", mode)) return false;
    // The count has been checked, so this range stays within Tankok. When loading, the copied
    // values only give the vector its size and are overwritten by the stream.
    std::vector<UnitEntry> unit_records(Tankok, Tankok + units + 1);
    StreamCopy free_colony_ships(FreeColonyShips);
    StreamCopy free_terraformers(FreeTerraformers);
    if (!serialise_block(unit_records.data(), (units + 1) * static_cast<int>(sizeof(UnitEntry)), mode) ||
        !free_colony_ships.pass(mode) || !free_terraformers.pass(mode))
        return false;
    // Up to here a load has written only to copies, so a stream that breaks off leaves the lists
    // and counters as they were. The changes below come only after every part was read.
    if (mode != LOAD_MODE) return true;

    grow_table(ShipList, ShipCapacity, ships + SHIP_GROWTH);
    std::memcpy(ShipList, ship_records.data(), ship_records.size() * sizeof(ShipEntry));
    ShipCount = ships;
    forget_free_ship_entries();
    std::copy(unit_records.begin(), unit_records.end(), Tankok);
    TankokCount = units;
    free_colony_ships.commit();
    free_terraformers.commit();
    return true;
}
