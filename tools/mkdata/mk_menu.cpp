// The main menu's data: its texts (groups 15, 18 and 19), the race descriptions, the default
// high scores, and two scenarios of our own with their descriptions and pictures.
#include "archives.h"
#include "mkdata.h"

#include "display/bmp.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Supplies what the main menu shows: numbered texts, two text tables placed in the text archive,
// and a pair of scenarios with description files and computed pictures. Section texts are numbered
// by their position in the list, so their order is part of the data. Both scenarios reuse the map
// in scenario/1.scn, which must already have been written when this writer runs. The pictures come
// from a seeded generator, which makes each run give the same pixels.
void add_section(int group, int section, std::initializer_list<const char*> texts)
{
    // Entries count from 1, so in the difficulty section "Easy" is 1 and "Impossible" is 4. A text
    // inserted in the middle of a list renumbers all those after it; new texts belong at the end.
    int entry = 1;
    for (const char* text : texts) mkdata::add_game_text(group, section, entry++, text);
}

// A 380 x 238 picture: a star field over a gradient in the scenario's own colour.
std::vector<uint8_t> scenario_picture(uint32_t tint, uint32_t seed)
{
    const int w = 380, h = 238;
    std::vector<uint32_t> rgb(static_cast<size_t>(w * h));
    // State of the star generator. It advances once per pixel in row order, so changing the loops
    // or the size moves the stars.
    uint32_t x = seed;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            // Distance from the centre in units of 220 pixels. A corner is about 224 pixels away,
            // which gives roughly 1.02.
            float d = std::hypot(static_cast<float>(i - w / 2), static_cast<float>(y - h / 2)) / 220.0f;
            // Brightness falls from 1 at the centre to 0. The clamp matters in the corners, where
            // a negative value would make the conversion to an unsigned integer below undefined.
            float k = d > 1 ? 0 : 1 - d;
            // At the centre, 60 percent of the tint is left: 0x3060c0 becomes 28, 57, 115 after
            // truncation. This keeps the background darker than the stars.
            uint32_t r = static_cast<uint32_t>(((tint >> 16) & 255) * k * 0.6f);
            uint32_t g = static_cast<uint32_t>(((tint >> 8) & 255) * k * 0.6f);
            uint32_t b = static_cast<uint32_t>((tint & 255) * k * 0.6f);
            // A linear congruential step; unsigned arithmetic wraps at 32 bits, which the sequence
            // relies on.
            x = x * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods. About one pixel in 97 becomes a star, some 930 in the 90440 pixels.
            if ((x >> 16) % 97 == 0) r = g = b = 230;
            rgb[static_cast<size_t>(y * w + i)] = (r << 16) | (g << 8) | b;
        }
    return bmp_encode_rgb24(w, h, rgb.data(), w);
}

