// The story's earthquake. It shakes this machine's colony view only: the words below are never
// saved or hashed, and the quake's clock starts when the view first shows the planet, so a
// player who looks later still sees the whole quake.
#include "story/story.h"
#include "story/story_world.h"

#include "gamestate/planets.h"
#include "base/routines.h"
#include "base/screen_state.h"

int32_t StoryEarthquakePlanet = 0;
int32_t EarthquakeSeenPlanet = 0;
int32_t EarthquakeTicksLeft = 0;

void start_planet_earthquake(int planet)
{
    if (planet < 1 || planet > HanyBolygo) {
        story_error("Foldrenges: hibas bolygo");
        // The story that asked for it ends; outside a story nothing more happens.
        if (StoryBlockDepth > 0) story_check_failed("story", __LINE__, "b");
        return;
    }
    requested_screen = SCREEN_COLONY;
    requested_planet = planet;
    StoryEarthquakePlanet = planet;
    EarthquakeSeenPlanet = 0;
}

void clear_story_earthquake() { StoryEarthquakePlanet = EarthquakeSeenPlanet = EarthquakeTicksLeft = 0; }

bool earthquake_frame(int shown_planet)
{
    if (StoryEarthquakePlanet == 0 || shown_planet != StoryEarthquakePlanet) return false;
    if (EarthquakeSeenPlanet != StoryEarthquakePlanet) {
        if (EarthquakeSeenPlanet == 0) EarthquakeTicksLeft = EARTHQUAKE_TICKS;
        EarthquakeSeenPlanet = StoryEarthquakePlanet;
    }
    return true;
}

void tick_story_earthquake()
{
    if (StoryEarthquakePlanet == 0 || EarthquakeSeenPlanet == 0) return;
    if (--EarthquakeTicksLeft <= 0) clear_story_earthquake();
}
