/*
 * Owns the design tables, one growable array per empire, and carries out work on whole designs:
 * making, clearing, copying, comparing, pricing, deleting and saving them. Records are reached
 * mainly through design_record, which maps a number of 0 or below to the scratch design and one
 * past the count to nullptr. Freeing a design only marks its slot, so the numbers of other designs
 * stay valid, and new_design hands such slots out again before it lengthens the table. Counting,
 * pricing and deleting treat an item being upgraded into a design as one of that design.
 */
#include "gamestate/designs.h"

#include "colony/design.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/growable.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "base/routines.h"
#include "gamestate/notices.h"
#include "story/story.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

TervTipus* Tervek[19] = {};
int DesignCount[19] = {};
int DesignCapacity[19] = {};
TervTipus ScratchDesign = {};
int32_t* DesignerLists[3] = {};

namespace {
int designer_list_capacity = 0; // the size the three designer lists were last given
} // namespace

namespace {

// A ship or unit of design x counts as being of `design` when it is that design or is being
// upgraded into it.
bool of_design(int owner, int x, int design)
{
    return x == design || (design_in_table(owner, x) && Tervek[owner][x].tUpgradeMire == design);
}

// Closes the gaps in both production lines of the owner's planets, so the remaining items keep
// their order. Only the exact number matches here, unlike in of_design, and it must be 1 or more,
// since 0 marks an empty place.
void remove_design_from_queues(int owner, int design)
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        if (Bolygok[p].pTulaj != owner) continue;
        BolygoGyartasTipus& g = Bolygok[p].gyartas;
        for (int line = 0; line < 2; ++line) {
            bool first_removed = g.terv[line][0] == design;
            struct Place {
                int16_t terv;
                uint8_t mennyiseg, ismetles, azonosito, orbitba;
            } kept[4], removed[4];
            int nk = 0, nr = 0;
            for (int k = 0; k < 4; ++k) {
                Place item{g.terv[line][k], g.mennyiseg[line][k], g.ismetles[line][k], g.azonosito[line][k],
                           g.orbitba[line][k]};
                if (item.terv == design)
                    removed[nr++] = item;
                else
                    kept[nk++] = item;
            }
            // The emptied places at the end keep the removed items' identities, so the line
            // still holds four distinct identities for the commands that address items by them.
            for (int k = 0; k < 4; ++k) {
                // nk + nr is 4, so k - nk stays inside removed. Taking design 5 out of designs 5,
                // 7, 5, 9 with identities 1, 2, 3, 4 leaves 7, 9, 0, 0 with identities 2, 4, 1, 3.
                Place item = k < nk ? kept[k] : Place{0, 0, 0, removed[k - nk].azonosito, 0};
                g.terv[line][k] = item.terv;
                g.mennyiseg[line][k] = item.mennyiseg;
                g.ismetles[line][k] = item.ismetles;
                g.azonosito[line][k] = item.azonosito;
                g.orbitba[line][k] = item.orbitba;
            }
            if (first_removed) {
                int now_first = g.terv[line][0];
                // A new first item starts with its own full build time and kesz at 0. An emptied
                // line has design 0 in front, which is not in the table, and gets 0.
                g.ido[line] = design_in_table(owner, now_first) ? Tervek[owner][now_first].tGyartasIdo : 0;
                g.kesz[line] = 0;
            }
        }
    }
}

} // namespace

void reset_design_tables()
{
    for (int e = 0; e <= 18; ++e) {
        std::free(Tervek[e]);
        Tervek[e] = nullptr;
        DesignCount[e] = 0;
        DesignCapacity[e] = 0;
    }
    for (auto& list : DesignerLists) {
        std::free(list);
        list = nullptr;
    }
    // Has to go back to 0 with the lists: grow_design_arrays compares it with the table's capacity
    // and could otherwise take the freed lists as already sized.
    designer_list_capacity = 0;
    ScratchDesign = TervTipus{};
}

// Checks the range only: a slot freed by delete_design still passes, so a caller that needs a live
// design must look at tTipus too.
bool design_in_table(int owner, int design)
{
    return empire_in_range(owner) && Tervek[owner] && design >= 1 && design <= DesignCount[owner];
}

