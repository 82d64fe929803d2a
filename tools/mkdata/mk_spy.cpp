// The spy screen of the sample game folder: its three cues and the texts of group 7 (tooltips,
// panel labels, report lines, training levels and target labels).
#include "archives.h"
#include "mkdata.h"

#include <string>
#include <vector>

namespace {

// Entry numbers come from the position in the list, starting at 1 in each section, so texts[0]
// becomes entry 1. Inserting or removing a text in the middle renumbers all that follow it; new
// texts belong at the end unless the code that looks them up changes too.
void add_section(int section, const std::vector<const char*>& texts)
{
    for (size_t i = 0; i < texts.size(); ++i) mkdata::add_game_text(7, section, int(i) + 1, texts[i]);
}

void write_texts()
{
    // The two leading entries hold numbers 1 and 2, which makes "Dismiss the agent" entry 3. They
    // must stay even though they show nothing.
    add_section(1, {"", "", "Dismiss the agent", "Recall the agent", "Send the agent", "Clear the mission",
                    "Choose a mission", "Choose the target empire", "Choose the first target",
                    "Choose the second target", "Release the prisoner", "Turn the prisoner",
                    "Make a double agent of the prisoner", "Execute the prisoner", "Close the report",
                    "Spend an attribute point", "Hire the applicant", "Reject the applicant", "Decide later",
                    "Repeat the mission", "Operations", "Counter-intelligence", "Combat", "Loyalty"});
    // The report lines stand in the right-hand panel from x 470: 28 characters with a name filled in.
    add_section(2, {"Not enough money for that mission.", "Not enough money to repeat the mission.",
                    "Double agent: a failure.", "Double agent: a success.",
                    "A mission on us was seen.", "A mission on us was stopped.", "Mission:",
                    "Target:", "The target empire is gone.", "Nothing was done.", "Your agent trained well.",
                    "Planets: %d", "Population: %d", "Ships: %d", "Inventions: %d", "Planets seen: %s",
                    "and %s", "Planet: %s", "Population: %d", "Morale: %s", "Fighters: %d",
                    "No planet to watch.", "The agent came back.", "Learned: %s", "Nothing new to learn.",
                    "The agent came back.", "Credits taken: %d", "A building was blown up.", "They will rebuild it."});
    // Numbering starts over here, so "No building found." is entry 1 of section 3, not entry 30.
    // "The agent came back." stands at 2, 5, 8, 11, 15 and 17; merging the repeats would shift the
    // lines after them.
    add_section(3, {"No building found.", "The agent came back.", "A ship was destroyed.", "No ship found.",
                    "The agent came back.", "Invention stolen: %s", "Nothing to steal.", "The agent came back.",
                    "Revolt: %s", "No revolt.", "The agent came back.", "The hunted agent escaped.",
                    "It will be hunted again.", "No agent to hunt.", "The agent came back.", "No hostage taken.",
                    "The agent came back.", "Relations were poisoned.", "Their trust fell.",
                    "An applicant wants to join", "%s asks to serve.", "Hiring costs $",
                    "Hunted: a %s agent.", "Hostage taken:", "%s is held.", "Agent captured",
                    "%s was caught abroad.", "Agent wounded", "%s came home wounded.", "Agent missing",
                    "%s is missing.", "Agent killed", "%s was killed."});
    // The %s marks are stored as they stand, since nothing is filled in here. A rewording has to
    // keep each mark in its entry.
    add_section(4, {"", "The prisoner works for us.", "He serves two masters now.", "Our double agent.",
                    "The prisoner was sent back.", "The prisoner was executed.", "He resisted to the end.",
                    "Level reached", "Promoted to %s.", "The prisoner was released.",
                    "He went home.", "The prisoner was executed.", "Our agent was released.",
                    "%s is home again.", "Our agent was turned.", "%s serves the enemy.",
                    "Our agent was executed.", "%s is dead.", "Our agent is a double agent",
                    "%s is a double agent.", "A new agent", "%s joined.", "Welcome.",
                    "No room for more agents", "Hire", "Hire (no money)", "Reject", "Later", "Release", "Turn",
                    "Double agent", "Execute", "Repeat", "OK"});
    // "Mission:" is both entry 5 and entry 17, and "Target:" both 6 and 19, so a change to one
    // label leaves its twin as it was. The space in " days" is part of the text.
    add_section(5, {"Name:", "Race:", "XP:", "Level:", "Mission:", "Target:", "Any", "Left:", " days",
                    "Status:", "Ops:", "Counter:", "Combat:", "Loyalty:", "Agents:", "of", "Mission:",
                    "- choose -", "Target:", "Nobody to spy on", "Days:", "Chance:", "Cost:", "CLEAR",
                    "SEND", "NO MONEY", "DISMISS", "RECALL"});
    // For the first five texts the entry number equals the level, 3 giving "Level 3"; the target
    // labels follow from entry 6.
    add_section(6, {"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Planet:", "Building:", "Ship:",
                    "Invention:", "Level:"});
}

} // namespace

// Sounds are written straight to the output folder, while the texts go through
// mkdata::add_game_text and need no output argument. Neither half uses a result of the other.
MKDATA_WRITER("spy screen", 100)
{
    // The first two cues share the pitch 420 and differ only in the sign of their sweep; the third
    // holds 880 without one. The array size is fixed at 3 and has to change along with the rows.
    const struct {
        const char* file;
        double hz, sweep;
    } cues[3] = {{"screen08.wav", 420, 0.3}, {"scrn08ki.wav", 420, -0.3}, {"screen21.wav", 880, 0}};
    for (const auto& c : cues) {
        // The rate 22050 is given twice, to the samples and to the wave file around them, and both
        // must match or the cue plays at the wrong pitch and length.
        const std::string wave = mkdata::wave_file(1, 22050, mkdata::blip(22050, 0.3, c.hz, c.sweep, 0.05, 0.35));
        out.write_file(std::string("sounds/screens/spy/") + c.file, wave.data(), wave.size());
    }
    write_texts();
}
