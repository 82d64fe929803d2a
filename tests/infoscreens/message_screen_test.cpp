// The message screen's list, its rows and answers under the mouse, and the playback's choice
// of videos and sender voices.
#include "messagescreen/message_screen.h"

#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "info/message_conversation.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "story/story.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills the queue with `count` records that carry only ids, 1001 upwards, the later ones being the
// newer. The count must fit the fixed array, as nothing here checks it.
void queue_of(int count)
{
    // Clears the whole array, so a short queue after a longer one leaves no old ids behind it.
    std::memset(message_queue_records, 0, sizeof message_queue_records);
    message_count = count;
    for (int k = 0; k < count; ++k) message_queue_records[k].id = 1001 + k;
}

} // namespace

// Row r shows message scroll + r, row 0 being the bottom one. Scrolling must keep that sum for the
// selected message, keep the scroll between 0 and count - 4, and set the row to -1 once the
// message leaves the four rows.
TEST(MessageList, ScrollingKeepsTheWindowInTheQueueAndTheSelectionOnItsMessage)
{
    struct Case {
        const char* why;
        int count, scroll, row;
        bool up; // zone 1, else zone 2
        int scroll_after, row_after;
    };
    // For example, with 6 messages, scroll 2 and row 1 the selection is message 3; zone 2 makes it
    // scroll 1 and row 2, still 3. In the last case a plain row + 1 would turn -1 into 0 and
    // select the bottom row, so -1 has to be left alone.
    const std::vector<Case> cases = {
        {"three messages: zone 1 does nothing", 3, 0, 1, true, 0, 1},
        {"four messages fill the list: zone 1 does nothing", 4, 0, 2, true, 0, 2},
        {"five: one newer message comes in, the selection moves down a row", 5, 0, 2, true, 1, 1},
        {"the selected bottom row leaves the list", 6, 0, 0, true, 1, -1},
        {"at the newest end zone 1 stops", 6, 2, 3, true, 2, 3},
        {"zone 2 at the oldest end does nothing", 6, 0, 1, false, 0, 1},
        {"zone 2: one older message, the selection moves up a row", 6, 2, 1, false, 1, 2},
        {"the selected top row leaves the list", 6, 2, 3, false, 1, -1},
        {"no selection stays none", 6, 1, -1, false, 0, -1},
    };
    for (const Case& c : cases) {
        queue_of(c.count);
        message_list_scroll = c.scroll;
        message_session.list_row = c.row;
        if (c.up)
            scroll_message_list_up();
        else
            scroll_message_list_down();
        EXPECT_EQ(message_list_scroll, c.scroll_after) << c.why;
        EXPECT_EQ(message_session.list_row, c.row_after) << c.why;
    }
}

// List rows run upwards: y 262 is 44 below the top, 44 / 44 = 1, so row 3 - 1 = 2. Answers run
// downwards.
TEST(MessageList, RowsCountFromTheBottomAndAnswersShareTheirZone)
{
    // The answer rows are 46 / 4 = 11.5 pixels high, so the division must come after multiplying:
    // y 441 gives 11 * 4 / 46 = 0, y 442 gives 12 * 4 / 46 = 1. Both lists return -1 one pixel
    // outside their area.
    struct Case {
        int y, row;
    };
    // Four rows of 44 pixels from y 218; the top quarter is row 3.
    for (const Case& c : std::vector<Case>{{217, -1}, {218, 3}, {261, 3}, {262, 2}, {306, 1}, {350, 0}, {393, 0},
                                           {394, -1}})
        EXPECT_EQ(message_list_row_at(c.y), c.row) << "y " << c.y;
    // Four answers in 46 pixels from y 430.
    for (const Case& c : std::vector<Case>{{429, -1}, {430, 0}, {441, 0}, {442, 1}, {453, 2}, {465, 3}, {475, 3},
                                           {476, -1}})
        EXPECT_EQ(message_answer_row_at(c.y), c.row) << "y " << c.y;
}

