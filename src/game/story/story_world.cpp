// What stories do to the galaxy: the searches and picks, story fleets and their orders, story
// planets, relations and technology, game infos, and the story spy missions and chances.
#include "story/story_world.h"
#include "story/story.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/buildings.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "groundbattle/grwar.h"
#include "info/messages.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/strtab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Above 0 while a story block runs. A failed check or an empty planet search then ends the story
// instead of just being logged.
int32_t StoryBlockDepth = 0;
int32_t LastNearestPlanet = 0;
// Planet, distance, angle and point of the last fleet placed by create_story_fleet. After mode 4
// the planet field holds a fleet index instead.
StoryFleetPlacementRecord StoryFleetPlacement = {};
// Id of the last created story fleet that has had no units yet, 0 when nothing is owed. The next
// create_story_fleet gives such a fleet one ship first.
int32_t PendingAutoAddShip = 0;
// Key of the fleet last filled from the template table. Later unit and tank orders for that id are
// ignored until another fill clears or replaces it.
int32_t StoryTemplateFillKey = 0;
// The first two choose the spy whose skills spy_skill reads, so set them before a chance is
// computed. StoryCaughtSpy is the slot found by try_counter_intelligence, 0 for none.
int32_t StorySpyEmpire = 0, StorySpyIndex = 0, StoryCaughtSpy = 0;

// Planets count from 1, which leaves 0 free to mean "not found" in the searches.
bool story_planet_ok(int p) { return p >= 1 && p <= HanyBolygo; }
bool story_empire_ok(int e) { return e >= 1 && e <= 18; }

// A failed check of a story operation: inside a block it ends the story, elsewhere it is
// only logged (the caller gets nothing).
void story_operation_failed(const char* expression)
{
    if (StoryBlockDepth > 0) story_check_failed("story", __LINE__, expression);
    story_error("check failed outside a story: %s", expression);
}

// Cuts each coordinate to a whole number before subtracting, while story_difference_distance2
// subtracts first. For 10.1 and 9.9 this one sees a step of 1 and the other 0, so swapping them
// can change results.
int story_distance2(float x1, float y1, float x2, float y2)
{
    int dx = static_cast<int>(x1) - static_cast<int>(x2), dy = static_cast<int>(y1) - static_cast<int>(y2);
    return dx * dx + dy * dy;
}

int story_difference_distance2(float x1, float y1, float x2, float y2)
{
    int dx = static_cast<int>(x1 - x2), dy = static_cast<int>(y1 - y2);
    return dx * dx + dy * dy;
}

// Planet ids of the operations that take 0 or below as minus a raw planet number.
int story_raw_or_story_planet(int32_t id)
{
    if (id > 0) return st_bSearch(id, 0);
    return story_planet_ok(-id) ? -id : 0;
}

int story_fleet_raw(int32_t id) // above 0 story id, 0 random own, below 0 raw index
{
    if (id >= 0) return st_fSearch(id, 0);
    return fleet_in_use(-id) ? -id : 0;
}

// The planet's radar reach for its owner (the radar level's distance).
float story_planet_radar_distance(int p)
{
    int owner = Bolygok[p].pTulaj;
    if (!story_empire_ok(owner)) return 0;
    // Levels above 7 count as 7, which keeps the lookup within the first eight factors.
    int level = Bolygok[p].pRadarRange > 7 ? 7 : Bolygok[p].pRadarRange;
    return EmpireTechFactors[owner].f[level];
}

// The angle is in degrees and both results are cut to whole numbers: from (100, 100), distance 20
// at angle 45 gives (114, 114).
void story_angle_point(int px, int py, int distance, int angle, int& x, int& y)
{
    double r = angle * 3.141592 / 180;
    x = static_cast<int>(px + det_cos(r) * distance);
    y = static_cast<int>(py + det_sin(r) * distance);
}

// Picks evenly without knowing the number of candidates beforehand: the nth one replaces the
// choice with chance 1/n. Of three, the first survives with 1 * 1/2 * 2/3 = 1/3.
void StoryEvenPick::offer(int candidate)
{
    ++n;
    if (random_range(5, 1, n) == 1) choice = candidate;
}

int story_empire()
{
    if (!multiplayer_game) return EN;
    // Every machine must mean the same empire: the first human player's.
    for (int e = 1; e <= 8; ++e)
        if (human_player_empire(e)) return e;
    return EN;
}

// ---- searches ---------------------------------------------------------------------------------

bool planet_known(int planet)
{
    // A pFelderites value below 0 means the story empire does not know the planet. The random and
    // nearest searches skip such planets, even those it owns.
    return story_planet_ok(planet) && story_empire_ok(story_empire()) &&
           Bolygok[planet].pFelderites[story_empire()] >= 0;
}

// A positive id finds the first fleet carrying it. A negative id picks a random fleet of empire
// -id, and 0 stands for the story empire. Mode 1 keeps a failure out of the log; the result is 0
// either way.
int st_fSearch(int32_t id, int mode)
{
    if (id == 0) id = -story_empire();
    if (id > 0) {
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fAzonosito == id) return f;
    } else {
        int n = 0;
        for (int f = 1; f <= FleetCount; ++f) n += fleet_in_use(f) && Flottak[f].fTulaj == -id;
        // Rolls which match to take, then counts down to it: with n = 3 and c = 2 the second
        // matching fleet is returned. With no match the loop finds nothing and falls through to
        // the failure below.
        int c = RANDOM_RANGE_LOGGED(5, 1, n);
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == -id && --c == 0) return f;
    }
    if (mode != 1) story_error("fSearch(%d) failed", id);
    return 0;
}

