// The element stories 839 to 844: their messages, fleet names, the occupiers' ground units of
// 840 and the fleets their templates fill (the reward fleet of 840, the trader of 844).
#include "archives.h"
#include "mkdata.h"
#include "story_data_lines.h"
#include "story_messages.h"

#include <string>

namespace {

using mkdata::SPEAKER_ADVISOR;
using mkdata::SPEAKER_ENVOY;
using mkdata::SPEAKER_OFFICER;
using mkdata::SPEAKER_PIRATE;
using mkdata::SPEAKER_TRADER;
using mkdata::StoryMessageRow;

// Supplies the texts and sample data of six stories as tables and literal lines, with no story
// logic of its own. The message table is handed over by the macro after it, one writer adds the
// names to a string file, and a second appends designs and fleets to text files. A message number
// is the story number followed by one digit, so 8403 is message 3 of story 840, and the digits
// have gaps. Markers such as #1# stay in the texts, while figures such as the 900 days are fixed
// wording that must be changed by hand.
const StoryMessageRow element_messages[] = {
    // 839: the pirate triangle
    {8390, SPEAKER_OFFICER, true, "Pirate triangle", "Three free planets",
     "A pirate fleet shuttles between three free planets close together.\nIt grows stronger while it waits."},
    {8391, SPEAKER_OFFICER, false, "Triangle cleared", "#1# credits",
     "The pirate fleet of the triangle is destroyed. The sector pays #1# credits."},
    // 840: the colonisation race
    {8400, SPEAKER_ADVISOR, true, "A colony race", "#1# years",
     "The council wants five new colonies within #1# years.\nOur yards will build colony ships cheaper and faster."},
    {8402, SPEAKER_ADVISOR, false, "Colony ships", "Half the price",
     "Colony ships now cost half and build twice as fast."},
    {8403, SPEAKER_OFFICER, true, "Too few colonies", "Occupied",
     "We founded too few colonies. An enemy has taken two of our planets.\nWin them back within 900 days."},
    {8404, SPEAKER_OFFICER, false, "Occupied planets", "Win them back", "Our two planets are still occupied."},
    {8405, SPEAKER_OFFICER, false, "Planets freed", "A fleet for us",
     "The occupiers are driven out. A fleet joins us in thanks."},
    {8408, SPEAKER_ADVISOR, false, "The race is over", "Well done", "The council is content with our colonies."},
    {8409, SPEAKER_OFFICER, true, "The race is lost", "Defeat", "We failed the council. Our rule is over."},
    // 841: the cheaper invention
    {8410, SPEAKER_ADVISOR, false, "A cheaper invention", "Research",
     "Our scientists found a shorter way to one invention."},
    {8412, SPEAKER_ADVISOR, false, "Invention ready", "Research", "The invention is finished."},
    // 842: two colonies for the people's spirits
    {8420, SPEAKER_ADVISOR, false, "A colony ship", "Two colonies",
     "Our first colony ship is ready. Two new colonies in time will lift our people's spirits."},
    {8421, SPEAKER_ADVISOR, false, "Two colonies", "Spirits rise", "Two new colonies are founded. Our people rejoice."},
    {8429, SPEAKER_ADVISOR, false, "Too late", "No new colonies", "The time for the new colonies is over."},
    // 843: pirate fleets pass
    {8431, SPEAKER_OFFICER, false, "The pirates passed", "All is quiet", "The pirate fleets have passed."},
    // 844: pirates cross our space; the trader
    {8441, SPEAKER_OFFICER, true, "Pirates crossing", "Our space", "A pirate fleet is crossing our space."},
    {8442, SPEAKER_TRADER, false, "A trader", "From #1# to #2#",
     "The pirates left. A trader of #1# will soon carry goods to #2#.\nThe guild pays whoever stops it."},
    {8443, SPEAKER_TRADER, false, "A trader", "From #1# to #2#",
     "The pirates are beaten. A trader of #1# will soon carry goods to #2#.\nThe guild pays whoever stops it."},
    {8444, SPEAKER_TRADER, false, "Trader stopped", "100000 credits",
     "The trader is destroyed. The guild pays 100000."},
};
// The table sits in an unnamed namespace, so no other source file can refer to it by name. This
// line is what passes the rows on; a row added to the table needs no further step here.
MKDATA_STORY_MESSAGES(element_messages);

} // namespace

MKDATA_WRITER("element stories 839 to 844", 100)
{
    // These numbers are keys of the string file and do not follow the message numbers above.
    // String 8441 is "Guild Trader" while message 8441 reports crossing pirates, and string 8443
    // is "Crossing Pirates" while message 8443 is about the trader.
    mkdata::add_string("s_story.txt", 8390, "Triangle Raiders");
    mkdata::add_string("s_story.txt", 8401, "Council Fleet");
    mkdata::add_string("s_story.txt", 8441, "Guild Trader");
    mkdata::add_string("s_story.txt", 8443, "Crossing Pirates");
}

// After the story data: the occupiers' ground units and the two template fleets.
MKDATA_WRITER("element story 839 to 844 fleets", 115)
{
    const auto design = mkdata::story_design_line;
    // The two design lines are joined and appended in one call. Number 8401 is used here for a
    // tank and again below for a fleet; the two stand in different files, so changing one does not
    // call for changing the other.
    mkdata::append_to_sample_file(out, "text/designs.txt",
                                  design(8401, "Occupier Tank", "Tank2", ", 40/1") +
                                      design(8402, "Occupier Heavy Tank", "Tank3", ", 40/2"));
    // The adjacent literals form one string, so each line has to bring its own CRLF or it would
    // run into the next. Both fleets stand under the single "level 1" line. Their numbers 8401 and
    // 8441 are also those of the names "Council Fleet" and "Guild Trader" in the string file.
    mkdata::append_to_sample_file(out, "text/fleet.txt",
                                  "; the reward fleet of 840 and the trader of 844\r\n"
                                  "level 1\r\n"
                                  "8401 DESTROYER 2 2 3 3\r\n"
                                  "8441 SZALLITO 1 1 1 1\r\n");
}
