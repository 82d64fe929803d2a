// The messages of the sample: the message index of each campaign race, three messages of the
// sample save (a notice, an important notice and a conversation), and the stories' messages
// from every registered table.
#include "archives.h"
#include "mkdata.h"
#include "story_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mkdata {

namespace {
// The list is made on the first call, so a registrar constructed during static initialisation
// finds it ready whichever source file is initialised first. A plain global could still be
// unconstructed at that point.
std::vector<StoryMessageTable>& tables()
{
    static std::vector<StoryMessageTable> all;
    return all;
}
} // namespace

StoryMessageRegistrar::StoryMessageRegistrar(const StoryMessageRow* rows, size_t count)
{
    // Only the pointer and the count are kept, so the row array must outlive the registrar and
    // still exist when the message writer walks the tables.
    tables().push_back({rows, count});
}

const std::vector<StoryMessageTable>& story_message_tables() { return tables(); }

} // namespace mkdata

namespace {

// Parts name their speaker videos under "anim/messages/" (or "anim/misc/"), then the sender
// voice; the first line keeps the index's first message off offset 0.
const char* const INDEX_HEADER = "Message index of the sample\r\n";
// The ids must follow the order of MESSAGES, because the writer numbers those from 1001 by
// position. Each part in a message's text has its line here, so the envoy's parts 01 to 04 take
// four lines.
const char* const SAMPLE_INDEX = "1001 Harbour notice\r\n"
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

// Position gives the id: the first entry becomes 1001, the next 1002. Inserting one in the middle
// renumbers the rest and breaks their match with SAMPLE_INDEX. An empty answers string means that
// no answer file is written.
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
     "+ ~vSend help~s before the month ends.\r\n",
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
    // Joins `count` blips into one wave, each starting 60 Hz above the one before: tones(300, 0.2,
    // 3) asks for 300, 360 and 420 Hz.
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
        // The pitch climbs 35 Hz per sender, from 180 Hz for the first to 705 Hz for the last, and
        // the sweep changes sign each time, so neighbours in the list differ in direction as well.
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
    // The text number is the array position plus one, so a new tip in the middle would shift the
    // number of each tip after it. The lists below work the same way.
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
    // The glow adds at most 60 and a star 90, so v stays within 150 and the brightest pixel
    // possible is 75, 79, 164. Outside the unit ellipse the glow is 0, which leaves the background
    // at 0, 4, 14.
    mkdata::write_generated_bmp(out, "screen/mesmap.bmp", 334, 188, [](int x, int y) {
        const double dx = (x - 167) / 167.0, dy = (y - 94) / 94.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double arm = std::cos(3 * std::atan2(dy, dx) - 6 * r);
        const double glow = std::max(0.0, 1 - r) * (0.55 + 0.45 * arm);
        // A hash of the coordinates scatters stars over roughly one pixel in 97, the same ones on
        // each run. The products overflow 32 bits, which is well defined only because the operands
        // are unsigned.
        const bool star = (((static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u)) % 97u) == 0;
        const int v = static_cast<int>(glow * 60) + (star ? 90 : 0);
        return uint32_t(std::min(v / 2, 255)) << 16 | uint32_t(std::min(v / 2 + 4, 255)) << 8 |
               uint32_t(std::min(v + 14, 255));
    });
}

// A message's file name: the reader asks for four digits ("txt0011.txt").
std::string message_file(const char* kind, int id)
{
    char name[40];
    std::snprintf(name, sizeof name, "uzenetek/%s%04d.txt", kind, id);
    return name;
}

// Ends the whole program with status 1, so callers need no error path. Rows are checked one at a
// time, which means the files of earlier rows have already been written by then.
[[noreturn]] void bad_row(int id, const char* what)
{
    std::fprintf(stderr, "mkdata: story message %d: %s\n", id, what);
    std::exit(1);
}