// A positive id is looked up in the story id table; otherwise a random known planet of owner -id
// is picked. Unlike in st_fSearch, 0 here means unowned planets, not the story empire.
int st_bSearch(int32_t id, int mode)
{
    if (id > 0) {
        for (int i = 1; i <= PlanetStoryIdTable.count; ++i)
            if (PlanetStoryIdTable.entries[i].id == id) return PlanetStoryIdTable.entries[i].planet;
        if (mode != 1) story_error("bSearch(%d) failed", id);
        return 0;
    }
    int owner = -id, count = 0;
    for (int p = 1; p <= HanyBolygo; ++p) count += Bolygok[p].pTulaj == owner && planet_known(p);
    if (count == 0 && mode != 1) {
        if (id == 0 && StoryBlockDepth > 0)
            story_check_failed("story", __LINE__, "!(k==0 && (BolygoAzonosito==0) && (deb!=TEST))");
        story_error("bSearch(%d) failed in %d", id, current_story_number);
        // A story that went on with planet 0 would act on the planet template: it ends here.
        if (StoryBlockDepth > 0) throw CStoryWinException{current_story_number};
    }
    // Reached with no match in mode 1 or outside a block; leaving here avoids a roll over an empty
    // range.
    if (count == 0) return 0;
    int c = RANDOM_RANGE_LOGGED(mode == 2 ? 2 : 5, 1, count);
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == owner && planet_known(p) && --c == 0) return p;
    return 0;
}

bool planet_has_no_story_id(int planet)
{
    // Entries freed by remove_planet_story_id stay in the table with id 0, so they must not count
    // as a story id.
    for (int i = 1; i <= PlanetStoryIdTable.count; ++i)
        if (PlanetStoryIdTable.entries[i].id != 0 && PlanetStoryIdTable.entries[i].planet == planet) return false;
    return true;
}

// Owner -1 accepts every owner and 0 means unowned planets. Returns 0 when no known planet fits.
int st_bGetNearest(int x, int y, int owner)
{
    game_log("st_bGetNearest(%d, %d, %d)", x, y, owner);
    int best = 0, best_distance = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if ((owner != -1 && Bolygok[p].pTulaj != owner) || !planet_known(p)) continue;
        int d = story_difference_distance2(Bolygok[p].px, Bolygok[p].py, static_cast<float>(x), static_cast<float>(y));
        // A best of 0 means nothing is taken yet, so the first match is accepted at any distance.
        // On a tie the lower planet number stays.
        if (best && d >= best_distance) continue;
        best = p;
        best_distance = d;
        game_log("taking %d (dist %d, coord %d:%d)", p, d, static_cast<int>(Bolygok[p].px),
                 static_cast<int>(Bolygok[p].py));
    }
    return best;
}

// Here owner 0 accepts every owner, unlike in st_bGetNearest, where that is -1.
int st_fGetNearest(int x, int y, int owner)
{
    game_log("st_fGetNearest(%d, %d, %d)", x, y, owner);
    int best = 0, best_distance = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f) || (owner != 0 && Flottak[f].fTulaj != owner)) continue;
        int d = story_difference_distance2(Flottak[f].fX, Flottak[f].fY, static_cast<float>(x), static_cast<float>(y));
        if (best && d >= best_distance) {
            game_log("not taking %d (dist %d)", f, d);
            continue;
        }
        best = f;
        best_distance = d;
        game_log("taking %d (dist %d, coord %d:%d)", f, d, static_cast<int>(Flottak[f].fX),
                 static_cast<int>(Flottak[f].fY));
    }
    return best;
}

// Bit 1 of flags checks the story empire's known planets and bit 2 its fleets, so 3 checks both.
bool is_point_in_own_radar_range(int x, int y, int flags)
{
    // The radar reach follows research made since the last galaxy step.
    update_empire_tech_factors();
    if (!story_empire_ok(story_empire())) return false;
    if (flags & 1)
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (Bolygok[p].pTulaj != story_empire() || !planet_known(p)) continue;
            // Compares squares to avoid a root. The test is strict, so a reach of 0 does not cover
            // even the planet's own point.
            float r = story_planet_radar_distance(p), dx = Bolygok[p].px - static_cast<float>(x),
                  dy = Bolygok[p].py - static_cast<float>(y);
            if (r * r > dx * dx + dy * dy) return true;
        }
    if (flags & 2)
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != story_empire()) continue;
            float dx = Flottak[f].fX - static_cast<float>(x), dy = Flottak[f].fY - static_cast<float>(y);
            if (Flottak[f].fRadar * Flottak[f].fRadar > dx * dx + dy * dy) return true;
        }
    return false;
}

// Empire -1 stands for the story empire. Planets the story empire does not know are left out, and
// 1000000 comes back when none remain.
int distance_to_empire_planets_from(float x, float y, int empire)
{
    if (empire == -1) empire = story_empire();
    int best = 1000000;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != empire || !planet_known(p)) continue;
        int d2 = story_distance2(Bolygok[p].px, Bolygok[p].py, x, y);
        // The root is cut to a whole number: a squared distance of 10 gives 3.
        best = std::min(best, static_cast<int>(std::sqrt(static_cast<float>(d2))));
    }
    return best;
}

