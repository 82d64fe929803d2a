// Texts of the second random set's missions and empire events and of the Tolvane series: the
// names of their fleets, designs and spy, the log lines, and their videos (groups 5 and 6).
#include "archives.h"
#include "mkdata.h"

MKDATA_WRITER("second random set and Tolvane texts", 100)
{
    const struct {
        int id;
        const char* text;
    } names[] = {
        {2300, "Plague Carrier"},
        {2301, "Spent Carrier"},
        {2302, "The plague carriers are ready at the yards."},
        {2310, "Planet Breaker"},
        {2341, "nothing new"},
        {2351, "Volunteer Squadron"},
        {2360, "Settler Escort"},
        {2361, "Settler Convoy"},
        {2390, "Rift Layer"},
        {3081, "The marked planets fade from our maps."},
        {3092, "Tolvane Agent"},
        {3111, "Rift Raiders"},
        {4041, "Tolvane Upgrade Trader"},
    };
    for (const auto& n : names) mkdata::add_string("s_story.txt", n.id, n.text);
    mkdata::add_string("s_anims.txt", 2312, "misc/planet_destroyed.bik");
    mkdata::add_string("s_anims.txt", 3094, "misc/meteor_approach.bik");
}
