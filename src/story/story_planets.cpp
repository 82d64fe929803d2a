// The story's planet identifiers, the searches over them that the galaxy and the
// stories share, and the random building pick of the story and espionage events.
#include "story/story.h"

#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "shell/routines.h"

// Empties both tables by resetting their counts. The old entries stay in memory, which does no
// harm here because st_bAddNewAzonosito and st_bSearch read only slots 1 to count.
void reset_story_planet_ids()
{
    PlanetStoryIdTable.count = 0;
    StoryValueTable.count = 0;
}

// Only the identifier is checked for duplicates, so one planet may carry several identifiers. The
// planet is stored in a uint8_t and must not exceed 255.
void st_bAddNewAzonosito(int planet, int32_t identifier)
{
    auto& t = PlanetStoryIdTable;
    // An identifier names one planet: the planet that had it gives it up.
    for (int i = 1; i <= t.count; ++i)
        if (t.entries[i].id == identifier) {
            t.entries[i].planet = static_cast<uint8_t>(planet);
            return;
        }
    // Slots are numbered from 1, so the last slot that can be filled has the index
    // PLANET_STORY_ID_CAPACITY.
    if (t.count >= PLANET_STORY_ID_CAPACITY) {
        story_error("st_bAddNewAzonosito(%d, %d): the table is full", planet, identifier);
        return;
    }
    ++t.count;
    t.entries[t.count] = {identifier, static_cast<uint8_t>(planet), {}};
}

// A positive id is looked up in the table; zero or a negative id picks a random planet whose owner
// is -id, so -3 picks among empire 3's planets. Mode 1 keeps a failed search quiet, and mode 2
// draws from random stream 2 instead of 5. The result is 0 when nothing fits.
int st_bSearch(int32_t id, int mode)
{
    if (id > 0) {
        for (int i = 1; i <= PlanetStoryIdTable.count; ++i)
            if (PlanetStoryIdTable.entries[i].id == id) return PlanetStoryIdTable.entries[i].planet;
        if (mode != 1) story_error("bSearch(%d) failed", id);
        return 0;
    }
    int owner = -id, count = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == owner) ++count;
    if (count == 0) {
        if (mode != 1) story_error("bSearch(%d) failed in %d", id, current_story_number);
        return 0;
    }
    // The roll is the ordinal of the chosen planet: with three planets and a roll of 2, the second
    // owned planet in index order brings c to 0. The loop must apply the same owner test as the
    // count above, or the roll could run past the last match.
    int c = RANDOM_RANGE_LOGGED(mode == 2 ? 2 : 5, 1, count);
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == owner && --c == 0) return p;
    return 0;
}

// Compares squared distances, which order the planets as true distances would without a root. On a
// tie the lower planet number stays. Owner -1 accepts every planet; 0 comes back when none
// matches.
int st_bGetNearest(int x, int y, int owner)
{
    game_log("st_bGetNearest(%d, %d, %d)", x, y, owner);
    int best = 0;
    float best_distance = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (owner != -1 && Bolygok[p].pTulaj != owner) continue;
        float dx = Bolygok[p].px - static_cast<float>(x), dy = Bolygok[p].py - static_cast<float>(y);
        float d = dx * dx + dy * dy;
        // While best is 0 there is no distance to compare with, so the first candidate is taken
        // however far it lies.
        if (best && d >= best_distance) continue;
        best = p;
        best_distance = d;
        game_log("taking %d (dist %d, coord %d:%d)", p, static_cast<int>(d), static_cast<int>(Bolygok[p].px),
                 static_cast<int>(Bolygok[p].py));
    }
    return best;
}

// Returns the planet and puts the building's slot in *index; both are 0 when nothing qualifies.
// Planet 0 searches all planets and invention 0 allows any building type.
int pick_random_building(int stream, int owner, int planet, int invention, int* out_planet, int* index)
{
    *out_planet = *index = 0;
    if (owner < 1 || owner > 18) return 0;
    int kind = invention >= 1 && invention <= INVENTIONS ? Talalmanyok[invention].building_type : 0;
    // An invention that is out of range or has no building type must stop here, since a kind of 0
    // would match every building below.
    if (invention != 0 && kind == 0) return 0;
    reset_weighted_pick();
    for (int p = planet ? planet : 1; p <= (planet ? planet : HanyBolygo); ++p) {
        if (p < 1 || p > HanyBolygo || Bolygok[p].pTulaj != owner || !Buildings[p]) continue;
        for (int b = 1; b <= BuildingCount[p]; ++b) {
            const SurfaceBuilding& s = Buildings[p][b];
            if (s.eTipus == 0 || (kind && s.eTipus != kind)) continue;
            // Each accepted candidate overwrites the one before, so the last acceptance is the
            // result.
            if (weighted_pick_roll(stream, 1)) *out_planet = p, *index = b;
        }
    }
    return *out_planet;
}