// The given planet takes part in the search itself, so one that the empire owns and the story
// empire knows gives 0.
int distance_to_empire_planets(int planet, int empire)
{
    if (!story_planet_ok(planet)) return 1000000;
    if (empire == -1) empire = story_empire();
    int best = 1000000;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != empire || !planet_known(p)) continue;
        int d2 = story_difference_distance2(Bolygok[p].px, Bolygok[p].py, Bolygok[planet].px, Bolygok[planet].py);
        best = std::min(best, static_cast<int>(std::sqrt(static_cast<float>(d2))));
    }
    return best;
}

// ---- story fleets -----------------------------------------------------------------------------

int create_story_fleet(const char* name, int owner, int32_t id, float speed, int mode, int data)
{
    // Must come before the pending id is overwritten, or the previous fleet would lose its
    // automatic ship.
    run_pending_auto_add_ship();
    PendingAutoAddShip = id;
    // Starts from the last placement's planet, so mode 3, which chooses none, carries that planet
    // over into the new record.
    int planet = StoryFleetPlacement.planet, distance = 0, angle = 0, x = 0, y = 0;
    bool placed = true;
    // A negative mode is a raw planet number. The fleet appears at 0.7 to 1.5 times data from it,
    // with 20 used for data 0: data 25 gives distances 17 to 37.
    if (mode < 0) {
        planet = -mode;
        int d = data ? data : 20;
        distance = RANDOM_RANGE_LOGGED(5, static_cast<int>(0.7 * d), static_cast<int>(1.5 * d));
        angle = RANDOM_RANGE_LOGGED(5, 1, 360);
    } else if (mode == 1) {
        // Data packs two numbers: the distance in the low 16 bits and a planet in the high 16.
        // 458777 is 7 * 65536 + 25, so planet 7 and distance 25. A low part of 0 becomes 20, a
        // high part of 0 means a random planet.
        int d = data & 0xffff ? data & 0xffff : 20, given = (data >> 16) & 0xffff;
        // Looks for a point outside the story empire's radar. A given planet is used for the first
        // 99 attempts, then random own planets take over. If all 1000 fail, the last point is used
        // as it is.
        for (int attempt = 1; attempt <= 1000; ++attempt) {
            planet = given && attempt < 100 ? given : st_bSearch(-story_empire(), 0);
            float r = story_planet_ok(planet) ? story_planet_radar_distance(planet) : 0;
            // Counted from the edge of the planet's own radar: with reach 50 and d = 25 the
            // distance lies between 67 and 87. Other planets or fleets may still cover the point,
            // hence the check below.
            distance = RANDOM_RANGE_LOGGED(5, static_cast<int>(r + 0.7f * static_cast<float>(d)),
                                           static_cast<int>(r + 1.5f * static_cast<float>(d)));
            angle = RANDOM_RANGE_LOGGED(5, 1, 360);
            int px = story_planet_ok(planet) ? static_cast<int>(Bolygok[planet].px) : 0;
            int py = story_planet_ok(planet) ? static_cast<int>(Bolygok[planet].py) : 0;
            story_angle_point(px, py, distance, angle, x, y);
            if (!is_point_in_own_radar_range(x, y, 3)) break;
        }
    } else if (mode == 2) {
        // Distance and angle stay 0, so the fleet starts at the planet itself. Data 0 picks a
        // random planet of the owner that the story empire knows.
        planet = data ? data : st_bSearch(-owner, 0);
    } else if (mode == 3) {
        // A point on a circle of radius 350 around 0:0, tied to no planet.
        distance = 350;
        angle = RANDOM_RANGE_LOGGED(5, 0, 359);
        story_angle_point(0, 0, distance, angle, x, y);
    } else if (mode == 4) {
        if (!fleet_in_use(data)) {
            story_operation_failed("data!=0");
            return 0;
        }
        planet = data;
        x = static_cast<int>(Flottak[data].fX);
        y = static_cast<int>(Flottak[data].fY);
    } else {
        // Any other mode starts the fleet at 0:0 and leaves the last placement record untouched.
        placed = false;
    }
    // The other placing modes have set their point already; these two still need it worked out
    // from the planet.
    if (mode < 0 || mode == 2) {
        int px = story_planet_ok(planet) ? static_cast<int>(Bolygok[planet].px) : 0;
        int py = story_planet_ok(planet) ? static_cast<int>(Bolygok[planet].py) : 0;
        story_angle_point(px, py, distance, angle, x, y);
    }
    if (placed) StoryFleetPlacement = {planet, distance, angle, x, y};
    game_log("Uj flotta (%s): %d, %d", name, x, y);
    return create_story_fleet_at(name, owner, id, x, y, speed);
}

int create_story_fleet_at(const char* name, int owner, int32_t id, int x, int y, float speed)
{
    // A fleet belonging to nobody is accepted for id 1511 alone.
    if (owner == 0 && id != 1511) {
        story_operation_failed("Tulaj || FlottaAzonosito==1511");
        return 0;
    }
    // A speed of 1 or less is taken as a fraction of 100: 0.5 becomes 50 and 1 becomes 100, while
    // 2 stays 2.
    int f =
        create_fleet(name, owner, id, static_cast<float>(x), static_cast<float>(y), speed > 1 ? speed : speed * 100);
    if (f) fill_story_fleet_from_templates(f, id);
    return f;
}

