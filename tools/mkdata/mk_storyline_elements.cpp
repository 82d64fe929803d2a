// The storyline element stories of the middle stages in the sample: their messages (the answers
// the stories wait for, the aliases they set), fleet names and log formats (string group 5),
// videos (group 6), game infos' planet marks, and the partner empire's messages that story 852
// posts too (those rows carry only the aliases both stories set).
#include "archives.h"
#include "mkdata.h"
#include "story_messages.h"

namespace {

using mkdata::SPEAKER_ADVISOR;
using mkdata::SPEAKER_ENVOY;
using mkdata::SPEAKER_OFFICER;
using mkdata::SPEAKER_SPY;
using mkdata::StoryMessageRow;

const StoryMessageRow element_messages[] = {
    // 809: empire 13's raider drains a colony
    {8090, SPEAKER_OFFICER, false, "Raider beaten", "Its crew talks",
     "The raider's crew talks: three planets of their masters lie beyond our border."},
    {8092, SPEAKER_OFFICER, true, "Raider bases", "Found",
     "We know where the raiders come from. Take their three planets and the raids end."},
    // 810: the laboratory partner
    {6601,
     SPEAKER_ENVOY,
     false,
     "Research offer",
     "#1#",
     "#2# of the #3#, the #1# offers to share its laboratories with you for a year.",
     {{2, "We accept.", "Our scientists will work with yours."}, {3, "No, thank you.", "As you wish."}}},
    {6602,
     SPEAKER_ENVOY,
     false,
     "Research ends",
     "#1#",
     "The year is over: the laboratories of the #1# work for their own people again.",
     {{2, "Thank you.", "It was an honour."}, {3, "So be it.", "Farewell."}}},
    {6603, SPEAKER_ENVOY, false, "No answer", "The envoy left", "The envoy waited in vain and went home."},
    {6011, SPEAKER_ENVOY, true, "Research ends", "#1#",
     "Relations with the #1# are too poor: their laboratories no longer work for us."},
    {6711, SPEAKER_ENVOY, true, "Research ends", "#1#",
     "The #1# has learnt of our spying. Their laboratories are closed to us."},
    {6701,
     SPEAKER_SPY,
     false,
     "A warning",
     "From our spies",
     "Our spies hear that our research partner plans treason. Shall we watch it?",
     {{2, "Watch them.", "We shall report what we find."}, {3, "Leave it.", "As you wish."}}},
    {6702,
     SPEAKER_SPY,
     true,
     "Treason",
     "#1#",
     "The #1# uses our shared research for its war fleet. Shall we strike first?",
     {{2, "Strike.", "Our fleets are ready."}, {3, "Wait.", "We keep watching."}}},
    {6703,
     SPEAKER_SPY,
     true,
     "Treason",
     "#1#",
     "The #1# sells our research to our enemies. Shall we answer it?",
     {{2, "Answer it.", "Then it is war."}, {3, "Not now.", "We keep watching."}}},
    {6709, SPEAKER_OFFICER, true, "War", "Declared", "Our former research partner is now at war with us."},
    // 815: the forbidden triangle
    {8151, SPEAKER_OFFICER, true, "Fleet lost", "In the triangle",
     "A fleet of ours vanished between the three marked planets. Keep our ships out of there."},
    {8152, SPEAKER_ADVISOR, true, "The triangle", "A way in",
     "Our scientists think #1# could open the triangle. They start to research it."},
    {8153, SPEAKER_ADVISOR, false, "The triangle", "Open",
     "The triangle's power is broken: its three planets are open to all."},
    {5920, SPEAKER_ADVISOR, false, "A reward", "For the triangle",
     "The council pays 100000 for the secret of the triangle."},
    // 824: the armed planet of empire E
    {8241,
     SPEAKER_ENVOY,
     false,
     "Armed planet",
     "#2#",
     "The #1# arms #2# near our border. They ask us to accept it as a friend would.",
     {{2, "We accept.", "Then we stay friends."},
      {3, "We shall see.", "Our spies look into it."},
      {4, "We refuse.", "Then we part."}}},
    {8242,
     SPEAKER_ENVOY,
     true,
     "Armed planet",
     "#2#",
     "The #1# arms #2# against us and warns us to stay away.",
     {{2, "We stay away.", "A wise choice."},
      {3, "We shall see.", "Our spies look into it."},
      {4, "We refuse.", "Then it is war."}}},
    {8243, SPEAKER_ENVOY, false, "No answer", "#1#", "The #1# takes our silence for a refusal."},
    {8244, SPEAKER_ENVOY, true, "War", "#1#", "The #1# takes our silence as an insult and declares war."},
    {8245, SPEAKER_SPY, false, "Spy report", "#2#",
     "#3# reports from #2#: the #1# keeps #4# squadrons there. Two more missions are open."},
    {8246, SPEAKER_SPY, false, "Spy report", "#2#", "#3# has seen the weapons of the #1# on #2#."},
    {8247, SPEAKER_SPY, false, "Spy report", "#2#", "#3# has found the weak points of the #1# on #2#."},
    {8248, SPEAKER_OFFICER, false, "Planet left", "#2#", "Our fleet came close: the #1# has left #2#."},
    {8249, SPEAKER_OFFICER, false, "Planet left", "#2#",
     "As our spies foresaw, the #1# has left #2# when our fleet came."},
    {8250, SPEAKER_OFFICER, false, "Planet ruined", "#1#", "The planet of the #1# lies in ruins; nobody holds it."},
    {8251,
     SPEAKER_ENVOY,
     false,
     "Planet taken",
     "#2#",
     "The #1# asks for #2# back.",
     {{2, "Never.", "Then keep it."},
      {4, "Back for their laboratories.", "Our laboratories are yours."},
      {5, "Back for peace.", "Then there is peace."}}},
    {8252,
     SPEAKER_ENVOY,
     true,
     "Planet taken",
     "#2#",
     "The #1# demands #2# back, or the #3# will join it against us.",
     {{2, "Never.", "Then it is war with both."},
      {4, "Back for their laboratories.", "Our laboratories are yours."},
      {5, "Back for peace.", "Then there is peace."}}},
    {8253, SPEAKER_ENVOY, true, "War", "#1#", "Our spies were too slow: the #1# finished #2# and declares war."},
    {8254, SPEAKER_ENVOY, false, "Deal ends", "#1#", "The laboratories of the #1# work for their own people again."},
    // 830: the doomed planet of empire 16
    {8309, SPEAKER_ADVISOR, true, "A doomed planet", "#2#",
     "#1#, our astronomers say #2# will be destroyed. Take it before it is too late."},
    {8300, SPEAKER_ADVISOR, false, "Another planet", "Nearby", "There is a second planet of the same people nearby."},
    {8301, SPEAKER_OFFICER, false, "Planet taken", "A clue", "The captured planet shows us the way to its sister."},
    {8302, SPEAKER_ADVISOR, false, "Planet destroyed", "We took it in time",
     "The planet is destroyed, but we took what it held."},
    {8303, SPEAKER_ADVISOR, false, "Planet destroyed", "Too late", "The planet is destroyed with all it held."},
    {8306, SPEAKER_OFFICER, false, "Planet taken", "The sister is lost", "Its sister planet is already in other hands."},
    {8307, SPEAKER_OFFICER, false, "Planet taken", "Now the sister", "Now take its sister planet as well."},
    {8308, SPEAKER_OFFICER, false, "Planet found", "The sister", "Our radar found the sister planet."},
    // 831: the research window
    {8310, SPEAKER_ADVISOR, false, "Research", "A chance",
     "Our scientists see a chance for a leap in research. Read on."},
    {8311, SPEAKER_ADVISOR, false, "Research", "The window",
     "For #2# months, of #1# at most, eleven inventions need half their time."},
    {8312, SPEAKER_ADVISOR, false, "Research", "Done in time", "#1# was developed in time. The window closes."},
    {8313, SPEAKER_ADVISOR, false, "Research", "Done late", "The invention came after the window had closed."},
    {8314, SPEAKER_ADVISOR, false, "Research", "Window closed", "The window closed while our research went on."},
    {8315, SPEAKER_ADVISOR, false, "Research", "Window missed", "The window closed and we did not use it."},
    // 834: empire 1's waves
    {8340, SPEAKER_OFFICER, true, "The marked planet", "Hold it",
     "Empire fleets will come for the marked planet. If one reaches it, we are lost."},
    {8341, SPEAKER_OFFICER, true, "The planet falls", "It reached it", "An enemy fleet has reached the marked planet."},
    {8342, SPEAKER_OFFICER, false, "Waves beaten", "All five", "All five enemy fleets are destroyed."},
};
MKDATA_STORY_MESSAGES(element_messages);

} // namespace

MKDATA_WRITER("storyline element texts", 100)
{
    (void)out;
    const std::pair<int, const char*> names[] = {
        {8091, "Raider"},          {8092, "Raider guard"},     {8093, "Raider guard"},  {8094, "Raider guard"},
        {8241, "Gift fleet"},      {8242, "The %s sends a fleet to %s."},
        {8340, "First wave"},      {8341, "Second wave"},      {8342, "Third wave"},    {8343, "Fourth wave"},
        {8344, "Fifth wave"},      {8560, "Nobody may settle this planet."},
    };
    for (const auto& [id, text] : names) mkdata::add_string("s_story.txt", id, text);
    mkdata::add_string("s_anims.txt", 8245, "misc/spy_report.bik");
    mkdata::add_string("s_anims.txt", 8301, "misc/planet_destroyed.bik");
    for (int id : {8241, 8301, 8302, 8340}) mkdata::add_info_string(-id, "II", "Story planet");
}
