// The story's planet identifiers and values, the searches over them that the galaxy and the
// stories share, and the random building pick of the story and espionage events.
#include "story/story.h"

#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "shell/routines.h"

namespace {
constexpr int STORY_PLANET_IDS = 300;
constexpr int STORY_VALUES = 500;
struct StoryPlanetId {
    int32_t id;
    int32_t planet;
};
StoryPlanetId story_planet_ids[STORY_PLANET_IDS + 1];
int story_planet_id_count = 0;
StoryPlanetId story_values[STORY_VALUES + 1];
int story_value_count = 0;
} // namespace

void reset_story_planet_ids()
{
    story_planet_id_count = 0;
    story_value_count = 0;
}

void st_bAddNewAzonosito(int planet, int32_t identifier)
{
    for (int i = 1; i <= story_planet_id_count; ++i)
        if (story_planet_ids[i].id == identifier) {
            story_planet_ids[i].planet = planet;
            return;
        }
    if (story_planet_id_count >= STORY_PLANET_IDS) {
        story_error("st_bAddNewAzonosito(%d, %d): the table is full", planet, identifier);
        return;
    }
    story_planet_ids[++story_planet_id_count] = {identifier, planet};
}

void set_story_value(int32_t id, int32_t value)
{
    for (int i = 1; i <= story_value_count; ++i)
        if (story_values[i].id == id) {
            story_values[i].planet = value;
            return;
        }
    if (story_value_count < STORY_VALUES) story_values[++story_value_count] = {id, value};
}

int32_t get_story_value(int32_t id)
{
    for (int i = 1; i <= story_value_count; ++i)
        if (story_values[i].id == id) return story_values[i].planet;
    return 0;
}

int st_bSearch(int32_t id, int mode)
{
    if (id > 0) {
        for (int i = 1; i <= story_planet_id_count; ++i)
            if (story_planet_ids[i].id == id) return story_planet_ids[i].planet;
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
    int c = RANDOM_RANGE_LOGGED(mode == 2 ? 2 : 5, 1, count);
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == owner && --c == 0) return p;
    return 0;
}

int st_bGetNearest(int x, int y, int owner)
{
    game_log("st_bGetNearest(%d, %d, %d)", x, y, owner);
    int best = 0;
    float best_distance = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (owner != -1 && Bolygok[p].pTulaj != owner) continue;
        float dx = Bolygok[p].px - static_cast<float>(x), dy = Bolygok[p].py - static_cast<float>(y);
        float d = dx * dx + dy * dy;
        if (best && d >= best_distance) continue;
        best = p;
        best_distance = d;
        game_log("taking %d (dist %d, coord %d:%d)", p, static_cast<int>(d), static_cast<int>(Bolygok[p].px),
                 static_cast<int>(Bolygok[p].py));
    }
    return best;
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