void fill_story_fleet_from_templates(int fleet, int32_t key)
{
    // Cleared first, so that a fleet for which no template entry applies still accepts the story's
    // own unit orders.
    StoryTemplateFillKey = 0;
    if (Nehezseg < 1 || Nehezseg > 4) {
        story_operation_failed("Nehezseg>=1 && Nehezseg<=4");
        return;
    }
    if (!fleet_in_use(fleet) || key == 0) return;
    // The count tables have nine level columns; clamping keeps the index inside them.
    const int level = std::clamp(empire_level_by_planets(), 1, 9);
    bool used = false;
    for (int i = 0; i < StoryFlottaDataMut; ++i) {
        const StoryFlottaEntry& e = StoryFlottaData[i];
        // An entry with a condition counts only while that story is active, so the same key can
        // give different fleets at different times.
        if (e.key != key || (e.condition != 0 && !is_story_active(e.condition, false))) continue;
        // A design below 1 names a slot directly, so -3 is slot 3. A positive one is a story
        // design id, created for the owner if needed, with slot 3 as the fallback.
        int slot = e.design < 1 ? -e.design : give_story_design(Flottak[fleet].fTulaj, e.design, 3);
        // The row is the difficulty and the column the level, both from 1: difficulty 2 at level 5
        // reads db[1][4]. The negative fleet index addresses this very fleet rather than the first
        // one with the same story id.
        add_units_to_story_fleet(-fleet, slot, e.db[Nehezseg - 1][level - 1]);
        // Set even when the count is 0, so a matching entry that adds nothing still blocks the
        // story's later unit orders for this key.
        used = true;
    }
    if (used) StoryTemplateFillKey = key;
}

void run_pending_auto_add_ship()
{
    if (PendingAutoAddShip == 0) return;
    int32_t id = PendingAutoAddShip;
    story_error("Automatic AddShip : %d", id);
    // Without this, add_units_to_story_fleet would ignore the order if the id equalled the last
    // filled key.
    StoryTemplateFillKey = 0;
    add_units_to_story_fleet(id, 3, 1);
    PendingAutoAddShip = 0;
}

namespace {

void add_story_units(int fleet, int slot, int count, bool tanks_only)
{
    const TervTipus* d = design_record(Flottak[fleet].fTulaj, slot);
    if (!d || slot < 1 || count <= 0) return;
    // Designs of type 2 or with tVadasz set are added as one tank group with a count; the others
    // become separate ship entries, stopping at the first that cannot be added.
    if (tanks_only || d->tTipus == 2 || d->tVadasz) {
        TankNew(fleet, slot, count);
    } else {
        for (int i = 0; i < count; ++i)
            if (!add_ship_entry(fleet, slot)) break;
    }
    recount_fleet_totals();
}

} // namespace

// An id below 1 is minus a raw fleet index, a positive one a story id. StoryErrorFlag is 1 when no
// fleet is found and 0 after the order, but stays as it was when the order is skipped.
void add_units_to_story_fleet(int32_t id, int slot, int count)
{
    // A fleet just filled from its templates keeps their composition.
    if (id == StoryTemplateFillKey) return;
    PendingAutoAddShip = 0;
    int fleet = id < 1 ? (fleet_in_use(-id) ? -id : 0) : st_fSearch(id, 0);
    if (!fleet) {
        StoryErrorFlag = 1;
        return;
    }
    add_story_units(fleet, slot, count, false);
    StoryErrorFlag = 0;
}

// Unlike add_units_to_story_fleet this leaves PendingAutoAddShip set, so a fleet given nothing but
// tanks still receives its automatic ship later.
void add_tanks_to_story_fleet(int32_t id, int slot, int count)
{
    if (id == StoryTemplateFillKey) return;
    int fleet = id < 1 ? (fleet_in_use(-id) ? -id : 0) : st_fSearch(id, 0);
    if (!fleet) {
        StoryErrorFlag = 1;
        return;
    }
    add_story_units(fleet, slot, count, true);
    StoryErrorFlag = 0;
}

// Looks from slot 40 upward, so a story id in a lower slot is not found.
int find_story_design(int empire, int32_t id)
{
    if (!story_empire_ok(empire) || !Tervek[empire]) return 0;
    for (int d = 40; d <= DesignCount[empire]; ++d)
        if (Tervek[empire][d].tTipus > 0 && Tervek[empire][d].tStoryId == id) return d;
    return 0;
}

// Creates a story design once per empire: a later call finds the existing slot and returns it
// unchanged. The default slot is returned when the id is not in the table or no new design can be
// made.
int give_story_design(int empire, int id, int default_slot)
{
    if (int slot = find_story_design(empire, id)) return slot;
    const StoryDesignEntry* entry = nullptr;
    for (int i = 0; i < StoryDesignDataMut && !entry; ++i)
        if (StoryDesignData[i].id == id) entry = &StoryDesignData[i];
    if (!entry) {
        story_error("Design not found: %d for %d", id, empire);
        return default_slot;
    }
    int slot = new_design(empire, entry->original_owner);
    if (!slot) return default_slot;
    TervTipus& t = Tervek[empire][slot];
    std::snprintf(t.tNev, sizeof t.tNev, "%s", entry->name);
    t.tStoryId = id;
    t.tLathato = static_cast<uint8_t>(entry->visible);
    t.tNemLehetModositani = 1;
    t.tAlap = entry->hull;
    // The clamp keeps the loop below within the pod arrays, whose entries are used from 1.
    t.tHanyPod = std::clamp(entry->hanypod, 0, MAXHANYPOD);
    for (int k = 1; k <= t.tHanyPod; ++k) {
        t.tPodTalalmany[k] = static_cast<uint8_t>(entry->invention[k]);
        t.tPodDarab[k] = static_cast<uint8_t>(entry->count[k]);
    }
    // Comes last because the stats have to reflect the hull and pods filled in above.
    update_design_stats(empire, slot, false, true);
    return slot;
}

