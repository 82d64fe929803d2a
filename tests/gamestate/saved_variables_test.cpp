// Every variable of the saved game comes back from a save, a snapshot and the files of
// older versions; broken references between the tables are refused.
#include "empire/diplomac.h"
#include "gamestate/fleets.h"
#include "gamestate/newgame.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "groundbattle/grwar.h"
#include "info/info.h"
#include "info/messages.h"
#include "info/starlog.h"
#include "sample_folder.h"
#include "saved_game_fixture.h"
#include "story/story.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using ::testing::IsEmpty;

namespace {

class SavedVariablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPSAVE = 0;
        ot2test::write_new_game_texts(dir.path()); // a load sets up a new game first
    }
    void TearDown() override
    {
        saved_game::leave_empty_loaded_game();
    }
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors fatal;
};

} // namespace

TEST_F(SavedVariablesTest, TheTwoFixtureGamesDifferInEveryVariable)
{
    saved_game::build(1);
    saved_game::Images one = saved_game::capture();
    saved_game::build(2);
    saved_game::Images two = saved_game::capture();
    // Pair by name: every variable of game one differs in game two.
    size_t same = 0;
    for (const auto& [name, bytes] : one)
        for (const auto& [name2, bytes2] : two)
            if (name == name2 && bytes == bytes2) {
                ADD_FAILURE() << name << " is the same in both games";
                ++same;
            }
    EXPECT_EQ(same, 0u);
}

TEST_F(SavedVariablesTest, SlotSaveAndLoadKeepEveryVariable)
{
    saved_game::build(1);
    saved_game::Images before = saved_game::capture();
    std::vector<uint8_t> file;
    ASSERT_TRUE(save_game_to_bytes("fixture", file)) << save_error_text;
    saved_game::build(2);
    LastDayTime = 4242;
    ASSERT_TRUE(load_game_from_bytes(file.data(), file.size())) << save_error_text;
    EXPECT_THAT(saved_game::differences(before, saved_game::capture()), IsEmpty());
    EXPECT_EQ(LastDayTime, 0) << "a slot load starts the story days again";
}

TEST_F(SavedVariablesTest, SnapshotKeepsEveryVariableAndMakesTheReceiverLocal)
{
    saved_game::build(1);
    Multi_ido = 4711;
    MultiSpeed = 3;
    LastDayTime = 3131; // snapshot only: the story's day clock
    saved_game::Images before = saved_game::capture();
    std::vector<uint8_t> block = pack_game_state(9);
    saved_game::build(2);
    Multi_ido = 5;
    MultiSpeed = 1;
    LastDayTime = 7;
    ASSERT_EQ(unpack_game_state(block.data(), block.size()), 1) << save_error_text;
    EXPECT_EQ(EN, 9);
    EXPECT_EQ(Multi_ido, 4711);
    EXPECT_EQ(MultiSpeed, 3);
    EXPECT_EQ(LastDayTime, 3131);
    EN = 5 + 1 % 2; // the fixture's own local empire, to compare the rest
    EXPECT_THAT(saved_game::differences(before, saved_game::capture()), IsEmpty());
}

