// Stories and the empires: relations of all empires at once, the stories running against an
// empire, the strongest empires, meeting an empire, and picks of technologies.
#include "story/story_world.h"
#include "story/story.h"

#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/lockstep.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "base/routines.h"

#include <cstdio>
#include <string>

// Passes n to add_relation for the story's own empire against each of the empires 1 to 8, leaving
// out itself and number 5.
void add_relation_of_all_empires(int n)
{
    const int local = story_empire();
    for (int i = 1; i <= 8; ++i)
        if (i != 5 && i != local) add_relation(local, i, n);
}

// Counts one more story against the empire and files an undo record of type 13. When the story
// ends, end_story replays that record and undo_ozonviz takes the one off again, so the count and
// the record have to be made together. An empire outside 1..8 gets neither.
void raise_empire_story_count(int empire, int story)
{
    if (empire < 1 || empire > 8) return;
    // The -1 has to become a real number before the record is filed, because end_story finds
    // records by comparing story numbers.
    if (story == -1) story = CurrentStory;
    ++StoryAdat.EmpireStoryCount[empire - 1];
    add_ozonviz(13, empire, story);
}

namespace {

void set_pair_state(int a, int b, int state)
{
    if (!story_empire_ok(a) || !story_empire_ok(b)) return;
    // set_relation_state runs first and the direct store follows, so the wanted state is what
    // stands at the end, and both directions of the pair hold the same value.
    set_relation_state(a, b);
    Viszony[a][b].vSzovetsegiAllapot = Viszony[b][a].vSzovetsegiAllapot = static_cast<uint8_t>(state);
}

bool known_by_player(int e) { return story_empire_ok(story_empire()) && BirodalomIsmeri[story_empire()][e]; }

// Scans the living empires and keeps the best so far; 0 means no empire qualified. Passing 0 for x
// or y excludes nobody. The comparison is strict, so on a tie the lower number wins: with
// strengths 30, 50, 50 for empires 2, 3, 4 the result is 3.
int strongest(int x, int y, bool known)
{
    int best = 0;
    for (int e = 1; e <= 8; ++e) {
        if (!BirodalomEl[e] || e == story_empire() || e == x || e == y || (known && !known_by_player(e))) continue;
        // While best is 0 the first empire that passes is taken without a comparison, so the entry
        // at index 0 of the strength table is not read.
        if (!best || BirodalomEro[e] > BirodalomEro[best]) best = e;
    }
    return best;
}

bool prerequisites_developed(int invention, int empire)
{
    for (int k = 1; k <= 3; ++k) {
        int pre = Talalmanyok[invention].prerequisites[k];
        // A prerequisite of 0 is an empty slot and passes. A number above INVENTIONS counts as not
        // developed, and testing it first keeps it from being used as an index.
        if (pre != 0 && (pre > INVENTIONS || Talalmanyok[pre].rProjectAllapot[empire] != STATE_DEVELOPED)) return false;
    }
    return true;
}

// Per group of 16 the first invention that `fits`; a uniform choice among the groups that have one.
template <class Fits>
int pick_group_candidate(int first_group, int last_group, Fits fits)
{
    // j counts the groups that have offered a candidate so far, not the groups visited, so empty
    // groups do not skew the odds.
    int result = 0, j = 0;
    for (int g = first_group; g <= last_group; ++g)
        for (int k = 1; k <= 16; ++k) {
            // Inventions are numbered from 1 in runs of 16: group 0 covers 1 to 16, group 2 covers
            // 33 to 48.
            int inv = g * 16 + k;
            if (inv > INVENTIONS || !fits(inv)) continue;
            // The newest candidate replaces the earlier one with a chance of 1 in j+1. With three
            // candidates the first is taken for certain, survives the second draw with 1/2 and the
            // third with 2/3, which gives 1/3, the same as for the others.
            if (RANDOM_RANGE_LOGGED(5, 0, j++) == 0) result = inv;
            break;
        }
    return result;
}

} // namespace

void set_pair_alliance(int a, int b) { set_pair_state(a, b, 5); }
void set_pair_state_4(int a, int b) { set_pair_state(a, b, 4); }
void set_pair_state_3(int a, int b) { set_pair_state(a, b, 3); }

// An invalid empire gives false, so false does not prove that the state is 3 or more.
bool relation_below_three(int a, int b)
{
    return story_empire_ok(a) && story_empire_ok(b) && Viszony[a][b].vSzovetsegiAllapot < 3;
}

int strongest_other_empire(int x, int y) { return strongest(x, y, false); }
int strongest_known_other_empire(int x, int y) { return strongest(x, y, true); }
// The leader is sought among all other empires, known or not, and then shut out of the search
// among the known ones. If the leader is unknown to the player, the result is simply the strongest
// known empire other than x.
int strongest_known_empire_except_leader(int x)
{
    return strongest_known_other_empire(x, strongest_other_empire(0, 0));
}

void FelfedezBirodalom(int empire)
{
    const int local = story_empire();
    if (!story_empire_ok(local) || !story_empire_ok(empire)) return;
    // An empire already known ends here, so its contact is not requested a second time.
    if (BirodalomIsmeri[local][empire]) {
        story_log("FelfedezBirodalom failed: %d", empire);
        return;
    }
    story_log("FelfedezBirodalom: %d", empire);
    BirodalomIsmeri[local][empire] = 1;
    // The contact list is the machine's own player's.
    if (local == EN) get_or_add_contact(empire, 1);
}

// Group 0 stands for groups 0 to 10, and another number confines the pick to that one group. An
// invention fits in states 1 to 3 with its prerequisites developed. Within one group the lowest
// fitting number is the candidate, so a single group gives a fixed result. Returns 0 when nothing
// fits.
int pick_random_technology(int empire, int group)
{
    if (empire == -1) empire = story_empire();
    if (!story_empire_ok(empire)) return 0;
    return pick_group_candidate(group ? group : 0, group ? group : 10, [&](int inv) {
        int state = Talalmanyok[inv].rProjectAllapot[empire];
        return state >= 1 && state <= 3 && prerequisites_developed(inv, empire);
    });
}

// Unlike pick_random_technology, this accepts only state 3, does not look at prerequisites and
// also searches group 11.
int pick_random_available_technology(int empire)
{
    if (empire == -1) empire = story_empire();
    if (!story_empire_ok(empire)) return 0;
    return pick_group_candidate(0, 11, [&](int inv) { return Talalmanyok[inv].rProjectAllapot[empire] == 3; });
}

int get_empire_current_research(int empire)
{
    if (empire == -1) empire = story_empire();
    return story_empire_ok(empire) ? ResearchAktFejlesztett[empire] : 0;
}

const char* format_story_list(const StoryKeyList& list)
{
    // The text lives in one static string, so the returned pointer holds only until the next call;
    // a caller that needs two lists must copy the first.
    static std::string text;
    text.clear();
    for (int i = 0; i < list.count() && text.size() < 400; ++i) {
        // Two 32-bit numbers take at most 11 characters each; with the separator, brackets and
        // colon that makes 27, plus the terminator, so 32 is enough.
        char pair[32];
        std::snprintf(pair, sizeof pair, "%s(%d:%d)", i ? ", " : "", list.keys[static_cast<size_t>(i)],
                      list.values[static_cast<size_t>(i)]);
        text += pair;
    }
    return text.c_str();
}
