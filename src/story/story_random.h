// The random stories (one block per story, run by run_random_stories) and the few story-world
// operations only they use.
#pragma once
#include <cstdint>

// The blocks of the random-story file in their fixed order.
struct StoryBlock;
const StoryBlock* random_story_blocks(int* count);

// ---- story_world_random.cpp -------------------------------------------------------------

// A weighted one-pass pick: each offer is accepted with its weight over the running total;
// the caller keeps the last accepted candidate.
struct StoryRandomPicker {
    int count = 0, total = 0, stream = 5;
    explicit StoryRandomPicker(int s) : stream(s) {}
    bool offer(int weight);
};

// The virus mark on the planet (added once) and the outbreak switch.
void mark_planet_virus(int planet);

// ---- story_world_standin.cpp: operations claimed by another branch, here until it lands ----

// The planet's owner loses (n < 0) or gains morale, wearing off at its recovery step.
void raise_planet_morale(int planet, int n);
// A uniform pick among the finished buildings of the type (0 any) on the planet (0 all
// planets): the building's slot, 0 when none.
int pick_random_building_on_planet(int planet, int type);
// Truncated distance from the fleet to the nearest known planet of the empire (-1 the story's
// player); 1000000 when there is none.
int fleet_distance_to_empire_planets(int fleet, int empire);
bool is_fleet_idle(int32_t id);
void set_fleet_always_visible(int32_t id);
void clear_fleet_always_visible(int32_t id);

// The planet's defence against the meteor: its defence buildings weighted by kind.
int meteor_planet_defence(int planet);
// The meteor striking its planet with strength s: defence, damaged buildings, lost population.
struct MeteorImpact {
    int defence, damage_percent, destroyed, damaged, population_lost;
};
MeteorImpact meteor_strike_planet(int planet, int strength);
// The meteor meeting a fleet: the strength left (ships and fighters destroyed in the counts).
int meteor_hit_fleet(int fleet, int strength, int* ships, int* fighters);
