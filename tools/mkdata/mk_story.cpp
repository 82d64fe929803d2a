// Story data of the sample game folder: fleet templates and garrisons, story designs and
// their colours, story planet buildings and story values ("text/*.txt", CR LF lines).
#include "archives.h"
#include "mkdata.h"

#include <string>

namespace {

std::string lines(std::initializer_list<std::string> list)
{
    std::string text;
    for (const std::string& l : list) text += l + "\r\n";
    return text;
}

// A story design line: id, name, hull class word, then invention/count pairs.
std::string design(int id, const std::string& name, const char* hull, const char* equipment)
{
    return std::to_string(id) + " \"" + name + "\", NN, 9, " + hull + equipment;
}

} // namespace

MKDATA_WRITER("story data", 100)
{
    // The market offers the two story designs that have no id of their own under a name made of
    // their maker's default name and their own; the trade lists show 16 characters of it.
    mkdata::add_string("s_design.txt", 9120, "Guild");
    mkdata::add_string("s_design.txt", 9121, "Caravan");
    mkdata::add_string("s_design.txt", 10050, "Raider");
    mkdata::add_string("s_design.txt", 10051, "Corsair");
    // Fleets by level: key, design, then the counts at difficulties 1 to 4. Keys below 0 are
    // the garrisons of story planets; "D" lines are story designs, "C" lines their colours.
    out.write_text("text/fleet.txt",
                   lines({"; story fleets and garrisons",
                          "D\"Reaver\", II, 10, Destroyer, 12/2, 20/1",
                          "C10000 200 40 40",
                          "level 1",
                          // the raider of empire 13 (opening story 5): warships, a transport
                          // and the troops it lands
                          "51 DESTROYER 1 2 2 3",
                          "51 SZALLITO 1 1 1 1",
                          "51 8243 1 2 2 3",
                          // the raider of 809, its guards, empire 1's five waves (834)
                          "8091 DESTROYER 1 1 2 2",
                          "8092 DESTROYER 1 2 2 3",
                          "8093 DESTROYER 1 2 2 3",
                          "8094 DESTROYER 1 2 2 3",
                          "8340 DESTROYER 2 2 3 3",
                          "8341 DESTROYER 2 3 3 4",
                          "8342 DESTROYER 3 3 4 5",
                          "8343 DESTROYER 3 4 5 6",
                          "8344 DESTROYER 4 5 6 8",
                          // garrisons of the planets of 809, 815 and 830
                          "-8091 8243 1 2 2 3",
                          "-8092 8243 1 2 2 3",
                          "-8093 8243 1 2 2 3",
                          "-8150 8243 2 3 3 4",
                          "-8151 8243 2 3 3 4",
                          "-8152 8243 2 3 3 4",
                          "-8301 8243 1 1 2 2",
                          "-8302 8243 1 1 2 2",
                          "8561 DESTROYER 1 2 2 3",
                          "8561 FIGHTER 2 3 4 5",
                          "8581 FIGHTER2 2 2 3 4",
                          "8621 8621 1 1 2 2",
                          "8631 SZALLITO 1 1 1 1",
                          "9999 FIGHTER 1 2 3 4",
                          "-8560 COLONIZATION 1 1 1 1",
                          "856/-8561 HOSHAJO(1) 0 0 1 1",
                          "level 5",
                          "51 DESTROYER 3 4 5 6",
                          "8561 DESTROYER 4 6 8 10",
                          "8581 FIGHTER2 5 6 7 8",
                          "level 9",
                          "8621 8621 3 4 5 6",
                          "9999 FIGHTER 5 6 7 8"}));
    out.write_text("text/designs.txt",
                   lines({"; story designs: id \"name\", II or NN, original owner, hull, invention/count ...",
                          "\"Hauler\", NN, 9, Transport, 30/1",
                          // the reward of opening story 51 and the design story 8 puts on the market
                          design(511, "Pathfinder", "Cruiser", ", 12/3, 20/1"),
                          design(81, "Market Frigate", "HDestroyer", ", 12/3"),
                          design(2431, "Vanguard", "Cruiser", ", 12/3, 20/2"),
                          design(2432, "Warden", "HCruiser", ", 12/4"),
                          design(2433, "Lancer", "Corvette", ", 20/2"),
                          design(2434, "Bulwark", "Battleship", ", 12/6, 20/4"),
                          design(2435, "Skiff", "Fighter2", ", 12/1"),
                          design(2436, "Harrier", "Fighter3", ", 12/1"),
                          design(2437, "Bastion", "Base2", ", 12/4"),
                          design(2438, "Courier", "Transport", ", 30/1"),
                          design(2439, "Pioneer", "Colonization", ", 30/1"),
                          design(2350, "Volunteer Corvette", "Corvette", ", 12/1"),
                          design(2351, "Volunteer Destroyer", "Destroyer", ", 12/2"),
                          design(2352, "Volunteer Frigate", "HDestroyer", ", 12/2"),
                          design(2353, "Volunteer Cruiser", "Cruiser", ", 12/3"),
                          design(2354, "Volunteer Warship", "HCruiser", ", 12/3"),
                          design(2355, "Volunteer Warlord", "Battleship", ", 12/4"),
                          design(2356, "Volunteer Titan", "Battleship", ", 12/5, 20/2"),
                          design(2357, "Volunteer Flagship", "Battleship", ", 12/6, 20/4"),
                          design(901, "Militia Tank", "Tank2", ", 40/1"),
                          design(902, "Guard Tank", "Tank3", ", 40/1"),
                          design(903, "Heavy Guard Tank", "Tank4", ", 40/2"),
                          design(8241, "Rebel Cutter", "Destroyer", ", 12/2"),
                          design(8242, "Rebel Frigate", "HDestroyer", ", 12/3"),
                          design(8243, "Rebel Tank", "Tank2", ", 40/1"),
                          design(8561, "Guard Corvette", "HCorvette", ", 12/3"),
                          design(8562, "Guard Cruiser", "Cruiser", ", 12/4"),
                          design(8621, "Siege Cruiser", "Cruiser", ", 12/3"),
                          design(8622, "Siege Hunter", "HCruiser", ", 12/4"),
                          design(9998, "Test Hull", "Fighter1", ", 12/1"),
                          design(9999, "Test Hull II", "Fighter1", ", 12/1"),
                          "C2431 90 160 255",
                          "C8561 255 200 60",
                          "C9990 255 255 255",
                          "C9991 255 255 255",
                          "C9992 255 255 255",
                          "C9993 255 255 255",
                          "C9994 255 255 255",
                          "C9995 255 255 255",
                          "C9996 255 255 255",
                          "C9997 255 255 255",
                          "C9998 255 255 255"}));
    out.write_text("text/building.txt", lines({"; story planet, building type, damage percent", "8560 12 0",
                                               "8581 7 30", "856/8560 3 0"}));
    // Delays of the beginning-story sectors 1 to 6 (days, scaled by difficulty) and others.
    out.write_text("text/values.txt", lines({"; key value", "1 250", "2 240", "3 230", "4 220", "5 210", "6 200",
                                             "8561 60", "8621 45",
                                             // the storylines' delays between their elements
                                             "5301 60", "5302 200", "5303 200", "5304 150", "5305 150", "5501 60",
                                             "5503 200", "5505 200", "5506 150", "5507 150", "5508 90", "5602 200",
                                             "5603 200", "5604 200", "5605 120", "5606 120", "5609 150", "6801 150",
                                             "6802 200", "6803 200", "6805 200", "6806 120", "6807 120", "7101 60",
                                             "7102 150", "7103 150", "7104 150", "7105 150", "7106 60", "7107 150",
                                             "7108 150", "7109 120", "7201 120", "7202 150", "7203 150", "7204 200",
                                             "7205 150", "7206 120"}));
}