void hide_empire_design(int empire, int id)
{
    if (!story_empire_ok(empire) || !Tervek[empire]) return;
    // Clears visibility in every matching slot but leaves the design in place, so
    // find_story_design still returns it.
    for (int d = 40; d <= DesignCount[empire]; ++d)
        if (Tervek[empire][d].tStoryId == id) Tervek[empire][d].tLathato = 0;
}

// ---- fleet orders -------------------------------------------------------------------------------

bool delete_story_fleet(int32_t id)
{
    // An id of 0 removes a random fleet of the story empire, a negative one the fleet with that
    // raw index.
    int f = story_fleet_raw(id);
    StoryErrorFlag = f ? 0 : 1;
    if (f) remove_fleet_units(f);
    return f != 0;
}

namespace {

// Common end of the order functions: a fleet or target of 0 sets StoryErrorFlag and gives no
// order.
bool order(int fleet, int planet_or_fleet, int move, int kind)
{
    StoryErrorFlag = fleet && planet_or_fleet ? 0 : 1;
    if (StoryErrorFlag) return false;
    // The target's index travels in the first coordinate argument as a float; kind says whether it
    // is a planet or a fleet.
    order_fleet_move(fleet, move, kind, static_cast<float>(planet_or_fleet), 0);
    return true;
}

} // namespace

bool move_story_fleet_to_planet(int32_t id, int32_t planet_id)
{
    int f = id > 0 ? st_fSearch(id, 0) : (fleet_in_use(-id) ? -id : 0);
    // The planet search runs only when the fleet exists, as it may use up a random roll or even
    // end the story.
    return order(f, f ? st_bSearch(planet_id, 0) : 0, MOVE_GO, TARGET_PLANET);
}

// Here an id of 0 or below picks a random fleet of an empire, whereas move_story_fleet_to_planet
// reads it as minus a raw index.
bool attack_planet_with_story_fleet(int32_t id, int32_t planet_id)
{
    int f = st_fSearch(id, 0);
    return order(f, f ? st_bSearch(planet_id, 0) : 0, MOVE_ATTACK, TARGET_PLANET);
}

bool attack_fleet_with_story_fleet(int32_t id, int32_t target_id)
{
    int f = st_fSearch(id, 0);
    return order(f, f ? st_fSearch(target_id, 0) : 0, MOVE_ATTACK, TARGET_FLEET);
}

void give_story_fleets_to_other_empires(int count)
{
    for (int e = 1; e <= 8; ++e) {
        if (!BirodalomEl[e] || e == story_empire()) continue;
        // Mode 1, since an empire with no planet known to the story empire is simply passed over.
        int p = st_bSearch(-e, 1);
        if (!p) continue;
        // With id 0 the fleet gets no template units and no pending automatic ship, so the units
        // must be added below by raw index.
        int f = create_story_fleet("", e, 0, 0, 2, p);
        if (!f) continue;
        // The colonization design the empire's computer player keeps, else slot 4.
        const int kept = mTerv1[e][13];
        add_units_to_story_fleet(-f, kept > 0 && kept <= DesignCount[e] ? kept : 4, count);
    }
}

void tag_fleets_at_story_planet(int32_t planet_id, int32_t value)
{
    int p = st_bSearch(planet_id, 0);
    // No planet: nothing is tagged (planet 0 is the template, not a place).
    if (!story_planet_ok(p)) return;
    for (int f = 1; f <= FleetCount; ++f) {
        FleetRecord& F = Flottak[f];
        // Only the planet owner's fleets with movement type 0 and no story id yet are tagged; an
        // existing id is not overwritten.
        if (!fleet_in_use(f) || F.fTulaj != Bolygok[p].pTulaj || F.fMozgasTipus != 0 || F.fAzonosito != 0) continue;
        // Several fleets can receive the same value, and st_fSearch then returns just the first of
        // them.
        if (F.fX == Bolygok[p].px && F.fY == Bolygok[p].py) F.fAzonosito = static_cast<int16_t>(value);
    }
}

// ---- story planets ------------------------------------------------------------------------------

int remove_planet_story_id(int32_t id)
{
    if (id < 0) return 0;
    for (int i = 1; i <= PlanetStoryIdTable.count; ++i)
        if (PlanetStoryIdTable.entries[i].id == id) {
            // The entry is blanked in place and the count stays, so the other entries keep their
            // positions.
            PlanetStoryIdTable.entries[i].id = 0;
            PlanetStoryIdTable.entries[i].planet = 0;
            return i;
        }
    story_error("Bolygo azonosito: not found on remove %d", id);
    return 0;
}

void set_planet_story_mark(int planet_id, int value)
{
    int p = story_raw_or_story_planet(planet_id);
    if (!p) return;
    // Each mark holds 8 bits, so a value of 256 would read back as 0.
    Bolygok[p].pStoryMark[0] = Bolygok[p].pStoryMark[1] = static_cast<uint8_t>(value);
    add_ozonviz(8, p, current_story_number);
}

int get_planet_story_mark(int planet_id)
{
    int p = planet_id < 1 ? (story_planet_ok(-planet_id) ? -planet_id : 0) : st_bSearch(planet_id, 0);
    return p ? Bolygok[p].pStoryMark[1] : 0;
}

