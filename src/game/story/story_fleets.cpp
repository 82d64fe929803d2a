// Story fleets beyond their creation: made at or near a planet, garrisons of story planets,
// ships of story designs changing hands, and the flags and orders the scripts steer them by.
#include "story/story_world.h"
#include "story/story.h"

#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/units.h"
#include "base/routines.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

// Creates story fleets at or near planets, gives story planets their garrisons, moves units of a
// story design to another empire, and sets the flags and move orders of fleets that scripts name
// by story id. A request first turns its id into an index, where 0 means nothing was found, and
// then works directly on the shared fleet, ship and unit tables. Much of the outcome is reported
// through the global StoryErrorFlag, so a caller has to read it before the next story call
// overwrites it. Random draws come from stream 5, and their number and order are part of the
// behaviour.
int32_t TakeOverSourceFleet = 0;

namespace {

// Accepts a speed as a fraction or as a percentage: 0.5 gives 50 and 1 gives 100, while 30 stays
// 30. Anything just above 1 already counts as a percentage, so 1.5 stays 1.5.
float fleet_speed_percent(float speed) { return speed > 1 ? speed : speed * 100; }

// For 0 the second branch gives 0 whatever fleet_in_use says, and a raw index whose fleet is not
// in use gives 0 too, so callers need just one test.
int fleet_by_story_or_raw(int32_t id) // above 0 story id, 0 none, below 0 raw index
{
    if (id > 0) return st_fSearch(id, 0);
    return fleet_in_use(-id) ? -id : 0;
}

} // namespace

void create_story_fleet_at_planet(const char* name, int owner, int32_t id, int32_t planet_id, int32_t return_planet_id,
                                  float speed)
{
    // PendingAutoAddShip holds a single id, so the work still waiting under the old id must run
    // before the next line replaces it.
    run_pending_auto_add_ship();
    PendingAutoAddShip = id;
    int p = st_bSearch(planet_id, 0);
    if (!story_planet_ok(p)) {
        StoryErrorFlag = 1;
        return;
    }
    // With the same non-positive id for both planets the first result is reused, so the fleet
    // retreats to the very planet it starts from, whatever a second search would return.
    int back =
        planet_id <= 0 && return_planet_id <= 0 && planet_id == return_planet_id ? p : st_bSearch(return_planet_id, 0);
    int f = create_fleet(name, owner, id, Bolygok[p].px, Bolygok[p].py, fleet_speed_percent(speed));
    if (f) {
        fill_story_fleet_from_templates(f, id);
        Flottak[f].fHovaVonulVissza = static_cast<int16_t>(back);
    }
    StoryErrorFlag = f ? 0 : 1;
}

// Picks a point by polar coordinates around the planet: distance 100 at angle 90 lands about 100
// further along y with x nearly unchanged. Both numbers are drawn before the planet is checked, so
// the random stream advances equally when the planet is missing.
void create_story_fleet_near_planet(const char* name, int owner, int32_t id, int32_t planet_id, int lo, int hi,
                                    float speed)
{
    int distance = RANDOM_RANGE_LOGGED(5, lo, hi), angle = RANDOM_RANGE_LOGGED(5, 0, 359);
    int p = st_bSearch(planet_id, 0);
    if (!story_planet_ok(p)) return;
    double r = angle * 3.141592 / 180;
    int x = static_cast<int>(Bolygok[p].px + det_cos(r) * distance);
    int y = static_cast<int>(Bolygok[p].py + det_sin(r) * distance);
    create_story_fleet_at(name, owner, id, x, y, speed);
}

void place_story_units(int32_t planet_id)
{
    int p = st_bSearch(planet_id, 0);
    if (!story_planet_ok(p)) return;
    // The difficulty picks the row of e.db below, so 1 to 4 must map to rows 0 to 3; any other
    // value would read outside them.
    if (Nehezseg < 1 || Nehezseg > 4) {
        story_operation_failed("Nehezseg>=1 && Nehezseg<=4");
        return;
    }
    for (int i = 0; i < StoryFlottaDataMut; ++i) {
        const StoryFlottaEntry& e = StoryFlottaData[i];
        // Garrison rows carry the negated planet id as key: planet 4031 takes the rows keyed
        // -4031. Condition 0 applies unconditionally, any other needs that story to be active.
        if (e.key != -planet_id || (e.condition != 0 && !is_story_active(e.condition, false))) continue;
        // A design below 1 is a negated slot number, so -3 means slot 3, and 0 gives slot 0, which
        // the test below drops. Positive designs are first given to the planet's owner.
        int slot = e.design < 1 ? -e.design : give_story_design(Bolygok[p].pTulaj, e.design, 1);
        // A garrison does not grow with the player: always the level-2 column.
        int count = e.db[Nehezseg - 1][1];
        if (slot >= 1 && count > 0) TankNew(-p, slot, count);
    }
}

