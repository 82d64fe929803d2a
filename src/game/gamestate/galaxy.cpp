// Galaxy generation and the planet operations that found colonies. Every machine of a
// network game generates the galaxy itself from the common seed, so every draw comes from
// stream 1 in a fixed order.
#include "gamestate/galaxy.h"

#include "audio/soundenginemain.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "groundbattle/grwar.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "story/story.h"
#include "story/story.h"
#include "surface/colony3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Builds a new galaxy in steps that each rely on the one before: planets are scattered over a disc
// and renumbered, grouped into named clusters, given random attributes, and some of them turned
// into home planets. The shared state is the planet table Bolygok, used from index 1, with record
// 0 as the blank template. Founding a colony, for a home or for a start planet given separately,
// first fills the planet record and then adds buildings. Adding, dropping or reordering a draw
// changes what the same seed produces from there on.
uint8_t diplomacy_allowed = 1;
uint8_t trade_allowed = 1;
uint8_t espionage_allowed = 1;

namespace {

constexpr int GALAXY_STREAM = 1;
// Start value for the minimum searches below. It also caps them: a candidate at or above it is
// never taken as the minimum.
constexpr int FAR_AWAY = 10000000;
// Indexed by a draw from 1 to 5, so the 0 in front is never rolled.
constexpr int32_t WEALTH[6] = {0, 50, 75, 100, 150, 200};
// Starting buildings of a home planet after the first one.
constexpr int HOME_BUILDINGS[] = {2, 2, 4, 6, 19, 52, 52, 14, 10};

int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(GALAXY_STREAM, lo, hi); }

// Squared distance of two planets in floats, truncated toward zero.
int planet_distance2(int a, int b)
{
    float dx = Bolygok[a].px - Bolygok[b].px;
    float dy = Bolygok[a].py - Bolygok[b].py;
    return static_cast<int>(dx * dx + dy * dy);
}

// Placing, renumbering and clustering take their count from here, while the home search runs over
// HanyBolygo, so the two counts have to agree.
int planet_count2()
{
    OT2_ASSERT(HanyBolygo2 >= 1 && HanyBolygo2 <= MAX_PLANETS);
    return HanyBolygo2;
}

const int32_t* suitability_row(int race)
{
    // A race without a row of its own gets the empty row 0.
    return RaceClassSuitability[(race >= 1 && race <= 14) ? race : 0];
}

} // namespace

int galaxy_disc_radius(int n)
{
    if (n <= 30) return 100;
    if (n <= 50) return 160;
    if (n <= 70) return 230;
    return 300;
}

// Smaller than the radius, so the disc is cut flat on four sides. Multiplying first keeps the
// integer division exact enough: radius 300 gives 260, radius 100 gives 26000 / 300 = 86.
int galaxy_coordinate_bound(int n) { return galaxy_disc_radius(n) * 260 / 300; }

// The divisor grows with the galaxy, so the count drops at each step: 50 planets make 7 clusters,
// 51 make 5. Fewer than 7 planets would make none, which form_planet_clusters asserts against. The
// clusters together must have room for n planets at MAX_CLUSTER_MEMBERS each.
int galaxy_cluster_count(int n)
{
    int k = n <= 50 ? n / 7 : n <= 100 ? n / 9 : n <= 150 ? n / 11 : n / 13;
    return k > MAX_CLUSTERS ? MAX_CLUSTERS : k;
}

void generate_galaxy()
{
    OT2_ASSERT(HanyBolygo >= 7 && HanyBolygo <= MAX_PLANETS);
    // Record 0 comes back from every loaded file: what an earlier game or a bad file left there
    // must not shape this galaxy.
    Bolygok[0] = BolygoTipus{};
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p] = Bolygok[0];
    poll_sound(1);
    place_galaxy_planets();
    poll_sound(1);
    form_planet_clusters();
    poll_sound(1);
    choose_home_planets();
    poll_sound(1);
}

