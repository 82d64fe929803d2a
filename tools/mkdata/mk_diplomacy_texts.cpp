// The diplomacy screen's message texts of the sample game folder: "diplomac/ajanlat.eng" (what
// is composed and received: relation proposals (0, 0-8), provocations (6, 0-9), exchange,
// demand and gift (1-3, 0), each in tones 0-6) and "diplomac/valaszok.eng" (replies by kind,
// subject, yes or no and reason, with the "2" and "A" fallback keys), and the texts of group 6.
#include "archives.h"
#include "mkdata.h"

#include <cstdio>
#include <string>

namespace {

// Builds two keyed text files as strings and writes them out, then adds the short labels of text
// group 6 and three sound cues. Offers and replies are both put together from small tables and a
// fixed sentence frame. An index into these tables is also the number printed in the key, so
// inserting or moving an entry renumbers the texts after it. Markers such as #1# and #2# go into
// the files as they stand.
const char* const TONES[7] = {"coldly", "curtly", "plainly", "politely", "warmly", "gladly", "with honour"};
const char* const PROPOSALS[9] = {"a truce",          "peace",           "war",           "friendship",
                                  "an end to our friendship", "an alliance", "an end to our alliance",
                                  "a joint war on the #2#", "a trade agreement"};
const char* const PROVOCATIONS[10] = {"your ships are rusting", "your envoys smell", "your planets are small",
                                      "your science is a joke", "your fleet hides",   "your borders are open",
                                      "the #2# are plotting",  "your taxes are high", "your day #2# has come",
                                      "your rulers are weak"};

// A negative d means there is no fourth part, while 0 is a real value: key(0, 1, 0) gives
// "#000/001/000" and key(0, 1, 0, 0) gives "#000/001/000/000". The padding sets a minimum width
// only; numbers up to 999 need at most 17 bytes with the terminator.
std::string key(int a, int b, int c, int d = -1)
{
    char s[32];
    if (d < 0)
        std::snprintf(s, sizeof s, "#%03d/%03d/%03d", a, b, c);
    else
        std::snprintf(s, sizeof s, "#%03d/%03d/%03d/%03d", a, b, c, d);
    return s;
}

std::string offers()
{
    std::string t = "; Texts of composed and received messages: #group/item/tone\r\n";
    for (int k = 0; k < 9; ++k)
        for (int tone = 0; tone < 7; ++tone) {
            // One key is left out: the screen shows its failure text for it.
            if (k == 8 && tone == 6) continue;
            // An entry is a key line followed by text lines that open with "- ", each ended by
            // CRLF. With k = 1 and tone = 0 this gives "#000/001/000" and then "- #1#, we coldly
            // propose peace."
            t += key(0, k, tone) + "\r\n- #1#, we " + TONES[tone] + " propose " + PROPOSALS[k] + ".\r\n";
            // Tone 3 gets a second entry under the same key, so nine keys stand in the file twice.
            // This second text also runs over two "- " lines.
            if (tone == 3) t += key(0, k, tone) + "\r\n- To the #1#: our council " + TONES[tone] + " asks for " +
                                PROPOSALS[k] + ".\r\n- Think it over.\r\n";
        }
    for (int k = 0; k < 10; ++k)
        for (int tone = 0; tone < 7; ++tone)
            t += key(6, k, tone) + "\r\n- Listen, #1#: " + PROVOCATIONS[k] + ".\r\n";
    // Slot 0 is not read, as the loop below starts at 1; it lets the group number index the table
    // directly.
    const char* const deals[4] = {"", "We offer #2# and ask #3# in return.", "Hand over #2#, or else.",
                                  "Accept #2# as a gift of friendship."};
    for (int g = 1; g <= 3; ++g)
        for (int tone = 0; tone < 7; ++tone)
            t += key(g, 0, tone) + "\r\n- #1#, " + TONES[tone] + ":\r\n- " + deals[g] + "\r\n";
    return t;
}

std::string replies()
{
    std::string t = "; Replies: #kind/subject/yes-no/reason, then the fallbacks\r\n";
    const char* const reasons[7] = {"as we see fit", "for our people", "since you are strong", "since we are wary",
                                    "for old times' sake", "since you broke your word", "since the stars say so"};
    // What a reply is about; the markers stand only where the screen has a deal line to put
    // there (a marker without its text is shown as it stands).
    auto subject_text = [](int kind, int subject) -> std::string {
        switch (kind) {
        // The subject loop stops at 8, the last of the nine proposals. Letting it run further
        // would read past the end of the table.
        case 0: return std::string(" to ") + PROPOSALS[subject];
        case 1: return " to the exchange of #2# for #3#";
        case 2: return " to your demand for #2#";
        case 3: return " to your gift of #2#";
        // Subject 6 is the provocation "the #2# are plotting", so its reply names the same party.
        // Provocation 8 holds a #2# too, but its reply keeps to the plain wording.
        case 6: return subject == 6 ? " to your words about the #2#" : " to your words";
        // Kinds 4 and 5 end here and get no subject, which leaves a sentence such as "we agree, as
        // we see fit."
        default: return "";
        }
    };
    // Kinds 0 and 6 have nine subjects and the five others one, which makes 23 pairs; with two
    // answers and three reasons each that is 138 entries. The reason moves in steps of three, so
    // only 0, 3 and 6 get texts of their own, and 1, 2, 4 and 5 are found only among the general
    // answers.
    for (int kind = 0; kind <= 6; ++kind)
        for (int subject = 0; subject <= 8; ++subject) {
            if (kind != 0 && kind != 6 && subject > 0) continue;
            for (int yes = 0; yes <= 1; ++yes)
                for (int reason = 0; reason < 7; reason += 3)
                    t += key(kind, subject, yes, reason) + "\r\n- #1#: " + (yes ? "we agree" : "we refuse") +
                         subject_text(kind, subject) + ", " + reasons[reason] + ".\r\n";
        }
    // The general answers a reason without its own text falls back to.
    for (int c = 0; c <= 1; ++c)
        for (int d = 0; d < 7; ++d) {
            // These keys have no "#" and only two numbers, the answer and the reason: "A001/002"
            // stands over "- So be it, since you are strong."
            char s[16];
            std::snprintf(s, sizeof s, "A%03d/%03d", c, d);
            t += std::string(s) + "\r\n- " + (c ? "So be it, " : "No, ") + reasons[d] + ".\r\n";
        }
    return t;
}

} // namespace