// A sender's voice is found in two steps: a message part gives a key, and the key gives the cue.
// The two functions are checked separately.
TEST(MessagePlayback, SenderVoicesByKey)
{
    struct Case {
        int key, cue;
    };
    // Only -1 means no voice and is passed on as -1. Another key without an entry, even a negative
    // one such as -7, falls back to cue 4.
    const std::vector<Case> cases = {{-1, -1}, {1, 11}, {2, 9},  {3, 3},  {4, 3},  {5, 1},  {6, 1},  {7, 2},
                                     {8, 8},   {9, 7},  {10, 4}, {11, 15}, {13, 0}, {14, 0}, {17, 12}, {19, 10},
                                     // Keys without a voice of their own take Pirate-1.
                                     {12, 4}, {15, 4}, {16, 4}, {18, 4}, {0, 4}, {20, 4}, {-7, 4}};
    for (const Case& c : cases) EXPECT_EQ(sender_cue_for_key(c.key), c.cue) << "key " << c.key;

    // `local` is the player's race, and an index_key of 0 means that the index names no sender.
    struct KeyCase {
        const char* why;
        int local;
        const char* video;
        int type, index_key, key;
    };
    // The order of precedence: a key from the index, then trader before pirate in the video's
    // name. The third case contains both words and gives 9, not 10. For a misc video of type 5 the
    // key is 4, unless the local race is 4 too.
    const std::vector<KeyCase> keys = {
        {"no clue: none", 1, "messages/envoy_talk.bik", 0, 0, -1},
        {"a pirate speaks to race 1", 1, "messages/pirate_1.bik", 0, 0, 10},
        {"trader wins over pirate", 3, "messages/pirate_trader.bik", 0, 0, 9},
        {"only races 1, 3 and 5 hear pirates and traders", 2, "messages/pirate_1.bik", 0, 0, -1},
        {"a misc video names the sender's race by the type", 1, "misc/race_04_loop.bik", 5, 0, 4},
        {"but not the player's own", 4, "misc/race_04_loop.bik", 5, 0, -1},
        {"the index's key wins", 1, "messages/pirate_1.bik", 0, 11, 11},
    };
    for (const KeyCase& c : keys) EXPECT_EQ(sender_key_for_part(c.local, c.video, c.type, c.index_key), c.key) << c.why;
}

