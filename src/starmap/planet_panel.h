// What the star map and the colony screen say about the current planet: its four worst colony
// problems, ranked once per frame and read by both panels.
#pragma once

constexpr int RANKED_PROBLEMS = 4;
// Entry 0 is always 0; entries 1 to ranked_problem_count hold problem numbers 1 to 19, the
// largest value first.
extern int ranked_problems[RANKED_PROBLEMS + 1];
extern int ranked_problem_count;

// Ranks the problems of AktPlanet: those of 100000 or more (every one in cheat mode), ties
// keeping the lower number first.
void rank_planet_problems();
