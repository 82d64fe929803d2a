// The ranking of the current planet's colony problems that the information panels show.
#include "starmap/planet_panel.h"

#include "gamestate/planets.h"
#include "base/switches.h"
#include "starmap/scene.h"

// Picks the largest of the current planet's 19 problem values in one pass, inserting each
// candidate into a short sorted list, and leaves the problem numbers in these globals until the
// next ranking.
int ranked_problems[RANKED_PROBLEMS + 1] = {};
int ranked_problem_count = 0;

namespace {

constexpr int PROBLEM_KINDS = 19;
constexpr int SHOWN_FROM = 100000;

} // namespace

void rank_planet_problems()
{
    ranked_problem_count = 0;
    ranked_problems[0] = 0;
    if (!planet_in_table(AktPlanet)) return;
    const int32_t* value = Bolygok[AktPlanet].pProblemak;
    for (int i = 1; i <= PROBLEM_KINDS; ++i) {
        const int v = value[i];
        if (v < SHOWN_FROM && !cheat_mode) continue;
        // Climbs past smaller values and stops at an equal one. With 150000, 200000 and 150000 at
        // problems 3, 7 and 9, the order becomes 7, 3, 9.
        int at = ranked_problem_count;
        while (at >= 1 && v > value[ranked_problems[at]]) --at;
        const int place = at + 1;
        if (place > RANKED_PROBLEMS) continue;
        if (ranked_problem_count < RANKED_PROBLEMS) ++ranked_problem_count;
        for (int k = ranked_problem_count; k > place; --k) ranked_problems[k] = ranked_problems[k - 1];
        ranked_problems[place] = i;
    }
}