// A row the reader could not show as written stops the sample's making.
void check_row(const mkdata::StoryMessageRow& m, std::set<int>& ids)
{
    if (m.id < 1 || m.id > 9999) bad_row(m.id, "the id is not 1-9999");
    // The set is shared by all tables and already holds the sample's own ids, so a story row
    // numbered 1001 to 1003 is refused too.
    if (!ids.insert(m.id).second) bad_row(m.id, "a second row of the id");
    if (std::strlen(m.title) >= 20 || std::strlen(m.second) >= 20) bad_row(m.id, "a list text over 19 characters");
    // The index line holds the title: a "!" would make it a part line, a digit a false match.
    for (const char* c = m.title; *c; ++c)
        if (*c == '!' || (*c >= '0' && *c <= '9') || *c == '"') bad_row(m.id, "a title with \"!\", a quote or a digit");
    // Both list texts are written between double quotes in the "#L" line, where a quote of their
    // own would end the field early.
    if (std::strchr(m.second, '"')) bad_row(m.id, "a list text with a quote");
    if (!*m.text) bad_row(m.id, "no text");
    // Part 1 is the message itself and part 2 the detail, if there is one. Reserving them here
    // makes the duplicate test below refuse an answer that claims either, so with a detail the
    // answers start at part 3.
    std::set<int> parts{1};
    if (m.detail) parts.insert(2);
    int answers = m.detail ? 1 : 0;
    // Answers each node offers; node 1 (and 2 with a detail) is always open.
    std::vector<int> offered(100, 0);
    // Node 2 is not added for a detail, since that node repeats the answers of node 1. Such
    // answers belong to node 1, and an answer naming node 2 in a row with a detail is refused.
    std::set<int> nodes{1};
    for (const auto& a : m.answers) {
        // Part 0 marks an unused answer slot.
        if (!a.part) continue;
        if (a.part < 2 || a.part > 99 || !parts.insert(a.part).second)
            bad_row(m.id, "an answer part twice or out of 2-99");
        if (!*a.choice || !*a.reply || std::strlen(a.choice) > 50) bad_row(m.id, "an answer without text or over 50");
        // An answer either has next -1 and opens no node, or opens the node numbered like its
        // part. For part 3 that allows -1 or 3, while 0 and 4 stop the run. The range test on the
        // node also has to come before it indexes `offered`.
        if (a.node < 1 || a.node > 99 || a.next < -1 || a.next > 99 || (a.next >= 0 && a.next != a.part))
            bad_row(m.id, "an answer leading to a node other than its own part");
        if (a.next >= 0) nodes.insert(a.next);
        ++offered[static_cast<size_t>(a.node)];
        ++answers;
    }
    // The count includes the detail's own "Tell me more." line, so a total of 1 means that the row
    // has no answers besides it.
    if (m.detail && answers == 1) bad_row(m.id, "a detail without answers");
    // "Tell me more." takes one of the four places in node 1, which leaves three for the row's own
    // answers.
    if (offered[1] + (m.detail ? 1 : 0) > 4) bad_row(m.id, "more than four answers in one node");
    // This needs a second pass: an answer may belong to a node that is opened by an answer later
    // in the list, so `nodes` and `offered` must be complete first.
    for (const auto& a : m.answers) {
        if (!a.part) continue;
        if (!nodes.count(a.node)) bad_row(m.id, "an answer of a node no answer leads to");
        if (offered[static_cast<size_t>(a.node)] > 4) bad_row(m.id, "more than four answers in one node");
    }
}

// The text lines of a block: "\n" starts a new page line.
void add_text_lines(std::string& file, const char* text)
{
    // The first line gets "-" and later ones "+": "A\nB" becomes "- A" and "+ B". An empty text
    // still gives one "- " line, and a trailing "\n" adds an empty "+ " line.
    char marker = '-';
    for (const char* at = text;;) {
        const char* end = std::strchr(at, '\n');
        file += marker;
        file += ' ';
        file.append(at, end ? static_cast<size_t>(end - at) : std::strlen(at));
        file += "\r\n";
        if (!end) break;
        at = end + 1;
        marker = '+';
    }
}

// Appends one speaker's block to a part; two calls with the same part number put a choice and its
// reply together. Part 2 spoken by "EN" gets the header "02 0000 02 EN", while "TE" gets 04 in the
// third field.
void add_block(std::string& file, int part, const char* speaker, const char* text)
{
    char header[32];
    std::snprintf(header, sizeof header, "%02d 0000 %s %s\r\n", part, speaker[0] == 'E' ? "02" : "04", speaker);
    file += header;
    add_text_lines(file, text);
}

std::string answer_line(int part, int next, const char* text)
{
    // Choices are limited to 50 characters by check_row, so the longest line takes 61 bytes with
    // its terminator and is not cut off.
    char line[96];
    if (next < 0)
        std::snprintf(line, sizeof line, "- %02d -1 %s\r\n", part, text);
    else
        std::snprintf(line, sizeof line, "- %02d %02d %s\r\n", part, next, text);
    return line;
}