void place_galaxy_planets()
{
    int n = planet_count2();
    int radius = galaxy_disc_radius(n);
    int bound = galaxy_coordinate_bound(n);
    for (int i = 1; i <= n; ++i) {
        // Draws pairs until one lies on the disc and keeps its distance from the planets already
        // placed. There is no limit on attempts, so the radius and MIN_PLANET_DISTANCE must leave
        // room for n planets. Both coordinates are drawn before any test.
        for (;;) {
            int x = draw(-bound, bound);
            int y = draw(-bound, bound);
            if (x * x + y * y > radius * radius) continue;
            float fx = static_cast<float>(x), fy = static_cast<float>(y);
            bool too_close = false;
            for (int j = 1; j < i && !too_close; ++j) {
                float dx = Bolygok[j].px - fx, dy = Bolygok[j].py - fy;
                too_close = std::sqrt(dx * dx + dy * dy) < MIN_PLANET_DISTANCE;
            }
            if (too_close) continue;
            Bolygok[i].px = fx;
            Bolygok[i].py = fy;
            break;
        }
    }

    // Renumber along a nearest-neighbour chain from planet 1, so that neighbours get
    // neighbouring numbers.
    int chain[PLANET_TABLE_SIZE];
    bool used[PLANET_TABLE_SIZE] = {};
    chain[1] = 1;
    used[1] = true;
    for (int k = 2; k <= n; ++k) {
        int last = chain[k - 1];
        int best = FAR_AWAY, pick = 0;
        for (int p = 1; p <= n; ++p) {
            if (used[p]) continue;
            int dx = static_cast<int>(Bolygok[p].px - Bolygok[last].px);
            int dy = static_cast<int>(Bolygok[p].py - Bolygok[last].py);
            int d = dx * dx + dy * dy;
            // Strictly less, so of equally near planets the lowest number wins, the same on every
            // machine.
            if (d < best) best = d, pick = p;
        }
        if (pick == 0) // only when every distance reaches the start value
            for (int p = 1; p <= n && !pick; ++p)
                if (!used[p]) pick = p;
        chain[k] = pick;
        used[pick] = true;
    }
    // The positions are copied out first because writing them back in chain order would overwrite
    // ones still to be read. Moving only px and py is enough, since nothing else in the records
    // has been filled yet.
    float xs[PLANET_TABLE_SIZE], ys[PLANET_TABLE_SIZE];
    for (int k = 1; k <= n; ++k) xs[k] = Bolygok[chain[k]].px, ys[k] = Bolygok[chain[k]].py;
    for (int k = 1; k <= n; ++k) {
        Bolygok[k].px = std::trunc(xs[k]);
        Bolygok[k].py = std::trunc(ys[k]);
    }
}

