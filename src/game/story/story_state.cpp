// The story tables, their reset at a new game and their saved blocks.
#include "story/story.h"

#include "gamestate/empires.h"
#include "gamestate/galaxy.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "base/routines.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

int32_t current_story_number = 0;
int32_t Nehezseg = 2;

// A story sits in the bucket given by the low byte of its number, so a lookup has to use the same
// key & 0xff as the loader.
StoryKeyList ActiveStoryTable[STORY_BUCKETS];
StoryKeyList StorySignalList;
StoryKeyList FinishedStoryList;
StoryKeyList PendingStoryStartList;
StoryKeyList GrantedTechnologyQueue;
StoryKeyList ViewedMessageList;

// These four tables use entries 1 to count. Entry 0 is not counted, yet it travels with the saved
// block.
StoryTable<StoryIdValue, STORY_VALUE_CAPACITY> StoryValueTable;
StoryTable<StoryIdValue, STORY_COUNTER_CAPACITY> StoryCounterTable;
StoryTable<StoryFlagEntry, STORY_FLAG_CAPACITY> StoryFlagTable;
StoryTable<PlanetStoryIdEntry, PLANET_STORY_ID_CAPACITY> PlanetStoryIdTable;
// Unlike the tables above, the undo records fill slots 0 to OzonvizCount - 1.
OzonvizSlot Ozonviz[OZONVIZ_SLOTS];
int32_t OzonvizCount = 0;

StoryAdatRecord StoryAdat = {};
int32_t StoryErrorFlag = 0;
int32_t StoryAllFleetsVisible = 0;
// This and CampaignScenario are copies of story values 4003 and 4002, taken again after each
// successful load.
int32_t CampaignStoryLine = 0;
int32_t CampaignScenario = 0;
// The two reserved words are read and written with the story state, so they keep their places in
// the stream.
int32_t StoryReservedWord = 0;
int32_t StoryReservedWord30 = 0;

void story_list_append(StoryKeyList& list, int32_t key, int32_t value)
{
    // Keys and values are parallel arrays. Both must grow and shrink together, or a key would be
    // paired with another key's value.
    list.keys.push_back(key);
    list.values.push_back(value);
}

bool story_list_contains(const StoryKeyList& list, int32_t key)
{
    return std::find(list.keys.begin(), list.keys.end(), key) != list.keys.end();
}

int32_t story_list_lookup(const StoryKeyList& list, int32_t key)
{
    auto it = std::find(list.keys.begin(), list.keys.end(), key);
    // The first match counts. A result of 0 means either a missing key or a stored 0;
    // story_list_contains tells them apart.
    return it == list.keys.end() ? 0 : list.values[static_cast<size_t>(it - list.keys.begin())];
}

void story_list_remove_at(StoryKeyList& list, int index)
{
    // An index outside the list is ignored. A removal moves later pairs down by one, so a loop
    // that removes as it goes must look at the same index again.
    if (index < 0 || index >= list.count()) return;
    list.keys.erase(list.keys.begin() + index);
    list.values.erase(list.values.begin() + index);
    if (list.keys.empty()) {
        // An emptied list gives its memory back, as a fresh one holds none.
        list.keys.shrink_to_fit();
        list.values.shrink_to_fit();
    }
}

bool reset_story_state()
{
    OzonvizCount = 0;
    std::fill(std::begin(Ozonviz), std::end(Ozonviz), OzonvizSlot{});
    // Only the counts are reset. Old entries stay in memory but lie beyond the count, where the
    // table code no longer reaches them.
    PlanetStoryIdTable.count = 0;
    StoryCounterTable.count = 0;
    StoryFlagTable.count = 0;
    StoryValueTable.count = 0;
    StoryAdat = {};
    story_scout_fleet = 0;
    StoryAllFleetsVisible = 0;
    clear_story_earthquake();
    clear_story_data();
    story_data_error.clear();
    // The loads stop at the first failure, which leaves the later ones undone, so a false result
    // means the story data is incomplete.
    return load_story_fleets() && load_story_values() && load_story_buildings() && load_story_designs();
}

bool serialise_story_day_clock(int mode)
{
    // The clock takes room in the stream only when MPSAVE is set, so a stream must be read with
    // the same setting it was written with.
    if (MPSAVE) return serialise_value(LastDayTime, mode);
    // A slot file holds no day clock: a loaded game starts its days again, alike on every machine.
    if (mode == LOAD_MODE) LastDayTime = 0;
    return true;
}