// Saving clears the story's event flags after the active stories, as a snapshot does; a hash
// of the state and the backup before a load only look, and the game goes on as it was. The
// events' data words stay.
TEST_F(SavedVariablesTest, ASaveOrSnapshotClearsTheStoryEventFlagsAndALookLeavesThem)
{
    struct Case {
        const char* why;
        void (*save)();
        bool cleared;
    } cases[] = {
        {"a slot save",
         [] {
             std::vector<uint8_t> file;
             ASSERT_TRUE(save_game_to_bytes("flags", file)) << save_error_text;
         },
         true},
        {"a snapshot", [] { pack_game_state(2); }, true},
        {"a hash of the state", [] { game_state_hash(); }, false},
        {"the backup before a load", [] { backup_game_state(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        saved_game::build(1);
        std::memset(StoryEventFlags.flags, 1, sizeof StoryEventFlags.flags);
        StoryEventFlags.MessageId = 1011;
        c.save();
        for (int k = 0; k < STORY_EVENT_COUNT; ++k) EXPECT_EQ(StoryEventFlags.flags[k], c.cleared ? 0 : 1) << k;
        EXPECT_EQ(StoryEventFlags.MessageId, 1011);
    }
    std::memset(StoryEventFlags.flags, 0, sizeof StoryEventFlags.flags);
}

// The story radar's marks (the fleet record's byte of no empire) and its buyers come back from a
// slot file and from a snapshot into a fresh game, where no fleet is marked.
TEST_F(SavedVariablesTest, TheStoryRadarsMarksAndBuyersComeBackFromASaveAndASnapshot)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> (*save)();
        bool (*load)(const std::vector<uint8_t>&);
    } cases[] = {
        {"a slot file",
         [] {
             std::vector<uint8_t> file;
             EXPECT_TRUE(save_game_to_bytes("radar", file)) << save_error_text;
             return file;
         },
         [](const std::vector<uint8_t>& b) { return load_game_from_bytes(b.data(), b.size()); }},
        {"a snapshot", [] { return pack_game_state(2); },
         [](const std::vector<uint8_t>& b) { return unpack_game_state(b.data(), b.size()) == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_simulation({7, 3, 40});
        ASSERT_GE(FleetCount, 2);
        Flottak[1].fLathato[FLEET_RADAR_MARKS] = 1 << 2 | 1 << 3;
        set_story_value(10037, 1 << 2 | 1 << 3);
        std::vector<uint8_t> bytes = c.save();
        start_simulation({8, 3, 40});
        ASSERT_FALSE(radar_shows_fleet_to(Flottak[1], 2)) << "the fresh game marks nothing";
        ASSERT_TRUE(c.load(bytes)) << save_error_text;
        for (int e = 1; e <= 8; ++e) EXPECT_EQ(radar_shows_fleet_to(Flottak[1], e), e == 2 || e == 3) << e;
        EXPECT_FALSE(radar_shows_fleet_to(Flottak[2], 2));
        EXPECT_EQ(st_vGet(10037), 1 << 2 | 1 << 3);
    }
}

// Every block of the saved game that carries a value through a load must show in the
// capture list: otherwise the round-trip tests above cannot see that value lost. Each block is
// changed in turn (the first byte, else the last); a change that a load takes and the next save
// writes back is a saved value, and the capture must see it.
namespace {

std::vector<uint8_t> saved_blocks(int entries = ALL_STREAM_BLOCKS)
{
    begin_stream_save(true);
    EXPECT_TRUE(LoadSaveVariables(SAVE_MODE, entries)) << save_error_text;
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    return bytes;
}

bool load_blocks(const std::vector<uint8_t>& bytes)
{
    begin_stream_load(bytes.data(), bytes.size(), true);
    bool ok = LoadSaveVariables(LOAD_MODE) && stream_bytes_left() == 0;
    end_stream();
    return ok;
}

struct StreamBlockAt {
    size_t offset; // of the block's first byte
    int32_t length;
    int entry; // the entry of the stream's sequence that wrote it (1-based)
};

std::vector<StreamBlockAt> stream_blocks(const std::vector<uint8_t>& bytes)
{
    // Where each entry of the sequence ends: the stream saved up to it.
    std::vector<size_t> entry_end;
    for (int k = 1; entry_end.empty() || entry_end.back() < bytes.size(); ++k) {
        entry_end.push_back(saved_blocks(k).size());
        if (k > 1000) break;
    }
    std::vector<StreamBlockAt> out;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        int32_t length;
        std::memcpy(&length, bytes.data() + at, 4);
        int entry = 1;
        while (entry <= static_cast<int>(entry_end.size()) && entry_end[static_cast<size_t>(entry - 1)] <= at) ++entry;
        out.push_back({at + 4, length, entry});
        at += 4 + static_cast<size_t>(length);
    }
    return out;
}

// The entry that writes the ground wars: their groups hold per-machine parts and are compared
// by their own round trip in the ground battle tests.
int ground_wars_entry(size_t game_size)
{
    begin_stream_save(true);
    EXPECT_TRUE(serialise_ground_wars(SAVE_MODE, SAVE_VERSION));
    std::vector<uint8_t> wars = stream_saved_bytes();
    end_stream();
    size_t before = 0;
    for (int k = 1; k < 1000 && before < game_size; ++k) {
        std::vector<uint8_t> upto = saved_blocks(k);
        if (upto.size() - before == wars.size() && std::equal(wars.begin(), wars.end(), upto.begin() + before))
            return k;
        before = upto.size();
    }
    return -1;
}

} // namespace

TEST_F(SavedVariablesTest, EverySavedBlockShowsInTheCaptureList)
{
    saved_game::build(1);
    const std::vector<uint8_t> game = saved_blocks();
    ASSERT_TRUE(load_blocks(game)) << save_error_text;
    const saved_game::Images base = saved_game::capture();
    std::vector<StreamBlockAt> blocks = stream_blocks(game);
    ASSERT_GT(blocks.size(), 50u);
    std::set<std::pair<int, std::string>> tried; // equal blocks of one entry are tried once
    std::map<int, int> tries;                    // and at most 24 of an entry's blocks
    std::set<int> uncovered;
    int carried = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const StreamBlockAt& b = blocks[i];
        if (b.length <= 0 || uncovered.count(b.entry) || tries[b.entry] >= 24) continue;
        std::string content(game.begin() + static_cast<ptrdiff_t>(b.offset),
                            game.begin() + static_cast<ptrdiff_t>(b.offset) + b.length);
        if (!tried.insert({b.entry, content}).second) continue;
        ++tries[b.entry];
        for (size_t at : {b.offset, b.offset + static_cast<size_t>(b.length) - 1}) {
            std::vector<uint8_t> changed = game;
            changed[at] ^= 1;
            bool took = load_blocks(changed);
            bool written_back = took && saved_blocks() == changed;
            bool seen = took && !saved_game::differences(base, saved_game::capture()).empty();
            ASSERT_TRUE(load_blocks(game)) << save_error_text;
            if (!written_back) continue;
            ++carried;
            if (!seen) uncovered.insert(b.entry);
            break;
        }
    }
    EXPECT_GT(carried, 50) << "most blocks carry values";
    int wars = ground_wars_entry(game.size());
    ASSERT_GT(wars, 0);
    uncovered.erase(wars);
    std::string list;
    for (int e : uncovered) list += " " + std::to_string(e);
    EXPECT_EQ(list, "") << "entries of the stream with values the capture list does not hold";
}

TEST_F(SavedVariablesTest, BrokenReferencesAreRefusedAndTheGameStays)
{
    struct Case {
        void (*spoil)();
        const char* error;
    } cases[] = {
        {[] { ShipList[2].fleet = static_cast<int16_t>(FleetCount + 1); }, "ship's fleet"},
        {[] { Tankok[1].place = static_cast<int16_t>(-HanyBolygo - 1); }, "unit's place"},
        {[] { Flottak[2].fWaypointHead = static_cast<int16_t>(WaypointUsed + 1); }, "fleet route start"},
        {[] { Waypoints[2].next = static_cast<int16_t>(WaypointUsed + 1); }, "waypoint link"},
        {[] { Waypoints[WaypointUsed].next = -2; }, "waypoint link"},
        {[] { Buildings[2][1].planet = 3; }, "building's planet"},
        {[] { BuildingCount[1] = BuildingCapacity[1] + 1; }, "highest building slot"},
        {[] { BuildingUsed[2] = BuildingCount[2] + 1; }, "buildings in use"},
        // Values every per-empire or per-campaign table is indexed by.
        {[] { EN = 19; }, "local empire 19 outside 1..18"},
        {[] { EN = 0; }, "local empire 0 outside 1..18"},
        {[] { CampaignNumber = 4; }, "campaign 4 outside 0..3"},
        {[] { StoryAdat.LabPartnerEmpire = 19; }, "story laboratory partner 19 outside 0..18"},
        {[] { StoryAdat.ExtraLabs[2] = -1; }, "story laboratories -1 outside"},
        {[] { date_advance_count = -5; }, "date advance count -5 outside"},
        {[] { ViszonyNemValtozhat = 2; }, "frozen relations flag 2 outside 0..1"},
        // Numbers the tick steps fleets with: a target or waypoint that is not a number.
        {[] { Flottak[2].fCelX = std::numeric_limits<float>::quiet_NaN(); }, "fleet 2 holds a coordinate"},
        {[] { Flottak[1].fY = -std::numeric_limits<float>::infinity(); }, "fleet 1 holds a coordinate"},
        {[] { Waypoints[2].x = std::numeric_limits<float>::quiet_NaN(); }, "waypoint 2 holds a coordinate"},
    };
    for (const Case& c : cases) {
        saved_game::build(1);
        c.spoil();
        std::vector<uint8_t> file;
        ASSERT_TRUE(save_game_to_bytes("spoilt", file)) << c.error;
        saved_game::build(2);
        saved_game::Images running = saved_game::capture();
        EXPECT_FALSE(load_game_from_bytes(file.data(), file.size())) << c.error;
        EXPECT_NE(save_error_text.find(c.error), std::string::npos) << save_error_text;
        EXPECT_THAT(saved_game::differences(running, saved_game::capture()), IsEmpty())
            << c.error << ": the running game must stay";
    }
}

namespace {

// Planet 1's ground battle in the older files: a group of five units and a turret of its
// building, each field in the form of its version; what a file lacks takes its stated value or,
// for what a turret leaves out, the value a group is made with.
void expect_old_ground_battle(int v)
{
    const GrWar& w = *ground_war(1);
    EXPECT_EQ(w.destruction_countdown, 399);
    EXPECT_EQ(w.landing_fleet, 2);
    EXPECT_EQ(w.outcome, v >= 83 ? -1 : 0);
    EXPECT_EQ(w.handover_countdown, -1);
    EXPECT_EQ(ground_war(2)->hanytank(), 0);
    ASSERT_EQ(w.hanytank(), 2);
    const TankGroup* g = w.group(0);
    const TankGroup* t = w.group(1);
    ASSERT_TRUE(g && t);
    const TankGroup made;
    EXPECT_FALSE(g->flags & TG_TURRET);
    EXPECT_TRUE(t->flags & TG_TURRET);
    EXPECT_EQ(g->design, 3);
    EXPECT_EQ(g->hp, (std::vector<int32_t>{10000, 9000, 8000, 7000, 6000}));
    EXPECT_EQ(g->cell_x, 60);
    EXPECT_EQ(g->cell_y, 70);
    EXPECT_EQ(g->path_h, 2.5f);
    EXPECT_EQ(g->regeneration, 7);
    EXPECT_EQ(g->factor_a, v >= 87 ? 2.0f : 2.5f);
    EXPECT_EQ(g->factor_c, v >= 87 ? 0.25f : 0.3f);
    EXPECT_EQ(g->repath_countdown, v >= 87 ? 6 : 0);
    EXPECT_EQ(g->weapon_range, 9.5f);
    EXPECT_EQ(g->maxweapons, v >= 102 ? 2 : 1);
    EXPECT_EQ(g->charges, v >= 95 ? 4 : 0);
    EXPECT_EQ(g->mines_left, v >= 86 ? 5 : 3);
    // Weapon bits 0x1 and 0x400: slots 0 and 6; older files hold every slot's time.
    EXPECT_EQ(g->timers[0], 100.0f);
    EXPECT_EQ(g->timers[6], 106.0f);
    EXPECT_EQ(g->timers[3], v >= 85 ? made.timers[3] : 103.0f);
    EXPECT_EQ(g->reload[6], 206.0f);
    EXPECT_EQ(g->reload[13], v >= 85 ? made.reload[13] : 213.0f);
    EXPECT_EQ(g->turn_rate, 0.65f) << "the file's 0.7 is not kept";
    EXPECT_EQ(g->snap_limit, 1.5f);
    EXPECT_EQ(g->heading, 1.25f);
    EXPECT_EQ(g->world_h, 13.0f);
    EXPECT_EQ(g->reserved_b, 2);
    EXPECT_EQ(g->landing.state, 0x1au);
    EXPECT_EQ(g->armed, 1);
    EXPECT_EQ(g->melyikalap, 1);
    EXPECT_EQ(g->turning_in_place, 1);
    // The turret: in full before 84.
    const bool full = v < 84;
    EXPECT_EQ(t->building, 1);
    EXPECT_EQ(t->cell_x, 80);
    EXPECT_EQ(t->cell_y, 90);
    EXPECT_EQ(t->weapon_range, 4.5f);
    EXPECT_EQ(t->timers[8], 108.0f);
    EXPECT_EQ(t->reload[8], 208.0f);
    EXPECT_EQ(t->turning_in_place, v < 85 ? 1 : made.turning_in_place);
    EXPECT_EQ(t->regeneration, full ? 7 : made.regeneration);
    EXPECT_EQ(t->heading, full ? 1.25f : made.heading);
    EXPECT_EQ(t->top_speed, full ? 3.0f : made.top_speed);
    EXPECT_EQ(t->reserved_b, full ? 2 : made.reserved_b);
    EXPECT_EQ(t->landing.state, full ? 0x1au : made.landing.state);
    EXPECT_EQ(t->charges, full && v >= 95 ? 4 : 0);
    EXPECT_EQ(t->melyikalap, -1);
}

} // namespace

// Files written by older versions (made from the file layout alone, see data/make_old_saves.py):
// each holds the blocks of its version and no other, so a block read at the wrong version
// throws every later value off.
TEST_F(SavedVariablesTest, OlderVersionFilesLoadWithTheirValues)
{
    struct Case {
        int version;
        bool has_score;     // from 92
        bool header_empire; // from 101
    } cases[] = {{82, false, false}, {88, false, false}, {92, true, false}, {98, true, false}, {103, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        std::string path =
            std::string(OT2_SOURCE_DIR) + "/tests/gamestate/data/save_v" + std::to_string(c.version) + ".sav";
        std::string bytes = ot2test::read_file(path);
        ASSERT_FALSE(bytes.empty()) << path;
        SaveSlotHeader h;
        size_t used = 0;
        ASSERT_TRUE(parse_save_header(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), h, used));
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.empire, c.header_empire ? 3 : 1);
        EXPECT_EQ(h.campaign, c.header_empire ? 1 : 0);

        saved_game::build(1); // a running game with every value elsewhere
        const std::string name_before = PlayerNames[2], status_before = StatusLines[7];
        const StoryAdatRecord empty_record = {};
        ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            << save_error_text;
        EXPECT_EQ(save_stream_version, c.version);
        EXPECT_EQ(game_year, 3000 + c.version);
        EXPECT_EQ(game_month, 7);
        EXPECT_EQ(game_day, 21);
        EXPECT_EQ(GameTime, 50000 + c.version);
        EXPECT_EQ(last_day_seen, 19);
        EXPECT_EQ(Nehezseg, 3);
        // Before 92 the score state stays as the empty game has it.
        EXPECT_EQ(ScoreStartTime, c.has_score ? 600 + c.version : 0);
        EXPECT_STREQ(ScoreScenario, c.has_score ? "Old scenario" : "");
        EXPECT_EQ(diplomacy_allowed, 1);
        EXPECT_EQ(ViszonyNemValtozhat, 0) << "no file before the frozen relations' block freezes them";
        EXPECT_EQ(trade_allowed, 0);
        EXPECT_EQ(espionage_allowed, 1);
        EXPECT_EQ(message_queue_count, 1);
        EXPECT_STREQ(message_queue[1].text, "Queued note");
        EXPECT_EQ(message_queue[1].number, 7);
        EXPECT_EQ(message_log_count, 1);
        EXPECT_STREQ(message_log[1].text, "Old log line");
        EXPECT_EQ(CampaignNumber, 1);
        ASSERT_EQ(GameInfoMut, 1);
        EXPECT_EQ(active_game_infos[0].text, "Old info");
        EXPECT_EQ(active_game_infos[0].definition, 4);
        EXPECT_EQ(active_game_infos[0].value, 12);
        // The information screen's block and, from 98, the battle counters.
        EXPECT_EQ(money_knob_x, 300);
        EXPECT_EQ(money_knob_y, 60);
        EXPECT_EQ(info_viewed_empire, 3);
        EXPECT_EQ(star_log_count, 1);
        EXPECT_STREQ(star_log_lines[199].text, "Old star log");
        EXPECT_EQ(statistics_raw[51], 1.0f);
        EXPECT_EQ(battles_won[5], c.version >= 98 ? 5 : 0);
        EXPECT_EQ(message_count, 0);
        EXPECT_EQ(EN, 3);
        EXPECT_EQ(empire_money[4].money_balance, 400.5);
        EXPECT_EQ(empire_money[2].money_accounts[3], 2.375);
        EXPECT_EQ(empire_money[2].money_reserved[3], 0.0);
        EXPECT_EQ(ProgramSebesseg, 2);
        EXPECT_EQ(ProgramPlayers, 4);
        EXPECT_EQ(ProgramMachines, 1);
        EXPECT_EQ(PlayerKi[4], 2);
        EXPECT_EQ(PlayerFaj[3], 3);
        // Their files hold zeros where names, difficulty, status lines, the date advance count
        // and the story record are kept now: the running game's names stay, the status lines
        // (emptied by the set-up before the load), the difficulty, the count and the story
        // record are the empty game's.
        EXPECT_EQ(PlayerNames[2], name_before);
        EXPECT_STREQ(StatusLines[7], "") << "the last game's line was " << status_before;
        EXPECT_EQ(date_advance_count, 0);
        EXPECT_EQ(std::memcmp(&StoryAdat, &empty_record, sizeof StoryAdat), 0) << "story record";
        EXPECT_EQ(ProgramDifficulty, 0);
        EXPECT_EQ(BirodalomEro[5], 50.0f);
        EXPECT_EQ(BirodalomHanyBolygo[1], 3);
        EXPECT_EQ(BirodalomEl[4], 1);
        EXPECT_EQ(BirodalomIsmeri[1][2], 1);
        EXPECT_EQ(BirodalomIsmeri[2][2], 0);
        EXPECT_EQ(RandomStreams[20], 1020);
        ASSERT_EQ(FleetCount, 2);
        EXPECT_STREQ(Flottak[1].fNev, "Old fleet 1");
        EXPECT_EQ(Flottak[2].fTulaj, 2);
        EXPECT_EQ(Flottak[2].fY, 44.0f);
        EXPECT_EQ(Flottak[1].fWaypointHead, 1);
        EXPECT_EQ(FleetsPerEmpire[2], 1);
        ASSERT_EQ(ShipCount, 2);
        EXPECT_EQ(ShipList[2].fleet, 2);
        EXPECT_EQ(ShipList[2].design, 2);
        ASSERT_EQ(TankokCount, 1);
        EXPECT_EQ(Tankok[1].place, -1);
        EXPECT_EQ(Tankok[1].count, 5);
        EXPECT_EQ(FreeColonyShips[1], 2);
        ASSERT_EQ(WormholeCount, 1);
        EXPECT_EQ(Wormholes[1].ends[0].y, 200.0f);
        EXPECT_EQ(Wormholes[1].ends[1].x, 300.0f);
        EXPECT_EQ(Wormholes[1].blue, 30);
        ASSERT_EQ(WaypointUsed, 2);
        EXPECT_EQ(Waypoints[1].next, 2);
        EXPECT_EQ(Waypoints[2].x, 70.0f);
        EXPECT_EQ(Waypoints[2].next, 0);
        ASSERT_EQ(HanyBolygo, 2);
        EXPECT_STREQ(Bolygok[2].pNev, "Farpoint");
        EXPECT_EQ(Bolygok[1].pTulaj, 1);
        EXPECT_EQ(Bolygok[2].py, 40.0f);
        EXPECT_EQ(Talalmanyok[1].money_cost, 101);
        EXPECT_EQ(Talalmanyok[192].research_time, 202);
        EXPECT_EQ(ResearchAktFejlesztett[2], 5);
        EXPECT_EQ(LaborSzint[1][1], 1);
        EXPECT_EQ(LaborSzint[1][3], 3);
        ASSERT_EQ(DesignCount[1], 1);
        EXPECT_STREQ(Tervek[1][1].tNev, "Old design");
        EXPECT_EQ(Tervek[1][1].tTipus, 1);
        EXPECT_EQ(DesignCount[2], 0);
        ASSERT_EQ(BuildingCount[1], 1);
        EXPECT_EQ(BuildingCapacity[1], 2);
        EXPECT_EQ(Buildings[1][1].eTipus, 4);
        EXPECT_EQ(Buildings[1][1].planet, 1);
        const uint8_t* relations = reinterpret_cast<const uint8_t*>(Viszony);
        int wrong = 0;
        for (size_t i = 0; i < sizeof Viszony; ++i) wrong += relations[i] != (i * 7 + 3) % 251 + 1;
        EXPECT_EQ(wrong, 0) << "relation bytes";
        expect_old_ground_battle(c.version);
    }
}

