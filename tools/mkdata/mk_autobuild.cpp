// The ten auto-build lists of the computer colonies and the colony texts they report with.
#include "archives.h"
#include "mkdata.h"

#include <string>

namespace {

// Turns ten built-in build lists into the text files autobld1.txt to autobld10.txt, queued for the
// text archive, and adds three game texts. Each row of the table gives a title, two numbers and a
// space-separated keyword string; the writer emits them as lines starting with a colon and closes
// with :END. Nothing reaches the disk here, so it must run before the archives writer.
struct SampleList {
    const char* title;
    int threshold, score;
    const char* entries; // keywords separated by spaces
};

// One list per colony role: what a colony of that kind builds first and what after.
const SampleList lists[10] = {
    {"Balanced colony", 8, 40,
     "POWER_PLANTS SPACESHIP_FACTORY BUILDING_CENTRE TANKS_FACTORY GUN SPACESHIP_CENTRE POWER_PLANTS "
     "TANK_CENTRE FORTRESS BUILDING_CENTRE SHIELD FACTORY_MULTIPLIER TRADE_CENTRE BANK SPY_CENTRE "
     "POWER_PLANTS GUN FORTRESS TRADE_PORT"},
    {"Shipyard", 10, 50,
     "POWER_PLANTS SPACESHIP_FACTORY SPACESHIP_CENTRE POWER_PLANTS SPACESHIP_FACTORY FACTORY_MULTIPLIER "
     "SPACESHIP_CENTRE GUN SHIELD POWER_PLANTS SPACESHIP_FACTORY HANGAR"},
    {"Army base", 10, 50,
     "POWER_PLANTS TANKS_FACTORY TANK_CENTRE FORTRESS POWER_PLANTS TANKS_FACTORY BUNKER FORTRESS "
     "FACTORY_MULTIPLIER TANK_CENTRE FORTRESS"},
    {"Research colony", 8, 45,
     "POWER_PLANTS BUILDING_CENTRE SPACESHIP_CENTRE TANK_CENTRE POWER_PLANTS BUILDING_CENTRE "
     "SPACESHIP_CENTRE TANK_CENTRE POWER_PLANTS BUILDING_CENTRE SPACESHIP_CENTRE TANK_CENTRE"},
    {"Fortress world", 12, 50,
     "POWER_PLANTS GUN FORTRESS SHIELD POWER_PLANTS GUN FORTRESS SHIELD BUNKER POWER_PLANTS GUN FORTRESS"},
    {"Trade post", 8, 40,
     "POWER_PLANTS TRADE_CENTRE TRADE_PORT BANK POWER_PLANTS SPACESHIP_FACTORY TRADE_CENTRE BANK GUN"},
    {"Spy nest", 8, 40, "POWER_PLANTS SPY_CENTRE BUILDING_CENTRE POWER_PLANTS SPY_CENTRE GUN SPY_CENTRE SHIELD"},
    {"Frontier colony", 12, 35, "POWER_PLANTS GUN SPACESHIP_FACTORY FORTRESS POWER_PLANTS SHIELD GUN"},
    {"Garden world", 6, 30, "POWER_PLANTS BUILDING_CENTRE POWER_PLANTS TRADE_CENTRE BANK"},
    {"Industrial core", 10, 55,
     "POWER_PLANTS SPACESHIP_FACTORY TANKS_FACTORY FACTORY_MULTIPLIER POWER_PLANTS SPACESHIP_FACTORY "
     "TANKS_FACTORY SPACESHIP_CENTRE TANK_CENTRE BUILDING_CENTRE POWER_PLANTS GUN FORTRESS SHIELD"},
};

} // namespace

MKDATA_WRITER("autobuild lists", 200)
{
    (void)out;
    for (int a = 1; a <= 10; ++a) {
        const SampleList& l = lists[a - 1];
        // The header takes three lines: the Shipyard row gives :Shipyard, :10 and :50 before its
        // first keyword.
        std::string text = std::string(":") + l.title + "\r\n:" + std::to_string(l.threshold) +
                           "\r\n:" + std::to_string(l.score) + "\r\n";
        std::string entries = l.entries;
        size_t pos = 0;
        // Splits at single spaces: for "GUN SHIELD" the first pass cuts 0 to 3 and resumes at 4;
        // the second finds no space, cuts up to 10 and leaves pos at 11, ending the loop. A
        // doubled space in the table would produce a line with just a colon.
        while (pos < entries.size()) {
            size_t end = entries.find(' ', pos);
            if (end == std::string::npos) end = entries.size();
            text += ":" + entries.substr(pos, end - pos) + "\r\n";
            pos = end + 1;
        }
        text += ":END\r\n";
        mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "autobld" + std::to_string(a) + ".txt", text);
    }
    mkdata::add_game_text(3, 2, 8, "Auto-build: ");
    mkdata::add_game_text(3, 2, 9, " on ");
    // The %s is stored as written; add_game_text does no formatting.
    mkdata::add_game_text(3, 2, 10, "Not enough money for %s");
}
