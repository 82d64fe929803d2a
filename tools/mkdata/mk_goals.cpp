// Scenarios with goals: the sample map of the "scenario" writer with the story keys that name
// what a goal watches, each with its ".dsc" entry for the menu's list; the goals' game infos.
#include "archives.h"
#include "mkdata.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Listed after the sample's first scenarios (the list sorts by difficulty): the menu's first
// entry stays "The Tessaryne Gap".
struct GoalScenario {
    const char* name;
    const char* title;
    int difficulty;
    // Inserted after the line that begins with `after` ("" for none), and appended at the end.
    const char* after;
    const char* inserted;
    const char* appended;
    const char* description[3];
};

const GoalScenario goal_scenarios[] = {
    {"capture", "Narrows Landing", 3, " pNev Narrows", " pazon 3621", "story 362",
     {"Land a colony on the Narrows", "and hold it: the gap is yours", "once your flag flies there."}},
    {"destroy", "Vandel Patrol", 3, "FLEET 280.00, 95.00 2", " fAzon 3631", "story 363",
     {"The Vandel patrol watches the", "gap. Destroy every ship of it.", ""}},
    {"countdown", "Before the Winter", 4, " pNev Narrows", " pazon 3621", "vSet 3711 400\r\nstory 362\r\nstory 371",
     {"Take the Narrows before the", "four hundred days run out.", ""}},
    {"eliminate", "No Place to Hide", 4, "", "", "vSet 3751 2\r\nvSet 3752 1\r\nstory 375",
     {"Drive the Vandel from every world", "you know of, and hold more than", "one world when they are gone."}},
};

std::string with_goal(std::string map, const GoalScenario& g)
{
    if (*g.after) {
        size_t at = map.find(std::string(g.after) + "\r\n");
        if (at != std::string::npos) {
            at = map.find("\r\n", at) + 2;
            map.insert(at, std::string(g.inserted) + "\r\n");
        }
    }
    return map + g.appended + "\r\n";
}

} // namespace

MKDATA_WRITER("goal scenarios", 160)
{
    std::ifstream in(out.path("scenario/1.scn"), std::ios::binary);
    const std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const GoalScenario& g : goal_scenarios) {
        out.write_text(std::string("scenario/") + g.name + ".scn", with_goal(map, g));
        std::string dsc = std::string("title ") + g.title + "\r\npic pic/gap.bmp\r\ndifficulty " +
                          std::to_string(g.difficulty) + "\r\nrace 1\r\n";
        for (const char* line : g.description)
            if (*line) dsc += std::string("desc ") + line + "\r\n";
        out.write_text(std::string("scenario/") + g.name + ".dsc", dsc);
    }
    // What the game modes show on a planet they mark.
    mkdata::add_info_string(-10011, "II", "Hold to win");
    mkdata::add_info_string(-10021, "II", "Hold longest to win");
    for (int k = 0; k < 3; ++k) mkdata::add_info_string(-10031 - k, "II", "Victory planet");
    mkdata::add_info_string(-10051, "II", "Base");
    mkdata::add_info_string(-10052, "II", "Base");
}