// The stream of a fixed game: the fixture's game, set up over the game of the newest old file
// (a load starts from the empty game; the fixture's values come from code, not through the stream).
namespace {

std::vector<uint8_t> fixed_game_stream()
{
    std::string old_save = ot2test::read_file(std::string(OT2_SOURCE_DIR) + "/tests/gamestate/data/save_v103.sav");
    if (!load_game_from_bytes(reinterpret_cast<const uint8_t*>(old_save.data()), old_save.size())) {
        ADD_FAILURE() << save_error_text;
        return {};
    }
    saved_game::build(1);
    // What a snapshot adds and a slot file does not hold: the session's clocks.
    Multi_ido = 0;
    MultiSpeed = 1;
    GameTickCount = 0;
    return backup_game_state();
}

void expect_stream_matches_reference(const std::vector<uint8_t>& stream)
{
    std::string reference =
        ot2test::read_file(std::string(OT2_SOURCE_DIR) + "/tests/gamestate/data/stream_reference.bin");
    ASSERT_FALSE(reference.empty());
    size_t common = std::min(stream.size(), reference.size());
    size_t first = 0;
    while (first < common && stream[first] == static_cast<uint8_t>(reference[first])) ++first;
    EXPECT_EQ(first, reference.size()) << "first difference at byte " << first;
    EXPECT_EQ(stream.size(), reference.size());
}

} // namespace