int find_fleet_with_design(int owner, int design)
{
    // Up to 40 the number is already a slot in the owner's design list; above that it is a story
    // design code and is translated into the owner's slot.
    if (design > 40) design = find_story_design(owner, design);
    if (design < 1) return 0;
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        // The search follows the order of ShipList, so the result is not necessarily the lowest
        // fleet index.
        if (s.design == design && fleet_in_use(s.fleet) && Flottak[s.fleet].fTulaj == owner) return s.fleet;
    }
    return 0;
}

bool empire_has_colony_ship(int empire)
{
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj != empire) continue;
        const TervTipus* t = design_record(empire, s.design);
        if (t && t->tKolonizalo) return true;
    }
    return false;
}

// Moves ships and ground units whose design code divided by 10 equals the group: group 243 covers
// codes 2430 to 2439. Everything taken ends in one new fleet of the new owner. Returns that fleet,
// or 0 when nothing matched or it could not be created.
int take_over_design_units(int group, int new_owner)
{
    int target = 0;
    auto target_at = [&](int source) {
        // The fleet is created only at the first match and put where that source fleet stands, so
        // a call without matches leaves no empty fleet behind. Later sources join it there,
        // however far away they were.
        if (!target) {
            target = create_story_fleet("", new_owner, 0, 0, -1, 0);
            if (target) Flottak[target].fX = Flottak[source].fX, Flottak[target].fY = Flottak[source].fY;
        }
        return target;
    };
    // The group of a story design: its code / 10. Ordinary designs (code 0) belong to no group.
    auto code_of = [&](int owner, int design) {
        const TervTipus* d = design_record(owner, design);
        return d && d->tStoryId > 0 && d->tStoryId / 10 == group ? d->tStoryId : 0;
    };
    for (int i = 1; i <= ShipCount; ++i) {
        // A copy, not a reference, because the entry is removed below while its fleet is still
        // needed.
        const ShipEntry s = ShipList[i];
        // The owner test also passes over the entries this loop has just added to the target
        // fleet, since they belong to the new owner.
        if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj == new_owner) continue;
        int code = code_of(Flottak[s.fleet].fTulaj, s.design);
        if (!code || !target_at(s.fleet)) continue;
        remove_ship_entry(i);
        add_ship_entry(target, give_story_design(new_owner, code, 3));
        // Holds the source of the last ship taken; ground units do not change it. It is not
        // cleared here, so only the returned fleet tells whether this call moved anything.
        TakeOverSourceFleet = s.fleet;
    }
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry u = Tankok[i];
        // Places of 0 or below are not fleets (garrisons are stored under the negated planet
        // index), so units on planets stay with their owner.
        if (u.kTerv == ENTRY_FREE || u.place <= 0 || u.place == target || !fleet_in_use(u.place) ||
            Flottak[u.place].fTulaj == new_owner)
            continue;
        int code = code_of(Flottak[u.place].fTulaj, u.kTerv);
        if (!code || !target_at(u.place)) continue;
        TankDelete(u.place, u.kTerv, u.count);
        TankNew(target, give_story_design(new_owner, code, 3), u.count);
    }
    if (target) recount_fleet_totals();
    return target;
}

int total_own_ship_attack()
{
    int sum = 0;
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.design == ENTRY_FREE || !fleet_in_use(s.fleet) || Flottak[s.fleet].fTulaj != story_empire()) continue;
        if (const TervTipus* d = design_record(story_empire(), s.design)) sum += d->tEro;
    }
    return sum;
}

