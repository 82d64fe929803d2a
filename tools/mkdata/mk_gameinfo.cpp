// The story's game info definitions (the virus's planet special infos are with the texts).
#include "archives.h"
#include "mkdata.h"

// Adds a single text to the shared text archive and writes nothing to the game folder itself,
// which is why the writer's output parameter is marked as unused. The opening line of each entry
// is its number, and the numbers are grouped by story rather than sorted, so look through the
// whole list for a duplicate before adding one.
MKDATA_WRITER("gameinfo.txt", 200)
{
    (void)out;
    mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "gameinfo.txt",
                             "1 Virus outbreak\r\n"
                             "2 %d planets infected\r\n"
                             "3 Reinforcements arrive in %d days\r\n"
                             "4 Defend the colony until day %d of month %d\r\n"
                             "4021 The planet is destroyed in %d days\r\n"
                             // the random stories
                             "1271 Our spies are to meet the unknown agent\r\n"
                             "1311 The research transport flies from %s to %s\r\n"
                             "1511 A meteor is heading for our colony\r\n"
                             // the storyline elements 809 to 834
                             "8091 A raider drains our colony\r\n"
                             "8092 Take the three raider planets\r\n"
                             "8101 The laboratories of the %s work for us\r\n"
                             "8151 Keep out of the triangle\r\n"
                             "8152 Research the key to the triangle\r\n"
                             "8241 Spy on %s\r\n"
                             "8242 Our spies are inside %s\r\n"
                             "8243 The defences of %s are known\r\n"
                             "8244 The laboratories of the %s work for us\r\n"
                             "8301 Take the doomed planet\r\n"
                             "8302 Take its sister planet\r\n"
                             "8311 The research window is open\r\n"
                             "8341 Hold the marked planet\r\n"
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
                             "10051 %s\r\n"
                             // the element stories 839 to 844
                             "8390 Pirates guard the triangle of free planets\r\n"
                             "8401 Found %s new colonies\r\n"
                             "8402 %s more colonies to found\r\n"
                             "8403 Win back our occupied planets\r\n"
                             "8411 Research of %s is cheaper\r\n"
                             "8421 Found two colonies to lift our people's spirits\r\n"
                             "8422 One more colony lifts our people's spirits\r\n"
                             "8431 Pirate fleets pass by\r\n");
}