// Affects the owner too: until it is revealed, the planet drops out of the random and nearest
// searches.
void hide_planet_from_all(int planet_id)
{
    int p = story_raw_or_story_planet(planet_id);
    StoryErrorFlag = p ? 0 : 1;
    if (p)
        for (int e = 1; e <= 18; ++e) Bolygok[p].pFelderites[e] = -1;
}

void reveal_planet_to_all(int planet_id)
{
    int p = story_raw_or_story_planet(planet_id);
    StoryErrorFlag = p ? 0 : 1;
    if (p)
        for (int e = 1; e <= 18; ++e)
            if (Bolygok[p].pFelderites[e] < 0) Bolygok[p].pFelderites[e] = 0;
}

void SetBolygoTulaj(int planet, int empire, int race)
{
    // Empire 0 is nobody: stories hand planets back to nobody with it.
    if (!story_planet_ok(planet) || (empire != 0 && !story_empire_ok(empire))) {
        story_error("SetBolygoTulaj(%d, %d): no such planet or empire", planet, empire);
        return;
    }
    // Race -1 means the empire's own race. For a planet that already has an owner, race 0 leaves
    // the inhabitants' race as it is.
    if (race == -1) race = empire ? PlayerFaj[empire] : 0;
    BolygoTipus& b = Bolygok[planet];
    // Remembered for the log line, since the steps below change both.
    int old_owner = b.pTulaj, old_race = b.pFaj;
    if (empire == 0) {
        // Nobody founds no colony: an unowned planet stays as it is.
        if (b.pTulaj) BolygoElfoglal(planet, 0);
        if (race != 0) b.pFaj = static_cast<uint8_t>(race);
    } else if (b.pTulaj) {
        // An owned planet is taken over as it stands, and the requested race is written
        // afterwards; an unowned one gets a new colony with buildings instead.
        BolygoElfoglal(planet, empire);
        if (race != 0) b.pFaj = static_cast<uint8_t>(race);
    } else {
        found_colony_with_buildings(planet, empire, race, true, false, 0, 0);
    }
    story_log("SetBolygoTulaj(%d, %d), emp-race from (%d, %d) to (%d, %d)", planet, empire, old_owner, old_race, empire,
              race);
}

void destroy_planet(int planet)
{
    if (!story_planet_ok(planet)) return;
    BolygoElfoglal(planet, 0);
    // The minus sign passes a raw planet number; a positive value would be looked up as a story
    // id.
    hide_planet_from_all(-planet);
    if (planet == AktPlanet && star_map_hooks.move_selection_off_planet) star_map_hooks.move_selection_off_planet(planet);
}

namespace {

// A building put up again takes back its old record, on its new place.
void restore_building_record(int planet, int index, const SurfaceBuilding& kept)
{
    // An index below 1 means the building found no place, so its old record is dropped.
    if (index < 1) return;
    SurfaceBuilding& now = Buildings[planet][index];
    const float x = now.x, y = now.y, height = now.height;
    now = kept;
    now.x = x, now.y = y, now.height = height;
}

} // namespace

void transform_story_planet(int planet)
{
    if (!story_planet_ok(planet)) return;
    Bolygok[planet].pFelszin = 4;
    Bolygok[planet].pMap = 63;
    story_log("Planet %d transformed", planet);
    if (Bolygok[planet].pTulaj == 0 || !Buildings[planet]) return;
    // The new surface decides where the buildings can stand: each keeps its place when that is
    // still free, the others are placed anew; the first colony hub stays where it is.
    std::vector<SurfaceBuilding> displaced;
    bool hub_kept = false;
    for (int b = 1; b <= BuildingCount[planet]; ++b) {
        // A copy, because the original entry is removed below while its data is still needed.
        const SurfaceBuilding kept = Buildings[planet][b];
        if (kept.eTipus == 0) continue;
        // Only the first type 1 building is exempt; any further one is removed and placed again
        // like the others.
        if (kept.eTipus == 1 && !hub_kept) {
            hub_kept = true;
            continue;
        }
        remove_planet_object(planet, b);
        float x = kept.x, y = kept.y;
        int index = 0;
        // The search may move x and y, so a free position counts only when it is exactly the old
        // one.
        if (find_free_position(planet, kept.eTipus, &x, &y) && x == kept.x && y == kept.y)
            index = build_on_planet(planet, kept.eTipus, true, x, y, 0);
        if (!index) {
            displaced.push_back(kept);
            continue;
        }
        restore_building_record(planet, index, kept);
    }
    // Runs after every building has tried its old place, so a displaced one cannot take a spot
    // that another could have kept.
    for (const SurfaceBuilding& kept : displaced)
        restore_building_record(planet, build_on_planet_checked(planet, kept.eTipus, true, 0), kept);
}

void destroy_fleet_landing_on_story_planet(int fleet)
{
    if (!fleet_in_use(fleet)) return;
    remove_fleet_units(fleet);
    // Each landing fleet is destroyed, but story value 8622 lets the message go out just for the
    // first.
    if (st_vGet(8622) != 0) return;
    set_story_value(8622, 1);
    post_message(8624, 0);
    int p = st_bSearch(8622, 0);
    // The planet's name is the message's alias 1.
    set_message_alias_text(1, story_planet_ok(p) ? Bolygok[p].pNev : "");
}

// ---- empires, relations, technology ----------------------------------------------------------