TervTipus* design_record(int owner, int design)
{
    if (design <= 0) return &ScratchDesign;
    return design_in_table(owner, design) ? &Tervek[owner][design] : nullptr;
}

// Asks for a new size when a table's capacity is below the design count or more than ten above it.
// With 31 designs and room for 30 it asks for 41; with 15 designs and room for 30, for 25. Fetch
// pointers into a table again after this call.
void grow_design_arrays()
{
    for (int e = 1; e <= 18; ++e) {
        int count = DesignCount[e];
        int cap = DesignCapacity[e];
        if (cap != 0 && cap >= count && cap <= count + 10) continue;
        grow_table(Tervek[e], DesignCapacity[e], count + 10);
    }
    // The designer lists are sized with the table of the empire in use, which a scenario
    // (or the console) may switch after the lists were made for another one.
    if (empire_in_range(EN) && designer_list_capacity != DesignCapacity[EN]) {
        for (auto& list : DesignerLists) {
            int list_cap = designer_list_capacity;
            grow_table(list, list_cap, DesignCapacity[EN]);
        }
        designer_list_capacity = DesignCapacity[EN];
    }
}

// Reuses the lowest freed slot, so a full table can still give one out, and otherwise appends. The
// type is not set here: a reused slot still reads as free, and the caller must store a type before
// asking for another design or it gets the same number again.
int new_design(int owner, int first_owner, int limit)
{
    game_log("Terv new  Tulaj: %d,EredetiTulaj: %d", owner, first_owner);
    if (!empire_in_range(owner)) return 0;
    int slot = 0;
    for (int i = 1; i <= DesignCount[owner] && Tervek[owner]; ++i) {
        if (Tervek[owner][i].tTipus < 0) {
            slot = i;
            break;
        }
    }
    if (slot == 0 && DesignCount[owner] >= std::min(limit, MAX_DESIGNS)) {
        game_log("Design of %d not made: its table holds %d designs", owner, DesignCount[owner]);
        return 0;
    }
    if (slot == 0) {
        slot = ++DesignCount[owner];
        grow_design_arrays();
    }
    TervTipus& d = Tervek[owner][slot];
    d.tNev[0] = 0;
    clear_design(owner, slot);
    d.tLathato = 1;
    d.tEredetiTulaj = static_cast<int16_t>(first_owner > 0 ? first_owner : PlayerFaj[owner]);
    return slot;
}

// Resets the flags, upgrade target, story id and slots but leaves the name, tTipus, tAlap and
// price as they were; new_design empties the name itself.
void clear_design(int owner, int design)
{
    game_log("Terv clear  Tulaj: %d,HanyasTerv: %d", owner, design);
    TervTipus* d = design_record(owner, design);
    if (!d) return;
    d->tLathato = 1;
    d->tNemLehetModositani = 0;
    d->tEltuntetniHaNincs = 0;
    d->tUpgradeMire = 0;
    d->tKamuDarab = 0;
    d->tKamuKills = 0;
    d->tKamuBeadasiEv = d->tKamuBeadasiHonap = d->tKamuBeadasiNap = 0;
    std::memset(d->tPodTalalmany, 0, sizeof d->tPodTalalmany);
    std::memset(d->tPodDarab, 0, sizeof d->tPodDarab);
    d->tStoryId = 0;
}

// Drops the part left behind in a slot with a count of 0. compare_designs looks at part and count
// alike, so a leftover part would make two otherwise equal designs differ.
void clear_unavailable_design_slots(int owner, int design)
{
    TervTipus* d = design_record(owner, design);
    if (!d) return;
    for (int i = 1; i <= DESIGN_SLOTS; ++i)
        if (d->tPodDarab[i] == 0) d->tPodTalalmany[i] = 0;
}

