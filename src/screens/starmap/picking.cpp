// Mouse picks of fleets and planets on the star map, and the grouping of the selected fleet's
// content by design for the list views.
#include <algorithm>
#include <cstdlib>

#include "gamestate/designs.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "base/switches.h"
#include "starmap/scene.h"

// Finds what lies under a screen point and keeps the current fleet's content grouped by design.
// Picks project map positions with galaxy_point_to_screen and compare squared distances, so no
// square root is taken. The fleet pick ranks its hits by key, which lets repeated picks at one
// spot step through stacked objects. The group array and its member lists live on the C heap,
// belong to these globals, and are thrown away and rebuilt on every build.
FleetDesignGroup* fleet_design_groups = nullptr;
int fleet_design_group_count = 0;
bool fleet_design_groups_ready = false;

namespace {

struct PickCandidate {
    int kind; // 2 fleet, 1 planet
    int number;
    bool owned;
    int64_t key;
    // Compared with squared thresholds, in the 640 by 480 space that galaxy_point_to_screen
    // returns.
    float distance; // squared, virtual units
};

constexpr int MAX_CANDIDATES = 10;

float squared_screen_distance(float x, float y, float map_x, float map_y, bool& in_front)
{
    float sx, sy;
    in_front = galaxy_point_to_screen(map_x, map_y, sx, sy);
    if (!in_front) {
        // No depth test: a point behind the eye still projects; it lies far off screen.
        sx = sy = 1e9f;
    }
    return (sx - x) * (sx - x) + (sy - y) * (sy - y);
}

// `current` is signed: a positive number is a fleet, a negative one a planet. Anything else gives
// 0, which never exceeds the pick threshold.
float screen_distance_of(int current, float x, float y)
{
    bool in_front;
    if (current > 0 && current <= FleetCount && Flottak)
        return squared_screen_distance(x, y, Flottak[current].fX, Flottak[current].fY, in_front);
    if (current < 0 && planet_in_table(-current))
        return squared_screen_distance(x, y, Bolygok[-current].px, Bolygok[-current].py, in_front);
    return 0;
}

} // namespace

// Own fleets rank above foreign ones, then more ships, then the higher number. Own fleet 7 with 12
// ships gives (10000 + 12) * 10000 + 7 = 100120007; foreign fleet 3 with 250 ships gives 2500003.
// The 64-bit type is needed because the owned part alone is 100000000 before large ship counts are
// added.
int64_t fleet_pick_key(int fleet)
{
    const FleetRecord& f = Flottak[fleet];
    const int64_t owned = f.fTulaj == EN ? 10000 : 0;
    return (owned + int64_t(f.fShips)) * 10000 + fleet;
}

int pick_fleet_at_point(float x, float y, float factor, int current, int& kind, bool skip_selected, bool targets_only)
{
    // The pick radius grows with the zoom but has a floor of 15 units: zoom 400 gives 20, zoom 200
    // would give 10 and is raised to 15. The factor scales the floor too.
    const float base = std::max(StarmapZoom / 20, 15.0f) * factor;
    const float threshold = base * base;
    float nearest = threshold;
    PickCandidate list[MAX_CANDIDATES];
    int n = 0;
    auto consider = [&](int k, int number, bool owned, int64_t key, float map_x, float map_y) {
        bool in_front;
        const float d = squared_screen_distance(x, y, map_x, map_y, in_front);
        nearest = std::min(nearest, d);
        // Hits beyond the tenth are dropped; fleets are considered before planets, so they take
        // the places first.
        if (d < threshold && n < MAX_CANDIDATES) list[n++] = {k, number, owned, key, d};
    };
    for (int f = 1; f <= FleetCount; ++f) {
        const FleetRecord& fr = Flottak[f];
        if (fr.fTulaj == FLEET_FREE) continue;
        if (skip_selected && f == AktFleet) continue;
        if (targets_only && (fr.fTulaj == EN || (fr.display_flags & fBarat))) continue;
        if (!star_map_fleet_visible(f)) continue;
        consider(2, f, fr.fTulaj == EN, fleet_pick_key(f), fr.fX, fr.fY);
    }
    const int planets = HanyBolygo > MAX_PLANETS ? MAX_PLANETS : HanyBolygo;
    for (int j = 1; j <= planets; ++j) {
        const BolygoTipus& p = Bolygok[j];
        if (targets_only && (p.pTulaj == EN || p.pTulaj == 0 || p.pBarat)) continue;
        if (!star_map_planet_known(j)) continue;
        // Planets all share key 1, below a fleet that has ships.
        consider(1, j, p.pTulaj == EN, 1, p.px, p.py);
    }
    std::stable_sort(list, list + n, [](const PickCandidate& a, const PickCandidate& b) { return a.key > b.key; });

    int64_t current_key = PICK_KEY_NONE;
    if (current > 0 && current <= FleetCount && Flottak[current].fTulaj != FLEET_FREE)
        current_key = fleet_pick_key(current);
    else if (current < 0 && planet_in_table(-current))
        current_key = 1;
    // Cycling goes on only while the current object is still within the radius of the point.
    if (current != 0 && screen_distance_of(current, x, y) > threshold) current_key = PICK_KEY_NONE;

    const PickCandidate* chosen = nullptr;
    // Takes the highest key below the current one. With 100120007 current and 2500003 and a planet
    // in range, the next pick is the fleet and the one after it the planet.
    for (int i = 0; i < n; ++i)
        if (list[i].key > 0 && list[i].key < current_key && (!chosen || list[i].key > chosen->key)) chosen = &list[i];
    // Nothing ranks lower, so the list is searched from the top for an object about as close as
    // the nearest. The factor 1.1 is on squared distances, roughly 5 % in plain distance.
    if (!chosen)
        for (int i = 0; i < n && !chosen; ++i)
            if (list[i].distance < 1.1f * nearest) chosen = &list[i];
    if (!chosen) {
        kind = 0;
        return 0;
    }
    kind = chosen->kind;
    return chosen->number;
}