void form_planet_clusters()
{
    int n = planet_count2();
    std::string names[MAX_CLUSTERS + 1];
    for (int k = 1; k <= MAX_CLUSTERS; ++k) names[k] = get_string_by_id(29, k);
    int clusters = galaxy_cluster_count(n);
    OT2_ASSERT(clusters >= 1);

    int member[MAX_CLUSTERS + 1][MAX_CLUSTER_MEMBERS + 1];
    int members[MAX_CLUSTERS + 1] = {};
    int cluster_of[PLANET_TABLE_SIZE] = {};
    // sum[c][p]: distance sum of free planet p to the members of cluster c.
    static int sum[MAX_CLUSTERS + 1][PLANET_TABLE_SIZE];
    // The table is static and keeps the sums of an earlier call, so it has to be cleared each
    // time.
    for (int c = 0; c <= MAX_CLUSTERS; ++c)
        for (int p = 0; p < PLANET_TABLE_SIZE; ++p) sum[c][p] = 0;

    // Every planet enters a cluster through here, which keeps member, cluster_of and sum in step.
    // The planet is marked before the loop so that it no longer counts as free; sums of planets
    // already placed are left as they were and not read again.
    auto join = [&](int planet, int c) {
        member[c][++members[c]] = planet;
        cluster_of[planet] = c;
        for (int p = 1; p <= n; ++p)
            if (!cluster_of[p]) sum[c][p] += planet_distance2(p, planet);
    };

    join(draw(1, n), 1);
    // Each further seed is the free planet whose nearest seed is farthest away, which spreads the
    // clusters out. A seed is the first to join its cluster, so member[s][1] is always the seed.
    for (int c = 2; c <= clusters; ++c) {
        int best = 0, pick = 0;
        for (int p = 1; p <= n; ++p) {
            if (cluster_of[p]) continue;
            int nearest = FAR_AWAY;
            for (int s = 1; s < c; ++s) {
                int d = planet_distance2(p, member[s][1]);
                if (d < nearest) nearest = d;
            }
            if (nearest > best) best = nearest, pick = p;
        }
        if (!pick) // every free planet lies on a seed: take the first free one
            for (int p = 1; p <= n && !pick; ++p)
                if (!cluster_of[p]) pick = p;
        join(pick, c);
    }

    // Each step adds one planet, the best pair of planet and cluster. The count starts at clusters
    // because the seeds are already in.
    for (int step = clusters; step < n; ++step) {
        int best = 0, pick = 0, pick_cluster = 0;
        for (int p = 1; p <= n; ++p) {
            if (cluster_of[p]) continue;
            for (int c = 1; c <= clusters; ++c) {
                int m = members[c];
                // Full clusters take no more planets, which keeps the member rows within bounds,
                // but their sums still count as the rival below.
                if (m >= MAX_CLUSTER_MEMBERS) continue;
                int other = FAR_AWAY;
                for (int o = 1; o <= clusters; ++o)
                    if (o != c && sum[o][p] < other) other = sum[o][p];
                // Favours a planet close to this cluster and far from the others, and small
                // clusters over large ones. With a rival sum of 9000, an own sum of 1499 and 3
                // members: 9000 / 1500 = 6, times 100 is 600, divided by 3 is 200. The inner
                // division drops fractions, so a rival sum not above the own one scores 0. The + 1
                // avoids dividing by zero, and FAR_AWAY * 100 still fits in an int.
                int score = (other / (sum[c][p] + 1)) * 100 / m;
                if (score > best) best = score, pick = p, pick_cluster = c;
            }
        }
        if (!pick) {
            // No pair scores: the first free planet joins the open cluster it is closest to.
            for (int p = 1; p <= n && !pick; ++p)
                if (!cluster_of[p]) pick = p;
            int nearest = 0;
            for (int c = 1; c <= clusters; ++c)
                if (members[c] < MAX_CLUSTER_MEMBERS && (!nearest || sum[c][pick] < nearest))
                    nearest = sum[c][pick], pick_cluster = c;
        }
        // Fails only when every cluster is full while planets are still free.
        OT2_ASSERT(pick_cluster >= 1);
        join(pick, pick_cluster);
    }

    // Placeholder that the next loop replaces for each clustered planet; seeing it in a game means
    // a planet was left out of the clusters.
    for (int p = 1; p <= n; ++p) std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "ERROR!!!");
    for (int c = 1; c <= clusters; ++c) {
        std::string base = names[c].substr(0, 20);
        // Numbers follow the order of joining, so the seed carries number 1.
        for (int j = 1; j <= members[c]; ++j)
            std::snprintf(Bolygok[member[c][j]].pNev, sizeof Bolygok[0].pNev, "%s %d", base.c_str(), j);
    }
    // One random member of each cluster gets a story id, the first cluster's being
    // CLUSTER_STORY_ID_BASE itself.
    for (int c = 1; c <= clusters; ++c) {
        int j = draw(1, members[c]);
        st_bAddNewAzonosito(member[c][j], CLUSTER_STORY_ID_BASE + c - 1);
    }
    set_story_value(STORY_VALUE_CLUSTER_COUNT, clusters);
}

