// Texts, video names and message files of the random stories (string groups 5 and 6,
// "uzenetek/"), and the fleet templates and designs of their hired, lent and special ships.
#include "archives.h"
#include "mkdata.h"

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

namespace {

struct Answer {
    int part; // the answer number the story reads
    const char* text;
};

// A message: the sender's text in part 01 and, when it asks, one part per answer with the
// player's reply; "#n#" marks alias n.
struct StoryMessage {
    int id;
    const char* title;
    const char* text;
    std::initializer_list<Answer> answers;
};

const StoryMessage MESSAGES[] = {
    // 108: the trader attacked near the player's planet
    {1081, "Trader under attack", "A trader calls for help: pirates chase it close to our planet.", {}},
    {1082, "The trader is saved", "The trader thanks you and pays #1# thousand credits.", {}},
    {1083, "The pirates are beaten", "The traders reward you with #1# thousand credits.", {}},
    // 124: the trader hunted by pirates a hostile empire sent
    {1241, "A hunted trader", "A trader asks to be watched over: pirates hunt it.", {}},
    {1242, "The trader is found", "Our radar found the trader. #1# sent the pirates after it.", {}},
    {1243, "The pirates are found", "Our radar found the pirates that #1# sent.", {}},
    // 132, 133: planets with buildings whose position is for sale
    {1321, "A planet with buildings", "A scout sells the position of #1#: #2#.",
     {{2, "We buy it for 1000."}, {3, "No, thank you."}}},
    {1322, "The planet is found", "Our ships have found the abandoned buildings.", {}},
    {1331, "A planet two empires want", "Two empires race for #1#. Its position is for sale: #2#.",
     {{2, "We buy it for 3000."}, {3, "We pay 6000 and they learn nothing."}, {4, "No, thank you."}}},
    {1332, "The free planet is found", "The planet with the buildings is still free.", {}},
    {1333, "Somebody was faster", "Another empire has settled the planet.", {}},
    // 136: the pirates' secret planet
    {1361, "The pirates know a planet", "The pirates will lead us to #1#, if we follow them.",
     {{2, "Show us the way."}, {3, "Leave our space."}}},
    {1362, "The pirates' share", "The pirates want their share for the find.",
     {{2, "We pay nothing."}, {3, "We fight for it."}, {4, "Take what you ask."}}},
    {1363, "The pirates' silence", "The pirates offer to keep the find to themselves.",
     {{2, "We pay 25000."}, {4, "We owe you nothing."}, {5, "We pay 30000."}, {6, "We pay 50000."}}},
    {1366, "The pirates are beaten", "The pirates are beaten; their loot is ours.", {}},
    {1367, "The pirates are gone", "The pirates did not wait for us.", {}},
    {1368, "The pirates won", "The pirates beat our fleet and sail away.", {}},
    {1369, "The pirates lost", "The pirates lost the battle.", {}},
    // 138: the shape changers
    {1381, "A hidden people", "Shape changers hide on #1#.", {}},
    {1382, "Two shape changers", "Two shape changers offer to serve us as spies.",
     {{2, "Welcome."}, {3, "Not now."}}},
    {1383, "A shape changer", "A shape changer offers to serve us as a spy.", {{2, "Welcome."}, {3, "Not now."}}},
    {1384, "The shape changers wait", "Nobody else will serve us now. Come back later.", {}},
    // 145: the seized planet
    {1451, "A planet for sale", "The traders took #1# from #2# and sell it to us.",
     {{2, "We pay 50000."}, {3, "We pay 10000."}, {4, "We only ask."}}},
    {1452, "The planet is ours", "#1# belongs to #2# now.", {}},
    {1453, "The planet is kept", "The fleet that came to take the planet back is beaten.", {}},
    // 147, 148: an empire asks for help against the pirates
    {1471, "Help against the pirates", "#1# asks for help against the pirates between #3# and #4#.",
     {{2, "We come."}, {3, "We cannot."}}},
    {1479, "Help against the pirates", "#1#, who know of our deal with the pirates, ask for help between #3# and #4#.",
     {{2, "We come."}, {3, "We cannot."}}},
    {1472, "The fleet is beaten", "The fleet is beaten.", {}},
    {1481, "Help against the pirates", "#1# asks for help against the pirates between #2# and #3#.",
     {{2, "We come."}, {3, "We cannot."}}},
    {1482, "The fleet is beaten", "The fleet is beaten; 100000 credits are ours.", {}},
    {1484, "The fleet won", "The fleet has won and will not forget this.", {}},
    // 178: the lent fleet
    {1781, "A fleet to lend", "The pirates lend us a fleet for 20000 credits and a thousand days.",
     {{3, "No."}, {5, "Not now."}, {6, "We take it."}, {7, "Never."}}},
    {1782, "The lent fleet fought", "The pirates take back their fleet after its battle.", {}},
    {1783, "The loan is over", "The pirates take back their fleet and pay 10000 credits.", {}},
    {1784, "The loan ends soon", "The pirates want their fleet back in a hundred days.", {}},
    {1785, "The lent fleet landed", "The pirates take back their fleet after its ground battle.", {}},
    // 180: the improved design
    {1801, "A better #1#", "Our engineers can improve one ship of the #1# design.",
     {{2, "Do it."}, {4, "Do it at once."}, {5, "No."}}},
    // 190: the passing fleet
    {1901, "A fleet passes", "A fleet of #1# passes through our space.", {}},
    {1902, "The passing fleet", "#1# asks what happened to their fleet.",
     {{2, "We helped them."}, {3, "We know nothing."}}},
    {1903, "Both fleets lost", "Nobody came back from the battle.", {}},
    {1904, "The thanks of #1#", "#1# thanks us with 30000 credits.", {}},
    {1905, "The thanks of #1#", "#1# thanks us with 5000 credits and a technology.", {}},
    {1906, "The anger of #1#", "#2# does not believe us.", {}},
    {1908, "The fleet has left", "The passing fleet has left our space.", {}},
    {1909, "The fleet is seen", "Our radar sees the passing fleet.", {}},
    // 242: special ships
    {2421, "A special ship", "The #1# (#2#) is for sale: #3# thousand credits a year. #4#.",
     {{2, "We buy it."}, {3, "No."}}},
};

// Names of the stories' fleets, the renamed planet, the designs and the bonuses (group 5).
const std::pair<int, const char*> NAMES[] = {
    {1081, "Trader"},        {1082, "Pirates"},        {1241, "Pirate Hunters"},
    {1242, "Lone Trader"},   {1332, "Colony Fleet"},   {1333, "Colony Fleet"},
    {1362, "Pirate Guides"}, {1381, "Changeling"},     {1451, "Recovery Fleet"},
    {1471, "Patrol"},        {1481, "Patrol"},         {1781, "Lent Fleet"},
    {1801, "Improved Ship"}, {1901, "Passing Fleet"},  {1902, "Trader Escort"},
    {2421, "Damage"},        {2422, "Second strike"},  {2423, "Hit"},
};

// Videos (group 6).
const std::pair<int, const char*> VIDEOS[] = {
    {1241, "misc/pirates_hunt.bik"},
    {1901, "misc/fleet_passes.bik"},
    {1902, "misc/fleet_asks.bik"},
};

std::string message_text(const StoryMessage& m)
{
    std::ostringstream t;
    t << "#L " << (m.answers.size() ? "I-" : "--") << " \"" << m.title << "\" \"\" \"\"\r\n";
    t << "01 0000 0" << (m.answers.size() ? 4 : 3) << " TE\r\n- " << m.text << "\r\n";
    for (const Answer& a : m.answers) {
        char part[4];
        std::snprintf(part, sizeof part, "%02d", a.part);
        t << part << " 0000 02 EN\r\n- " << a.text << "\r\n";
    }
    return t.str();
}

// The answers: the sender speaks (part 01), then each answer closes the message.
std::string message_answers(const StoryMessage& m)
{
    std::ostringstream t;
    t << "00\r\n- 01 01 (listen)\r\n01\r\n";
    for (const Answer& a : m.answers) {
        char line[8];
        std::snprintf(line, sizeof line, "- %02d -1", a.part);
        t << line << " " << a.text << "\r\n";
    }
    return t.str();
}

std::string design(int id, const char* name, const char* hull, const char* equipment)
{
    return std::to_string(id) + " \"" + name + "\", NN, 10, " + hull + equipment + "\r\n";
}

void append(const mkdata::Output& out, const char* relative, const std::string& lines)
{
    std::ifstream in(out.path(relative), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.write_text(relative, text + lines);
}

} // namespace

MKDATA_WRITER("random stories", 100)
{
    // The meteor's fleet name and its four videos: approach, shattered, strike on defences,
    // strike on a bare colony.
    mkdata::add_string("s_story.txt", 1511, "Meteor");
    mkdata::add_string("s_anims.txt", 1511, "misc/meteor_approach.bik");
    mkdata::add_string("s_anims.txt", 1514, "misc/meteor_shattered.bik");
    mkdata::add_string("s_anims.txt", 1518, "misc/meteor_defence.bik");
    mkdata::add_string("s_anims.txt", 1519, "misc/meteor_strike.bik");
    for (const auto& [id, name] : NAMES) mkdata::add_string("s_story.txt", id, name);
    for (const auto& [id, video] : VIDEOS) mkdata::add_string("s_anims.txt", id, video);
    for (const StoryMessage& m : MESSAGES) {
        char name[32];
        std::snprintf(name, sizeof name, "uzenetek/txt%04d.txt", m.id);
        out.write_text(name, message_text(m));
        if (m.answers.size() == 0) continue;
        std::snprintf(name, sizeof name, "uzenetek/msg%04d.txt", m.id);
        out.write_text(name, message_answers(m));
    }
}

// After the story data: the hired fleets (code story * 10 + 1) and the lent fleet with its
// units and transport, added to the story fleet templates and designs.
MKDATA_WRITER("random story fleets", 110)
{
    append(out, "text/designs.txt",
           design(1761, "Hired Corvette", "HCorvette", ", 12/2") + design(1771, "Free Lance", "Destroyer", ", 12/2") +
               design(1791, "Iron Wolf", "Cruiser", ", 12/3") + design(1811, "Envoy Guard", "HCruiser", ", 12/4") +
               design(1821, "Star Blade", "Battleship", ", 12/5") +
               design(1841, "Corsair", "Battleship", ", 12/6, 20/2") +
               design(1781, "Loaned Cruiser", "Cruiser", ", 12/4") + design(1783, "Loaned Tank", "Tank3", ", 40/1") +
               design(1782, "Loaned Transport", "Transport", ", 30/1") +
               design(1801, "Improved Ship", "Cruiser", ", 12/3"));
    // key, design, then the counts at difficulties 1 to 4, by the player's level.
    append(out, "text/fleet.txt",
           "; hired and lent fleets\r\n"
           "level 1\r\n"
           "1761 1761 2 3 3 4\r\n"
           "1771 1771 2 3 3 4\r\n"
           "1791 1791 2 2 3 3\r\n"
           "1811 1811 2 2 3 3\r\n"
           "1821 1821 1 2 2 3\r\n"
           "1841 1841 1 1 2 2\r\n"
           "1781 1781 3 3 4 4\r\n"
           "1781 1783 4 4 6 6\r\n"
           "level 5\r\n"
           "1761 1761 4 5 6 7\r\n"
           "1771 1771 4 5 6 7\r\n"
           "1791 1791 3 4 5 6\r\n"
           "1811 1811 3 4 5 6\r\n"
           "1821 1821 3 3 4 5\r\n"
           "1841 1841 2 3 3 4\r\n"
           "1781 1781 5 5 6 6\r\n");
}
