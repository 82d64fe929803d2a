// The searches and random picks the scripts name things by: unknown story planets, the nearest
// empire, planets at a distance from the player, other empires and buildings.
#include "story/story_world.h"
#include "story/story.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "base/routines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The validity test comes first because `empire` indexes the table, so an invalid story empire
// knows nobody. `other` goes unchecked: the callers here pass 1 to 8.
bool known_to(int empire, int other) { return story_empire_ok(empire) && BirodalomIsmeri[empire][other] != 0; }

// One pass over weighted candidates: a candidate takes the choice when its weight reaches a
// draw from 1 to the running total.
struct RunningPick {
    // Taking each candidate with chance weight/total leaves every one chosen in proportion to its
    // weight, without a list of them. With weights 10 then 1, the first is taken outright and the
    // second replaces it 1 time in 11. Weights must be positive, and `choice` stays 0 when nothing
    // was offered.
    int total = 0, choice = 0;
    bool offer(int candidate, int weight)
    {
        total += weight;
        if (weight < random_range(5, 1, total)) return false;
        choice = candidate;
        return true;
    }
};

} // namespace

// The mean position of the empire's planets that pass planet_known. An empire with none gets the
// point 0, 0, which the caller cannot tell from a real centre.
void get_empire_planet_centroid(float& x, float& y, int empire)
{
    float sx = 0, sy = 0;
    int n = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == empire && planet_known(p)) sx += Bolygok[p].px, sy += Bolygok[p].py, ++n;
    x = n ? sx / static_cast<float>(n) : 0;
    y = n ? sy / static_cast<float>(n) : 0;
}

int find_nearest_unknown_story_planet()
{
    float cx = 0, cy = 0;
    get_empire_planet_centroid(cx, cy, story_empire());
    int best = 0, best_distance = 0;
    // Measures from the centre of the story empire's known planets. Planet 0 stands for "none", so
    // the first usable candidate is taken whatever its distance, and on a tie the lower id stays.
    for (int32_t id = 11001; id <= 11015; ++id) {
        int p = st_bSearch(id, 1);
        if (!story_planet_ok(p) || planet_known(p)) continue;
        int d = story_difference_distance2(Bolygok[p].px, Bolygok[p].py, cx, cy);
        if (best && d >= best_distance) continue;
        best = p;
        best_distance = d;
    }
    if (!best) {
        story_operation_failed("best");
        return 0;
    }
    reveal_planet_to_all(-best);
    return best;
}

int st_GetUnknownPlanet() { return find_nearest_unknown_story_planet(); }

// Goes through the planets of empires 1 to 8 other than the story empire and returns the owner of
// the nearest, not the planet. The planet itself is left in LastNearestPlanet, which becomes 0
// when there is none; that case reports no failure.
int st_GetNearestBir(int x, int y)
{
    game_log("st_GetNearestBir(%d, %d)", x, y);
    int best = 0, best_distance = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        int owner = Bolygok[p].pTulaj;
        if (owner < 1 || owner > 8 || owner == story_empire()) continue;
        int d = story_difference_distance2(Bolygok[p].px, Bolygok[p].py, static_cast<float>(x), static_cast<float>(y));
        if (best && d >= best_distance) {
            game_log("not taking %d (dist %d)", p, d);
            continue;
        }
        best = p;
        best_distance = d;
        game_log("taking %d (dist %d)", p, d);
    }
    LastNearestPlanet = best;
    return best ? Bolygok[best].pTulaj : 0;
}