TEST(MessagePlayback, VideosByTypeAndRace)
{
    // Type 0 takes its videos from this global, so both are set first, with different names to
    // show whether the stage picks the right one.
    message_part_files.speaker_video = "messages/envoy_talk.bik";
    message_part_files.wait_video = "messages/envoy_wait.bik";
    struct Case {
        int stage, type, race;
        const char* video;
    };
    // Stage 0 is the talking video, 1 the waiting one and 2 the ending. In stages 0 and 1 the type
    // chooses, and types 9 and 12 have no video and give an empty name. In stage 2 the race
    // chooses: 1, 3 and 5 have an ending of their own and the others share end_x.
    const std::vector<Case> cases = {
        {0, 0, 1, "messages/envoy_talk.bik"}, {1, 0, 1, "messages/envoy_wait.bik"},
        {0, 3, 1, "misc/race_03_loop.bik"},   {1, 8, 1, "misc/race_08_wait.bik"},
        {0, 9, 1, ""},                        {1, 12, 1, ""},
        {0, 13, 1, "misc/harrowan_loop.bik"}, {1, 14, 1, "misc/b5_wait.bik"},
        {2, 0, 1, "misc/end_1.bik"},          {2, 3, 3, "misc/end_3.bik"},
        {2, 0, 5, "misc/end_5.bik"},          {2, 0, 2, "misc/end_x.bik"},
        {2, 0, 7, "misc/end_x.bik"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(message_stage_video(c.stage, c.type, c.race)), c.video)
            << "stage " << c.stage << " type " << c.type << " race " << c.race;
}

TEST(MessageMap, RadarCoverageAndItsRings)
{
    // The picture is packed RGB, row after row, three bytes a pixel. Nothing checks the bounds, so
    // the coordinates must lie inside the map.
    auto pixel = [](const std::vector<uint8_t>& rgb, int x, int y) {
        const size_t at = (size_t(y) * MESSAGE_MAP_W + size_t(x)) * 3;
        return std::vector<int>{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    // Without radars the picture still has its full size, so a caller can use it without a special
    // case.
    EXPECT_EQ(message_map_radar({}).size(), size_t(MESSAGE_MAP_W) * MESSAGE_MAP_H * 3);
    // A planet's radar of 60 in the middle: radii 33.4 and 18.8 pixels around (167, 94).
    auto one = message_map_radar({{300, 300, 60, false}});
    EXPECT_EQ(pixel(one, 167, 94), (std::vector<int>{0, 47, 0}));
    // The area is an ellipse: 30 pixels to the side is within 33.4 and 36 is not, while downwards
    // 21 already exceeds 18.8.
    EXPECT_EQ(pixel(one, 167 + 30, 94), (std::vector<int>{0, 47, 0}));
    EXPECT_EQ(pixel(one, 167 + 36, 94), (std::vector<int>{0, 0, 0})) << "outside the ellipse";
    EXPECT_EQ(pixel(one, 167, 94 + 21), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixel(one, 0, 0), (std::vector<int>{0, 0, 0}));
    // x 200 is 33 pixels from the centre, just inside the radius of 33.4, and so on the ring.
    EXPECT_EQ(pixel(one, 200, 94)[0], 120) << "a ring point of a planet is red";
    // A fleet's ring is blue.
    auto fleet = message_map_radar({{300, 300, 60, true}});
    EXPECT_EQ(pixel(fleet, 200, 94)[2], 120);
    EXPECT_EQ(pixel(fleet, 200, 94)[0], 0);
    // Where two radars cover a ring point it stays plain green.
    auto two = message_map_radar({{300, 300, 60, false}, {300, 300, 90, false}});
    // The larger radar of 90 reaches about 50 pixels, so this ring point of the smaller one lies
    // well inside it, and rings are drawn only at the edge of the joint coverage.
    EXPECT_EQ(pixel(two, 200, 94), (std::vector<int>{0, 47, 0}));
    // A radar at the edge is cut at the picture's border.
    auto edge = message_map_radar({{0, 0, 100, true}});
    EXPECT_EQ(pixel(edge, 0, 0)[1], 47);
}

// One fleet at a time is put into an otherwise empty galaxy, so the size of the result tells
// directly whether that fleet counts.
TEST(MessageMap, TheRadarsAreTheLocalEmpiresAndTheStorysRadarFleet)
{
    reset_fleet_tables();
    // This test has no fixture, so it saves the globals it changes and restores them at the end.
    const int saved_planets = HanyBolygo, saved_en = EN;
    // Without planets only fleets can supply a radar.
    HanyBolygo = 0;
    EN = 2;
    struct Case {
        const char* why;
        int owner;
        float radar;
        bool hidden, story_radar, listed;
    } cases[] = {
        {"own fleet", 2, 30, false, false, true},
        {"own hidden fleet", 2, 30, true, false, false},
        {"own fleet without radar", 2, 0, false, false, false},
        {"another empire's fleet", 9, 30, false, false, false},
        {"the story's radar fleet", 9, 25, false, true, true},
        {"the story's radar fleet, hidden", 9, 25, true, true, false},
    };
    for (const Case& c : cases) {
        reset_fleet_tables();
        int f = create_fleet("Radar", c.owner, 0, 10, -20, 0);
        // The number is used as an index into Flottak below, so a failed creation has to end the
        // test here.
        ASSERT_GT(f, 0);
        Flottak[f].fRadar = c.radar;
        if (c.hidden) Flottak[f].flags |= fHidden;
        // 0 stands for no story fleet, so a story fleet left from the previous case cannot count.
        StoryAdat.RadarFleet = c.story_radar ? f : 0;
        std::vector<MessageMapRadar> radars = message_map_radar_sources();
        // Fatal on a mismatch, since radars[0] is read next.
        ASSERT_EQ(radars.size(), c.listed ? 1u : 0u) << c.why;
        if (c.listed) {
            // Fleet positions are measured from the galaxy's centre and the map's from its corner,
            // 300 apart: 10 becomes 310 and -20 becomes 280.
            EXPECT_EQ(radars[0].x, 310) << "galaxy coordinates from the corner";
            EXPECT_EQ(radars[0].y, 280);
            EXPECT_EQ(radars[0].range, c.radar);
            EXPECT_TRUE(radars[0].fleet);
        }
    }
    // In a network game it sees for the story's player alone, the first human empire.
    uint8_t players[sizeof PlayerKi];
    std::memcpy(players, PlayerKi, sizeof players);
    // Sets every entry to 2, then makes empires 1 and 2 human with 1. Both are human, so empire 2
    // seeing nothing shows that being human is not enough: only the first one gets the story's
    // radar.
    std::memset(PlayerKi, 2, sizeof PlayerKi);
    PlayerKi[1] = PlayerKi[2] = 1;
    multiplayer_game = 1;
    for (int en : {1, 2}) {
        EN = en;
        reset_fleet_tables();
        const int f = create_fleet("Radar", 9, 0, 10, -20, 0);
        Flottak[f].fRadar = 25;
        StoryAdat.RadarFleet = f;
        EXPECT_EQ(message_map_radar_sources().size(), en == 1 ? 1u : 0u) << "the map of empire " << en;
    }
    // Network mode and the player table go back before anything else runs, as other tests read the
    // same globals.
    multiplayer_game = 0;
    std::memcpy(PlayerKi, players, sizeof players);
    StoryAdat.RadarFleet = 0;
    reset_fleet_tables();
    HanyBolygo = saved_planets;
    EN = saved_en;
}

#include "audio/sound.h"
#include "base/options.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "display/ddutil.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "info/tutorial.h"
#include "shell/main.h"
#include "shell/mouse.h"

#include <unistd.h>

namespace {

// In the demonstration the message screen frames itself with the guide: its entry opens it,
// its animated leave closes it (the leave's frames are cut short here by a quit).
TEST(MessageScreenGuide, TheDemonstrationOpensTheGuideOnEntryAndClosesItOnLeaving)
{
    // The sample files are opened by relative paths, so the working directory must be right before
    // any loading; it stays changed for the rest of the process.
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    // The display and the root scene come first, because the entry handler loads into them.
    create_root_scene();
    register_message_screen();
    const ScreenHandlers* h = screen_handlers(SCREEN_MESSAGES);
    ASSERT_TRUE(h && h->enter_load && h->leave);
    const uint8_t transitions = screen_transitions_enabled;
    // An empty queue and no selection keep message playback out of the test.
    std::memset(message_queue_records, 0, sizeof message_queue_records);
    message_count = 0;
    shown_message_id = selected_index = -1;
    const uint8_t sound = sound_enabled;
    sound_enabled = 0; // no sound engine here
    demo_mode = 1;
    // Starts without a guide, so the 1 and the 2 expected below can only come from the entry and
    // the leave.
    tutorial_guide_mode = 0;
    // The closing under test belongs to the animated leave, so transitions must be on whatever the
    // earlier setting was.
    screen_transitions_enabled = 1;
    previous_screen = SCREEN_STARMAP;
    current_screen = SCREEN_MESSAGES;
    mouse_x = mouse_y = 0;
    h->enter_load();
    EXPECT_EQ(tutorial_guide_mode, 1) << "the entry opens the guide";
    EXPECT_EQ(tutorial_guide_opening, 0);
    // Zeroed between entry and leave, so the 38 checked below was set by the leave.
    tutorial_guide_closing = 0;
    // Must be set before the leave, whose frames it ends, and is cleared right after so that no
    // later loop stops at once.
    quit_requested = 1;
    current_screen = SCREEN_STARMAP;
    h->leave();
    quit_requested = 0;
    EXPECT_EQ(tutorial_guide_mode, 2) << "the leave closes it";
    EXPECT_EQ(tutorial_guide_closing, 38.0f);
    // Puts the demonstration, guide and transition state back, then drops the scene and the cached
    // models, so later tests start without this screen.
    demo_mode = 0;
    tutorial_guide_mode = 0;
    tutorial_guide_closing = 0;
    screen_transitions_enabled = transitions;
    sound_enabled = sound;
    current_screen = previous_screen = 0;
    screen_transition_active = 0;
    reset_root_scene();
    free_model_cache();
}

} // namespace