// Counts up from the highest id in use: with none the result is 10101, with 10101 and 10105 it is
// 10106. Gaps are not filled again.
int next_empire9_story_fleet_id()
{
    int highest = 10100;
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == 9 && Flottak[f].fAzonosito > 10100 && Flottak[f].fAzonosito < 11000)
            highest = std::max(highest, static_cast<int>(Flottak[f].fAzonosito));
    return highest + 1;
}

// ---- convoys held for the player -----------------------------------------------------------------

namespace {
// One mask for both directions, so that release_convoy clears exactly the bits hold_convoy set.
constexpr uint8_t HELD_CONVOY_FLAGS = fBarat | fNeveLatszik | fMindigLathato;
}

int nearest_visible_convoy(int& distance)
{
    int best = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        const FleetRecord& r = Flottak[f];
        if (!fleet_in_use(f) || r.fTulaj != 9 || r.fAzonosito < 10000 || r.fAzonosito > 11000 || (r.flags & fHidden))
            continue;
        int d = fleet_distance_to_empire_planets(f, -1);
        // The first candidate is taken whatever the caller left in distance, which is therefore
        // meaningful only when the result is not 0. On a tie the lower index stays.
        if (!best || d < distance) best = f, distance = d;
    }
    return best;
}

// Parks a convoy under a story id. Its own id goes into story value id and its target into id + 1,
// so both values must stay untouched until release_convoy. Saving comes first because the new id
// and the empty order overwrite the originals.
void hold_convoy(int fleet, int32_t id)
{
    FleetRecord& r = Flottak[fleet];
    set_story_value(id, r.fAzonosito);
    set_story_value(id + 1, static_cast<int>(r.fCelX));
    r.fAzonosito = static_cast<int16_t>(id);
    r.display_flags |= HELD_CONVOY_FLAGS;
    order_fleet_move(fleet, 0, 0, 0, 0);
}

int release_convoy(int32_t id, int search_mode)
{
    const int f = st_fSearch(id, search_mode);
    if (!f) return 0;
    FleetRecord& r = Flottak[f];
    r.fAzonosito = static_cast<int16_t>(st_vGet(id));
    r.display_flags &= static_cast<uint8_t>(~HELD_CONVOY_FLAGS);
    // The saved target is used as a planet number, so a convoy can resume its trip only if it was
    // heading for a planet when held.
    order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(st_vGet(id + 1)), 0);
    return f;
}

// ---- flags and orders ---------------------------------------------------------------------------

int clear_fleet_story_id(int32_t id)
{
    int f = st_fSearch(id, 0);
    if (f) Flottak[f].fAzonosito = 0;
    return f;
}

namespace {

// The fleet, with StoryErrorFlag telling whether it was found.
FleetRecord* flagged_fleet(int fleet)
{
    StoryErrorFlag = fleet ? 0 : 1;
    return fleet ? &Flottak[fleet] : nullptr;
}

void set_bit(uint8_t& byte, uint8_t bit, bool on) { byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit); }

} // namespace

// Marks the fleet as disappearing and sends it towards an edge of a square reaching 300 from the
// origin. One coordinate always has size 300, the other a random size up to 300.
bool set_fleet_wandering(int32_t id)
{
    int f = story_fleet_raw(id);
    FleetRecord* F = flagged_fleet(f);
    if (!F) return false;
    // A fleet already on its way out keeps its target.
    if ((F->flags & fEltunes) && F->fMozgasTipus != 0) return true;
    F->flags |= fEltunes;
    int b = RANDOM_RANGE_LOGGED(5, 0, 1), c = RANDOM_RANGE_LOGGED(5, -300, 300), s = RANDOM_RANGE_LOGGED(5, 0, 1);
    int e = 600 * b - 300;
    // The swap decides which axis gets the 300. With b 0, c 120 and s 1, e becomes 120 and c -300;
    // below, only their sizes count, the signs come from the fleet's position.
    if (s == 1) std::swap(e, c);
    int sx = 0, sy = 0, n = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == story_empire() && planet_known(p)) {
            sx = static_cast<int>(static_cast<float>(sx) + Bolygok[p].px);
            sy = static_cast<int>(static_cast<float>(sy) + Bolygok[p].py);
            ++n;
        }
    // Without a known planet of the player the centre falls back to 0, 0, which also avoids
    // dividing by zero.
    int cx = n ? sx / n : 0, cy = n ? sy / n : 0;
    // Away from the player's planets: to the side of the map they are not on.
    float tx = static_cast<float>(cx) - F->fX < 50 ? static_cast<float>(std::abs(e)) : static_cast<float>(-std::abs(e));
    // With the centre 80 above the fleet's y the result is negative, with 30 above it is positive:
    // the sign turns at a difference of 50, not at 0.
    float ty = static_cast<float>(cy) - F->fY < 50 ? static_cast<float>(std::abs(c)) : static_cast<float>(-std::abs(c));
    order_fleet_move(f, MOVE_GO, TARGET_POINT, tx, ty);
    return true;
}