void choose_home_planets()
{
    int n = planet_count2();
    for (int p = 1; p <= n; ++p) roll_planet_attributes(p, 0);

    // Clamped so that the home array cannot be overrun.
    int players = ProgramPlayers < 0 ? 0 : ProgramPlayers > MAX_PLAYER_EMPIRES ? MAX_PLAYER_EMPIRES : ProgramPlayers;
    int home[MAX_PLAYER_EMPIRES + 1] = {};
    bool taken[PLANET_TABLE_SIZE] = {};
    if (players >= 1) {
        home[1] = draw(1, HanyBolygo);
        taken[home[1]] = true;
    }
    // Picks the planet whose weighted distance to the nearest earlier home is largest. The random
    // factor loosens this: a squared distance of 400 counts as anything from 4000 to 14000, so
    // homes tend to lie apart without always taking the farthest spot.
    for (int e = 2; e <= players; ++e) {
        int best = 0, pick = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (taken[p]) continue;
            int value = FAR_AWAY;
            for (int k = 1; k < e; ++k) {
                // Drawn before the test for a missing home, so the number of draws does not depend
                // on it.
                int r = draw(10, 35);
                if (!home[k]) continue;
                float dx = Bolygok[p].px - Bolygok[home[k]].px;
                float dy = Bolygok[p].py - Bolygok[home[k]].py;
                int d = static_cast<int>((dx * dx + dy * dy) * static_cast<float>(r));
                if (d < value) value = d;
            }
            if (value > best) best = value, pick = p;
        }
        home[e] = pick; // 0 only when no planet is left: that empire gets no home
        if (pick) taken[pick] = true;
    }

    for (int e = 1; e <= players; ++e) {
        // Homes were reserved without looking at BirodalomEl; an empire without it leaves its
        // planet with the attributes rolled above.
        if (!BirodalomEl[e] || !home[e]) continue;
        const int32_t* row = suitability_row(PlayerFaj[e]);
        int most = 0;
        for (int k = 1; k <= 8; ++k)
            if (row[k] > most) most = row[k];
        reset_weighted_pick();
        int chosen = 1;
        // Surface classes that share the best suitability are rolled against each other with equal
        // weight, and a later success replaces an earlier one.
        for (int k = 1; k <= 8; ++k)
            if (row[k] == most && weighted_pick_roll(GALAXY_STREAM, 1)) chosen = k;
        BolygoTipus& h = Bolygok[home[e]];
        h.pFelszin = static_cast<uint8_t>(chosen);
        // Replaces the rolled wealth, so all homes start equally rich.
        h.pGazdagsag = 100;
        h.pMap = static_cast<uint8_t>(draw(1, 6));
    }

    assign_terrain_maps();
    place_all_ground_groups();
    for (int e = 1; e <= players; ++e)
        if (BirodalomEl[e] && home[e]) found_colony_with_buildings(home[e], e, PlayerFaj[e], true, true, 0, 0);
}

// Leaves name and position alone, so it can run on planets already placed. A nonzero keep_owner
// preserves both the owner and what the empires have discovered of the planet.
void roll_planet_attributes(int planet, int keep_owner)
{
    if (planet < 1 || planet > MAX_PLANETS) return;
    BolygoTipus& p = Bolygok[planet];
    p.pFelszin = static_cast<uint8_t>(draw(1, 8));
    p.pMap = static_cast<uint8_t>(draw(1, 6));
    p.pGazdagsag = WEALTH[draw(1, 5)];
    p.pVillogas = 0;
    p.pVirusIdo = 0;
    p.pKellSzolniFelfedezeskor = 0;
    p.pBarat = 0;
    p.pHarcbanAll = 0;
    p.pTermelesKapacitas0 = 0;
    p.pTermelesKapacitas1 = 0;
    for (int e = 1; e <= MAX_EMPIRES; ++e) p.pMuholdak[e] = 0;
    p.pSpBaseHany = 0;
    for (int s = 1; s <= 5; ++s) p.pSpecials[s] = 0;
    p.pStoryMark[0] = p.pStoryMark[1] = 0;
    p.reserved_192 = -1;
    p.gyartas = default_production_block();
    if (!keep_owner) {
        p.pTulaj = 0;
        for (int e = 1; e <= MAX_EMPIRES; ++e) p.pFelderites[e] = 0;
    }
}