void add_relation(int a, int b, int n)
{
    if (!story_empire_ok(a) || !story_empire_ok(b)) return;
    // Changes one direction only, the entry in row b and column a. Each n counts 100: from 32700,
    // n = 3 stops at 32767.
    int16_t& v = Viszony[b][a].vStoryViszony;
    // Pushed far enough a relation stays at its end instead of turning over.
    v = static_cast<int16_t>(std::clamp(static_cast<int>(v) + 100 * n, -32768, 32767));
}

void set_pair_war(int a, int b)
{
    if (!story_empire_ok(a) || !story_empire_ok(b)) return;
    // Takes 10000 from the [b][a] relation alone, while the state below is set both ways.
    add_relation(a, b, -100);
    Viszony[a][b].vSzovetsegiAllapot = Viszony[b][a].vSzovetsegiAllapot = 1;
}

int set_technology_state(int invention, int state, int empire)
{
    if (empire < 0) empire = story_empire();
    if (invention < 1 || invention > INVENTIONS || !story_empire_ok(empire)) return 1;
    InventionRecord& t = Talalmanyok[invention];
    // Taking the current research out of state 4 also empties the empire's current research slot,
    // which would otherwise still point at it.
    if (state != 4 && t.rProjectAllapot[empire] == 4 && ResearchAktFejlesztett[empire] == invention)
        ResearchAktFejlesztett[empire] = 0;
    if (state == 4) {
        ResearchAktFejlesztett[empire] = invention;
        t.rProjectAllapot[empire] = 4;
    } else if (state == 5) {
        story_list_append(GrantedTechnologyQueue, empire, invention);
        // Sets the time spent to the full research time for this race, so the invention counts as
        // fully researched when it is reported as developed.
        t.rKutatasAktIdo[empire] =
            static_cast<int32_t>(static_cast<float>(t.research_time) * research_race_factor(PlayerFaj[empire]));
        invention_developed(empire, invention);
    } else {
        t.rProjectAllapot[empire] = static_cast<uint8_t>(state);
    }
    update_invention_availability();
    return 1;
}

// Discounts are counted, so overlapping stories cut the prices once. Only the steps from 0 to 1
// and from 1 to 0 touch the offers.
void switch_story_price_discount(bool on)
{
    int32_t& count = StoryAdat.PriceDiscountCount;
    if (!on && count <= 0) return;
    count += on ? 1 : -1;
    if ((on && count != 1) || (!on && count != 0)) return;
    for (int s = 0; s < trade_market.count && s < MARKET_SLOTS; ++s) {
        int32_t& price = trade_market.offers[s].tAr;
        // 1.25 undoes 0.8, apart from rounding down: 100 goes to 80 and back to 100, but 99 goes
        // to 79 and returns as 98.
        price = static_cast<int32_t>(static_cast<float>(price) * (on ? 0.8f : 1.25f));
    }
}

// Gives one slot the cut that the switch gave to the offers present at the time. Each call cuts
// again, so use it once per offer. Returns 0 when no discount applies.
int apply_story_design_discount(int slot)
{
    if (StoryAdat.PriceDiscountCount == 0 || slot < 0 || slot >= MARKET_SLOTS) return 0;
    int32_t& price = trade_market.offers[slot].tAr;
    price = static_cast<int32_t>(static_cast<float>(price) * 0.8f);
    return price;
}

void add_story_game_info(int32_t id, int a1, int a2, int a3, int value, int story)
{
    // By default the story number is the id without its last digit: 8622 belongs to story 862.
    // Story 0 leaves the info tied to no story.
    if (story == -1) story = id / 10;
    add_game_info(id, a1, a2, a3, value);
    if (story == 0) return;
    // Keeps one entry per info and story when the same info is added again.
    for (int i = 0; i < OzonvizCount; ++i)
        if (Ozonviz[i].type == 4 && Ozonviz[i].data == id && Ozonviz[i].story == story) return;
    add_ozonviz(4, id, story);
}

void remove_story_game_info(int32_t id)
{
    for (int i = 0; i < OzonvizCount; ++i)
        if (Ozonviz[i].type == 4 && Ozonviz[i].data == id) Ozonviz[i] = {};
    remove_game_info(id);
}

void add_story_diplomacy_special(int32_t id, int empire, int story)
{
    if (story == -1) story = id / 10;
    Diplomacy_AddSpecial(id, empire);
    // Packs the empire above the low 16 bits of the id: empire 3 with id 1271 gives 196608 + 1271
    // = 197879.
    if (story != 0) add_ozonviz(3, empire * 65536 + (id & 0xffff), story);
}

// ---- spies ----------------------------------------------------------------------------------------

