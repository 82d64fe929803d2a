// The labels of the planet close-up's information panel and of the selection box.
#include "archives.h"
#include "mkdata.h"

MKDATA_WRITER("planet information texts", 103)
{
    // clang-format off
    static const char* const panel[] = {
        "Name", "Surface", "Owner", "Race", "People", "Morale", "Taxes", "Workers", "Jobs",
        "Energy", "Demand", "Troops", "Info", "Problems", "Tax rate", "Economy", "Priority", "Set"};
    static const char* const box[] = {
        "People", "Morale", "No orders", "space", "Move", "Attack", "Ships", "Fighters", "Troops",
        "S", "F", "T", "Speed"};
    // clang-format on
    for (int k = 0; k < 18; ++k) mkdata::add_game_text(2, 2, k + 1, panel[k]);
    for (int k = 0; k < 13; ++k) mkdata::add_game_text(2, 3, k + 1, box[k]);
}
