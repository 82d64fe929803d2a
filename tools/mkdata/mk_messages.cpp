// The story messages of the sample: the message index of each campaign race, and three
// messages with their texts and answers (a notice, an important notice and a conversation).
#include "archives.h"
#include "mkdata.h"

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

} // namespace

MKDATA_WRITER("message files", 210)
{
    for (int race : {1, 3, 5})
        mkdata::add_archive_text(mkdata::TEXT_ARCHIVE, "text", "uzenetanim_" + std::to_string(race) + ".txt", INDEX);
    int id = 1001;
    for (const Message& m : MESSAGES) {
        out.write_text("uzenetek/txt" + std::to_string(id) + ".txt", m.text);
        if (*m.answers) out.write_text("uzenetek/msg" + std::to_string(id) + ".txt", m.answers);
        ++id;
    }
}
