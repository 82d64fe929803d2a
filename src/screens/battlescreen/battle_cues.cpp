/*
 * Lists the battle's sound files so that a file's position is its cue number: the order of the
 * calls is the numbering, and an entry added or dropped renumbers all that follow.
 */
#include "battlescreen/battle_cues.h"

std::vector<std::string> battle_cue_files()
{
    std::vector<std::string> out;
    auto series = [&](const char* folder, const char* stem, int first, int last) {
        for (int i = first; i <= last; ++i) out.push_back(std::string("Spacewar/") + folder + "/" + stem + std::to_string(i) + ".wav");
    };
    auto one = [&](const char* folder, const char* file) { out.push_back(std::string("Spacewar/") + folder + "/" + file); };
    series("Destructions", "BigBlast", 1, 3);
    series("Destructions", "Blast", 1, 5);
    series("Destructions", "Chainblast", 1, 6);
    one("Weapons", "Paralyzator1.wav");
    for (const char* file : {"Spec1.wav", "Spec2.wav", "Spec3.wav", "Spec4.wav", "Spec5.wav", "Spec6.wav"})
        one("Specialis", file);
    // Counts from 0, unlike the other series: cues 21 to 23.
    series("Weapons", "Antianyag", 0, 2);
    series("Weapons", "Bomba", 1, 2);
    one("Weapons", "Foton Gun.wav");
    one("Weapons", "Halalsugar-kiloves.wav");
    one("Weapons", "Halalsugar-loop.wav");
    for (int i = 1; i <= 5; ++i) one("Weapons", ("Laser0" + std::to_string(i) + ".wav").c_str());
    one("Weapons", "Mezongun.wav");
    one("Weapons", "Neutron Gun.wav");
    one("Weapons", "Paralyzator0.wav");
    one("Weapons", "Paralyzator2.wav");
    // The same file fills cue 38 as well as 37; without this entry the torpedoes would move from
    // 39..41 to 38..40.
    one("Weapons", "Paralyzator2.wav");
    series("Weapons", "Torpedo", 1, 3);
    return out;
}
