// Computer player services used by the game state.
#pragma once

void choose_ai_research(int empire);
void maintain_ai_designs(int empire, int flag);
