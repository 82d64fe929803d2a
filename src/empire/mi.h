// Computer player services used by the game state.
#pragma once

void choose_ai_research(int empire);
void maintain_ai_designs(int empire, int flag);

#include <cstdint>
// Per empire the centroid of its planets (x, y) that retreating fleets steer to.
extern int32_t ai_reference_point[19][2];
void reset_empire_ai(int empire);
// Per empire a countdown kept by the daily empire standings; the top bar shows the local
// empire's while it holds no planet.
extern int32_t BirodalomVisszaSzamlalas[19];