MKDATA_WRITER("diplomacy texts", 100)
{
    out.write_text("diplomac/ajanlat.eng", offers());
    out.write_text("diplomac/valaszok.eng", replies());
    const char* const names[5] = {"the son of the %s ruler", "the daughter of the %s ruler", "the %s heir",
                                  " of the %s court", " of the %s guard"};
    // Array indexes start at 0 but item numbers at 1, hence i + 1 here and in the loops below.
    for (int i = 0; i < 5; ++i) mkdata::add_game_text(6, 2, i + 1, names[i]);
    // These are sentence pieces, so the spaces at their ends matter. " credits" stands at items 6,
    // 11 and 13 because each item number needs its own text; dropping a repeat would shift the
    // later ones.
    const char* const words[13] = {"war on the ", "peace with the ", "release of ", "planet ", "invention ",
                                   " credits", "- no longer -", "Counter-offer:", "?", " and the receiver",
                                   " credits", "the planet maps of the ", " credits"};
    for (int i = 0; i < 13; ++i) mkdata::add_game_text(6, 4, i + 1, words[i]);
    const char* const states[6] = {"Unknown", "War", "Truce", "Peace", "Friendship", "Alliance"};
    for (int i = 0; i < 6; ++i) mkdata::add_game_text(6, 5, i + 1, states[i]);
    // The order differs from the group numbers in the message keys: Provocation is item 2 here but
    // group 6 there, and Exchange is item 3 but group 1.
    const char* const categories[6] = {"Proposal", "Provocation", "Exchange", "Demand", "Gift", "Special"};
    for (int i = 0; i < 6; ++i) mkdata::add_game_text(6, 6, i + 1, categories[i]);
    const char* const buttons[8] = {"Send", "Cancel", "Accept", "Refuse", "Counter-offer", "Withdraw", "OK",
                                    "Refuse"};
    for (int i = 0; i < 8; ++i) mkdata::add_game_text(6, 7, i + 1, buttons[i]);
    // The order is not that of PROPOSALS: "Joint war" is item 5 here, while the joint war has
    // index 7 there. The two tables cannot share an index.
    const char* const proposals[9] = {"Truce",          "Peace",    "Declare war",     "Friendship", "Joint war",
                                      "End friendship", "Alliance", "Trade agreement", "End alliance"};
    for (int i = 0; i < 9; ++i) mkdata::add_game_text(6, 8, i + 1, proposals[i]);
    const char* const provocations[9] = {"Threaten", "Insult", "Warn",   "Mock science", "Incite",
                                         "Complain", "Boast",  "Incite", "Name the day"};
    for (int i = 0; i < 9; ++i) mkdata::add_game_text(6, 9, i + 1, provocations[i]);
    const char* const captions[14] = {"Money",  "Hostage",    "Planet",   "Planet maps", "In return",
                                      "Cancel", "in return?", "You give", "Planets",     "Trade",
                                      "yes",    "no",         "Relation", "Power"};
    for (int i = 0; i < 14; ++i) mkdata::add_game_text(6, 10, i + 1, captions[i]);
    // The screen's cues: opening, closing, a new negotiator called up.
    const struct {
        const char* file;
        double hz, sweep;
    } cues[3] = {{"screen13.wav", 360, 0.3}, {"screen20.wav", 360, -0.3}, {"screen21.wav", 760, 0}};
    for (const auto& c : cues) {
        // The string serves as a byte buffer and is written with its size, so zero bytes in the
        // sound data do not cut it short. The rate 22050 is given to both calls and has to be
        // changed in both.
        const std::string wave = mkdata::wave_file(1, 22050, mkdata::blip(22050, 0.3, c.hz, c.sweep, 0.05, 0.35));
        out.write_file(std::string("sounds/screens/diplomac/") + c.file, wave.data(), wave.size());
    }
}
