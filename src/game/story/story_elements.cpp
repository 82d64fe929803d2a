// The storyline element stories: the episodes the storylines start one after the other, up to
// the campaign's end by conquest of empire 5 (858) or by politics (863). Their block table keeps
// story order, the order the blocks run in; the stories themselves live in the
// story_elements_*.cpp files by what they tell. Here also the helpers several of those files share.
#include "story/story_elements_script.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>

namespace elemstory {

// ---- helpers of several files --------------------------------------------------------------------

// Map distances: each coordinate difference truncated first.
float map_point_distance(float x1, float y1, float x2, float y2)
{
    const int dx = static_cast<int>(x2 - x1), dy = static_cast<int>(y2 - y1);
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}
// The point `distance` from (x1, y1) towards (x2, y2); a negative distance points away.
void step_towards_point(float& x, float& y, float x1, float y1, float x2, float y2, float distance)
{
    const float d = map_point_distance(x1, y1, x2, y2);
    if (d == 0) {
        x = x1, y = y1;
        return;
    }
    x = x1 + (x2 - x1) * distance / d;
    y = y1 + (y2 - y1) * distance / d;
}

// A campaign map that lacks one of the story's planets cannot tell the story: the story ends with
// an error that names it; the game goes on.
bool map_has_planets(std::initializer_list<int32_t> ids)
{
    for (int32_t id : ids)
        if (!st_bSearch(id, 1)) {
            story_error("%d: map without planet %d", current_story_number, id);
            return false;
        }
    return true;
}

constexpr int LANGUAGE_HUN = 4;

// The rival's name on a game info: in Hungarian the race's name (empire 1's with its suffix).
std::string rival_name(int r)
{
    if (LanguageId != LANGUAGE_HUN || r < 0 || r >= static_cast<int>(std::size(race_names))) return empire_name(r);
    return race_names[r] + (r == 1 ? "i" : "");
}

bool colony_founded_by_player() { return special_event_matches(10, player(), 0, 0); }
void game_info(int32_t id) { add_story_game_info(id, 0, 0, 0, 1, -1); }

// ---- the blocks, in story order (the order they run in) -------------------------------------------

const StoryBlock blocks[] = {
    {801, story_801}, {802, story_802}, {804, story_804}, {805, story_805}, {806, story_806}, {807, story_807},
    {808, story_808}, {809, story_809}, {810, story_810}, {811, story_811}, {813, story_813}, {814, story_814},
    {815, story_815}, {816, story_816}, {817, story_817}, {818, story_818}, {820, story_820}, {821, story_821},
    {824, story_824}, {830, story_830}, {831, story_831}, {832, story_832}, {834, story_834}, {835, story_835},
    {836, story_836}, {837, story_837}, {839, story_839}, {840, story_840}, {841, story_841}, {842, story_842},
    {843, story_843}, {844, story_844}, {850, story_850}, {852, story_852}, {854, story_854}, {856, story_856},
    {857, story_857}, {858, story_858}, {860, story_860}, {861, story_861}, {862, story_862}, {863, story_863},
    {864, story_864}, {865, story_865}, {866, story_866}, {867, story_867}, {868, story_868},
};

} // namespace elemstory

const StoryBlock* element_story_blocks(int* count)
{
    *count = static_cast<int>(std::size(elemstory::blocks));
    return elemstory::blocks;
}
