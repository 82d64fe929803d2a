// The story's game info definitions (the virus's planet special infos are with the texts).
#include "archives.h"
#include "mkdata.h"

MKDATA_WRITER("gameinfo.txt", 200)
{
    (void)out;
    mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "gameinfo.txt",
                             "1 Virus outbreak\r\n"
                             "2 %d planets infected\r\n"
                             "3 Reinforcements arrive in %d days\r\n"
                             "4 Defend the colony until day %d of month %d\r\n"
                             "4021 The planet is destroyed in %d days\r\n");
}