namespace {

// The nearest planet of empires 2, 4, 6, 7, 8 to a random planet of the story empire, a known
// empire's preferred once one is taken; `peaceful` skips empires at war with the player.
int nearest_story_empire(bool peaceful)
{
    const int local = story_empire();
    int reference = st_bSearch(-local, 1);
    if (!story_planet_ok(reference)) {
        // The peaceful search treats finding nothing as an ordinary answer, while the other one
        // reports it. Returning here leaves LastNearestPlanet at its earlier value.
        if (peaceful) return 0;
        story_operation_failed("benyem");
        return 0;
    }
    const float rx = Bolygok[reference].px, ry = Bolygok[reference].py;
    story_log("st_GetNearestBirDorrimund (%d, %d)", static_cast<int>(rx), static_cast<int>(ry));
    int best = 0, best_distance = 0;
    bool known_taken = false;
    for (int p = 1; p <= HanyBolygo; ++p) {
        int owner = Bolygok[p].pTulaj;
        if ((owner != 2 && owner != 4 && owner != 6 && owner != 7 && owner != 8) || owner == local) continue;
        if (peaceful && story_empire_ok(local) && Viszony[local][owner].vSzovetsegiAllapot < 3) continue;
        int d = story_difference_distance2(Bolygok[p].px, Bolygok[p].py, rx, ry);
        if (best && d >= best_distance) {
            story_log("not taking %d (dist %d)", p, d);
            continue;
        }
        // The preference follows planet order. If a known empire's planet at distance 200 comes
        // first, an unknown one's at 100 is refused here; if the unknown one comes first, the
        // known one already fails the distance test above.
        if (known_taken && !known_to(local, owner)) {
            story_log("not taking %d (dist %d) nem ismeri", p, d);
            continue;
        }
        story_log("taking %d (dist %d)", p, d);
        best = p;
        best_distance = d;
        known_taken = known_taken || known_to(local, owner);
    }
    LastNearestPlanet = best;
    if (!best) {
        if (!peaceful) story_operation_failed("best");
        return 0;
    }
    return Bolygok[best].pTulaj;
}

} // namespace

int st_GetNearestBirDorrimund() { return nearest_story_empire(false); }
int get_nearest_nonhostile_empire() { return nearest_story_empire(true); }
int call_nearest_nonhostile_empire() { return get_nearest_nonhostile_empire(); }

int fleet_distance_to_empire_planets(int fleet, int empire)
{
    // A fleet not in use counts as very far away, so a test for closeness fails without a separate
    // check.
    if (!fleet_in_use(fleet)) return 1000000;
    return distance_to_empire_planets_from(Flottak[fleet].fX, Flottak[fleet].fY, empire);
}

int pick_free_planet_near_own()
{
    const int local = story_empire();
    RunningPick pick;
    for (int p = 1; p <= HanyBolygo && story_empire_ok(local); ++p) {
        if (Bolygok[p].pTulaj != 0 || Bolygok[p].pFelderites[local] != 0) continue;
        int d = distance_to_empire_planets(p, local);
        // Nearer planets weigh more: one at distance 50 weighs 250 and one at 290 weighs 10, so
        // the first is 25 times as likely. The limit of 300 also keeps every weight positive.
        if (d < 300) pick.offer(p, 300 - d);
    }
    if (!pick.choice) story_operation_failed("best");
    return pick.choice;
}

int pick_free_planet_near_distance(int a, bool only_unexplored)
{
    const int local = story_empire();
    // Works in two stages. While `best` is above a + 100, any closer planet simply replaces the
    // choice; after that the planets below a + 100 compete by weighted draws. With a = 30 the
    // limit is 130: distances 140 and then 120 are taken outright, and a later 125 goes to a draw.
    // From a = 50 up, the draws start at once.
    int best = 150, choice = 0, total = 0;
    for (int p = 1; p <= HanyBolygo && story_empire_ok(local); ++p) {
        const BolygoTipus& b = Bolygok[p];
        // A negative pFelderites rules a planet out in both modes; `only_unexplored` rules out
        // positive values as well.
        if (b.pTulaj != 0 || (only_unexplored ? b.pFelderites[local] != 0 : b.pFelderites[local] < 0)) continue;
        if (is_point_in_own_radar_range(static_cast<int>(b.px), static_cast<int>(b.py), 3)) continue;
        int c = distance_to_empire_planets(p, local);
        if (c >= best && c >= a + 100) continue;
        if (best > a + 100) {
            best = c, choice = p;
            continue;
        }
        int w = std::abs(a - c);
        total += w;
        if (random_range(5, 1, total) <= w) best = c, choice = p;
    }
    if (!choice) story_operation_failed("minb");
    return choice;
}

