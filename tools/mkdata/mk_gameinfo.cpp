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
                             "4021 The planet is destroyed in %d days\r\n"
                             "3711 %d years left\r\n"
                             "3712 %d months left\r\n"
                             "3713 %d days left\r\n"
                             "10011 Hold the marked planet to win\r\n"
                             "10012 You hold the planet: %d days to victory\r\n"
                             "10013 An enemy holds the planet: %d days to its victory\r\n"
                             "10021 Hold the marked planet longest to win\r\n"
                             "10022 You hold the planet: %d days left\r\n"
                             "10023 An enemy holds the planet: %d days left\r\n"
                             "10031 Hold the three marked planets to win\r\n"
                             "10032 First planet: %s %s\r\n"
                             "10033 Second planet: %s %s\r\n"
                             "10034 Third planet: %s %s\r\n"
                             "10051 %s\r\n");
}
