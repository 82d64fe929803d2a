// The research screen's selection as the game keeps it: reset, saved, checked on load and set
// aside from the shared-state hash.
#include "colony/research_screen.h"

#include "gamestate/save.h"
#include "base/routines.h"

#include <cstring>

int ResearchTerulet = 3;
int ResearchMezo = 1;
int ResearchTalalmany = 33;
int32_t category_list_position[RESEARCH_CATEGORIES + 1] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
int32_t wheel_front_category = 3;
uint8_t research_command_pending = 0;
uint8_t research_completion_press = 0;

namespace {

// -1 is a valid position: the category shows no invention.
bool list_position_ok(int32_t p) { return p == -1 || (p >= 1 && p <= RESEARCH_LIST_ROWS); }

struct LocalResearchSelection {
    int category, position, invention;
    int32_t positions[RESEARCH_CATEGORIES + 1];
    int32_t front;
} stashed_selection;

} // namespace

// Restores the same values the variables start with and also reads the description file again, so
// it touches the disk.
void reset_research_selection()
{
    category_list_position[0] = 0;
    for (int k = 1; k <= RESEARCH_CATEGORIES; ++k) category_list_position[k] = 1;
    ResearchTerulet = 3;
    ResearchMezo = 1;
    ResearchTalalmany = 33;
    wheel_front_category = 3;
    research_command_pending = 0;
    research_completion_press = 0;
    read_research_info_text();
}

// One routine for both directions: the values pass through local copies, and the live ones change
// only after a load has read everything and the ranges have been put right. A failed read leaves
// the selection as it was.
bool serialise_research_screen(int mode)
{
    int32_t front = wheel_front_category;
    int32_t positions[RESEARCH_CATEGORIES + 1];
    // Guards the size of the saved block; another number of categories would change the file
    // layout.
    static_assert(sizeof positions == 52);
    std::memcpy(positions, category_list_position, sizeof positions);
    if (!serialise_value(front, mode) || !serialise_value(positions, mode)) return false;
    if (mode != LOAD_MODE) return true;
    // Only the screen reads these: a bad value is put right here rather than failing the load.
    if (front < 1 || front > 5) {
        game_log("Research wheel front category %d out of range: category 3 in front", front);
        front = 3;
    }
    positions[0] = 0;
    for (int k = 1; k <= RESEARCH_CATEGORIES; ++k)
        if (!list_position_ok(positions[k])) {
            game_log("Research category %d list position %d out of range: position 1", k, positions[k]);
            positions[k] = 1;
        }
    wheel_front_category = front;
    std::memcpy(category_list_position, positions, sizeof positions);
    return true;
}

bool serialise_research_selection(int mode)
{
    int32_t category = ResearchTerulet, position = ResearchMezo, invention = ResearchTalalmany;
    if (!serialise_value(category, mode) || !serialise_value(position, mode) || !serialise_value(invention, mode))
        return false;
    if (mode != LOAD_MODE) return true;
    // The three numbers must agree: category 3 at position 1 has to be invention 2 * 16 + 1 = 33.
    // With position -1 the invention is not compared, since it is set to 0 below. One bad value
    // resets all three, as a partly kept selection could disagree with itself.
    if (category < 1 || category > RESEARCH_CATEGORIES || !list_position_ok(position) ||
        (position != -1 && invention != (category - 1) * RESEARCH_LIST_ROWS + position)) {
        game_log("Research selection %d/%d/%d out of range: category 3, invention 33", category, position, invention);
        category = 3, position = 1, invention = 33;
    }
    // A category without a shown invention selects none.
    if (position == -1) invention = 0;
    ResearchTerulet = category, ResearchMezo = position, ResearchTalalmany = invention;
    return true;
}

// Saves the selection and zeroes the live values, so machines with different selections hash the
// same. Pair each call with restore_local_research_selection: there is one stash, and a second
// call before the restore would overwrite it with zeros.
void stash_local_research_selection()
{
    LocalResearchSelection& s = stashed_selection;
    s.category = ResearchTerulet, s.position = ResearchMezo, s.invention = ResearchTalalmany;
    std::memcpy(s.positions, category_list_position, sizeof s.positions);
    s.front = wheel_front_category;
    ResearchTerulet = ResearchMezo = ResearchTalalmany = 0;
    std::memset(category_list_position, 0, sizeof category_list_position);
    wheel_front_category = 0;
}

// Copies the stash back without clearing it. Called before any stash it would put zeros in the
// selection, which are not valid positions or categories.
void restore_local_research_selection()
{
    const LocalResearchSelection& s = stashed_selection;
    ResearchTerulet = s.category, ResearchMezo = s.position, ResearchTalalmany = s.invention;
    std::memcpy(category_list_position, s.positions, sizeof s.positions);
    wheel_front_category = s.front;
}