// The fixed game's stream byte for byte. The reference was written once, before the stream's
// blocks moved into the subsystems that own them, so any change of order, size or encoding
// shows here. Rewrite it (OT2_WRITE_STREAM_REFERENCE=1) only for a format change made on purpose.
TEST_F(SavedVariablesTest, FixedGameStreamMatchesTheReferenceByteForByte)
{
    std::vector<uint8_t> stream = fixed_game_stream();
    if (std::getenv("OT2_WRITE_STREAM_REFERENCE"))
        ot2test::write_file(std::string(OT2_SOURCE_DIR) + "/tests/gamestate/data/stream_reference.bin",
                            std::string(stream.begin(), stream.end()));
    expect_stream_matches_reference(stream);
}

// A game played before the load leaves nothing in the shared state: two machines, one fresh
// and one that played on, must load one file to one state.
TEST_F(SavedVariablesTest, AGamePlayedBeforeTheLoadLeavesNothingInTheStream)
{
    InSampleFolder sample;
    struct Before {
        const char* what;
        void (*run)();
    } befores[] = {
        {"a game played for a while",
         [] {
             start_simulation({7, 3, 40});
             // Until the empires have met: contacts and their records are part of the stream.
             for (int t = 0; t < 20000 && get_contact_count() == 0; t += 100) run_simulation_ticks(100, nullptr);
             ASSERT_GT(get_contact_count(), 0);
         }},
        {"the other fixture game", [] { saved_game::build(2); }},
    };
    for (const Before& b : befores) {
        SCOPED_TRACE(b.what);
        b.run();
        expect_stream_matches_reference(fixed_game_stream());
    }
}

