// The storyline element stories of the middle stages in the sample: their messages (the answers
// the stories wait for, the aliases they set), fleet names and log formats (string group 5),
// videos (group 6), game infos' planet marks, and the partner empire's messages that story 852
// posts too (those rows carry only the aliases both stories set).
#include "archives.h"
#include "mkdata.h"
#include "story_data_lines.h"
#include "story_messages.h"

namespace {

using mkdata::SPEAKER_ADVISOR;
using mkdata::SPEAKER_ENVOY;
using mkdata::SPEAKER_OFFICER;
using mkdata::SPEAKER_SPY;
using mkdata::StoryMessageRow;

// One row per message: id, speaker, a flag, two short headings, the text and, where the player may
// reply, the answers. A row without answers leaves that last member out. Each answer begins with
// its own number, which need not follow on from the one before: 8251 offers 2, 4 and 5, so "Back
// for peace." is 5 and not the third. A story waiting for answers goes by these numbers, so keep
// them when adding or dropping one. Rows are grouped by story and not sorted: 8309 stands before
// 8300, and 810 uses ids from 6011 to 6711.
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
// Hands the table on under its name, so it has to stand below the array. It sits at namespace
// scope and not in a writer: none of the writers below touches element_messages, and without this
// line the rows would go unused. The #1# to #4# marks in the texts are left as they are here; they
// stand for the aliases a story sets, and their numbers follow the story and not the sentence, as
// in 8311, where #2# comes before #1#.
MKDATA_STORY_MESSAGES(element_messages);

} // namespace

// Only fills string tables in memory and writes no file, hence the unused out. The number sets its
// turn: 100 comes before the video writer at 300, which reads s_anims.txt to learn what to paint.
// The next writer has the same number, but the two share no id in any table, so it does not matter
// which of them goes first. Keep it that way when adding entries.
MKDATA_WRITER("storyline element texts", 100)
{
    (void)out;
    // These ids are a numbering apart from the message rows above: 8241 is the "Armed planet"
    // message there and the name "Gift fleet" here. 8242 is a format and not a name. Its two %s
    // take the sender first and the destination second, so a new wording has to keep both in that
    // order. The #1# marks of the messages have no place in this table.
    const std::pair<int, const char*> names[] = {
        {8091, "Raider"},          {8092, "Raider guard"},     {8093, "Raider guard"},  {8094, "Raider guard"},
        {8241, "Gift fleet"},      {8242, "The %s sends a fleet to %s."},
        {8340, "First wave"},      {8341, "Second wave"},      {8342, "Third wave"},    {8343, "Fourth wave"},
        {8344, "Fifth wave"},      {8560, "Nobody may settle this planet."},
    };
    // The text goes in as it stands, with the %s still in it; it is filled when the story uses the
    // entry. No id occurs twice in the list.
    for (const auto& [id, text] : names) mkdata::add_string("s_story.txt", id, text);
    // The path is given below anim/, without that prefix. The video writer later takes it from the
    // table, makes the caption "SPY REPORT" from the file name and writes
    // anim/misc/spy_report.bik. Naming a video here is therefore enough to have it made.
    mkdata::add_string("s_anims.txt", 8245, "misc/spy_report.bik");
    // The next writer names this same file for four more ids. The video writer collects each file
    // name once, so all five entries share one clip and it is encoded a single time.
    mkdata::add_string("s_anims.txt", 8301, "misc/planet_destroyed.bik");
    // A story planet's info is filed under minus its id, so 8241 becomes -8241. The list holds the
    // plain ids and the sign is added in the call; writing a negative id in the list would turn it
    // positive again.
    for (int id : {8241, 8301, 8302, 8340}) mkdata::add_info_string(-id, "II", "Story planet");
}