// With a fleet given, removes the design's ships and units from that fleet alone and leaves the
// design in place, whatever free_slot says. With fleet 0 it covers all the owner's units, the
// space bases and the queued production, and then frees the slot if asked.
void delete_design(int owner, int design, int fleet, bool free_slot)
{
    game_log("Terv delete  Tulaj: %d,HanyasTerv: %d,Flotta: %d,KellTervTorles: %d", owner, design, fleet,
             free_slot ? 1 : 0);
    if (design < 1 || !design_in_table(owner, design)) return;
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj != owner) continue;
        if ((fleet == 0 || s.fleet == fleet) && of_design(owner, s.design, design)) remove_ship_entry(i);
    }
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE || place_owner(u.place) != owner) continue;
        if ((fleet == 0 || u.place == fleet) && of_design(owner, u.kTerv, design))
            TankDelete(u.place, u.kTerv, u.count);
    }
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f)) continue;
        const FleetRecord& r = Flottak[f];
        if (r.fShips == 0 && r.fGroundUnits == 0 && !(r.display_flags & (fWormhole | fMeteor))) remove_fleet_units(f);
    }
    if (fleet != 0) return;
    // The space bases count among the design's units (a sale pays for them): they go too,
    // and none is left naming a slot that a later design takes.
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        BolygoTipus& pl = Bolygok[p];
        if (pl.pTulaj != owner) continue;
        int16_t* first = pl.pSpBase + 1;
        // Bases 4, 7, 4 with design 4 deleted become 7 followed by zeros, and the count drops from
        // 3 to 1. The clamp keeps a bad count inside the array.
        int16_t* kept = std::remove_if(first, first + std::clamp(pl.pSpBaseHany, 0, MAX_SPACE_BASES),
                                       [&](int16_t d) { return of_design(owner, d, design); });
        std::fill(kept, first + MAX_SPACE_BASES, int16_t{0});
        pl.pSpBaseHany = static_cast<int32_t>(kept - first);
    }
    remove_design_from_queues(owner, design);
    if (free_slot) {
        Tervek[owner][design].tTipus = DESIGN_FREE_SLOT;
        // An idle designer drops it from its list; one that is editing or asking rebuilds its
        // list when it is done.
        if (owner == EN && designer_idle()) collect_local_designs();
    }
}

// One of the numbers may be 0 or below to load or store the scratch design. Two such numbers name
// the same record, so there is nothing to copy.
void copy_design(int owner, int from, int to)
{
    if (from <= 0 && to <= 0) return;
    TervTipus* src = design_record(owner, from);
    TervTipus* dst = design_record(owner, to);
    if (src && dst) std::memcpy(static_cast<void*>(dst), src, sizeof(TervTipus));
}

void store_design(int owner, const TervTipus& record, int design)
{
    TervTipus* dst = design_record(owner, design);
    if (dst) std::memcpy(static_cast<void*>(dst), &record, sizeof(TervTipus));
}

// Name, price, flags and story id do not count towards equality. Slots run from 1, and the cap
// keeps an oversized tHanyPod inside the arrays.
bool compare_designs(const TervTipus& a, const TervTipus& b)
{
    if (a.tTipus != b.tTipus || a.tEredetiTulaj != b.tEredetiTulaj || a.tAlap != b.tAlap ||
        a.tAlapTalalmany != b.tAlapTalalmany || a.tHanyPod != b.tHanyPod)
        return false;
    int slots = a.tHanyPod < DESIGN_SLOTS ? a.tHanyPod : DESIGN_SLOTS;
    for (int i = 1; i <= slots; ++i)
        if (a.tPodTalalmany[i] != b.tPodTalalmany[i] || a.tPodDarab[i] != b.tPodDarab[i]) return false;
    return true;
}

bool compare_design_with_slot(int owner, int design, const TervTipus& record)
{
    const TervTipus* d = design_record(owner, design);
    return d && compare_designs(*d, record);
}

bool compare_design_slots(int owner, int a, int b)
{
    if (a <= 0 && b <= 0) return false;
    const TervTipus* x = design_record(owner, a);
    const TervTipus* y = design_record(owner, b);
    return x && y && compare_designs(*x, *y);
}

namespace {

// Visits the owner's counted items of the design: (item's own design, count).
template <class Visit>
void visit_design_units(int owner, int fleet, int design, Visit visit)
{
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj != owner) continue;
        if ((fleet == 0 || s.fleet == fleet) && of_design(owner, s.design, design)) visit(s.design, 1);
    }
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE || place_owner(u.place) != owner) continue;
        if ((fleet == 0 || u.place == fleet) && of_design(owner, u.kTerv, design)) visit(u.kTerv, u.count);
    }
    if (fleet != 0) return;
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        const BolygoTipus& pl = Bolygok[p];
        if (pl.pTulaj != owner) continue;
        int bases = pl.pSpBaseHany < 10 ? pl.pSpBaseHany : 10;
        for (int k = 1; k <= bases; ++k)
            if (of_design(owner, pl.pSpBase[k], design)) visit(pl.pSpBase[k], 1);
    }
}

} // namespace

