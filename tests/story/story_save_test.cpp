// The story tables through the saved game: a second save gives the same bytes, and damaged
// blocks are refused before anything is read into the tables.
#include "gamestate/planets.h"
#include "story_fixture.h"

#include <climits>
#include <cstring>
#include <utility>

using namespace storytest;

namespace {

class StorySave : public StoryTest {
protected:
    // Stories 5 and 261 in one bucket, a hole in the undo records, counters, flags, values,
    // planet ids, the record and the lists.
    void fill()
    {
        HanyBolygo = 20;
        start_story(5, true);
        start_story(261, true);
        start_story(7, false);
        story_list_append(FinishedStoryList, 12, 300);
        story_list_append(ViewedMessageList, 1011, 0);
        add_ozonviz(4, 51, 5);
        add_ozonviz(14, 0, 261);
        add_ozonviz(13, 3, 5);
        Ozonviz[1] = {}; // the hole a story's end leaves in the middle
        start_story_counter(50, 3);
        stop_story_counter(51);
        set_story_flag(52);
        set_story_value(4003, 2);
        set_story_value(4002, 5);
        st_bAddNewAzonosito(7, 2610);
        StoryAdat.ResearchBonus = 25;
        StoryAdat.TriangleX[1] = 1.5f;
        StoryAllFleetsVisible = 1;
        CampaignNumber = 2;
    }
};

// The bytes of `count` entries from `first`, to compare what a load gives back with what was saved.
template <class T>
std::vector<uint8_t> bytes_of(const T* first, size_t count = 1)
{
    std::vector<uint8_t> out(sizeof(T) * count);
    std::memcpy(out.data(), first, out.size());
    return out;
}
template <class Table>
std::vector<uint8_t> used_entries(const Table& t)
{
    return bytes_of(t.entries, static_cast<size_t>(t.count) + 1);
}

// Every saved story table, record and list, as they stand.
struct StoryTables {
    std::vector<uint8_t> values, counters, flags, planet_ids, ozonviz, record;
    std::vector<int32_t> finished, finished_at, pending, viewed;
    int32_t all_visible;
};

StoryTables story_tables()
{
    return {used_entries(StoryValueTable),
            used_entries(StoryCounterTable),
            used_entries(StoryFlagTable),
            used_entries(PlanetStoryIdTable),
            bytes_of(Ozonviz, static_cast<size_t>(OzonvizCount)),
            bytes_of(&StoryAdat),
            FinishedStoryList.keys,
            FinishedStoryList.values,
            PendingStoryStartList.keys,
            ViewedMessageList.keys,
            StoryAllFleetsVisible};
}

// Nothing of the saved state left behind for a load that skips a value to pass unnoticed.
void wipe_saved_story_state()
{
    clear_story_world();
    std::memset(&StoryValueTable, 0, sizeof StoryValueTable);
    std::memset(&StoryCounterTable, 0, sizeof StoryCounterTable);
    std::memset(&StoryFlagTable, 0, sizeof StoryFlagTable);
    std::memset(&PlanetStoryIdTable, 0, sizeof PlanetStoryIdTable);
    StoryAdat = {};
    StoryAllFleetsVisible = 0;
    CampaignNumber = 0;
}

TEST_F(StorySave, SaveLoadSaveGivesTheSameStoryBlocks)
{
    fill();
    const StoryTables before = story_tables();
    std::vector<uint8_t> first = save_story_blocks();
    wipe_saved_story_state();
    ASSERT_TRUE(load_story_blocks(first)) << save_error_text;
    const StoryTables loaded = story_tables();
    // Table by table against the values before the save (a value left out of both the save
    // and the load would still give the same bytes on a second save).
    EXPECT_EQ(loaded.values, before.values);
    EXPECT_EQ(loaded.counters, before.counters);
    EXPECT_EQ(loaded.flags, before.flags);
    EXPECT_EQ(loaded.planet_ids, before.planet_ids);
    EXPECT_EQ(loaded.ozonviz, before.ozonviz);
    EXPECT_EQ(loaded.record, before.record);
    EXPECT_EQ(loaded.finished, before.finished);
    EXPECT_EQ(loaded.finished_at, before.finished_at);
    EXPECT_EQ(loaded.pending, before.pending);
    EXPECT_EQ(loaded.viewed, before.viewed);
    EXPECT_EQ(OzonvizCount, 3);
    EXPECT_EQ(loaded.all_visible, 1);
    EXPECT_EQ(StoryAdat.ResearchBonus, 25);
    EXPECT_EQ(story_counter_days_left(50), 3);
    EXPECT_FALSE(is_story_counter_running(51));
    EXPECT_TRUE(story_counter_exists(51));
    EXPECT_TRUE(is_story_flag_set(52));
    EXPECT_EQ(st_vGet(4002), 5);
    EXPECT_EQ(story_list_lookup(FinishedStoryList, 12), 300);
    EXPECT_TRUE(story_list_contains(ViewedMessageList, 1011));
    EXPECT_TRUE(is_story_active(5, false));
    EXPECT_TRUE(is_story_active(261, false));
    EXPECT_EQ(st_vGet(4003), 2);
    EXPECT_EQ(CampaignStoryLine, 2) << "derived from value 4003 after a load";
    EXPECT_EQ(CampaignScenario, 5);
    EXPECT_EQ(OzonvizCount, 3);
    EXPECT_EQ(st_bSearch(2610, 1), 7);
    EXPECT_EQ(CampaignNumber, 2);
    EXPECT_EQ(save_story_blocks(), first);
    // Ending story 5 plays back its records and leaves 261, in the same bucket, active.
    end_story(5, true);
    EXPECT_FALSE(is_story_active(5, false));
    EXPECT_TRUE(is_story_active(261, false));
}

// Byte offsets in the blocks that fill() saves: the active list (count and 2 pairs), the
// finished, pending and viewed lists (1 pair each), then the undo records.
constexpr size_t ACTIVE_AT = 0;
constexpr size_t OZONVIZ_AT = 4 + 2 * 8 + 3 * (4 + 8);
constexpr size_t SLOTS_AT = OZONVIZ_AT + 4;
constexpr size_t PLANET_IDS_AT = SLOTS_AT + 3 * 12 + 4 + sizeof(StoryAdatRecord) + 4 + 4;
constexpr size_t COUNTERS_AT = PLANET_IDS_AT + 4 + 2 * 8;

struct Damage {
    const char* why;
    std::vector<std::pair<size_t, int32_t>> writes;
};

TEST_F(StorySave, DamagedBlocksAreRefusedWithTheTablesUntouched)
{
    const Damage cases[] = {
        {"counter count 301", {{COUNTERS_AT, 301}}},
        {"undo count 400", {{OZONVIZ_AT, 400}}},
        {"undo type 12", {{SLOTS_AT, 12}}},
        {"undo type 16", {{SLOTS_AT, 16}}},
        {"planet 0 in a type 2", {{SLOTS_AT, 2}, {SLOTS_AT + 4, 40}}},
        {"list count 2^31", {{ACTIVE_AT, INT32_MIN}}},
    };
    fill();
    const std::vector<uint8_t> good = save_story_blocks();
    for (const Damage& c : cases) {
        std::vector<uint8_t> bad = good;
        for (auto [offset, value] : c.writes) std::memcpy(bad.data() + offset, &value, 4);
        clear_story_world();
        start_story(99, true);
        set_story_value(1, 77);
        const std::vector<uint8_t> before = save_story_blocks();
        EXPECT_FALSE(load_story_blocks(bad)) << c.why;
        EXPECT_EQ(save_story_blocks(), before) << c.why << ": the tables changed";
    }
    clear_story_world();
    EXPECT_TRUE(load_story_blocks(good)) << "the undamaged blocks load";
}

TEST_F(StorySave, ALoadNeverAddsASecondCopyOfAStory)
{
    start_story(5, true);
    story_list_append(ActiveStoryTable[5], 5, 0); // a second copy, as an old file may hold
    std::vector<uint8_t> bytes = save_story_blocks();
    clear_story_world();
    ASSERT_TRUE(load_story_blocks(bytes));
    EXPECT_EQ(ActiveStoryTable[5].count(), 1);
    end_story(5, false);
    EXPECT_FALSE(is_story_active(5, false)) << "one end ends it";
}

} // namespace