// The row's text file, answer file (empty for a notice) and index entry.
struct MessageFiles {
    std::string text, answers, index;
};

// Expects a row that check_row has passed, since the numbering and the line lengths rely on its
// limits. Text blocks and index part lines are added in step, so each part in the text has its
// line in the index.
MessageFiles story_message_files(const mkdata::StoryMessageRow& m)
{
    MessageFiles f;
    // The first slot alone decides, so a row with answers must start them there.
    bool conversation = m.answers[0].part != 0;
    // The two flags are independent: an important notice starts "#L -!" and an ordinary
    // conversation "#L I-".
    f.text = std::string("#L ") + (conversation ? 'I' : '-') + (m.important ? '!' : '-') + " \"" + m.title + "\" \"" +
             m.second + "\" \"\"\r\n";
    add_block(f.text, 1, "TE", m.text);
    char line[160];
    // A blank line first ends the part lines of the entry before.
    std::snprintf(line, sizeof line, "\r\n%04d %s\r\n", m.id, m.title);
    // Copied at once, because index_part reuses the same buffer.
    f.index = line;
    auto index_part = [&](int part) {
        std::snprintf(line, sizeof line, "%02d !%s\r\n", part, m.speaker);
        f.index += line;
    };
    index_part(1);
    // Returning here leaves `answers` empty, which tells the writer to make no answer file for a
    // notice.
    if (!conversation) return f;
    if (m.detail) {
        add_block(f.text, 2, "EN", "Tell me more.");
        add_block(f.text, 2, "TE", m.detail);
        index_part(2);
    }
    for (const auto& a : m.answers) {
        if (!a.part) continue;
        add_block(f.text, a.part, "EN", a.choice);
        add_block(f.text, a.part, "TE", a.reply);
        index_part(a.part);
    }
    auto offered_at = [&](int node) {
        std::string lines;
        for (const auto& a : m.answers)
            if (a.part && a.node == node) lines += answer_line(a.part, a.next, a.choice);
        return lines;
    };
    // Node 00 shows part 01 at once; node 01 offers the answers, and with a detail so does 02.
    f.answers = "00\r\n" + answer_line(1, 1, "(listen)") + "01\r\n";
    if (m.detail) f.answers += answer_line(2, 2, "Tell me more.");
    f.answers += offered_at(1);
    // After the detail the same answers are offered again, this time without "Tell me more."
    if (m.detail) f.answers += "02\r\n" + offered_at(1);
    // Parts are unique and a node carries its part's number, so no node header is written twice. A
    // node without answers gets its header alone.
    for (const auto& a : m.answers)
        if (a.part && a.next >= 0) f.answers += (a.next < 10 ? "0" : "") + std::to_string(a.next) + "\r\n" + offered_at(a.next);
    return f;
}

} // namespace

MKDATA_WRITER("message files", 210)
{
    write_message_sounds(out);
    write_galaxy_picture(out);
    write_screen_texts();
    std::string index = std::string(INDEX_HEADER) + SAMPLE_INDEX;
    // Filled with the sample's ids before any story row is checked, so that a clash between the
    // two is caught.
    std::set<int> ids;
    int id = 1001;
    for (const Message& m : MESSAGES) {
        ids.insert(id);
        out.write_text(message_file("txt", id), m.text);
        if (*m.answers) out.write_text(message_file("msg", id), m.answers);
        ++id;
    }
    for (const mkdata::StoryMessageTable& table : mkdata::story_message_tables()) {
        for (size_t k = 0; k < table.count; ++k) {
            const mkdata::StoryMessageRow& m = table.rows[k];
            // Must come before the files are made, so that a refused row leaves none of its own
            // behind.
            check_row(m, ids);
            MessageFiles f = story_message_files(m);
            out.write_text(message_file("txt", m.id), f.text);
            if (!f.answers.empty()) out.write_text(message_file("msg", m.id), f.answers);
            index += f.index;
        }
    }
    // The three races get the same index, so this has to wait until the entries of all the tables
    // have been appended.
    for (int race : {1, 3, 5})
        mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "uzenetanim_" + std::to_string(race) + ".txt", index);
}