int count_design_units(int owner, int fleet, int design)
{
    int n = 0;
    visit_design_units(owner, fleet, design, [&](int, int count) { n += count; });
    return n;
}

// Prices each item by the design it has now: two ships of design 3 at 400, under upgrade to design
// 7, add 800 to the total for 7, whatever design 7 costs. The product is taken in 64 bits so that
// it cannot overflow.
int64_t total_design_unit_cost(int owner, int fleet, int design)
{
    int64_t sum = 0;
    visit_design_units(owner, fleet, design, [&](int own, int count) {
        if (design_in_table(owner, own)) sum += int64_t(Tervek[owner][own].tAr) * count;
    });
    return sum;
}

// The price divided by this gives the build time. A negative result marks story designs 1701 to
// 2999 outside the listed exceptions, and design_build_time turns it into 0. The 0.5 makes the
// time twice the price.
float design_build_divisor(int owner, int design)
{
    const TervTipus* d = design_record(owner, design);
    if (!d) return 2.0f;
    if (d->tStoryId >= 1701 && d->tStoryId <= 2999 && d->tStoryId != 2300 && d->tStoryId != 2301 &&
        d->tStoryId != 2310 && !(d->tStoryId >= 2340 && d->tStoryId <= 2359))
        return -1.0f;
    if (StoryAdat.DestroyerBuildFlag && d->tAlap == 5 && d->tEredetiTulaj == EN) return 0.5f;
    return d->tVadasz ? 10.0f : 2.0f;
}

// A price of 1505 gives 752 at the usual divisor of 2 and 150 with tVadasz set, since the fraction
// is cut off.
int design_build_time(int owner, int design)
{
    const TervTipus* d = design_record(owner, design);
    float divisor = design_build_divisor(owner, design);
    if (!d || divisor < 0) return 0;
    return static_cast<int>(static_cast<float>(d->tAr) / divisor);
}

int32_t get_design_derived_value(const TervTipus& record)
{
    return record.tStoryId == 0 ? 0 : get_story_design_color(record.tStoryId);
}

// The design counts, then each empire's table 0 to its count; the tables are grown to the
// counts first.
bool serialise_designs(int mode)
{
    // The counts go through a local copy: on loading, DesignCount changes only after the tables
    // have been read, so a load that fails leaves the present designs untouched.
    int32_t counts[19];
    for (int e = 0; e < 19; ++e) counts[e] = DesignCount[e];
    if (!serialise_value(counts, mode)) return false;
    if (mode == LOAD_MODE) {
        int64_t total = 0;
        for (int e = 1; e <= MAX_EMPIRES; ++e) {
            if (stream_limit_outside("design count", counts[e], 0, MAX_DESIGNS)) return false;
            total += static_cast<int64_t>(counts[e] + 1) * static_cast<int64_t>(sizeof(TervTipus));
        }
        // Checked before the buffers are allocated, as a damaged count could ask for far more
        // memory than the stream can fill. An empire with 99 designs needs 100 records of 132
        // bytes, 13200 bytes, because record 0 is stored too.
        if (total > static_cast<int64_t>(stream_bytes_left())) {
            fail_stream("designs larger than the rest of the stream");
            return false;
        }
    } else {
        grow_design_arrays();
    }
    std::vector<TervTipus> tables[19];
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        std::vector<TervTipus>& table = tables[e];
        table.resize(static_cast<size_t>(counts[e]) + 1);
        if (mode != LOAD_MODE) std::memcpy(table.data(), Tervek[e], table.size() * sizeof(TervTipus));
        if (!serialise_block(table.data(), static_cast<int>(table.size() * sizeof(TervTipus)), mode)) return false;
    }
    if (mode != LOAD_MODE) return true;
    for (int e = 0; e < 19; ++e) DesignCount[e] = counts[e];
    grow_design_arrays();
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        std::memcpy(Tervek[e], tables[e].data(), tables[e].size() * sizeof(TervTipus));
    return true;
}