namespace {

// The order matters: a mission's position here decides its index in spy_missions.
const int32_t story_spy_mission_ids[12] = {100, 8021, 1271, 1741, 1751, 8611, 8501, 8531, 8241, 8242, 8243, 8521};

int story_spy_position(int32_t id)
{
    for (int i = 0; i < 12; ++i)
        if (story_spy_mission_ids[i] == id) return i;
    return -1;
}

// Returns the weighted skill times 100, or -1 for an unknown kind. When no valid spy is selected,
// all skills count as 0.
int spy_skill(int kind, bool linear)
{
    const KemTipus* s = StorySpyEmpire >= 1 && StorySpyEmpire <= 8 && StorySpyIndex >= 1 && StorySpyIndex <= SPY_SLOTS
                            ? &spy_table[StorySpyEmpire][StorySpyIndex]
                            : nullptr;
    int s1 = s ? s->sTudas[1] : 0, s2 = s ? s->sTudas[2] : 0, s3 = s ? s->sTudas[3] : 0;
    switch (kind) {
    case 1:
    case 2: return 100 * s1;
    case 3: return 30 * s1 + 70 * s3;
    // The two formulas weigh kind 4 differently: skills 5 and 3 give 420 in the linear one and 440
    // in the other.
    case 4: return linear ? 60 * s2 + 40 * s3 : 70 * s2 + 30 * s3;
    default: return -1;
    }
}

int finish_chance(int chance, int min, int max, bool roll)
{
    // The minimum is applied last, so it wins if the limits cross.
    chance = std::max(std::min(chance, max), min);
    if (!roll) return chance;
    int r = RANDOM_RANGE_LOGGED(5, 0, 99);
    story_log("Rnd: %d, esely: %d", r, chance);
    // The roll runs from 0 to 99, so a chance of 100 succeeds every time and 0 fails every time.
    // Without a roll the caller gets the chance itself.
    return r < chance;
}

} // namespace

int story_spy_mission_type(int32_t id)
{
    int i = story_spy_position(id);
    // Story missions follow on from index 14: id 100 is 14 and id 8521 is 25. That leaves 0 free
    // to mean an unknown id.
    return i < 0 ? 0 : 14 + i;
}

int is_story_spy_mission_enabled(int32_t id)
{
    int t = story_spy_mission_type(id);
    if (!t) {
        story_error("Kem kuldetes engedelyezve (azon:%d): not found!", id);
        return 0;
    }
    story_log("Kem kuldetes engedelyezve (azon:%d): %d", id, spy_missions[t].mEnabled);
    return spy_missions[t].mEnabled;
}

bool enable_story_spy_mission(int32_t id)
{
    int t = story_spy_mission_type(id);
    if (!t) {
        story_log("Kem kuldetes engedelyezve van mar! (%d)", id);
        return false;
    }
    spy_missions[t].mEnabled = 1;
    add_ozonviz(5, id, current_story_number);
    story_log("Kem kuldetes engedelyezese (%d)", id);
    return true;
}

bool disable_story_spy_mission(int32_t id)
{
    int t = story_spy_mission_type(id);
    if (!t) {
        story_log("Kem kuldetes kiszedese sikertelen (%d)", id);
        return false;
    }
    spy_missions[t].mEnabled = 0;
    story_log("Kem kuldetes kiszedese (%d)", id);
    return true;
}

int compute_story_spy_chance(int kind, int divisor, int min, int max, bool roll)
{
    story_log("Kem esely szamolasa: (%d tipusu, neh: %d, min: %d, max: %d)", kind, divisor, min, max);
    int d = spy_skill(kind, false);
    if (d < 0 || divisor <= 0) {
        // An unknown kind or a divisor of 0 gives no chance at all.
        story_error("Kem esely: kind %d, divisor %d: chance 0", kind, divisor);
        return roll ? 0 : 0;
    }
    // Whole-number division at each step: skill 500 with divisor 50 gives 25000 / 50 / 10 = 50. A
    // larger divisor makes the mission harder.
    int chance = d * 50 / divisor / 10;
    story_log("tudas: %.2f, nyers esely: %d", d / 100.0, chance);
    return finish_chance(chance, min, max, roll);
}

int compute_story_spy_chance_linear(int kind, int base, int per_point, int min, int max, bool roll)
{
    story_log("Kem esely linearis szamolasa: (%d tipusu, alap: %d, per sz: %d, min: %d, max: %d)", kind, base,
              per_point, min, max);
    int d = spy_skill(kind, true);
    if (d < 0) {
        story_error("Kem esely: kind %d: chance 0", kind);
        return 0;
    }
    // Adds per_point for each full skill point to the base: 10 per point with skill 420 and base
    // 20 gives 62.
    int chance = static_cast<int>(static_cast<double>(per_point) * d / 100 + base);
    story_log("tudas: %.2f, nyers esely: %d", d / 100.0, chance);
    return finish_chance(chance, min, max, roll);
}

bool try_counter_intelligence(int base)
{
    // The chance functions read the spy from these globals, so the selection is borrowed for the
    // loop and restored at the end.
    const int32_t kept_empire = StorySpyEmpire, kept_index = StorySpyIndex;
    StorySpyEmpire = story_empire();
    StoryCaughtSpy = 0;
    story_log("Counter intelligence:");
    bool caught = false;
    // spy_skill accepts only empires 1 to 8, so for any other nobody is caught.
    if (story_empire() >= 1 && story_empire() <= 8)
        for (int s = 1; s <= spy_slot_count[story_empire()] && !caught; ++s) {
            const KemTipus& spy = spy_table[story_empire()][s];
            // Only spies with status 3 and mission 13 take part.
            if (spy.sStatusz != 3 || spy.sKuldetes != 13) continue;
            StorySpyIndex = s;
            story_log("  %.16s trying to catch...", spy.sNev);
            // Each such spy rolls separately until one succeeds. Base 20 and weighted skill 420
            // give 62 percent; the chance stays between 10 and 100.
            if (compute_story_spy_chance_linear(4, base, 10, 10, 100, true)) {
                story_log("  GOT!");
                StoryCaughtSpy = s;
                caught = true;
            }
        }
    StorySpyEmpire = kept_empire;
    StorySpyIndex = kept_index;
    story_log("Returning %d", caught ? 1 : 0);
    return caught;
}
