// The stage some element stories need before their first block: their story planets given
// to an empire and shown, three planets chosen close together, the player's best planets found.
#include "story/story_world.h"
#include "story/story.h"

#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "base/routines.h"

#include <cmath>

namespace {

// The planet of a story identifier the set-up needs; a missing one is a failed check.
int required_planet(int32_t id, const char* expression)
{
    int p = st_bSearch(id, 1);
    if (!story_planet_ok(p)) story_operation_failed(expression);
    return story_planet_ok(p) ? p : 0;
}

// The unowned known planet nearest to h other than the two given; the first of equals wins.
int nearest_unowned(int h, int not1, int not2)
{
    int best = 0, best_distance = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (p == h || p == not1 || p == not2 || Bolygok[p].pTulaj != 0 || !planet_known(p)) continue;
        int d = static_cast<int>(
            std::sqrt(static_cast<float>(story_difference_distance2(Bolygok[p].px, Bolygok[p].py, Bolygok[h].px, Bolygok[h].py))));
        if (!best || d < best_distance) best = p, best_distance = d;
    }
    return best;
}

// A best-of list of n slots: a new value goes to the last empty slot, else to the first slot
// with the worst value, when it is better (`larger_is_better`) than that one.
struct BestOf {
    int n;
    bool larger_is_better;
    int value[4] = {}, planet[4] = {};
    void offer(int p, int v)
    {
        int target = -1;
        for (int i = n - 1; i >= 0 && target < 0; --i)
            if (!planet[i]) target = i;
        if (target < 0) {
            target = 0;
            for (int i = 1; i < n; ++i)
                if (larger_is_better ? value[i] < value[target] : value[i] > value[target]) target = i;
        }
        bool better = larger_is_better ? value[target] < v : v < value[target];
        if (planet[target] && !better) return;
        if (n == 3)
            story_log("Saved to %d (%d %d %d)", target, value[0], value[1], value[2]);
        else
            story_log("Saved to %d (%d %d %d %d)", target, value[0], value[1], value[2], value[3]);
        value[target] = v;
        planet[target] = p;
    }
    const int* result(int* out) const
    {
        for (int i = 0; i < n; ++i)
            if (!planet[i]) return nullptr;
        for (int i = 0; i < n; ++i) out[i] = planet[i];
        return out;
    }
};

bool owned_and_known(int p, int owner) { return Bolygok[p].pTulaj == owner && planet_known(p); }

} // namespace

void set_up_story_804_planets()
{
    int p[3] = {required_planet(8040, "b1"), required_planet(8041, "b2"), required_planet(8042, "b3")};
    if (!p[0] || !p[1] || !p[2]) return;
    for (int planet : p) reveal_planet_to_all(-planet);
    for (int planet : p) SetBolygoTulaj(planet, 10, -1);
}

void set_up_story_809_planets()
{
    const char* checks[3] = {"b1", "b2", "b3"};
    for (int i = 0; i < 3; ++i) {
        int p = required_planet(8091 + i, checks[i]);
        if (!p) return;
        SetBolygoTulaj(p, 13, -1);
        add_planet_info_string(-p, -1);
    }
}

void set_up_story_816_planet()
{
    int p = required_planet(8160, "b");
    if (!p) return;
    SetBolygoTulaj(p, 10, -1);
    reveal_planet_to_all(-p);
}

void set_up_triangle_planets()
{
    int a = st_bSearch(8391, 0), b = st_bSearch(8392, 0), c = st_bSearch(8393, 0);
    if (a && b && c) {
        for (int p : {a, b, c}) reveal_planet_to_all(-p);
        return;
    }
    int best[3] = {}, best_cost = 1000;
    for (int attempt = 0; attempt < 30; ++attempt) {
        int h = st_bSearch(0, 0);
        if (!story_planet_ok(h)) break;
        int m = nearest_unowned(h, 0, 0);
        int t = m ? nearest_unowned(h, m, 0) : 0;
        int cost =
            distance_to_empire_planets(h, -1) + distance_to_empire_planets(m, -1) + distance_to_empire_planets(t, -1);
        if (cost < best_cost) best_cost = cost, best[0] = h, best[1] = m, best[2] = t;
    }
    game_log("Triangle planets: %d %d %d", best[0], best[1], best[2]);
    for (int i = 0; i < 3; ++i) st_bAddNewAzonosito(best[i], 8391 + i);
}

void set_up_story_801_or_830_planets(bool second_set)
{
    const int32_t id1 = second_set ? 8301 : 8010, id2 = second_set ? 8302 : 8011;
    int p1 = required_planet(id1, "b1");
    if (!p1) return;
    int p2 = required_planet(id2, "b2");
    if (!p2) return;
    reveal_planet_to_all(-p1);
    reveal_planet_to_all(-p2);
    SetBolygoTulaj(p1, 16, 11);
    SetBolygoTulaj(p2, 16, 11);
    place_story_buildings(id1);
    place_story_buildings(id2);
    set_planet_story_mark(-p1, 1);
}

namespace {

// The best-of list over the known planets of `owner`, each valued by `value` (logged with `label`);
// nothing while the story empire has fewer than three planets.
template <class Value>
const int* best_planets(int* result, int slots, bool larger_is_better, int owner, const char* label, Value value)
{
    const int local = story_empire();
    if (!story_empire_ok(local) || BirodalomHanyBolygo[local] < 3) return nullptr;
    BestOf best{slots, larger_is_better};
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (!owned_and_known(p, owner)) continue;
        int v = value(p);
        story_log(label, v);
        best.offer(p, v);
    }
    return best.result(result);
}

} // namespace

const int* find_top_production_planets()
{
    static int result[3];
    return best_planets(result, 3, true, story_empire(), "Prod: %d",
                        [](int p) { return Bolygok[p].pTermelesKapacitas0 + Bolygok[p].pTermelesKapacitas1 + 1; });
}

const int* find_own_planets_nearest_empire(int empire)
{
    static int result[3];
    return best_planets(result, 3, false, story_empire(), "Tav: %d",
                        [empire](int p) { return distance_to_empire_planets(p, empire); });
}

const int* find_empire5_planets_nearest()
{
    static int result[4];
    return best_planets(result, 4, false, 5, "Tav: %d", [](int p) { return distance_to_empire_planets(p, -1); });
}

int find_planet_with_most_buildings(int)
{
    const int local = story_empire();
    int best = 0, best_score = 0;
    for (int p = 1; p <= HanyBolygo && story_empire_ok(local); ++p) {
        if (Bolygok[p].pTulaj != local || Bolygok[p].pFelderites[local] <= 0 || !Buildings[p]) continue;
        int score = 0;
        for (int b = 1; b <= BuildingCount[p]; ++b) {
            const SurfaceBuilding& s = Buildings[p][b];
            if (s.eTipus == 0 || s.eEpIdo != 0) continue;
            // Fortresses count extra, the heavier the more.
            score += 1 + (s.eTipus >= 32 && s.eTipus <= 35 ? 5 + 3 * (s.eTipus - 32) : 0);
        }
        if (score > best_score) best = p, best_score = score;
    }
    return best;
}
