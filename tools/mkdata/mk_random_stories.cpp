// Texts and video names of the random stories (string groups 5 and 6).
#include "archives.h"
#include "mkdata.h"

MKDATA_WRITER("random stories", 100)
{
    // The meteor's fleet name and its four videos: approach, shattered, strike on defences,
    // strike on a bare colony.
    mkdata::add_string("s_story.txt", 1511, "Meteor");
    mkdata::add_string("s_anims.txt", 1511, "misc/meteor_approach.bik");
    mkdata::add_string("s_anims.txt", 1514, "misc/meteor_shattered.bik");
    mkdata::add_string("s_anims.txt", 1518, "misc/meteor_defence.bik");
    mkdata::add_string("s_anims.txt", 1519, "misc/meteor_strike.bik");
}