// A file that can't be opened gives an empty string and no error.
std::string read_text_file(const std::string& path)
{
    // Binary mode keeps the line ends as they are, so a map is copied byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

MKDATA_WRITER("main menu", 150)
{
    // Tooltips of the menu's zones (section 1).
    // clang-format off
    add_section(15, 1,
                {"Join a found game", "Tutorial", "Campaign", "Start the scenario", "Back to the menu",
                 "Scenarios", "Previous empire", "Next empire", "Fewer computer players", "More computer players",
                 "Scroll the list", "Easier", "Harder", "Fewer planets", "More planets", "Lower technology",
                 "Higher technology", "Less money", "More money", "Fewer starting planets", "More starting planets",
                 "Description or high scores", "Choose this empire", "Load a saved game", "Exit the game",
                 "Play a scenario", "Scenarios", "IRC lobby", "Local network game", "Join an Internet game",
                 "Easy", "Hard", "Normal"});
    // The scenario panel (section 2). The count of a custom game's empires is its computer
    // players and the player's own; the custom settings fit their 70-unit boxes.
    add_section(15, 2,
                {"Scenarios", "Start", "Back", "Scenario", "%d empires", "Difficulty", "%d planets",
                 "Planets", "%s", "Tech", "Money", "Colonies", "High scores", "Description",
                 "High scores of %s", "days", "- empty -"});
    // The dialogs (section 3).
    add_section(15, 3,
                {"Address of the game to join", "Enter your name", "You won in %d days!", "IRC server",
                 "Connect", "Default", "Cancel"});
    add_section(15, 4, {"Easy", "Normal", "Hard", "Impossible"});
    add_section(15, 5, {"Primitive", "Basic", "Advanced", "Superior"});
    add_section(15, 6, {"1 planet", "2 planets", "3 planets", "A cluster"});
    // Why a session ended, by disconnect reason 1-14.
    add_section(18, 4,
                {"You were removed: your connection was too slow", "You were removed from the game",
                 "Another player is joining: try again later", "The game is starting: no more players",
                 "The game is full", "Another player is joining: try again later",
                 "No empire is free for you in this game", "The joining player was dropped",
                 "Could not reach the new host", "The host removed you: invalid data", "Invalid data from the host",
                 "Wrong version", "The connection to the host was lost", "Cannot reach the IRC server"});
    // clang-format on
    mkdata::add_game_text(19, 5, 1, "Skirmish");
    mkdata::add_game_text(19, 6, 1, "Error");

    // Adjacent literals join into one string, so each broken line needs its trailing space. Every
    // empire is a single record: its number, the quoted description and a line end.
    mkdata::add_archive_text(
        mkdata::TEXT_ARCHIVE, "text", "fajinfo.txt",
        "Empire 01 \"The Concord of Orvan holds the inner worlds by trade and law. Its fleets are few but well "
        "armed, and its colonies grow fast under a patient hand.\"\r\n"
        "Empire 02 \"The Vandel Assembly talks before it fights: its envoys open doors that warships cannot, and "
        "its spies know every secret of the gap.\"\r\n"
        "Empire 03 \"The Tessaryne Horde knows only the strength of its hulls. It takes what it wants and keeps "
        "what it can hold.\"\r\n");
    // Each line holds a key, a slash, a name, a colon and a number. The keys "gap" and "rim" match
    // the file names of the scenarios below.
    mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "tolscr.txt",
                             "gap/Admiral Venn:120\r\ngap/Captain Oru:260\r\nrim/Warden Sal:300\r\n"
                             "capture/Admiral Venn:200\r\ncountdown/Captain Oru:380\r\n");

    // Two scenarios beside the keyword file of the "scenario" writer.
    const std::string map = read_text_file(out.path("scenario/1.scn"));
    // Both scenarios get the same map and differ in their descriptions and pictures. If 1.scn was
    // not there to read, both would be written empty.
    out.write_text("scenario/gap.scn", map);
    out.write_text("scenario/rim.scn", map);
    // One keyword starts each line, and the description is spread over several desc lines. The pic
    // path is relative to the scenario folder, so it must agree with the picture written below.
    out.write_text("scenario/gap.dsc", "; The first scenario of the sample data.\r\n"
                                       "title The Tessaryne Gap\r\n"
                                       "pic pic/gap.bmp\r\n"
                                       "difficulty 1\r\n"
                                       "race 1\r\n"
                                       "desc Two empires meet across a narrow gap\r\n"
                                       "desc of three worlds. Hold Tessa Prime\r\n"
                                       "desc and take the Narrows before the\r\n"
                                       "desc Vandel fleets arrive.\r\n");
    out.write_text("scenario/rim.dsc", "title Vandel Reach\r\n"
                                       "pic pic/rim.bmp\r\n"
                                       "difficulty 2\r\n"
                                       "desc The rim is quiet, for now.\r\n");
    // Different seeds give the pictures different star fields as well as different colours.
    auto gap = scenario_picture(0x3060c0, 7);
    auto rim = scenario_picture(0xc06030, 11);
    out.write_file("scenario/pic/gap.bmp", gap.data(), gap.size());
    out.write_file("scenario/pic/rim.bmp", rim.data(), rim.size());
    // The picture of the custom-settings entry.
    auto skirmish = scenario_picture(0x40a060, 13);
    out.write_file("scenario/pic/spwar/c30068.bmp", skirmish.data(), skirmish.size());
}
