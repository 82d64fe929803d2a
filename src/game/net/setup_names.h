// The set-up screen's names: the planet counts 20, 40, 60, 80 (texts 14/2/1..4), the game
// speeds (14/3/1..2) and six lines about each empire 1..8 (string table 10, entries 10 x empire
// + 0..5).
#pragma once

#include <string>

extern char galaxy_size_names[4][20];
extern char game_speed_names[2][20];
extern std::string empire_info_texts[9][6];
// Fills them; run whenever the game texts are loaded.
void load_name_tables();