void set_fleet_always_visible(int32_t id)
{
    if (FleetRecord* F = flagged_fleet(st_fSearch(id, 0))) F->display_flags |= fMindigLathato;
}

void clear_fleet_always_visible(int32_t id)
{
    if (FleetRecord* F = flagged_fleet(story_fleet_raw(id))) set_bit(F->display_flags, fMindigLathato, false);
}

// Sets the mark without giving an order. A fleet that is already moving then keeps its course, as
// set_fleet_wandering leaves marked moving fleets alone.
void set_fleet_disappearing(int32_t id)
{
    if (FleetRecord* F = flagged_fleet(story_fleet_raw(id))) F->flags |= fEltunes;
}

void set_fleet_blinking(int32_t id, int on)
{
    // Only the lowest bit of the argument counts: 1 and 3 switch on, 0 and 2 switch off.
    if (FleetRecord* F = flagged_fleet(story_fleet_raw(id))) set_bit(F->special_flags, fVillogas, on & 1);
}

void set_fleet_report_on_discovery(int32_t id, int on)
{
    if (FleetRecord* F = flagged_fleet(story_fleet_raw(id)))
        set_bit(F->special_flags, fKellSzolniFelfedezeskor, on & 1);
}

void set_fleet_friendly(int32_t id, int on)
{
    if (FleetRecord* F = flagged_fleet(story_fleet_raw(id))) set_bit(F->display_flags, fBarat, on & 1);
}

// A fleet that is not found also gives false; StoryErrorFlag tells the two cases apart.
bool is_fleet_idle(int32_t id)
{
    FleetRecord* F = flagged_fleet(fleet_by_story_or_raw(id));
    return F && F->fMozgasTipus == 0;
}

bool move_story_fleet_to_point(int32_t id, int32_t planet_id)
{
    int f = fleet_by_story_or_raw(id);
    int p = f ? st_bSearch(planet_id, 0) : 0;
    StoryErrorFlag = f && story_planet_ok(p) ? 0 : 1;
    if (StoryErrorFlag) return false;
    // The target is the planet's position as a plain point, not the planet itself, so the order
    // carries no planet number.
    order_fleet_move(f, MOVE_GO, TARGET_POINT, Bolygok[p].px, Bolygok[p].py);
    return true;
}

void move_story_fleet_to_fleet(int32_t id, int32_t target_id)
{
    int f = st_fSearch(id, 0);
    int t = f ? st_fSearch(target_id, 0) : 0;
    StoryErrorFlag = f && t ? 0 : 1;
    // The order stores the index of the target fleet, not its story id.
    if (!StoryErrorFlag) order_fleet_move(f, MOVE_GO, TARGET_FLEET, static_cast<float>(t), 0);
}

// Only the fleet at i must carry the id; its partner needs the same owner, no movement and a
// distance value below 10. Partners are sought only at higher indexes.
void merge_colocated_story_fleets(int32_t id)
{
    for (int i = 1; i <= FleetCount; ++i) {
        if (!fleet_in_use(i) || Flottak[i].fMozgasTipus != 0 || Flottak[i].fAzonosito != id) continue;
        for (int j = i + 1; j <= FleetCount; ++j) {
            const FleetRecord& J = Flottak[j];
            if (!fleet_in_use(j) || J.fTulaj != Flottak[i].fTulaj || J.fMozgasTipus != 0) continue;
            if (story_difference_distance2(J.fX, J.fY, Flottak[i].fX, Flottak[i].fY) >= 10) continue;
            merge_fleets(j, i);
            // At most one merge for each i: the merge changes the fleet table, so the inner search
            // does not go on with the pair it has just used.
            break;
        }
    }
}

void story_empty_hook_a(int) {}
void story_empty_hook_b(int) {}