void clear_story_lists()
{
    for (StoryKeyList& bucket : ActiveStoryTable) bucket = {};
    StoryAdat = {};
    FinishedStoryList = {};
    StorySignalList = {};
    PendingStoryStartList = {};
}

// ---- saved blocks ---------------------------------------------------------------------------

namespace {

// The pairs of a list, each int its own block. Loading reads into `into`.
bool pass_pairs(StoryKeyList& list, const char* what, const char* saving_line, int mode)
{
    int32_t n = list.count();
    // On a load n is filled from the stream and held to STORY_LIST_LIMIT; a pair is two ints, 8
    // bytes.
    if (!serialise_count(n, STORY_LIST_LIMIT, 8, 0, what, mode)) return false;
    if (mode != LOAD_MODE) {
        for (int i = 0; i < n; ++i) {
            // saving_line is used as a format and needs places for two integers. Loading callers
            // pass an empty one because this branch is not reached then.
            game_log(saving_line, list.keys[static_cast<size_t>(i)], list.values[static_cast<size_t>(i)]);
            if (!serialise_value(list.keys[static_cast<size_t>(i)], mode) ||
                !serialise_value(list.values[static_cast<size_t>(i)], mode))
                return false;
        }
        return true;
    }
    list.clear();
    // A read that fails midway leaves the list partly filled. That does no harm to the live lists,
    // because loads are directed at staged or local ones.
    for (int i = 0; i < n; ++i) {
        int32_t key = 0, value = 0;
        if (!serialise_value(key, mode) || !serialise_value(value, mode)) return false;
        story_list_append(list, key, value);
    }
    return true;
}

// Loaded lists wait here until the story state after them was read and checked, so that a
// refused load leaves every story table as it was.
struct StagedLists {
    std::array<StoryKeyList, STORY_BUCKETS> buckets;
    StoryKeyList finished, pending, viewed;
    // The flags tell a list that was loaded empty from one that was not loaded at all; the commit
    // leaves the live list alone in the second case.
    bool has_finished = false, has_pending = false, has_viewed = false;
};
// This outlives the separate calls of a load: serialise_story_key_list fills it and
// serialise_story_state commits it.
StagedLists staged;

bool pass_active_stories(int mode)
{
    if (mode != LOAD_MODE) {
        // The buckets are flattened into one list, so the stream does not depend on the bucket
        // layout; loading sorts the stories again by key.
        StoryKeyList all;
        for (const StoryKeyList& bucket : ActiveStoryTable)
            for (int i = 0; i < bucket.count(); ++i)
                story_list_append(all, bucket.keys[static_cast<size_t>(i)], bucket.values[static_cast<size_t>(i)]);
        game_log("Saving story: %d", all.count());
        if (!pass_pairs(all, "active story", "  Saving: %d %d", mode)) return false;
        // The event flags go. They live within a dispatch pass and a game is saved between
        // game steps, so the host that packs a snapshot keeps agreeing with the joiner (whose
        // new game cleared them) and with every other machine. A hash or a backup only looks.
        if (stream_saves_game()) std::memset(StoryEventFlags.flags, 0, sizeof StoryEventFlags.flags);
        return true;
    }
    // This drops what a refused load left behind. It also clears the other three staged lists, so
    // the active stories must be loaded before them.
    staged = {};
    StoryKeyList read;
    if (!pass_pairs(read, "active story", "", mode)) return false;
    game_log("Loading story: %d", read.count());
    auto& buckets = staged.buckets;
    for (int i = 0; i < read.count(); ++i) {
        int32_t key = read.keys[static_cast<size_t>(i)], value = read.values[static_cast<size_t>(i)];
        // Story 360 goes to bucket 104, since 360 - 256 = 104. The mask keeps even a negative key
        // within 0 to 255.
        StoryKeyList& bucket = buckets[static_cast<size_t>(key & 0xff)];
        // A second copy could never be ended: one end_story removes one copy.
        if (story_list_contains(bucket, key)) {
            game_log("  Dropped a second copy of story %d", key);
            continue;
        }
        game_log("  Adding: %d %d", key, value);
        story_list_append(bucket, key, value);
    }
    return true;
}

bool pass_list(StoryKeyList& live, StoryKeyList& stage, bool& has, const char* what, const char* saving,
               const char* loading, int mode)
{
    if (mode != LOAD_MODE) return pass_pairs(live, what, saving, mode);
    if (!pass_pairs(stage, what, "", mode)) return false;
    for (int i = 0; i < stage.count(); ++i)
        game_log(loading, stage.keys[static_cast<size_t>(i)], stage.values[static_cast<size_t>(i)]);
    // Set only after the whole list was read, so a partly read list is not committed.
    has = true;
    return true;
}

void commit_staged_lists()
{
    // The active stories have no flag and are copied every time. If they were not loaded
    // beforehand, the staged buckets are empty and so is the table afterwards.
    std::copy(staged.buckets.begin(), staged.buckets.end(), std::begin(ActiveStoryTable));
    if (staged.has_finished) FinishedStoryList = std::move(staged.finished);
    if (staged.has_pending) PendingStoryStartList = std::move(staged.pending);
    if (staged.has_viewed) ViewedMessageList = std::move(staged.viewed);
    staged = {};
}

// The planet an undo record names; 0 when its type names none.
int ozonviz_planet(const OzonvizSlot& s)
{
    switch (s.type) {
    case 1:
    case 8:
    case 9: return s.data;
    case 2: return s.data >> 16;
    // The low half is a signed number, and a negative one borrows from the planet above it. Planet
    // 5 with -3 is stored as 327677, which shifted directly gives 4; taking the -3 away first
    // gives 327680, which shifts to 5.
    case 6: return (s.data - static_cast<int16_t>(s.data & 0xffff)) >> 16;
    default: return 0;
    }
}

// Type 12 is refused as well, although it lies within the 0 to 15 that the refusal message
// reports.
bool ozonviz_type_known(int type) { return (type >= 0 && type <= 11) || (type >= 13 && type <= 15); }

bool check_ozonviz(const OzonvizSlot* slots, int count)
{
    for (int i = 0; i < count; ++i) {
        const OzonvizSlot& s = slots[i];
        if (!ozonviz_type_known(s.type)) return refuse_stream_value("story undo type", s.type, 0, 15);
        bool names_planet = s.type == 1 || s.type == 2 || s.type == 6 || s.type == 8;
        int planet = ozonviz_planet(s);
        if (names_planet && (planet < 1 || planet > PLANET_TABLE_SIZE))
            return refuse_stream_value("story undo planet", planet, 1, PLANET_TABLE_SIZE);
    }
    return true;
}

// A counted id table: its count, then entries 0..count in one block.
template <class Table>
bool pass_table(Table& live, Table& copy, int capacity, const char* what, int mode)
{
    int32_t n = mode == LOAD_MODE ? 0 : live.count;
    if (!serialise_count(n, capacity, 8, 1, what, mode)) return false;
    // An entry takes 8 bytes and entry 0 is included, so a count of 3 moves 32 bytes. On a load
    // they go to the copy, and the live table is untouched.
    if (!serialise_block(mode == LOAD_MODE ? copy.entries : live.entries, (n + 1) * 8, mode)) return false;
    copy.count = n;
    return true;
}

} // namespace