// The selection and view a file holds are the loaded game's, whatever the file's version;
// a zoom beyond the closest view is brought back to it (beyond, edge scrolling runs backwards).
TEST_F(SavedVariablesTest, StarMapViewOfEveryVersionIsTakenWithItsZoomLimited)
{
    struct Case {
        int version;
        float zoom, loaded_zoom;
    } cases[] = {{103, 250, 250}, {105, 900, 580}, {SAVE_VERSION, 900, 580}, {SAVE_VERSION, 580, 580}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.zoom));
        saved_game::build(2);
        AktPlanet = 7, AktFleet = 3, StarmapMode = 2;
        StarmapXStart = 123.5f, StarmapZoom = c.zoom;
        save_write_version = c.version;
        const std::vector<uint8_t> stream = saved_blocks();
        save_write_version = SAVE_VERSION;
        AktPlanet = AktFleet = 1, StarmapMode = 1;
        StarmapXStart = 0, StarmapZoom = 300;
        ASSERT_TRUE(load_blocks(stream)) << save_error_text;
        EXPECT_EQ(AktPlanet, 7);
        EXPECT_EQ(current_planet, 7);
        EXPECT_EQ(AktFleet, 3);
        EXPECT_EQ(StarmapMode, 2);
        EXPECT_EQ(StarmapXStart, 123.5f);
        EXPECT_EQ(StarmapZoom, c.loaded_zoom);
    }
}