int pick_planet_between_distances(int mindist, int maxdist)
{
    // A maxdist of 0 means twice mindist. The band must be wider than 30, so this default needs a
    // mindist above 30: 50 gives 50 to 100 and passes, 30 gives 30 to 60 and fails.
    if (maxdist == 0) maxdist = 2 * mindist;
    if (!(mindist + 30 < maxdist)) {
        story_operation_failed("mindist+30<maxdist");
        return 0;
    }
    if (st_bSearch(0, 1)) {
        int result = 0, result_distance = 1001000, in_band = 0;
        // Samples random planets instead of scanning them all, so the same planet can come up more
        // than once.
        for (int i = 0; i < 100; ++i) {
            int c = st_bSearch(0, 0);
            int d = distance_to_empire_planets(c, -1);
            if (mindist < d && d < maxdist) {
                ++in_band;
                // The first planet in the band is always taken, even over one kept from beyond it,
                // and the k-th replaces the choice with chance 1/k. Its distance is below maxdist,
                // so no planet beyond the band can displace it afterwards.
                if (RANDOM_RANGE_LOGGED(5, 1, in_band) == 1) result = c, result_distance = d;
            } else if (d >= maxdist && d < result_distance) {
                // Until one lies in the band, the nearest beyond it is kept.
                result = c, result_distance = d;
            }
        }
        if (result) return result;
    }
    // Reached when the samples gave nothing at maxdist or beyond and nothing in the band: any
    // random planet then serves, whatever its distance.
    return st_bSearch(0, 0);
}

int pick_planet_50_to_100_away() { return pick_planet_between_distances(50, 0); }

// ---- empires ----------------------------------------------------------------------------------

namespace {

bool acceptable_empire(int e, int a, int b, int c)
{
    // Callers with fewer exclusions repeat a value. A 0 excludes nobody, since empires are
    // numbered from 1.
    return e != a && e != b && e != c && e != story_empire() && BirodalomEl[e];
}

// Ten empires from `e` on, cyclically 1-8: the first acceptable one (known when asked), else 0;
// `e` ends at the last one looked at.
int walk_empires(int& e, int a, int b, int c, bool known)
{
    // Ten steps over eight empires look at the first two twice. An empire that follows
    // unacceptable ones is likelier: with 3 and 4 ruled out, starts at 3, 4 and 5 all lead to 5.
    for (int i = 0; i < 10; ++i, e = e % 8 + 1)
        if (acceptable_empire(e, a, b, c) && (!known || known_to(story_empire(), e))) return e;
    // Undoes the loop's last step within 1 to 8: 3 goes back to 2, and 1 to 8.
    e = (e + 6) % 8 + 1;
    return 0;
}

} // namespace

int pick_random_other_living_empire(int a, int b, int c)
{
    int e = RANDOM_RANGE_LOGGED(5, 1, 8);
    int found = walk_empires(e, a, b, c, false);
    if (!found) story_operation_failed("cnt");
    return found;
}

int pick_random_other_empire(int a, int b, int c)
{
    int e = RANDOM_RANGE_LOGGED(5, 1, 8);
    int found = walk_empires(e, a, b, c, true);
    // Unknown empires are considered only after no known one was acceptable, and this walk goes on
    // from where the first ended.
    if (!found) found = walk_empires(e, a, b, c, false);
    if (!found) story_operation_failed("cnt");
    return found;
}

int pick_random_known_other_empire(int a, int b, int c)
{
    int e = pick_random_other_empire(a, b, c);
    // The pick falls back to an unknown empire only when no known one qualifies, so an unknown
    // result means there is none. A 0 was already reported by the pick itself.
    if (e && !known_to(story_empire(), e)) {
        story_operation_failed("BirodalomIsmeri[EN][bir]");
        return 0;
    }
    return e;
}

int pick_random_hostile_empire(int a)
{
    const int local = story_empire();
    int choice = 0, n = 0;
    for (int e = 1; e <= 8 && story_empire_ok(local); ++e) {
        if (!acceptable_empire(e, a, a, a) || Viszony[local][e].vSzovetsegiAllapot >= 3) continue;
        // The n-th match replaces the choice with chance 1/n, which makes all matches equally
        // likely. Empires the player doesn't know count too, and 0 is returned quietly when there
        // is no match.
        if (random_range(5, 1, ++n) <= 1) choice = e;
    }
    return choice;
}