// The names, log formats, banner and planet infos of the storylines' other elements (801 to 868).
MKDATA_WRITER("storyline element names", 100)
{
    (void)out;
    // Many of these ids return as fleet ids in the fleets writer below: 8320 is "Northern Guard"
    // here and the row "8320 DESTROYER 2 2 3 3" there. Renumbering one means changing both. In the
    // formats, the count and order of the %d must match what the story passes: 8501 and 8601 take
    // the tonnes first and the credits second, while 8140 takes the credits alone.
    const std::pair<int, const char*> names[] = {
        // fleet and design names
        {8010, "Evacuation Transport"}, {8011, "Settler Transport"}, {8020, "Rift Raiders"},
        {8040, "Pirate Raiders"},       {8041, "Pirate Marauders"},  {8070, "Pirate Ambush"},
        {8072, "Pirate Fleet"},         {8074, "Mercenary Fleet"},   {8170, "Bounty Hunters"},
        {8185, "Pirate Rovers"},        {8201, "Base Guard"},        {8202, "Pirate Raiders"},
        {8206, "Guild Trader"},         {8320, "Northern Guard"},    {8321, "Eastern Guard"},
        {8322, "Southern Guard"},       {8360, "Strike Force"},      {8361, "Second Strike"},
        {8362, "Third Strike"},         {8370, "Volunteer Fleet"},   {8561, "Guard Fleet"},
        {8581, "Home Fleet"},           {8621, "Siege Guard"},       {8623, "Relief Fleet"},
        {8638, "Allied Fleet"},
        // message-log formats (numbers, in the order the stories fill them), a spy's stand-in
        {8140, "The mine pays %d credits."},
        {8371, "Volunteers join our fleet."},
        {8501, "Food export: %d tonnes sold, %d credits paid."},
        {8502, "an unknown agent"},
        {8601, "Food export: %d tonnes sold, %d credits paid."},
        // the colony screen's banner while a rebellion lasts
        {8541, "REBELLION! The garrison is divided."},
    };
    for (const auto& [id, text] : names) mkdata::add_string("s_story.txt", id, text);
    // Seventeen ids share eight files: the envoy video alone serves 8571, 8572, 8574 and 8583.
    // Giving one id a video of its own takes only a new file name, since the clip is painted from
    // that name. An id may also be in s_story.txt without conflict, as 8541 is: the banner there,
    // the rebellion video here.
    const std::pair<int, const char*> videos[] = {
        {5328, "misc/treason.bik"},         {5691, "misc/storyline_end.bik"}, {8011, "misc/planet_destroyed.bik"},
        {8012, "misc/planet_destroyed.bik"}, {8061, "misc/syndicate.bik"},     {8227, "misc/planet_changed.bik"},
        {8228, "misc/planet_changed.bik"},   {8370, "misc/fleet_passes.bik"},  {8541, "misc/rebellion.bik"},
        {8561, "misc/fleet_passes.bik"},     {8566, "misc/planet_destroyed.bik"}, {8571, "misc/envoy.bik"},
        {8572, "misc/envoy.bik"},            {8574, "misc/envoy.bik"},         {8581, "misc/fleet_passes.bik"},
        {8582, "misc/planet_destroyed.bik"}, {8583, "misc/envoy.bik"},
    };
    // This has to be done before the video writer's turn at 300. A name added to the table after
    // that would have no clip painted for it.
    for (const auto& [id, file] : videos) mkdata::add_string("s_anims.txt", id, file);
    // The planet infos the stories put on their planets (minus the story planet id), and 801's
    // two infos on the player's planets.
    for (int id : {8010, 8020, 8021, 8060, 8070, 8080, 8140, 8160, 8200, 8540, 8560, 8580, 8620})
        mkdata::add_info_string(-id, "II", "Story planet");
    // These two keys stay positive and so are kept out of the loop above, which would negate them
    // and file them as story planets 8001 and 8002.
    mkdata::add_info_string(8001, "II", "Refugees");
    mkdata::add_info_string(8002, "II", "Settlers");
}