int pick_planet_at_point(float x, float y, float factor, int& kind)
{
    const float r = StarmapZoom / 20 * factor;
    // Here the floor of 225, 15 units squared, is not scaled by the factor. The threshold shrinks
    // to each hit, so the nearest own planet wins and an equal distance keeps the lower number.
    float threshold = std::max(r * r, 225.0f);
    int best = 0;
    const int planets = HanyBolygo > MAX_PLANETS ? MAX_PLANETS : HanyBolygo;
    for (int j = 1; j <= planets; ++j) {
        if (Bolygok[j].pTulaj != EN || !star_map_planet_known(j)) continue;
        bool in_front;
        const float d = squared_screen_distance(x, y, Bolygok[j].px, Bolygok[j].py, in_front);
        if (d < threshold) {
            threshold = d;
            best = j;
        }
    }
    kind = best ? 1 : 0;
    return best;
}

void free_fleet_design_groups()
{
    // Each group owns its member list, so the lists go before the array that points to them.
    for (int i = 0; i < fleet_design_group_count; ++i) std::free(fleet_design_groups[i].members);
    std::free(fleet_design_groups);
    fleet_design_groups = nullptr;
    fleet_design_group_count = 0;
}

namespace {

bool append_member(int design, int member)
{
    FleetDesignGroup* g = nullptr;
    for (int i = 0; i < fleet_design_group_count; ++i)
        if (fleet_design_groups[i].design == design) g = &fleet_design_groups[i];
    if (!g) {
        auto* grown = static_cast<FleetDesignGroup*>(
            std::realloc(fleet_design_groups, sizeof(FleetDesignGroup) * size_t(fleet_design_group_count + 1)));
        if (!grown) return false;
        fleet_design_groups = grown;
        // The pointer is taken after the realloc, which may have moved the whole array.
        g = &fleet_design_groups[fleet_design_group_count++];
        *g = {design, 0, nullptr};
    }
    auto* members = static_cast<int*>(std::realloc(g->members, sizeof(int) * size_t(g->count + 1)));
    if (!members) return false;
    g->members = members;
    g->members[g->count++] = member;
    return true;
}

const TervTipus* local_design(int design)
{
    if (EN < 1 || EN > 18 || !Tervek[EN] || design < 1 || design > DesignCount[EN]) return nullptr;
    return &Tervek[EN][design];
}

} // namespace

// Sorts by tTipus, then designs without tVadasz before those with it, then by number. A design
// that local_design can't find counts as type 0 without tVadasz, so the order stays consistent.
bool compare_design_groups(const FleetDesignGroup& a, const FleetDesignGroup& b)
{
    const TervTipus* da = local_design(a.design);
    const TervTipus* db = local_design(b.design);
    const int ta = da ? da->tTipus : 0, tb = db ? db->tTipus : 0;
    if (ta != tb) return ta < tb;
    const bool fa = da && da->tVadasz, fb = db && db->tVadasz;
    if (fa != fb) return fb;
    return a.design < b.design;
}

void build_fleet_design_groups()
{
    free_fleet_design_groups();
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == AktFleet) append_member(ShipList[i].design, i);
    for (int i = 1; i <= TankokCount && i <= MAX_UNIT_ENTRIES; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE || u.place != AktFleet) continue;
        // An entry standing for several units adds its index once per unit, so the group's count
        // is a number of units, not of entries.
        for (int k = 0; k < u.count; ++k) append_member(u.kTerv, i);
    }
    fleet_design_groups_ready = true;
    std::stable_sort(fleet_design_groups, fleet_design_groups + fleet_design_group_count, compare_design_groups);
}
