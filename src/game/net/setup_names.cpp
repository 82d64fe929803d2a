/*
 * Copies the set-up screen's names from the game texts into fixed tables, cutting a longer name to
 * 19 characters and its ending zero.
 */
#include "net/setup_names.h"
#include "base/file.h"
#include "base/strtab.h"

#include <cstdio>

char galaxy_size_names[4][20] = {};
char game_speed_names[2][20] = {};
std::string empire_info_texts[9][6];

void load_name_tables()
{
    for (int k = 0; k < 4; ++k)
        std::snprintf(galaxy_size_names[k], sizeof galaxy_size_names[k], "%s", get_text(14, 2, k + 1).c_str());
    for (int k = 0; k < 2; ++k)
        std::snprintf(game_speed_names[k], sizeof game_speed_names[k], "%s", get_text(14, 3, k + 1).c_str());
    // Row 0 stays empty; empire 3 reads entries 30 to 35.
    for (int e = 1; e <= 8; ++e)
        for (int i = 0; i < 6; ++i) empire_info_texts[e][i] = get_string_by_id(10, 10 * e + i);
}