// After the story data: the designs, fleets, garrisons and buildings of these elements.
MKDATA_WRITER("storyline element fleets", 116)
{
    // A short name for the helper, which returns one design as a line of text. The five results
    // below are joined with nothing between them, so each must bring its own line end.
    const auto design = mkdata::story_design_line;
    // Appended and not written anew, so that the designs already in the file stay; this is why the
    // writer has to come after the story data. The last argument is glued to the end of the line
    // and so starts with its own comma; it may hold more than one entry, as for 8029. Designs
    // 7801, 7811 and 7821 are the ones the rows of fleet 8074 below refer to by number, so the two
    // files must change together.
    mkdata::append_to_sample_file(out, "text/designs.txt",
                                  // 808's ground units, 802's reward, 807's mercenaries
                                  design(802, "Militia Tank", "Tank2", ", 40/1") +
                                      design(8029, "Rift Cruiser", "Cruiser", ", 12/3, 20/1") +
                                      design(7801, "Mercenary Corvette", "Corvette", ", 12/2") +
                                      design(7811, "Mercenary Destroyer", "Destroyer", ", 12/2") +
                                      design(7821, "Mercenary Cruiser", "Cruiser", ", 12/3"));
    // A row belongs to the level line above it, so its place matters: anything added at the end
    // falls under level 5. An id may have several rows, which together make up one fleet: 8074 has
    // three, one for each mercenary design. Negative ids are the garrisons, filed under minus the
    // planet's id as the infos are. Level 5 has rows for 8044 and -8080 only. The compiler joins
    // the literals without a gap, so each needs its own \r\n or two rows would run together.
    mkdata::append_to_sample_file(out, "text/fleet.txt",
                                  "; the fleets of the storyline elements, then their planets' garrisons\r\n"
                                  "level 1\r\n"
                                  "8040 DESTROYER 1 1 2 2\r\n"
                                  "8042 DESTROYER 1 2 2 3\r\n"
                                  "8043 DESTROYER 2 2 3 3\r\n"
                                  "8043 SZALLITO 1 1 1 1\r\n"
                                  "8044 DESTROYER 2 3 3 4\r\n"
                                  "8070 DESTROYER 2 3 3 4\r\n"
                                  "8072 DESTROYER 2 2 3 4\r\n"
                                  "8074 7801 2 2 2 2\r\n"
                                  "8074 7811 1 1 1 1\r\n"
                                  "8074 7821 1 1 1 1\r\n"
                                  "8170 DESTROYER 1 2 2 3\r\n"
                                  "8185 DESTROYER 1 2 3 3\r\n"
                                  "8201 DESTROYER 2 2 3 4\r\n"
                                  "8320 DESTROYER 2 2 3 3\r\n"
                                  "8321 DESTROYER 2 3 3 4\r\n"
                                  "8322 DESTROYER 2 3 4 4\r\n"
                                  "8360 DESTROYER 2 3 3 4\r\n"
                                  "8361 DESTROYER 3 3 4 5\r\n"
                                  "8362 DESTROYER 3 4 5 6\r\n"
                                  "8370 DESTROYER 2 2 2 2\r\n"
                                  "-8040 901 1 2 2 3\r\n"
                                  "-8041 901 1 2 2 3\r\n"
                                  "-8042 901 1 2 2 3\r\n"
                                  "-8080 902 2 3 3 4\r\n"
                                  "-8140 902 2 2 3 3\r\n"
                                  "-8160 901 2 2 3 3\r\n"
                                  "-8200 902 2 3 3 4\r\n"
                                  "level 5\r\n"
                                  "8044 DESTROYER 4 5 6 7\r\n"
                                  "-8080 903 1 2 2 3\r\n");
    // Planet, building type, damage percent: homes, food, the fortresses of the pirates' bases,
    // and 814's building of type 43 that the player must take whole.
    mkdata::append_to_sample_file(out, "text/building.txt",
                                  "8010 2 0\r\n8010 2 0\r\n8010 4 0\r\n8011 2 0\r\n8011 4 0\r\n"
                                  "8040 2 0\r\n8040 32 0\r\n8041 2 0\r\n8041 32 20\r\n8042 2 0\r\n"
                                  "8140 2 0\r\n8140 43 0\r\n8160 2 0\r\n8160 33 0\r\n"
                                  "8200 2 0\r\n8200 32 0\r\n8200 34 0\r\n");
}

// The ending videos: the defeat, the victory outside and inside a campaign, the races' own
// campaign endings and story 863's political victory.
MKDATA_WRITER("ending videos", 53)
{
    // Encoded here directly, one clip after the other, and not through the string tables, so this
    // writer can take its turn at 53, before the tables are filled. The encoder returns the
    // finished clip in memory; the file is written by the separate call below.
    const std::string defeat =
        mkdata::encode_video_frames(mkdata::video_scene(mkdata::VideoScene::Defeat), 220, "anim/misc/end_gameover.bik");
    // The length is passed along because the clip is binary and may hold zero bytes, at which a
    // plain C string would end.
    out.write_file("anim/misc/end_gameover.bik", defeat.data(), defeat.size());
    // Encoded once, outside the loop, because seven files share these bytes; encoding inside it
    // would repeat the same slow work seven times. The path given here is only the first of them.
    const std::string victory =
        mkdata::encode_video_frames(mkdata::video_scene(mkdata::VideoScene::Victory), 660, "anim/misc/end_victory.bik");
    // Every name gets an identical copy, three in anim/misc and four directly in anim. To give one
    // ending its own picture, take its name out of this list and encode and write it separately,
    // or the copy made here would compete with it for the same file.
    for (const char* file : {"anim/misc/end_victory.bik", "anim/misc/end_campaign_win.bik", "anim/human_win.bik",
                             "anim/temetes.bik", "anim/misc/altalanos_megnyeres.bik", "anim/brutal_win.bik",
                             "anim/politikus_win.bik"})
        out.write_file(file, victory.data(), victory.size());
}
