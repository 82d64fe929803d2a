// The random stories: short episodes the campaign's master story drops into a single-player
// game. Their block table keeps the fixed order the blocks run in; the stories themselves live
// in the story_random_*.cpp files by family. Here also the helpers several families share.
#include "story/story_random_script.h"

#include <iterator>

namespace randomstory {

// ---- helpers of several families ----------------------------------------------------------------

// The player's fleets close to the convoy join the battle that is starting, on its side.
void join_escorts(int32_t convoy, int line)
{
    const int f = st_fSearch(convoy, 0);
    RND_CHECK(f, line, "f0");
    if (join_nearby_player_fleets(f)) StoryAdat.NoWarDeclaration = StoryAdat.EnemyNoRetreat = 1;
}

bool war_ended_with(int32_t id)
{
    return StoryEventFlags.flags[EV_SPACE_WAR_ENDED] && space_war_slot_of_story_fleet(id);
}
bool arrived_anywhere(int32_t id) { return fleet_arrived_at_planet_matches(id, 0); }

bool developed(int invention) { return Talalmanyok[invention].rProjectAllapot[player()] > STATE_IN_PROGRESS; }

// A fleet of the player arrived at the story planet.
bool player_fleet_arrived_at(int32_t planet_id)
{
    const int f = StoryEventFlags.ArrivedFleet;
    return fleet_arrived_at_planet_matches(0, planet_id) && f >= 1 && f <= FleetCount && Flottak[f].fTulaj == player();
}

bool planet_radar_event(int32_t planet_id)
{
    return StoryEventFlags.flags[EV_PLANET_IN_RADAR] && StoryEventFlags.RadarEventPlanet == st_bSearch(planet_id, 1);
}
bool owned(int32_t planet_id)
{
    const int p = st_bSearch(planet_id, 1);
    return p && Bolygok[p].pTulaj != 0;
}

bool own_design_of_family(int fleet, int slot, int32_t story)
{
    if (!fleet_in_use(fleet)) return false;
    const TervTipus* d = design_record(Flottak[fleet].fTulaj, slot);
    return d && d->tStoryId > 0 && d->tStoryId / 10 == story;
}

// The point `distance` from (x, y) on the line to (tx, ty) (a negative distance: away from it);
// the line's length comes from the whole-number differences.
void step_towards(float x, float y, float tx, float ty, int distance, float& ox, float& oy)
{
    const int dx = static_cast<int>(tx - x), dy = static_cast<int>(ty - y);
    const double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    ox = x, oy = y;
    if (len <= 0) return;
    ox = static_cast<float>(x + dx * distance / len);
    oy = static_cast<float>(y + dy * distance / len);
}

bool fleet_radar_event(int32_t id)
{
    const int f = st_fSearch(id, 1);
    return StoryEventFlags.flags[EV_FLEET_IN_RADAR] && f && StoryEventFlags.RadarEventFleet == f;
}
bool fleet_exists(int32_t id) { return st_fSearch(id, 1) != 0; }
void order_to_point(int32_t id, float x, float y)
{
    if (const int f = st_fSearch(id, 1)) order_fleet_move(f, MOVE_GO, TARGET_POINT, x, y);
}

// ---- the file's blocks, in their fixed order ---------------------------------------------------

const StoryBlock blocks[] = {
    {101, story_101}, {102, story_102}, {108, story_108}, {116, story_116}, {117, story_117}, {118, story_118},
    {124, story_124}, {127, story_127}, {128, story_128}, {129, story_129}, {131, story_131}, {132, story_132},
    {133, story_133}, {134, story_134}, {136, story_136}, {137, story_137}, {138, story_138}, {139, story_139},
    {142, story_142}, {144, story_144}, {145, story_145}, {146, story_146}, {147, story_147}, {148, story_148},
    {149, story_149}, {150, story_150}, {151, story_151}, {152, story_152}, {153, story_153}, {155, story_155},
    {156, story_156}, {161, story_161}, {163, story_163}, {164, story_164}, {165, story_165}, {166, story_166},
    {169, story_169}, {170, story_170}, {171, story_171}, {172, story_172}, {173, story_173}, {174, story_174},
    {176, story_176}, {177, story_177}, {178, story_178}, {179, story_179}, {180, story_180}, {181, story_181},
    {182, story_182}, {183, story_183}, {184, story_184}, {185, story_185}, {186, story_186}, {187, story_187},
    {188, story_188}, {189, story_189}, {190, story_190}, {191, story_191}, {192, story_192}, {199, story_199},
    {242, story_242},
};

} // namespace randomstory

const StoryBlock* random_story_blocks(int* count)
{
    *count = static_cast<int>(std::size(randomstory::blocks));
    return randomstory::blocks;
}
