// The story's planet identifiers, the searches over them that the galaxy and the
// stories share, and the random building pick of the story and espionage events.
#include "story/story.h"

#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "base/routines.h"

void reset_story_planet_ids()
{
    PlanetStoryIdTable.count = 0;
    StoryValueTable.count = 0;
}

void st_bAddNewAzonosito(int planet, int32_t identifier)
{
    if (planet == 0) {
        log_print(7, "st_bAddNewAzonosito(%d)", identifier);
        return;
    }
    auto& t = PlanetStoryIdTable;
    // An identifier names one planet: the planet that had it gives it up.
    for (int i = 1; i <= t.count; ++i)
        if (t.entries[i].id == identifier) {
            story_log("Failed addbolygoazonosito: %d", identifier);
            log_print(5, "Failed addbolygoazonosito: %d", identifier);
            t.entries[i].planet = static_cast<uint8_t>(planet);
            return;
        }
    if (t.count >= PLANET_STORY_ID_CAPACITY) {
        story_error("st_bAddNewAzonosito(%d, %d): the table is full", planet, identifier);
        return;
    }
    ++t.count;
    t.entries[t.count] = {identifier, static_cast<uint8_t>(planet), {}};
}

int pick_random_building(int stream, int owner, int planet, int invention, int* out_planet, int* index)
{
    *out_planet = *index = 0;
    if (owner < 1 || owner > 18) return 0;
    int kind = invention >= 1 && invention <= INVENTIONS ? Talalmanyok[invention].building_type : 0;
    if (invention != 0 && kind == 0) return 0;
    reset_weighted_pick();
    for (int p = planet ? planet : 1; p <= (planet ? planet : HanyBolygo); ++p) {
        if (p < 1 || p > HanyBolygo || Bolygok[p].pTulaj != owner || !Buildings[p]) continue;
        for (int b = 1; b <= BuildingCount[p]; ++b) {
            const SurfaceBuilding& s = Buildings[p][b];
            if (s.eTipus == 0 || (kind && s.eTipus != kind)) continue;
            if (weighted_pick_roll(stream, 1)) *out_planet = p, *index = b;
        }
    }
    return *out_planet;
}
