// Diplomacy data of the sample game folder: the story topics that the story may grant for
// the diplomacy screen ("diplomac/special.eng", read straight from the game folder).
#include "mkdata.h"

// Writes the story topics as one fixed text in a single call, with nothing computed or read from
// elsewhere. The number after the slash has to agree with the lines below it: a topic takes three
// lines plus two per option, so "#8571/2" is followed by 3 + 2 * 2 = 7 "- " lines and "#8574/5" by
// 3 + 5 * 2 = 13. Adding or dropping an option therefore means changing that number and a whole
// pair of lines together. The compiler joins the adjacent literals into one string, so each needs
// its own "\r\n"; without it two lines of the file would run together.
MKDATA_WRITER("diplomacy", 100)
{
    // Each topic: "#id/options", then "- " lines: name, two texts, and per option what the
    // player says and the answer. 8571 asks the player for 2,000,000.
    out.write_text("diplomac/special.eng", "; Story topics of the diplomacy screen\r\n"
                                           "#8571/2\r\n"
                                           "- The ransom of the envoy\r\n"
                                           "- Our envoy is held in your capital.\r\n"
                                           "- We are ready to pay for his safe return.\r\n"
                                           "- We offer two million for his release.\r\n"
                                           "- The sum is acceptable. He will be on the next transport.\r\n"
                                           "- Release him at once, or face the consequences.\r\n"
                                           "- Threats will not open any doors here.\r\n"
                                           "\r\n"
                                           "#8572/1\r\n"
                                           "- The derelict beacon\r\n"
                                           "- A beacon of unknown make drifts between our borders.\r\n"
                                           "- Its signal repeats a single coordinate.\r\n"
                                           "- Shall we study it together?\r\n"
                                           "- Our scientists will share whatever they learn.\r\n"
                                           "#8573/3\r\n"
                                           "- The refugee fleet\r\n"
                                           "- Refugees from a dying colony ask for shelter.\r\n"
                                           "- Their ships will not last much longer.\r\n"
                                           "- We will take half of them.\r\n"
                                           "- Then we take the other half.\r\n"
                                           "- They are your problem, not ours.\r\n"
                                           "- We will remember this.\r\n"
                                           "- Send them back where they came from.\r\n"
                                           "- That is not our way.\r\n"
                                           "#8574/5\r\n"
                                           "- The lost expedition\r\n"
                                           "- Our survey expedition vanished near your space.\r\n"
                                           "- We would like to know what became of it.\r\n"
                                           "- Have you seen our ships?\r\n"
                                           "- No ship of yours has passed our sensors.\r\n"
                                           "- Will you help us search?\r\n"
                                           "- Our patrols will keep watch.\r\n"
                                           "- Did you destroy them?\r\n"
                                           "- That accusation is an insult.\r\n"
                                           "- We will pay for any news.\r\n"
                                           "- News is worth more than money. We shall see.\r\n"
                                           "- Forget we asked.\r\n"
                                           "- As you wish.\r\n");
}