void init_colony_record(int planet, int owner, int race, bool home)
{
    if (planet < 1 || planet > MAX_PLANETS) return;
    BolygoTipus& p = Bolygok[planet];
    p.pTulaj = static_cast<uint8_t>(owner);
    p.pFaj = static_cast<uint8_t>(race);
    // A home starts with 10900 to 11100, another colony with 2900 to 3100. Either way exactly one
    // draw is made.
    p.pLakossag = home ? 2000 + draw(8900, 9100) : draw(2900, 3100);
    p.pLakossagUtolsoValtozas = 0;
    p.pHangulat = 500;
    p.pAdo = 3;
    p.pAktGDP = p.pOldGDP = p.pAktTax = p.pOldTax = 0;
    p.pTankCount = p.pTankStrength = 0;
    p.pAutoBuildOsszegyultPrioritas = 0;
    p.pAutoBuild = 1;
    p.pPrioritas = 2;
    p.pTechLevel = 0;
    p.pEconomyType = 0;
    p.pTermelesKapacitas0 = p.pTermelesKapacitas1 = 0;
    p.gyartas = default_production_block();
    // The owner knows its own planet from the start; the check keeps other owner values from
    // indexing outside the array.
    if (owner >= 1 && owner <= MAX_EMPIRES) p.pFelderites[owner] = 1000;
}

void found_colony_with_buildings(int planet, int owner, int race, bool already_built, bool home, int lowest_damage,
                                 int highest_damage)
{
    // Record 0 is the template every new galaxy copies: it never becomes a colony.
    if (planet < 1 || planet > MAX_PLANETS) {
        game_log("found_colony_with_buildings: no planet %d", planet);
        return;
    }
    init_colony_record(planet, owner, race, home);
    build_on_planet_checked(planet, 1, already_built, draw(lowest_damage, highest_damage));
    if (!home) return;
    // Kinds listed twice are built twice, and each building draws its own damage.
    for (int kind : HOME_BUILDINGS)
        build_on_planet_checked(planet, kind, already_built, draw(lowest_damage, highest_damage));
}

// Returns the planet founded, or 0 when none was found. Only for EN are the story planets 10001 to
// 10003 tried first, taking the first one without an owner. Otherwise the search starts from the
// planet stored under the story id -empire, so without that planet nothing is given. The colony is
// not a home: it gets building 1 alone and the smaller population.
int give_player_start_planet(int empire)
{
    if (!empire_in_range(empire)) return 0;
    int planet = 0;
    if (empire == EN)
        for (int id = 10001; id <= 10003 && !planet; ++id) {
            int p = st_bSearch(id, 1);
            if (p >= 1 && p <= HanyBolygo && Bolygok[p].pTulaj == 0) planet = p;
        }
    if (!planet) {
        int own = st_bSearch(-empire, 0);
        if (own < 1 || own > HanyBolygo) return 0;
        planet = st_bGetNearest(static_cast<int>(Bolygok[own].px), static_cast<int>(Bolygok[own].py), 0);
        if (planet < 1 || planet > HanyBolygo) return 0;
    }
    found_colony_with_buildings(planet, empire, PlayerFaj[empire], true, false, 0, 0);
    return planet;
}

bool serialise_rule_flags(int mode)
{
    // The order of the flags has to stay as it is for existing saves to load into the right ones.
    return serialise_values(mode, diplomacy_allowed, trade_allowed, espionage_allowed);
}
