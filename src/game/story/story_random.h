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

// The planet's defence against the meteor: its defence buildings weighted by kind.
int meteor_planet_defence(int planet);
// The meteor striking its planet with strength s: defence, damaged buildings, lost population.
struct MeteorImpact {
    int defence, damage_percent, destroyed, damaged, population_lost;
};
MeteorImpact meteor_strike_planet(int planet, int strength);
// The meteor meeting a fleet: the strength left (ships and fighters destroyed in the counts).
int meteor_hit_fleet(int fleet, int strength, int* ships, int* fighters);

// The story player's fleets closer than 10 to the fleet join the space war that is starting,
// on its side; how many joined.
int join_nearby_player_fleets(int fleet);