int pick_random_peaceful_empire(int a, int b)
{
    const int local = story_empire();
    RunningPick pick;
    for (int e = 1; e <= 8 && story_empire_ok(local); ++e) {
        if (!acceptable_empire(e, a, b, b) || Viszony[local][e].vSzovetsegiAllapot < 3) continue;
        // A known empire is ten times as likely as an unknown one, so with one of each it is
        // picked 10 times in 11.
        pick.offer(e, known_to(local, e) ? 10 : 1);
    }
    return pick.choice;
}

// ---- buildings -----------------------------------------------------------------------------------

namespace {

bool finished(const SurfaceBuilding& s) { return s.eTipus != 0 && s.eEpIdo == 0; }

} // namespace

int search_empire_building(int owner, int* planet, int* slot, int mode)
{
    int rp = 0, rs = 0, n = 0, damage = 0;
    bool any = false;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != owner || !planet_known(p) || !Buildings[p]) continue;
        for (int b = 1; b <= BuildingCount[p]; ++b) {
            const SurfaceBuilding& s = Buildings[p][b];
            if (!finished(s)) continue;
            // The first finished building of any type is the fallback, so mode 1 still returns
            // something when no building has a type from 52 to 55.
            if (!any) any = true, rp = p, rs = b, damage = s.eDamage;
            if (mode == 1 && (s.eTipus < 52 || s.eTipus > 55)) continue;
            // Intact buildings are preferred: the first intact one starts the count again.
            if (s.eDamage != 0 && n > 0 && damage == 0) continue;
            // Setting `n` to 0 makes the next line take this building without a draw, dropping the
            // damaged ones counted so far.
            if (s.eDamage == 0 && damage != 0) n = 0, damage = 0;
            if (n == 0 || RANDOM_RANGE_LOGGED(5, 0, n) == 0) rp = p, rs = b;
            ++n;
        }
    }
    if (planet) *planet = rp;
    if (slot) *slot = rs;
    if (!any) {
        game_log("epulet not found   %d", 0);
        return 0;
    }
    game_log("Epulet search found (%d poss): %d %d", n, rp, rs);
    return rp;
}

namespace {

// Uniform over the owner's finished buildings of the object type (0 any), on one planet or all.
int pick_building(int stream, int owner, int planet, int object_type, int* out_planet, int* slot)
{
    int rp = 0, rs = 0, n = 0;
    // A planet that is invalid or not the owner's widens the search to all the owner's planets
    // instead of failing.
    bool one = story_planet_ok(planet) && Bolygok[planet].pTulaj == owner;
    for (int p = one ? planet : 1; p <= (one ? planet : HanyBolygo); ++p) {
        if (Bolygok[p].pTulaj != owner || !Buildings[p]) continue;
        for (int b = 1; b <= BuildingCount[p]; ++b) {
            const SurfaceBuilding& s = Buildings[p][b];
            // The upper bound has to be tested before eTipus indexes BuildingType below.
            if (!finished(s) || s.eTipus > BUILDING_KINDS) continue;
            if (object_type != 0 && BuildingType[s.eTipus].bTypeRow != object_type) continue;
            if (RANDOM_RANGE_LOGGED(stream, 0, n++) == 0) rp = p, rs = b;
        }
    }
    if (out_planet) *out_planet = rp;
    if (slot) *slot = rs;
    return rp;
}

} // namespace

int pick_random_building_of_type(int owner, int planet, int object_type, int* out_planet, int* slot)
{
    return pick_building(5, owner, planet, object_type, out_planet, slot);
}

// Returns a slot number, or 0 when nothing matches. Ownership plays no part, and a planet of 0
// searches them all.
int pick_random_building_on_planet(int planet, int building_type)
{
    int result = 0, n = 0;
    for (int p = planet ? planet : 1; p <= (planet ? planet : HanyBolygo); ++p) {
        if (!story_planet_ok(p) || !Buildings[p]) continue;
        for (int b = 1; b <= BuildingCount[p]; ++b) {
            const SurfaceBuilding& s = Buildings[p][b];
            if (!finished(s) || (building_type != 0 && s.eTipus != building_type)) continue;
            if (RANDOM_RANGE_LOGGED(5, 0, n++) == 0) result = b;
        }
    }
    return result;
}