bool serialise_story_key_list(int mode, StoryListKind which)
{
    switch (which) {
    case StoryListKind::active: return pass_active_stories(mode);
    case StoryListKind::finished:
        return pass_list(FinishedStoryList, staged.finished, staged.has_finished, "finished story",
                         "  HistSaving: %d %d", "  HistAdding: %d %d", mode);
    case StoryListKind::pending:
        return pass_list(PendingStoryStartList, staged.pending, staged.has_pending, "pending story start",
                         "  StartSaving: %d %d", "  StartAdding: %d %d", mode);
    case StoryListKind::viewed:
        return pass_list(ViewedMessageList, staged.viewed, staged.has_viewed, "viewed message", "  OlvSaving: %d %d",
                         "  OlvasasAdding: %d %d", mode);
    }
    return false;
}

bool serialise_story_state(int mode)
{
    constexpr int CAMPAIGNS = 3;
    // Loading fills copies; the live tables change only once everything read was checked.
    static OzonvizSlot ozonviz[OZONVIZ_SLOTS];
    // The copies are static and keep data from earlier loads, so only entries up to the count just
    // read mean anything.
    static StoryTable<PlanetStoryIdEntry, PLANET_STORY_ID_CAPACITY> planet_ids;
    static StoryTable<StoryIdValue, STORY_COUNTER_CAPACITY> counters;
    static StoryTable<StoryFlagEntry, STORY_FLAG_CAPACITY> flags;
    static StoryTable<StoryIdValue, STORY_VALUE_CAPACITY> values;
    const bool load = mode == LOAD_MODE;

    int32_t ozonviz_count = load ? 0 : OzonvizCount;
    if (!serialise_count(ozonviz_count, OZONVIZ_SLOTS, 12, 0, "story undo record", mode)) return false;
    // With no records there is no block in the stream at all; saving and loading both follow this
    // rule.
    if (ozonviz_count > 0 && !serialise_block(load ? ozonviz : Ozonviz, ozonviz_count * 12, mode)) return false;
    // These locals start with the live values, so the same calls write them on a save and
    // overwrite them on a load without touching the live ones.
    int32_t reserved = StoryReservedWord, reserved30 = StoryReservedWord30;
    int32_t campaign = CampaignNumber, all_visible = StoryAllFleetsVisible;
    StoryAdatRecord record = StoryAdat;
    // The order of these calls, and of the tables after them, is the layout of the stream. A
    // change of order or size would make existing saves misread.
    if (!serialise_value(reserved, mode) || !serialise_block(&record, sizeof record, mode) ||
        !serialise_value(campaign, mode) || !serialise_value(all_visible, mode))
        return false;
    if (!pass_table(PlanetStoryIdTable, planet_ids, PLANET_STORY_ID_CAPACITY, "story planet", mode) ||
        !pass_table(StoryCounterTable, counters, STORY_COUNTER_CAPACITY, "story counter", mode) ||
        !pass_table(StoryFlagTable, flags, STORY_FLAG_CAPACITY, "story flag", mode) ||
        !pass_table(StoryValueTable, values, STORY_VALUE_CAPACITY, "story value", mode) ||
        !serialise_value(reserved30, mode))
        return false;
    if (!load) return true;

    if (campaign < 0 || campaign > CAMPAIGNS) return refuse_stream_value("campaign", campaign, 0, CAMPAIGNS);
    if (!check_ozonviz(ozonviz, ozonviz_count)) return false;
    for (int i = 1; i <= planet_ids.count; ++i)
        if (planet_ids.entries[i].planet > PLANET_TABLE_SIZE)
            return refuse_stream_value("story planet", planet_ids.entries[i].planet, 0, PLANET_TABLE_SIZE);
    // Older files hold zeros in the record's place: the record the game had before the load stays.
    const bool record_kept = save_stream_version >= SAVE_VERSION_STORY_RECORD;
    // The record's bytes were read above for older streams too, which keeps the later reads in
    // step. They are checked and used only when the version says they are meaningful.
    if (record_kept) {
        if (record.LabPartnerEmpire < 0 || record.LabPartnerEmpire > MAX_EMPIRES)
            return refuse_stream_value("story laboratory partner", record.LabPartnerEmpire, 0, MAX_EMPIRES);
        for (int32_t labs : record.ExtraLabs)
            if (labs < 0) return refuse_stream_value("story laboratories", labs, 0, INT32_MAX);
    }

    // Nothing below can refuse the load. Every check has to stay above this line, or a refusal
    // would leave old and new story state mixed.
    commit_staged_lists();
    // The whole array is cleared first, so no record of the previous game stays behind the loaded
    // ones.
    std::fill(std::begin(Ozonviz), std::end(Ozonviz), OzonvizSlot{});
    std::copy(ozonviz, ozonviz + ozonviz_count, Ozonviz);
    OzonvizCount = ozonviz_count;
    StoryReservedWord = reserved;
    StoryReservedWord30 = reserved30;
    CampaignNumber = campaign;
    StoryAllFleetsVisible = all_visible;
    if (record_kept) StoryAdat = record;
    // The contracted fleet goes on seeing for the player after a load.
    story_scout_fleet = StoryAdat.RadarFleet;
    // The extra one includes entry 0. Live entries past the new count keep their old contents but
    // are no longer counted.
    auto commit = [](auto& live, const auto& copy) {
        live.count = copy.count;
        std::copy(copy.entries, copy.entries + copy.count + 1, live.entries);
    };
    commit(PlanetStoryIdTable, planet_ids);
    commit(StoryCounterTable, counters);
    commit(StoryFlagTable, flags);
    commit(StoryValueTable, values);
    // These two read the story values, so they must come after the value table was committed.
    CampaignStoryLine = st_vGet(4003);
    CampaignScenario = st_vGet(4002);
    return true;
}
