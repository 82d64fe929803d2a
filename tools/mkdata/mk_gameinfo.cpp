// The story's game info definitions and the planet special infos of the virus.
#include "archives.h"
#include "mkdata.h"

MKDATA_WRITER("gameinfo.txt", 200)
{
    (void)out;
    mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "gameinfo.txt",
                             "1 Virus outbreak\r\n"
                             "2 %d planets infected\r\n"
                             "3 Reinforcements arrive in %d days\r\n"
                             "4 Defend the colony until day %d of month %d\r\n");
    mkdata::add_info_string(100, "II", "Virus");
    mkdata::add_info_string(101, "NN", "Virus alert");
}
