// The story messages of the sample: the message index of each campaign race, and three
// messages with their texts and answers (a notice, an important notice and a conversation).
#include "archives.h"
#include "mkdata.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Parts name their speaker videos under "anim/messages/" (or "anim/misc/"), then the sender
// voice; the first line keeps the index's first message off offset 0.
const char* const INDEX = "Message index of the sample\r\n"
                          "1001 Harbour notice\r\n"
                          "01 !harbour_talk !harbour_wait #2\r\n"
                          "1002 Supply warning\r\n"
                          "01 !misc/race_02_loop\r\n"
                          "1003 The envoy\r\n"
                          "01 !envoy_talk !envoy_wait #11\r\n"
                          "02 !envoy_talk !envoy_wait #11\r\n"
                          "03 !envoy_talk !envoy_wait #11\r\n"
                          "04 !envoy_talk !envoy_wait #11\r\n";

struct Message {
    const char* text;
    const char* answers;
};

const Message MESSAGES[] = {
    {"#L -- \"Harbour notice\" \"Port of #1#\" \"\"\r\n"
     "01 0000 03 TE\r\n"
     "- The harbour master of #1# reports that the docks are\r\n"
     "- repaired. Trade ships may land again.\r\n"
     "+ ~pEnd of report.~s\r\n",
     ""},
    {"#L -! \"Supply warning\" \"Fleet #2#\" \"urgent\"\r\n"
     "01 0000 03 TE #1\r\n"
     "- Commander, fleet #2# runs short of supplies near #1#.\r\n"
     "+ Send help before the month ends.\r\n",
     ""},
    {"#L I- \"The envoy\" \"from #1#\" \"answer\"\r\n"
     "01 0000 04 TE\r\n"
     "- Greetings from #1#. We come in peace and ask for a trade\r\n"
     "- agreement. What do you answer?\r\n"
     "02 0000 02 EN\r\n"
     "- We welcome you. Tell us more.\r\n"
     "02 0000 04 TE\r\n"
     "- Our ships carry ore and seeds. We ask for nothing but\r\n"
     "- safe passage.\r\n"
     "03 0000 02 EN\r\n"
     "- Leave our space.\r\n"
     "03 0000 04 TE\r\n"
     "- As you wish. We will not come again.\r\n"
     "04 0000 02 EN\r\n"
     "- Then you are welcome.\r\n"
     "04 0000 04 TE\r\n"
     "- Thank you. Our first ships leave at once.\r\n",
     "00\r\n"
     "- 01 01 (listen)\r\n"
     "01\r\n"
     "- 02 02 Tell us more.\r\n"
     "- 03 -1 Leave our space.\r\n"
     "02\r\n"
     "- 04 -1 Then you are welcome.\r\n"},
};

// The message screen's opening, closing and end cues, and a short voice per sender: two
// rising or falling blips whose pitch tells the senders apart.
void write_message_sounds(const mkdata::Output& out)
{
    auto tones = [](double hz, double sweep, int count) {
        std::vector<int16_t> all;
        for (int k = 0; k < count; ++k) {
            std::vector<int16_t> b = mkdata::blip(22050, 0.16, hz + 60 * k, sweep, 0.04, 0.3);
            all.insert(all.end(), b.begin(), b.end());
        }
        return mkdata::wave_file(1, 22050, all);
    };
    const std::pair<const char*, std::string> cues[] = {
        {"sounds/screens/messages/screen23.wav", tones(300, 0.2, 3)},
        {"sounds/screens/messages/scrn23ki.wav", tones(420, -0.2, 3)},
        {"sounds/screens/messages/messages-end.wav", tones(260, -0.1, 2)},
    };
    for (const auto& [name, wave] : cues) out.write_file(name, wave.data(), wave.size());
    const char* const voices[16] = {"B5",      "Dyno",     "Lamer",      "Nuclear",    "Pirate-1", "Pirate-2",
                                    "Harrowan", "Trader1", "Tremor",     "UFO",        "Worm",     "Human-Male",
                                    "Human-Fema", "Brutal", "Dulcane", "Fenk"};
    for (int i = 0; i < 16; ++i) {
        const std::string wave = tones(180 + 35 * i, i % 2 ? 0.3 : -0.3, 2);
        out.write_file(std::string("sounds/alienhangok/Alien-") + voices[i] + ".wav", wave.data(), wave.size());
    }
}

// The message screen's tooltips and sender notice, and the information screen's texts.
void write_screen_texts()
{
    const char* const message_tips[7] = {"Newer messages", "Older messages", "Open a message",
                                         "Choose an answer (or keys a-d)", "The speaker",
                                         "Hold to reveal faster", "Back"};
    for (int i = 0; i < 7; ++i) mkdata::add_game_text(10, 1, i + 1, message_tips[i]);
    mkdata::add_game_text(19, 4, 1, "Incoming transmission");
    const char* const info_tips[27] = {
        "Open the details",      "Close the details",   "Statistics",          "Star log",
        "Chart: tax income",     "Chart: population",   "Chart: planets",      "Chart: fleet strength",
        "Chart: ground strength", "Chart: inventions",  "Chart: spy ranks",    "Chart: battles won",
        "Chart: relations",      "Chart: score",        "Tax level",           "Automatic build",
        "Priority",              "Divide the spending", "Scroll up",           "Scroll down",
        "Show on the map (right: colony)", "Drag to scroll", "Star log back",  "Star log forward",
        "Close the details",     "Star log page",       "Planets and fleets"};
    for (int i = 0; i < 27; ++i) mkdata::add_game_text(9, 1, i + 1, info_tips[i]);
    const char* const fleet_details[3] = {"Fleet", "Ships", "Ground units"};
    for (int i = 0; i < 3; ++i) mkdata::add_game_text(9, 2, i + 1, fleet_details[i]);
    const char* const summary[13] = {"Reserve",    "Empire",     "Income",   "Taxes now",
                                     "Known",      "Last year",  "galaxy",   "taxes",
                                     "%d planets, %d fleets",   "Production", "Build",
                                     "Research",   "Log entry"};
    for (int i = 0; i < 13; ++i) mkdata::add_game_text(9, 3, i + 1, summary[i]);
}

// The message screen's galaxy picture: a dim spiral of stars on deep blue, 334 x 188.
void write_galaxy_picture(const mkdata::Output& out)
{
    mkdata::write_generated_bmp(out, "screen/mesmap.bmp", 334, 188, [](int x, int y) {
        const double dx = (x - 167) / 167.0, dy = (y - 94) / 94.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double arm = std::cos(3 * std::atan2(dy, dx) - 6 * r);
        const double glow = std::max(0.0, 1 - r) * (0.55 + 0.45 * arm);
        const bool star = (((static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u)) % 97u) == 0;
        const int v = static_cast<int>(glow * 60) + (star ? 90 : 0);
        return uint32_t(std::min(v / 2, 255)) << 16 | uint32_t(std::min(v / 2 + 4, 255)) << 8 |
               uint32_t(std::min(v + 14, 255));
    });
}

} // namespace

MKDATA_WRITER("message files", 210)
{
    write_message_sounds(out);
    write_galaxy_picture(out);
    write_screen_texts();
    for (int race : {1, 3, 5})
        mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "uzenetanim_" + std::to_string(race) + ".txt", INDEX);
    int id = 1001;
    for (const Message& m : MESSAGES) {
        out.write_text("uzenetek/txt" + std::to_string(id) + ".txt", m.text);
        if (*m.answers) out.write_text("uzenetek/msg" + std::to_string(id) + ".txt", m.answers);
        ++id;
    }
}
